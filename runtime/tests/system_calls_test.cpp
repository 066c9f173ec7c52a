// Tests of the system-call seam: the EINTR rule, whole writes and reads, and the owner
// of a file descriptor.
#include "runvex/system_calls.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "runvex/testing/scratch_folder.h"
#include "runvex/testing/system_calls.h"

namespace runvex {
namespace {

using testing::read_file;
using testing::ScopedSystemCalls;
using testing::ScratchFolder;
using testing::SystemCalls;

// Fails with EINTR the first `times` calls, then makes the real call.
template <class Call>
Call interrupted(int times, Call real) {
  // The lambda keeps its own copy of times and real; mutable lets each call count times down, so
  // the first `times` calls fail and every later call goes through.
  return [times, real](auto... arguments) mutable {
    if (times-- > 0) {
      errno = EINTR;
      return decltype(real(arguments...))(-1);
    }
    return real(arguments...);
  };
}

class SystemCallsTest : public ::testing::Test {
 protected:
  ScratchFolder folder_;
  std::string file_ = folder_ / "file";
};

TEST_F(SystemCallsTest, InterruptedCallsAreMadeAgain) {
  // Each of the four calls fails twice with EINTR before working, so every assertion below passes
  // only if the sys wrappers repeat an interrupted call.
  ScopedSystemCalls calls([](SystemCalls& c) {
    c.open = interrupted(2, c.open);
    c.write = interrupted(2, c.write);
    c.fsync = interrupted(2, c.fsync);
    c.read = interrupted(2, c.read);
  });
  sys::FileDescriptor out = sys::open(file_.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  ASSERT_TRUE(out.valid());
  ASSERT_EQ(sys::write_all(out.get(), "abc", 3), 0);
  EXPECT_EQ(sys::fsync(out.get()), 0);
  EXPECT_EQ(out.close(), 0);
  const sys::FileDescriptor in = sys::open(file_.c_str(), O_RDONLY);
  ASSERT_TRUE(in.valid());
  std::string content;
  ASSERT_EQ(sys::read_to_end(in.get(), content), 0);
  EXPECT_EQ(content, "abc");
}

TEST_F(SystemCallsTest, InterruptedCloseIsNotMadeAgain) {
  int closes = 0;
  {
    ScopedSystemCalls calls([&](SystemCalls& c) {
      auto real = c.close;
      // The real close runs first, so the descriptor is released even though EINTR is reported.
      c.close = [&closes, real](int fd) {
        ++closes;
        real(fd);
        errno = EINTR;
        return -1;
      };
    });
    sys::FileDescriptor fd = sys::open(file_.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_TRUE(fd.valid());
    // The -1 and EINTR come back to the caller unchanged, closes stays at 1, and the descriptor
    // still counts as no longer valid.
    EXPECT_EQ(fd.close(), -1);
    EXPECT_EQ(errno, EINTR);
    EXPECT_FALSE(fd.valid());
  }
  EXPECT_EQ(closes, 1);
}

TEST_F(SystemCallsTest, WriteAllGoesThroughShortWritesAndFailsWithoutProgress) {
  std::vector<std::size_t> sizes;
  {
    ScopedSystemCalls calls([&](SystemCalls& c) {
      auto real = c.write;
      // Each write is capped at 4 bytes: 10 requested leaves 6, then 6 leaves 2, then 2 finishes,
      // giving sizes 10, 6, 2.
      c.write = [&sizes, real](int fd, const void* data, std::size_t size) {
        sizes.push_back(size);
        return real(fd, data, std::min<std::size_t>(size, 4));
      };
    });
    const sys::FileDescriptor fd = sys::open(file_.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_EQ(sys::write_all(fd.get(), "0123456789", 10), 0);
  }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{10, 6, 2}));
  EXPECT_EQ(read_file(file_), "0123456789");

  // A write that reports 0 bytes makes no progress, and write_all answers -1 with ENOSPC instead
  // of calling it again.
  ScopedSystemCalls stuck([](SystemCalls& c) { c.write = [](auto&&...) { return 0; }; });
  const sys::FileDescriptor fd = sys::open(file_.c_str(), O_WRONLY);
  // errno is cleared first, so the ENOSPC seen below can only come from write_all.
  errno = 0;
  EXPECT_EQ(sys::write_all(fd.get(), "x", 1), -1);
  EXPECT_EQ(errno, ENOSPC);
}

TEST_F(SystemCallsTest, ReadFullJoinsShortReadsUpToTheEnd) {
  testing::write_file(file_, "0123456789");
  ScopedSystemCalls calls([](SystemCalls& c) {
    auto real = c.read;
    // Reads are capped at 3 bytes, so 8 bytes arrive as 3 + 3 + 2.
    c.read = [real](int fd, void* buffer, std::size_t size) {
      return real(fd, buffer, std::min<std::size_t>(size, 3));
    };
  });
  const sys::FileDescriptor fd = sys::open(file_.c_str(), O_RDONLY);
  char buffer[16] = {};
  EXPECT_EQ(sys::read_full(fd.get(), buffer, 8), 8);
  EXPECT_EQ(std::string(buffer, 8), "01234567");
  // Only "89" is left; the read after it returns 0, and read_full returns the 2 bytes it got.
  EXPECT_EQ(sys::read_full(fd.get(), buffer, 8), 2);  // the end of the file
  EXPECT_EQ(std::string(buffer, 2), "89");
}

TEST_F(SystemCallsTest, DescriptorIsClosedOnceByItsOwner) {
  std::vector<int> closed;
  ScopedSystemCalls calls([&](SystemCalls& c) {
    auto real = c.close;
    c.close = [&closed, real](int fd) {
      closed.push_back(fd);
      return real(fd);
    };
  });
  int first = -1;
  int second = -1;
  {
    sys::FileDescriptor a = sys::open(file_.c_str(), O_WRONLY | O_CREAT, 0600);
    first = a.get();
    // Moving hands over the descriptor without closing it and leaves a invalid.
    sys::FileDescriptor b = std::move(a);  // the owner moves, the descriptor stays open
    EXPECT_FALSE(a.valid());
    EXPECT_TRUE(closed.empty());
    sys::FileDescriptor c = sys::open(file_.c_str(), O_RDONLY);
    second = c.get();
    // Move assignment closes the descriptor b held (first) before taking c's.
    b = std::move(c);  // closes what b held
    EXPECT_EQ(closed, std::vector<int>{first});
  }
  // Leaving the scope closes second, held by b; the moved-from a and c close nothing.
  EXPECT_EQ(closed, (std::vector<int>{first, second}));

  sys::FileDescriptor released = sys::open(file_.c_str(), O_RDONLY);
  // release gives up ownership, so the descriptor is closed only by the explicit sys::close, the
  // third entry.
  const int fd = released.release();
  EXPECT_EQ(sys::close(fd), 0);
  EXPECT_EQ(closed.size(), 3u);
}

}  // namespace
}  // namespace runvex
