// The table of file and search handles: small positive numbers for open files and
// open searches, one numbering for both as on Windows.
#pragma once

#include <cstdint>
#include <optional>

namespace winapi::detail {

struct OpenFile {
  int descriptor = -1;
  bool can_read = false;
  bool can_write = false;
};

// Registers an open file or a search and answers its new handle.
std::int32_t add_file_handle(OpenFile file);
std::int32_t add_search_handle();

// The open file behind a handle; nothing for a search or an unknown number.
std::optional<OpenFile> find_file_handle(std::int32_t handle);

// Takes a handle out of the table: the open file it held, or whether it was a search.
std::optional<OpenFile> remove_file_handle(std::int32_t handle);
bool remove_search_handle(std::int32_t handle);

}  // namespace winapi::detail
