// runvex/ini_file.h: reading values from Windows profile (.ini) files.
//
// The file is read as Windows reads a profile file:
// - `[name]` opens a section; `key=value` gives a value; a line whose first non-blank
//   character is ';' is a comment; a line in a section without '=' is ignored, and so are
//   lines before the first section.
// - Blanks (spaces and tabs) around the brackets, the name, the '=' and at both ends of a
//   line do not count. A value enclosed in one pair of double quotes loses them; otherwise
//   it is returned exactly as written (no case change, inline ';' kept).
// - Section and key names compare case-insensitively (ASCII letters).
// - Only the first section of a given name is searched; within it the first line of a key
//   wins.
// - LF and CRLF line ends; a leading UTF-8 byte order mark is skipped. Text is not
//   converted: a value comes back as the bytes of the file.
// - The file name is a script path (see runvex/file_system.h); a name without a folder is
//   looked for in the current directory.
#pragma once

#include "runvex/types.h"

namespace runvex {

// The value of `key` in `section` of `file`; `default_value` when the file, the section
// or the key is absent or the file cannot be read (no permission, not a regular file).
// Any null argument gives null.
String read_ini_value(const String& file, const String& section, const String& key,
                      const String& default_value);

}  // namespace runvex
