// nvo_mdll: file digests through the hash service, what every failure releases, flat
// memory on a large file, and the class through the dynamic boundary.
#include "nvo_mdll/nvo_mdll.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "runvex/runtime.h"
#include "runvex/testing/call_recorder.h"
#include "runvex/testing/scratch_folder.h"
#include "runvex/testing/system_calls.h"
#include "winapi/testing/digest_calls.h"

namespace morvane {
namespace {

using runvex::Long;
using runvex::String;
using runvex::ULong;
using Externals = nvo_mdll::ExternalFunctions;

using runvex::testing::after_each_call;
using runvex::testing::before_each_call;
using runvex::testing::CallRecorder;
using runvex::testing::ScratchFolder;

// The digest text in the class's form: each byte's hex digits without leading zeros,
// nothing for a zero byte.
std::string digest_text(const unsigned char* digest, unsigned size) {
  // Worked: the standard empty-file digest d41d8cd98f00b204e9800998ecf8427e becomes
  // d41d8cd98fb24e980998ecf8427e, since 00 vanishes and 04 and 09 lose their leading zero.
  std::string text;
  // Room for at most two hex digits of a byte and the terminating null.
  char digits[4];
  for (unsigned i = 0; i < size; ++i) {
    if (digest[i] == 0) continue;
    std::snprintf(digits, sizeof digits, "%x", digest[i]);
    text += digits;
  }
  return text;
}

// OpenSSL's MD5 of the bytes, rendered in the class's digest form so the two compare directly.
std::string reference_digest(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr);
  return digest_text(digest, size);
}

// The same size and seed give the same bytes, so each case's file content is repeatable.
std::string pseudo_random_bytes(std::size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator());
  return bytes;
}

// The system's functions with their calls written into one log, and a tally of the
// contexts, hashes and files held, so a test sees what a call left behind.
class Ledger {
 public:
  // Hooks the functions in x and returns it; the object under test must be built from the returned
  // copy for the ledger to see anything. With no argument the system's functions are wrapped.
  Externals wrap(Externals x = Externals::system()) {
    // The calls other than reading and hashing blocks, in order.
    calls_.record(x.CryptAcquireContextA, [](auto&, auto&, auto&, auto&, std::uint32_t flags) {
      return "CryptAcquireContextA/" + std::to_string(flags);
    });
    calls_.record(x.CryptReleaseContext, "CryptReleaseContext");
    calls_.record(x.CryptCreateHash, "CryptCreateHash");
    calls_.record(x.CryptDestroyHash, "CryptDestroyHash");
    // The parameter number goes into the entry: 4 is the size query and 2 the digest read, as the
    // failure cases' logs show.
    const auto hash_parameter = [](auto&, std::uint32_t parameter, auto&...) {
      return "CryptGetHashParam/" + std::to_string(parameter);
    };
    calls_.record(x.CryptGetHashParam_number, hash_parameter);
    calls_.record(x.CryptGetHashParam_buffer, hash_parameter);
    calls_.record(x.CreateFileA, "CreateFileA");
    calls_.record(x.CloseHandle, "CloseHandle");

    // Handles are tallied only when the call succeeded, so holds_nothing is true exactly when
    // every successful acquire, create or open was undone by a successful release, destroy or
    // close.
    after_each_call(x.CryptAcquireContextA, [this](bool ok, ULong& context, auto&...) {
      if (ok) contexts_.insert(*context);
    });
    after_each_call(x.CryptReleaseContext, [this](bool ok, std::uint32_t context, auto&) {
      if (ok) contexts_.erase(context);
    });
    after_each_call(x.CryptCreateHash, [this](bool ok, auto&, auto&, auto&, auto&, ULong& hash) {
      if (ok) hashes_.insert(*hash);
    });
    after_each_call(x.CryptDestroyHash, [this](bool ok, std::uint32_t hash) {
      if (ok) hashes_.erase(hash);
    });
    // The returned handle counts as an open file only when it is positive.
    after_each_call(x.CreateFileA, [this](std::int32_t file, auto&...) {
      if (file > 0) files_.insert(file);
    });
    after_each_call(x.CloseHandle, [this](bool ok, std::int32_t file) {
      if (ok) files_.erase(file);
    });

    // Runs before each read and counts any read whose buffer is null, of another size than the
    // read, or holds a byte other than a blank.
    before_each_call(x.ReadFile, [this](auto&, const runvex::Blob& buffer, std::uint32_t size,
                                        auto&...) {
      if (!buffer || buffer->size() != size ||
          std::any_of(buffer->begin(), buffer->end(), [](std::uint8_t b) { return b != ' '; })) {
        ++reads_into_unblank_buffer_;
      }
    });
    // A failed read is logged as -1, as is a successful one whose count came back null.
    after_each_call(x.ReadFile, [this](bool ok, auto&, auto&, auto&, Long& count, auto&) {
      reads_.push_back(ok ? count.value_or(-1) : -1);
    });
    // Logs the length of each block hashed, before the call runs.
    before_each_call(x.CryptHashData, [this](auto&, auto&, std::uint32_t length, auto&) {
      hashed_.push_back(length);
    });
    return x;
  }

