// winapi/kernel32.h: the kernel32 functions that the classes declare, done on POSIX.
//
// Error rule: each function answers as Windows does, with its documented result,
// and on failure leaves the Windows error code (ERROR_* below) that GetLastError
// then gives; a success leaves the code as it was unless a function says otherwise.
// The code is kept per thread.
//
// Shapes follow the classes' declarations: a string or number passed by reference is
// a nullable script value (runvex/types.h), a number passed by value is a plain
// number (a null one is passed as 0), a structure passed by reference is a struct
// below. A string buffer that a function fills holds afterwards exactly what it
// wrote, up to the terminating zero byte; its length argument is its capacity in
// bytes, the zero byte included. A null string where a text is read is
// ERROR_INVALID_PARAMETER.
//
// Paths go through runvex::native_path (drive letters, backslashes). Linux has no
// file attributes: a file is read-only exactly when its mode has no write bit, and
// read-only files refuse deletion, overwriting and write access as on Windows.
// Handles are small positive numbers from one table for files and searches.
#pragma once

#include <cstdint>
#include <string>

#include "runvex/types.h"

namespace winapi {

// Error codes that these functions leave.
inline constexpr std::uint32_t ERROR_SUCCESS = 0;
inline constexpr std::uint32_t ERROR_FILE_NOT_FOUND = 2;
inline constexpr std::uint32_t ERROR_PATH_NOT_FOUND = 3;
inline constexpr std::uint32_t ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr std::uint32_t ERROR_ACCESS_DENIED = 5;
inline constexpr std::uint32_t ERROR_INVALID_HANDLE = 6;
inline constexpr std::uint32_t ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr std::uint32_t ERROR_GEN_FAILURE = 31;
inline constexpr std::uint32_t ERROR_SHARING_VIOLATION = 32;
inline constexpr std::uint32_t ERROR_LOCK_VIOLATION = 33;
inline constexpr std::uint32_t ERROR_NOT_SUPPORTED = 50;
inline constexpr std::uint32_t ERROR_FILE_EXISTS = 80;
inline constexpr std::uint32_t ERROR_INVALID_PARAMETER = 87;
inline constexpr std::uint32_t ERROR_BUFFER_OVERFLOW = 111;
inline constexpr std::uint32_t ERROR_DISK_FULL = 112;
inline constexpr std::uint32_t ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr std::uint32_t ERROR_NEGATIVE_SEEK = 131;
inline constexpr std::uint32_t ERROR_DIR_NOT_EMPTY = 145;
inline constexpr std::uint32_t ERROR_ALREADY_EXISTS = 183;
inline constexpr std::uint32_t ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr std::uint32_t ERROR_MORE_DATA = 234;
inline constexpr std::uint32_t ERROR_INVALID_FLAGS = 1004;
inline constexpr std::uint32_t ERROR_NO_UNICODE_TRANSLATION = 1113;
inline constexpr std::uint32_t ERROR_IO_DEVICE = 1117;
inline constexpr std::uint32_t ERROR_CANT_RESOLVE_FILENAME = 1921;

// Access, sharing, disposition and attribute values of CreateFileA.
inline constexpr std::uint32_t GENERIC_READ = 0x80000000;
inline constexpr std::uint32_t GENERIC_WRITE = 0x40000000;
inline constexpr std::uint32_t GENERIC_ALL = 0x10000000;
inline constexpr std::uint32_t FILE_SHARE_READ = 1;
inline constexpr std::uint32_t FILE_SHARE_WRITE = 2;
inline constexpr std::uint32_t FILE_SHARE_DELETE = 4;
inline constexpr std::uint32_t CREATE_NEW = 1;
inline constexpr std::uint32_t CREATE_ALWAYS = 2;
inline constexpr std::uint32_t OPEN_EXISTING = 3;
inline constexpr std::uint32_t OPEN_ALWAYS = 4;
inline constexpr std::uint32_t TRUNCATE_EXISTING = 5;
inline constexpr std::uint32_t FILE_ATTRIBUTE_READONLY = 0x01;
inline constexpr std::uint32_t FILE_ATTRIBUTE_HIDDEN = 0x02;
inline constexpr std::uint32_t FILE_ATTRIBUTE_SYSTEM = 0x04;
inline constexpr std::uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr std::uint32_t FILE_ATTRIBUTE_ARCHIVE = 0x20;
inline constexpr std::uint32_t FILE_ATTRIBUTE_NORMAL = 0x80;

// CreateFileA's failure; FindFirstFileA's is the same bits read as a ulong.
inline constexpr std::int32_t INVALID_HANDLE_VALUE = -1;
inline constexpr std::uint32_t INVALID_FIND_HANDLE = 0xFFFFFFFF;

inline constexpr std::uint32_t FILE_BEGIN = 0;
inline constexpr std::uint32_t FILE_CURRENT = 1;
inline constexpr std::uint32_t FILE_END = 2;
inline constexpr std::uint32_t INVALID_SET_FILE_POINTER = 0xFFFFFFFF;

// Code pages and flags of MultiByteToWideChar.
inline constexpr std::uint32_t CP_ACP = 0;
inline constexpr std::uint32_t CP_THREAD_ACP = 3;
inline constexpr std::uint32_t CP_UTF8 = 65001;
inline constexpr std::uint32_t MB_PRECOMPOSED = 0x01;
inline constexpr std::uint32_t MB_ERR_INVALID_CHARS = 0x08;

// FILETIME: 100-nanosecond intervals since 1601-01-01 00:00 UTC, in two halves.
struct s_filetime {
  std::uint32_t low_date_time = 0;
  std::uint32_t high_date_time = 0;
  friend bool operator==(const s_filetime&, const s_filetime&) = default;
};

// SYSTEMTIME: a broken-down time; day_of_week 0 is Sunday.
struct s_systemtime {
  std::uint16_t year = 0;
  std::uint16_t month = 0;
  std::uint16_t day_of_week = 0;
  std::uint16_t day = 0;
  std::uint16_t hour = 0;
  std::uint16_t minute = 0;
  std::uint16_t second = 0;
  std::uint16_t milliseconds = 0;
  friend bool operator==(const s_systemtime&, const s_systemtime&) = default;
};

// WIN32_FIND_DATAA: what FindFirstFileA reports of the entry it found.
struct s_win32_find_data {
  std::uint32_t file_attributes = 0;
  s_filetime creation_time;
  s_filetime last_access_time;
  s_filetime last_write_time;
  std::uint32_t file_size_high = 0;
  std::uint32_t file_size_low = 0;
  std::uint32_t reserved0 = 0;
  std::uint32_t reserved1 = 0;
  std::string file_name;
  std::string alternate_file_name;  // no 8.3 names on Linux: always ""
};

// SECURITY_ATTRIBUTES: accepted and ignored (POSIX permissions apply).
struct s_security_attributes {
  std::uint32_t length = 0;
  std::uint32_t security_descriptor = 0;
  bool inherit_handle = false;
};

// ---- Files (files.cpp) ----

// Opens or creates a file; INVALID_HANDLE_VALUE on failure. GENERIC_READ and
// GENERIC_WRITE (or GENERIC_ALL) choose the access; the five dispositions are
// Windows's, and OPEN_ALWAYS / CREATE_ALWAYS leave ERROR_ALREADY_EXISTS when the
// file was there (0 otherwise). FILE_ATTRIBUTE_READONLY makes a new file read-only;
// other flags, the share mode, the security attributes and the template are
// ignored. A directory is refused with ERROR_ACCESS_DENIED.
std::int32_t CreateFileA(const runvex::String& file_name, std::uint32_t desired_access,
                         std::uint32_t share_mode, const s_security_attributes* security_attributes,
                         std::uint32_t creation_disposition, std::uint32_t flags_and_attributes,
                         std::int32_t template_file);

// Reads up to `bytes_to_read` bytes into the start of `buffer` (grown to that size
// when smaller; null counts as empty); `bytes_read` receives the count, 0 at the end
// of the file. Overlapped reads are not supported: `overlapped` must be 0.
bool ReadFile(std::int32_t file, runvex::Blob& buffer, std::uint32_t bytes_to_read,
              runvex::Long& bytes_read, std::uint32_t overlapped);

// Moves the file position; returns its low 32 bits (and its high ones through
// `distance_to_move_high` when that is given), or INVALID_SET_FILE_POINTER with the
// error. Without a high part the distance is a signed 32-bit number and a position
// beyond 32 bits fails. A success sets the last error to 0.
std::uint32_t SetFilePointer(std::int32_t file, std::int32_t distance_to_move,
                             std::int32_t* distance_to_move_high, std::uint32_t move_method);

// Closes a file handle (not a search handle: FindClose).
bool CloseHandle(std::int32_t handle);

// Copies the bytes of a file over `new_file_name`. The copy is written into a new
// file in the target's folder and renamed into place, so a symbolic link at the
// target is replaced, never followed, and a copy that fails part-way leaves no
// partial file and the target as it was. The copy gets the source's permission bits
// and last-write time. Refused: an existing target when `fail_if_exists`
// (ERROR_FILE_EXISTS), a read-only or directory target, a source that is the target.
bool CopyFileA(const runvex::String& existing_file_name, const runvex::String& new_file_name,
               bool fail_if_exists);

// Deletes a file (a symbolic link itself, not what it names). A read-only file or a
// directory gives ERROR_ACCESS_DENIED.
bool DeleteFileA(const runvex::String& file_name);

// Sets the attributes Linux can hold: FILE_ATTRIBUTE_READONLY takes every write bit
// away; without it a read-only file gets its owner's write bit back. The other
// attributes are accepted and ignored, as is the read-only bit on a directory.
bool SetFileAttributesA(const runvex::String& file_name, std::uint32_t file_attributes);

// Creates a directory; an existing one gives ERROR_ALREADY_EXISTS.
bool CreateDirectoryA(const runvex::String& path_name,
                      const s_security_attributes* security_attributes);

// Writes the current directory, as the POSIX path it is, into `buffer` and returns its
// length; when `buffer_length` cannot hold it and its zero byte, returns the length
// needed (zero byte included) and leaves `buffer` alone. 0 on failure.
std::uint32_t GetCurrentDirectoryA(std::uint32_t buffer_length, runvex::String& buffer);

// Writes the host name into `buffer`; `size` gives its capacity and receives the
// length written. Too small: false, ERROR_BUFFER_OVERFLOW, `size` receives the
// capacity needed (zero byte included).
bool GetComputerNameA(runvex::String& buffer, runvex::ULong& size);

// Looks up a path whose last component may hold the wildcards * and ? (matched
// without regard to ASCII case, "*.*" matching every name); fills `find_data` with
// the first match in name order and returns a search handle for FindClose, or
// INVALID_FIND_HANDLE. The creation time is as GetFileTime reports it.
std::uint32_t FindFirstFileA(const runvex::String& file_name, s_win32_find_data& find_data);

bool FindClose(std::uint32_t find_file);

// The calling thread's last error code.
std::uint32_t GetLastError();

// ---- Times (times.cpp) ----

// Between a FILETIME and its broken-down UTC form: years 1601 to 30827, FILETIMEs
// below 2^63. SystemTimeToFileTime checks every field and ignores day_of_week.
bool FileTimeToSystemTime(const s_filetime& file_time, s_systemtime& system_time);
bool SystemTimeToFileTime(const s_systemtime& system_time, s_filetime& file_time);

// Between UTC and local time by the TZ database's offset at that instant. A local
// time that occurs twice (clocks going back) is read as the earlier instant; one
// that a change skips is read with the offset in force the day before.
bool FileTimeToLocalFileTime(const s_filetime& file_time, s_filetime& local_file_time);
bool LocalFileTimeToFileTime(const s_filetime& local_file_time, s_filetime& file_time);

// Sets the times given (null, or a zero FILETIME, leaves one as it is) on a handle
// opened with write access, all or none: a failure leaves the three times as they
// were. Linux cannot set a birth time, so the creation time is kept in the extended
// attribute user.runvex.creation_time; a file system that refuses user extended
// attributes refuses the call (ERROR_NOT_SUPPORTED). The times are read back: one
// the file system did not keep (ext4 clamps times outside 1901-12-13 to 2446-05-10)
// fails the call with ERROR_INVALID_PARAMETER. A time rounded down to the file
// system's precision, under two seconds (ext4 with small inodes, FAT), is kept.
// Calls on one file take turns under an advisory lock (flock); a lock that cannot be
// taken fails the call with ERROR_LOCK_VIOLATION before anything changes.
bool SetFileTime(std::int32_t file, const s_filetime* creation_time,
                 const s_filetime* last_access_time, const s_filetime* last_write_time);

// The times of an open file, each written when its pointer is not null. The creation
// time is the one SetFileTime kept, else the birth time, else the change time.
bool GetFileTime(std::int32_t file, s_filetime* creation_time, s_filetime* last_access_time,
                 s_filetime* last_write_time);

// ---- Text (text.cpp) ----

// Converts `text_length` bytes of `text` (-1: up to and with its zero byte) from a code
// page to UTF-16 units in `target`; returns the number of units, or 0 on failure.
// Code pages 0 (CP_ACP) and 3 are the runtime's own encoding, UTF-8; 65001 is UTF-8
// and any other n is iconv's "CPn" (936: GBK). With `target_capacity` 0 it only counts.
// A result longer than the capacity writes nothing and fails with
// ERROR_INSUFFICIENT_BUFFER. Undecodable bytes become U+FFFD, or fail with
// ERROR_NO_UNICODE_TRANSLATION under MB_ERR_INVALID_CHARS.
std::int32_t MultiByteToWideChar(std::uint32_t code_page, std::uint32_t flags, const char* text,
                                 std::int32_t text_length, char16_t* target,
                                 std::int32_t target_capacity);

// The same into a script `long` used as a two-unit buffer: the first unit goes into
// its low 16 bits, a second into its high 16 bits, and never more than two units are
// written whatever capacity is claimed. A length beyond the string is refused.
std::int32_t MultiByteToWideChar(std::uint32_t code_page, std::uint32_t flags,
                                 const runvex::String& text, std::int32_t text_length,
                                 runvex::Long& target, std::int32_t target_capacity);

}  // namespace winapi
