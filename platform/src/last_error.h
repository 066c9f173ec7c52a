// The thread's last error code, and the Windows codes for errno values.
#pragma once

#include <cstdint>
#include <string>

namespace winapi::detail {

std::uint32_t last_error();
void set_last_error(std::uint32_t code);

// Leaves `code` as the last error and answers false, for `return fail(...)`.
bool fail(std::uint32_t code);

// The Windows code for an errno value.
std::uint32_t error_from_errno(int error);

// The same for a call on `path`: a missing entry is ERROR_PATH_NOT_FOUND when its
// folder is missing too, as Windows tells them apart.
std::uint32_t error_for_path(int error, const std::string& path);

}  // namespace winapi::detail