  // The calls other than reading and hashing blocks, in order.
  const std::vector<std::string>& log() const { return calls_.log(); }
  // The byte count of each read (-1 for a failed one), and of each block hashed.
  const std::vector<std::int32_t>& reads() const { return reads_; }
  const std::vector<std::uint32_t>& hashed() const { return hashed_; }
  // Reads given a buffer other than the read size in blanks.
  int reads_into_unblank_buffer() const { return reads_into_unblank_buffer_; }
  // True when no context, hash or file counted as held is left open.
  bool holds_nothing() const { return contexts_.empty() && hashes_.empty() && files_.empty(); }

 private:
  CallRecorder calls_;
  std::vector<std::int32_t> reads_;
  std::vector<std::uint32_t> hashed_;
  int reads_into_unblank_buffer_ = 0;
  std::set<std::uint32_t> contexts_;
  std::set<std::uint32_t> hashes_;
  std::set<std::int32_t> files_;
};

using Log = std::vector<std::string>;
// Order of a successful run: the file is closed after the last read and before the size and digest
// are fetched, and the hash is destroyed before the context is released.
const Log kFullRun = {
    "CryptAcquireContextA/0", "CryptCreateHash",     "CreateFileA",      "CloseHandle",
    "CryptGetHashParam/4",    "CryptGetHashParam/2", "CryptDestroyHash", "CryptReleaseContext"};

class NvoMdllTest : public ::testing::Test {
 protected:
  // Externals are passed in, so each test decides which functions the object reaches.
  runvex::Ref<nvo_mdll> make(Externals externals) { return runvex::create<nvo_mdll>(externals); }
  // A null result shows as "<null>", so it cannot be confused with the empty text that failures
  // give.
  std::string digest(const std::string& path) {
    return make(ledger.wrap())->of_md5_file(path).value_or("<null>");
  }

  ScratchFolder folder;
  Ledger ledger;
};

TEST_F(NvoMdllTest, ToHexWritesDigitsWithoutLeadingZeros) {
  struct Case {
    Long value;
    const char* expected;
  };
  // Zero, every negative value and null all give "".
  const Case cases[] = {{1, "1"},
                        {10, "a"},
                        {15, "f"},
                        {16, "10"},
                        {255, "ff"},
                        {4096, "1000"},
                        {2147483647, "7fffffff"},
                        {0, ""},
                        {-1, ""},
                        {-255, ""},
                        {Long(), ""}};
  nvo_mdll mdll;
  for (const Case& c : cases) {
    EXPECT_EQ(mdll.of_to_hex(c.value), String(c.expected)) << c.value.value_or(-999);
  }
}

// Both calls use one ledger, so its log holds the full run twice and it must be empty of handles
// after both.
TEST_F(NvoMdllTest, DigestTextDropsLeadingAndZeroDigits) {
  EXPECT_EQ(digest(folder.write("empty", "")), "d41d8cd98fb24e980998ecf8427e");
  EXPECT_EQ(digest(folder.write("abc", "abc")), "90150983cd24fb0d6963f7d28e17f72");
  EXPECT_TRUE(ledger.holds_nothing());
  // The whole sequence runs once per call.
  ASSERT_EQ(ledger.log().size(), 2 * kFullRun.size());
  // The first call's eight entries, in the order a successful run makes them.
  EXPECT_EQ(Log(ledger.log().begin(), ledger.log().begin() + 8), kFullRun);
}

