// Tests of FileReplacement: a commit that replaces or keeps what is at the target, on file
// systems with and without the no-replace rename, and a replacement given up.
#include "runvex/file_replacement.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "runvex/testing/scratch_folder.h"
#include "runvex/testing/system_calls.h"

namespace runvex {
namespace {

using testing::fails_with;
using testing::list_folder;
using testing::read_file;
using testing::ScopedSystemCalls;
using testing::ScratchFolder;
using testing::SystemCalls;
using testing::write_file;
using Existing = FileReplacement::Existing;

// Replaces `target` with `text`: the commit's answer and errno.
std::pair<int, int> replace(const std::string& target, const std::string& text, Existing existing) {
  // A FileReplacement is written through fd() before commit. While it is uncommitted, the folder
  // holds a second entry besides the target.
  FileReplacement replacement(target);
  EXPECT_TRUE(replacement.valid());
  EXPECT_EQ(sys::write_all(replacement.fd(), text.data(), text.size()), 0);
  // errno is cleared first, so the errno returned belongs to commit alone.
  errno = 0;
  const int result = replacement.commit(existing);
  return {result, errno};
}

// replace always overwrites the target. keep commits only when nothing is there; otherwise it
// returns -1 with EEXIST and leaves "old" in place. The rename_no_replace_unsupported cases make
// the no-replace rename fail with EINVAL, and they must still give the same outcomes.
TEST(FileReplacementTest, CommitReplacesOrKeepsWhatIsAtTheTarget) {
  const struct {
    const char* name;
    Existing existing;
    bool target_present;
    bool rename_no_replace_unsupported;
    int result;
    int error;
    const char* content;
  } cases[] = {
      {"replace", Existing::replace, true, false, 0, 0, "new"},
      {"keep, nothing there", Existing::keep, false, false, 0, 0, "new"},
      {"keep, target there", Existing::keep, true, false, -1, EEXIST, "old"},
      {"keep by link, nothing there", Existing::keep, false, true, 0, 0, "new"},
      {"keep by link, target there", Existing::keep, true, true, -1, EEXIST, "old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    const std::string target = folder / "target";
    if (c.target_present) write_file(target, "old");
    {
      // The substitute system calls apply only inside this block. read_file and list_folder
      // afterwards therefore use the real ones.
      ScopedSystemCalls calls([&](SystemCalls& s) {
        if (c.rename_no_replace_unsupported) s.rename_no_replace = fails_with(EINVAL);
      });
      const auto [result, error] = replace(target, "new", c.existing);
      EXPECT_EQ(result, c.result);
      // errno is checked only when the commit fails.
      if (result != 0) {
        EXPECT_EQ(error, c.error);
      }
    }
    EXPECT_EQ(read_file(target), c.content);
    // After every case, the target is the only entry left in the folder; no temporary file
    // remains.
    EXPECT_EQ(list_folder(folder.path()), std::vector<std::string>{"target"});
  }
}

// When a FileReplacement is destroyed without a commit, its temporary file is removed and the
// target is untouched. An errno set before the destructor runs survives the cleanup.
TEST(FileReplacementTest, GivenUpLeavesNothingAndKeepsErrno) {
  ScratchFolder folder;
  const std::string target = folder / "target";
  write_file(target, "old");
  {
    FileReplacement replacement(target);
    ASSERT_TRUE(replacement.valid());
    ASSERT_EQ(sys::write_all(replacement.fd(), "new", 3), 0);
    // The two entries are the target and the uncommitted temporary file.
    EXPECT_EQ(list_folder(folder.path()).size(), 2u);
    errno = ENOSPC;
  }
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(read_file(target), "old");
  EXPECT_EQ(list_folder(folder.path()), std::vector<std::string>{"target"});
}

}  // namespace
}  // namespace runvex
