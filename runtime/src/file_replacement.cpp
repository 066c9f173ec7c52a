// A file written whole or not at all: a temporary file beside the target, renamed over it.
#include "runvex/file_replacement.h"

#include <fcntl.h>

#include <cerrno>
#include <utility>

namespace runvex {

namespace {

constexpr std::string_view kTemporaryInfix = ".tmp-";
constexpr std::string_view kUniqueSuffix = "XXXXXX";

// Beside the target's name, trailing slashes aside; the rename still goes to the
// target as given, so that a name with a trailing slash fails there as it should.
std::string temporary_template(std::string target) {
  while (target.size() > 1 && target.back() == '/') target.pop_back();
  return target + std::string(kTemporaryInfix) + std::string(kUniqueSuffix);
}

// Renames `from` to `to`, over what is there or only where nothing is.
int rename_into_place(const char* from, const char* to, FileReplacement::Existing existing) {
  if (existing == FileReplacement::Existing::replace) return sys::rename(from, to);
  if (sys::rename_no_replace(from, to) == 0) return 0;
  if (errno != EINVAL) return -1;
  // A file system without the no-replace rename: a hard link is just as exclusive.
  if (sys::link(from, to) != 0) return -1;
  sys::unlink(from);
  return 0;
}

}  // namespace

FileReplacement::FileReplacement(std::string target)
    : target_(std::move(target)), temporary_(temporary_template(target_)) {
  file_ = sys::create_unique_file(temporary_, O_CLOEXEC);
  temporary_exists_ = file_.valid();
}

FileReplacement::~FileReplacement() { remove_temporary(); }

int FileReplacement::commit(Existing existing) {
  if (sys::fsync(file_.get()) != 0 || file_.close() != 0 ||
      rename_into_place(temporary_.c_str(), target_.c_str(), existing) != 0) {
    remove_temporary();
    return -1;
  }
  temporary_exists_ = false;
  return 0;
}

void FileReplacement::remove_temporary() {
  if (!temporary_exists_) return;
  const int error = errno;
  file_.close();
  sys::unlink(temporary_.c_str());
  temporary_exists_ = false;
  errno = error;
}

bool is_replacement_temporary(std::string_view entry, std::string_view target_name) {
  return entry.size() == target_name.size() + kTemporaryInfix.size() + kUniqueSuffix.size() &&
         entry.starts_with(target_name) &&
         entry.substr(target_name.size()).starts_with(kTemporaryInfix);
}

}  // namespace runvex