TEST_F(NvoMdllTest, ReadsInBlocksOf32768Bytes) {
  struct Case {
    std::size_t size;
    std::vector<std::int32_t> reads;
  };
  // Files read 32768 bytes at a time, ending with a read that returns 0: 3*32768+5 bytes give
  // three full reads, a 5-byte read and the 0.
  const Case cases[] = {
      {0, {0}},
      {32767, {32767, 0}},
      {32768, {32768, 0}},
      {32769, {32768, 1, 0}},
      {3 * 32768 + 5, {32768, 32768, 32768, 5, 0}},
  };
  for (const Case& c : cases) {
    Ledger blocks;
    std::string bytes = pseudo_random_bytes(c.size, static_cast<unsigned>(c.size));
    String path = folder.write("f" + std::to_string(c.size), bytes);
    EXPECT_EQ(make(blocks.wrap())->of_md5_file(path), reference_digest(bytes)) << c.size;
    EXPECT_EQ(blocks.reads(), c.reads) << c.size;
    // Only the bytes a read reports are hashed; the end of the file hashes nothing.
    std::vector<std::uint32_t> expected_blocks(c.reads.begin(), c.reads.end() - 1);
    EXPECT_EQ(blocks.hashed(), expected_blocks) << c.size;
    // Every read, the last short one's leftovers included, starts from a blank buffer.
    EXPECT_EQ(blocks.reads_into_unblank_buffer(), 0) << c.size;
    EXPECT_TRUE(blocks.holds_nothing()) << c.size;
  }
}

TEST_F(NvoMdllTest, NoServiceCallWithoutAnExistingFile) {
  std::filesystem::create_directory(folder / "folder");
  // An empty path, a missing file and a folder give "" before any logged function is called.
  for (const std::string& path : {std::string(), folder / "missing", folder / "folder"}) {
    EXPECT_EQ(digest(path), "") << path;
  }
  EXPECT_TRUE(ledger.log().empty());
}

TEST_F(NvoMdllTest, NullPathFailsAtTheOpeningAndReleasesTheService) {
  // A null path, unlike an empty one, gets past the existence check and fails only when the file
  // is opened; no CloseHandle follows, and the hash and context are released.
  EXPECT_EQ(make(ledger.wrap())->of_md5_file(String()), String(""));
  EXPECT_EQ(ledger.log(), (Log{"CryptAcquireContextA/0", "CryptCreateHash", "CreateFileA",
                               "CryptDestroyHash", "CryptReleaseContext"}));
  EXPECT_TRUE(ledger.holds_nothing());
}

TEST_F(NvoMdllTest, SecondAcquisitionWithNewKeySetDecides) {
  String path = folder.write("abc", "abc");
  // One refusal lets the second acquisition, with flag 8, carry the run through; two refusals end
  // it with "" and nothing else called.
  for (int refusals : {1, 2}) {
    Externals refusing = Externals::system();
    int calls = 0;
    refusing.CryptAcquireContextA = [&calls, refusals, real = refusing.CryptAcquireContextA](
                                        ULong& context, const String& container,
                                        const String& provider, std::uint32_t type,
                                        std::uint32_t flags) {
      // Every acquisition passes a null container, a null provider and type 1.
      EXPECT_FALSE(container.has_value());
      EXPECT_FALSE(provider.has_value());
      EXPECT_EQ(type, 1u);
      if (++calls <= refusals) return false;
      return real(context, container, provider, type, flags);
    };
    Ledger attempts;
    String text = make(attempts.wrap(refusing))->of_md5_file(path);
    if (refusals == 1) {
      EXPECT_EQ(text, "90150983cd24fb0d6963f7d28e17f72");
      ASSERT_GE(attempts.log().size(), 2u);
      EXPECT_EQ(attempts.log()[1], "CryptAcquireContextA/8");
    } else {
      EXPECT_EQ(text, "");
      EXPECT_EQ(attempts.log(), (Log{"CryptAcquireContextA/0", "CryptAcquireContextA/8"}));
    }
    EXPECT_TRUE(attempts.holds_nothing());
  }
}

