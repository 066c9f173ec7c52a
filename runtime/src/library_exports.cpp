// Reads the dynamic symbol table of an ELF shared object, so the runtime can find
// the marks of a library's registration exports without being told their names.
#include "library_exports.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace runvex::detail {

namespace {

template <class T>
bool read_at(const std::string& image, std::size_t offset, T& out) {
  // Compares before subtracting, so the check cannot wrap around. The memcpy avoids relying on
  // alignment within the buffer.
  if (offset > image.size() || image.size() - offset < sizeof(T)) return false;
  std::memcpy(&out, image.data() + offset, sizeof(T));
  return true;
}

}  // namespace

std::optional<std::vector<std::string>> exported_data_objects(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  // The whole file is read into memory and every later offset is checked against it.
  std::string image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());

  Elf64_Ehdr header;
  // Checks the magic bytes, the 64-bit class and the section-header entry size.
  if (!read_at(image, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr)) {
    return std::nullopt;
  }

  auto section = [&](std::size_t index, Elf64_Shdr& out) {
    return index < header.e_shnum &&
           read_at(image, header.e_shoff + index * sizeof(Elf64_Shdr), out);
  };

  std::vector<std::string> names;
  // Each dynamic symbol section is read with the string table that its sh_link names. A header
  // that cannot be read ends the whole result with nullopt, while an unsuitable symbol is only
  // skipped.
  for (std::size_t i = 0; i < header.e_shnum; ++i) {
    Elf64_Shdr symbols;
    Elf64_Shdr strings;
    if (!section(i, symbols) || symbols.sh_type != SHT_DYNSYM) continue;
    if (!section(symbols.sh_link, strings) || strings.sh_offset > image.size()) return std::nullopt;
    // An entry size of zero gives no symbols instead of a division by zero.
    std::size_t count = symbols.sh_entsize ? symbols.sh_size / symbols.sh_entsize : 0;
    for (std::size_t s = 0; s < count; ++s) {
      Elf64_Sym symbol;
      if (!read_at(image, symbols.sh_offset + s * sizeof(Elf64_Sym), symbol)) return std::nullopt;
      bool global = ELF64_ST_BIND(symbol.st_info) == STB_GLOBAL;
      bool data_object = ELF64_ST_TYPE(symbol.st_info) == STT_OBJECT;
      // Only global, defined data objects are kept; functions, weak symbols and imports are
      // skipped.
      if (!global || !data_object || symbol.st_shndx == SHN_UNDEF) continue;
      std::size_t at = strings.sh_offset + symbol.st_name;
      if (symbol.st_name >= strings.sh_size || at >= image.size()) continue;
      // Since st_name is below sh_size and `at` is below the image size, `at` is below `limit`.
      // The name must end within both the string table and the image, and an unterminated name is
      // skipped.
      std::size_t limit = std::min<std::size_t>(image.size(), strings.sh_offset + strings.sh_size);
      const char* start = image.data() + at;
      const void* end = std::memchr(start, '\0', limit - at);
      if (!end) continue;
      names.emplace_back(start, static_cast<const char*>(end));
    }
  }
  return names;
}

}  // namespace runvex::detail
