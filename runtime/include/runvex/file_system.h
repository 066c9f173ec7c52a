// runvex/file_system.h: how the script's Windows paths name files on this machine.
//
// A path may be a POSIX path or a Windows path with a drive letter; every backslash
// is a separator, so a file whose name holds a backslash cannot be named.
//
// - A drive letter names a directory: the value of the environment variable
//   RUNVEX_DRIVE_<letter> (upper-case letter, e.g. RUNVEX_DRIVE_C) when it is set and
//   not empty, otherwise "/" (as SQL Server on Linux maps C:). Every letter maps to
//   "/" unless overridden, so "D:\data" is "/data".
// - "C:\dir\file" and the drive-relative "C:dir\file" both name <drive dir>/dir/file
//   (there is no current directory per drive). In a drive path "." and ".." are
//   resolved by their text, as Windows resolves them, and ".." never climbs above
//   the drive's directory: with C: at /srv/c, "C:\..\etc" is /srv/c/etc.
// - A path without a drive letter keeps its meaning as a POSIX path: "\tmp\x" is
//   /tmp/x, a relative path stays relative to the current directory.
// - UNC paths ("\\server\share") are not mapped; they come out as "//server/share".
#pragma once

#include <string>
#include <string_view>

#include "runvex/types.h"

namespace runvex {

// The POSIX path that `path` names under the rules above; "" for "".
std::string native_path(std::string_view path);

// The script's `file_exists`: true when `path` names an existing regular file (a
// symbolic link to one counts; a directory does not); null for a null path.
Boolean file_exists(const String& path);

}  // namespace runvex