// Each failure gives "" and releases exactly what was held at that point.
TEST_F(NvoMdllTest, EveryFailureReleasesWhatItHolds) {
  // Five blocks of data, so the third read and the second hashed block fall inside the file.
  String path = folder.write("data", pseudo_random_bytes(5 * 32768, 7));
  using runvex::testing::SystemCalls;
  using winapi::testing::DigestAlgorithm;
  using winapi::testing::DigestCalls;
  using winapi::testing::DigestContext;
  struct Case {
    const char* what;
    std::function<void(SystemCalls&, DigestCalls&)> inject;
    Log log;
  };
  const Log kNoContext = {"CryptAcquireContextA/0", "CryptAcquireContextA/8"};
  const Log kNoHash = {"CryptAcquireContextA/0", "CryptCreateHash", "CryptReleaseContext"};
  const Log kNoFile = {"CryptAcquireContextA/0", "CryptCreateHash", "CreateFileA",
                       "CryptDestroyHash", "CryptReleaseContext"};
  const Log kReadFailed = {
      "CryptAcquireContextA/0", "CryptCreateHash",    "CreateFileA", "CloseHandle",
      "CryptDestroyHash",       "CryptReleaseContext"};
  const Log kNoSize = {
      "CryptAcquireContextA/0", "CryptCreateHash",  "CreateFileA",        "CloseHandle",
      "CryptGetHashParam/4",    "CryptDestroyHash", "CryptReleaseContext"};
  const Log kNoDigest = {
      "CryptAcquireContextA/0", "CryptCreateHash",     "CreateFileA",      "CloseHandle",
      "CryptGetHashParam/4",    "CryptGetHashParam/2", "CryptDestroyHash", "CryptReleaseContext"};
  // Mapping: digest library failures during setup break the acquisition or the hash creation; the
  // open failure breaks CreateFileA; a failing read or block update stops after CloseHandle; a
  // failing size or digest ends after the matching parameter query.
  const Case cases[] = {
      {"no MD5 in the digest library",
       [](SystemCalls&, DigestCalls& s) { s.digest_fetch = [](const char*) { return nullptr; }; },
       kNoContext},
      {"no digest context",
       [](SystemCalls&, DigestCalls& s) { s.digest_new = [] { return nullptr; }; }, kNoHash},
      {"digest refuses MD5",
       [](SystemCalls&, DigestCalls& s) {
         s.digest_init = [](DigestContext*, const DigestAlgorithm*) { return 0; };
       },
       kNoHash},
      {"file unreadable",
       [](SystemCalls& s, DigestCalls&) {
         s.open = [](const char*, int, mode_t) {
           errno = EACCES;
           return -1;
         };
       },
       kNoFile},
      {"read fails half-way",
       [](SystemCalls& s, DigestCalls&) {
         auto real = s.read;
         s.read = [real, reads = 0](int fd, void* buffer, std::size_t size) mutable -> ssize_t {
           if (++reads == 3) {
             errno = EIO;
             return -1;
           }
           return real(fd, buffer, size);
         };
       },
       kReadFailed},
      {"hash refuses a block half-way",
       [](SystemCalls&, DigestCalls& s) {
         auto real = s.digest_update;
         s.digest_update = [real, blocks = 0](DigestContext* c, const void* d,
                                              std::size_t n) mutable {
           return ++blocks == 2 ? 0 : real(c, d, n);
         };
       },
       kReadFailed},
      {"digest size unknown",
       [](SystemCalls&, DigestCalls& s) {
         s.digest_size = [](const DigestContext*) { return -1; };
       },
       kNoSize},
      {"digest not finished",
       [](SystemCalls&, DigestCalls& s) {
         s.digest_final = [](DigestContext*, unsigned char*, unsigned*) { return 0; };
       },
       kNoDigest},
  };
  for (const Case& c : cases) {
    Ledger failing;
    SystemCalls calls = runvex::testing::real_system_calls();
    DigestCalls digest = winapi::testing::real_digest_calls();
    c.inject(calls, digest);
    String text;
    {
      // The injected calls stay in force only inside this block, while of_md5_file runs.
      const runvex::testing::ScopedSystemCalls injected_calls(calls);
      const winapi::testing::ScopedDigestCalls injected_digest(digest);
      text = make(failing.wrap())->of_md5_file(path);
    }
    EXPECT_EQ(text, String("")) << c.what;
    EXPECT_EQ(failing.log(), c.log) << c.what;
    EXPECT_TRUE(failing.holds_nothing()) << c.what;
  }
}

// A runtime failure ends the call at once, and what it held is released all the same,
// also when the failure comes from releasing one of them.
TEST_F(NvoMdllTest, RuntimeFailureHalfWayReleasesWhatItHolds) {
  String path = folder.write("data", pseudo_random_bytes(4 * 32768, 9));
  const auto fail = [](auto&...) { throw runvex::RoutineFailed("external function failed"); };
  struct Case {
    const char* what;
    std::function<void(Externals&)> inject;
    Log log;
  };
  const Case cases[] = {
      {"second read",
       [fail](Externals& x) {
         // The throw comes before the second ReadFile runs, so only one read happened and the file
         // is still open; the log shows it closed anyway.
         before_each_call(x.ReadFile, [fail, reads = 0](auto&... arguments) mutable {
           if (++reads == 2) fail(arguments...);
         });
       },
       {"CryptAcquireContextA/0", "CryptCreateHash", "CreateFileA", "CloseHandle",
        "CryptDestroyHash", "CryptReleaseContext"}},
      {"closing the file",
       [fail](Externals& x) { after_each_call(x.CloseHandle, fail); },
       {"CryptAcquireContextA/0", "CryptCreateHash", "CreateFileA", "CloseHandle",
        "CryptDestroyHash", "CryptReleaseContext"}},
      {"destroying the hash once the digest is read",
       [fail](Externals& x) { after_each_call(x.CryptDestroyHash, fail); }, kFullRun},
  };
  for (const Case& c : cases) {
    Ledger failing;
    Externals x = failing.wrap();
    c.inject(x);
    runvex::Ref<nvo_mdll> mdll = make(x);
    EXPECT_THROW(mdll->of_md5_file(path), runvex::RoutineFailed) << c.what;
    EXPECT_EQ(failing.log(), c.log) << c.what;
    EXPECT_TRUE(failing.holds_nothing()) << c.what;
  }
}

