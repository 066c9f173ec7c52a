// Names of the data objects that a shared library file exports.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace runvex::detail {

// The defined, global data object symbols in the library's dynamic symbol table;
// nullopt when the file cannot be read or is not a 64-bit ELF shared object.
std::optional<std::vector<std::string>> exported_data_objects(const std::string& path);

}  // namespace runvex::detail
