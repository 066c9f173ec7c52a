// runvex/registry_store.h: the runtime's registry, a text file of keys and typed values.
//
// Linux has no registry, so the script's registry functions read and write one file.
//
// Location, looked up on every call:
// - the file named by the environment variable RUNVEX_REGISTRY when it is set and not
//   empty (a relative name is relative to the current directory);
// - otherwise $XDG_CONFIG_HOME/runvex/registry when XDG_CONFIG_HOME is an absolute path;
// - otherwise $HOME/.config/runvex/registry. Without any of these nothing can be stored.
// The first write creates the missing folders (mode 0700) and the file (mode 0600); a
// rewrite keeps the file's mode.
//
// Format: UTF-8 text, one item a line, LF line ends. For example
//   ; runvex registry store
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\MSSQLServer\Client\ConnectTo]
//   "zvcer446"=string:"DBMSSOCN,127.0.0.1,1433"
// - `[key path]` opens a key. The path is written as it is, backslashes included, and
//   runs to the last ']' of the line; blanks outside the brackets do not count. A key
//   path cannot be empty or hold CR or LF.
// - A value line under a key is the value name in double quotes, '=', the kind, ':' and
//   the data; for the kind `string` the data is in double quotes too. Inside quotes a
//   backslash, a double quote, CR and LF are written \\, \", \r and \n and every other
//   byte stands for itself, so any byte string round-trips exactly.
// - Key paths and value names compare case-insensitively (ASCII letters, as Windows
//   does) and keep the spelling they were first written with. The first line of a value
//   wins when the file holds it twice.
// - Every other line (blank lines, ';' comments, values of other kinds, lines that do
//   not parse) is ignored by reads and kept verbatim, in place, by writes; setting a
//   string value replaces a value of another kind with the same name, as Windows does.
//
// Writes replace the whole file atomically: the new content goes to a temporary file
// beside it (`<name>.tmp-XXXXXX`), is synced, renamed over the old file, and the folder
// is synced. A crash at any point leaves either the old store or the new one, whole; a
// temporary file that a crash left behind is removed by the next write. Writers hold an
// advisory lock (flock) on the folder while they read, change and replace the file, so
// concurrent writers do not lose each other's values where the file system supports it.
#pragma once

#include "runvex/types.h"

namespace runvex {

// The kinds of registry values the script reads and writes.
enum class RegistryValueKind { string };

// Reads the value `value_name` of `key` into `value`: 1 on success; -1, with `value`
// unchanged, when an argument is null, the store, the key or the value is missing or
// unreadable, or the value is of another kind.
Long registry_get_value(const String& key, const String& value_name, RegistryValueKind kind,
                        String& value);

// Creates or replaces the value `value_name` of `key`, creating the key when needed: 1 on
// success; -1 when an argument is null, the key path is not storable, or the store
// cannot be read or written. On -1 the store is as it was, with one exception: when the
// folder cannot be synced after the rename, the new store is in place but may not
// survive a crash.
Long registry_set_value(const String& key, const String& value_name, RegistryValueKind kind,
                        const String& value);

}  // namespace runvex