// ru_maxrss is the process's peak resident size, in KiB on Linux; a peak cannot fall, so a
// difference measures only new growth.
long peak_resident_kib() {
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// A 1 GiB file passes through the one buffer: the peak memory stays where it was.
TEST_F(NvoMdllTest, LargeSparseFileWithFlatMemory) {
  const std::string path = folder / "sparse";
  constexpr off_t kSize = off_t{1} << 30;
  {
    // Writes only "head" at the start and "tail" 7 bytes from the end, then extends to 1 GiB; the
    // unwritten ranges read back as zeros without taking disk space.
    int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, "head", 4, 0), 4);
    ASSERT_EQ(::pwrite(fd, "tail", 4, kSize - 4 - 3), 4);
    ASSERT_EQ(::ftruncate(fd, kSize), 0);
    ::close(fd);
  }
  // Reads are counted without a log that would grow with the file.
  Externals counting = Externals::system();
  std::int64_t reads = 0;
  before_each_call(counting.ReadFile, [&reads](auto&...) { ++reads; });
  runvex::Ref<nvo_mdll> mdll = make(counting);
  // The first call on a small file comes before the baseline, so whatever memory a first call
  // allocates is not counted as growth.
  EXPECT_EQ(mdll->of_md5_file(folder.write("tiny", "x")), "9dd4e461268c8034f5c8564e155c67a6");
  const long before = peak_resident_kib();
  String text = mdll->of_md5_file(path);
  const long growth = peak_resident_kib() - before;
  RecordProperty("peak_rss_growth_kib", static_cast<int>(growth));

  // The reference digest is computed with separate 1 MiB reads and OpenSSL directly.
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  EVP_DigestInit_ex(context, EVP_md5(), nullptr);
  std::vector<char> block(1 << 20);
  int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  for (ssize_t got; (got = ::read(fd, block.data(), block.size())) > 0;) {
    EVP_DigestUpdate(context, block.data(), static_cast<std::size_t>(got));
  }
  ::close(fd);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned size = 0;
  EVP_DigestFinal_ex(context, digest, &size);
  EVP_MD_CTX_free(context);

  EXPECT_EQ(text, digest_text(digest, size));
  // "x" takes one read of 1 byte and one of 0; 2^30 / 32768 = 32768 full reads, then one read of
  // 0.
  EXPECT_EQ(reads, 2 + 32768 + 1);  // the tiny file's two, then the large file's
  // Under 4 MiB of growth, a tiny fraction of the 1 GiB passed through.
  EXPECT_LT(growth, 4 * 1024) << "peak resident memory grew by " << growth << " KiB";
}

// Runs the class through a runtime that loads the built library and calls by name.
TEST_F(NvoMdllTest, ThroughTheDynamicBoundary) {
  runvex::Runtime runtime;
  std::string error;
  ASSERT_TRUE(runtime.load_library(MORVANE_LIBRARY, &error)) << error;
  runvex::Object* mdll = runtime.create("nvo_mdll");
  ASSERT_NE(mdll, nullptr);

  std::vector<runvex::Value> path{runvex::Value(String(folder.write("abc", "abc")))};
  runvex::CallResult result = runtime.call(mdll, "of_md5_file", path);
  ASSERT_TRUE(result) << result.failure;
  EXPECT_EQ(result.value.as<String>(), "90150983cd24fb0d6963f7d28e17f72");

  std::vector<runvex::Value> missing{runvex::Value(String(folder / "missing"))};
  result = runtime.call(mdll, "of_md5_file", missing);
  // A missing file is not a failed call: it succeeds with "".
  ASSERT_TRUE(result) << result.failure;
  EXPECT_EQ(result.value.as<String>(), "");

  std::vector<runvex::Value> value{runvex::Value(Long(255))};
  result = runtime.call(mdll, "of_to_hex", value);
  ASSERT_TRUE(result) << result.failure;
  EXPECT_EQ(result.value.as<String>(), "ff");
  EXPECT_TRUE(runtime.destroy(mdll));
}

}  // namespace
}  // namespace morvane
