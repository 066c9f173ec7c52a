// runvex/file_replacement.h: a file written whole or not at all.
//
// The new content goes to a temporary file beside the target (`<name>.tmp-XXXXXX`, made
// for the owner alone), which is synced, closed and renamed to the target's name, so that
// a reader or a crash sees the old file or the new one, never a part. Every step goes
// through runvex::sys. Syncing the folder, which makes the rename itself durable, is left
// to the caller, who may hold the folder open already.
#pragma once

#include <string>
#include <string_view>

#include "runvex/system_calls.h"

namespace runvex {

class FileReplacement {
 public:
  // What a commit does when something is already at the target.
  enum class Existing { replace, keep };

  // Makes the temporary file beside `target`; valid() says whether it was made, errno why not.
  explicit FileReplacement(std::string target);
  // Removes the temporary file unless it was committed; errno is kept.
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  bool valid() const { return file_.valid(); }
  // The temporary file, for the new content.
  int fd() const { return file_.get(); }

  // Syncs and closes the temporary file and renames it to the target. With
  // Existing::keep nothing at the target is replaced: the commit fails with EEXIST.
  // Answers 0, or -1 with errno set, the temporary file removed and the target untouched.
  int commit(Existing existing);

 private:
  void remove_temporary();

  std::string target_;
  std::string temporary_;
  sys::FileDescriptor file_;
  bool temporary_exists_ = false;  // made, and neither renamed nor removed yet
};

// Whether `entry`, a name in the target's folder, is a temporary file made for the
// target named `target_name`, as a crash may leave one behind.
bool is_replacement_temporary(std::string_view entry, std::string_view target_name);

}  // namespace runvex
