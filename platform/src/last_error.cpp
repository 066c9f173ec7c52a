// The thread's last error code, and the Windows codes for errno values.
#include "last_error.h"

#include <sys/stat.h>

#include <cerrno>

#include "runvex/system_calls.h"

#include "winapi/kernel32.h"

namespace winapi::detail {

namespace {
// thread_local, so each thread has its own last error, and each starts at ERROR_SUCCESS.
thread_local std::uint32_t current_error = ERROR_SUCCESS;
}

std::uint32_t last_error() { return current_error; }

void set_last_error(std::uint32_t code) { current_error = code; }

bool fail(std::uint32_t code) {
  set_last_error(code);
  return false;
}

// Several errno values share one Windows code; for example, EISDIR and EROFS both become
// ERROR_ACCESS_DENIED. Any errno not listed here becomes ERROR_GEN_FAILURE.
std::uint32_t error_from_errno(int error) {
  switch (error) {
    case 0:
      return ERROR_SUCCESS;
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return ERROR_ACCESS_DENIED;
    case EEXIST:
      return ERROR_FILE_EXISTS;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    case EBUSY:
    case ETXTBSY:
      return ERROR_SHARING_VIOLATION;
    case ENOTEMPTY:
      return ERROR_DIR_NOT_EMPTY;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case ELOOP:
      return ERROR_CANT_RESOLVE_FILENAME;
    case EIO:
      return ERROR_IO_DEVICE;
    case ENOTSUP:
      return ERROR_NOT_SUPPORTED;
    default:
      return ERROR_GEN_FAILURE;
  }
}

// Only ENOENT is refined. Every other errno goes straight through error_from_errno.
std::uint32_t error_for_path(int error, const std::string& path) {
  if (error != ENOENT) return error_from_errno(error);
  std::string folder = path;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // Trailing slashes have already been stripped, keeping a lone "/". For example, "/a/b/c/"
  // becomes "/a/b/c", and its folder is "/a/b".
  const std::size_t slash = folder.rfind('/');
  if (slash == std::string::npos) return ERROR_FILE_NOT_FOUND;  // in the current directory
  // A slash at position 0 leaves the root folder "/" to check. For "/x", that is "/".
  folder.resize(slash == 0 ? 1 : slash);
  struct stat info {};
  // If the folder exists and is a directory, only the last entry is missing, which is
  // ERROR_FILE_NOT_FOUND. A failed stat or a non-directory gives ERROR_PATH_NOT_FOUND.
  if (runvex::sys::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
    return ERROR_FILE_NOT_FOUND;
  return ERROR_PATH_NOT_FOUND;
}

}  // namespace winapi::detail
