// The hash service: MD5 through contexts and hash handles, its refusals, and failures
// of the digest library.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdio>
#include <string>
#include <vector>

#include "winapi/advapi32.h"
#include "winapi/kernel32.h"
#include "winapi/testing/digest_calls.h"

namespace winapi {
namespace {

using testing::DigestAlgorithm;
using testing::DigestCalls;
using testing::DigestContext;
using testing::ScopedDigestCalls;

runvex::Blob blob_of(const std::string& text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::string hex(const std::string& bytes) {
  std::string text;
  char digits[3];
  for (unsigned char byte : bytes) {
    std::snprintf(digits, sizeof digits, "%02x", byte);
    text += digits;
  }
  return text;
}

// A context and an MD5 hash in it, released at the end.
class HashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CryptAcquireContextA(context_, std::nullopt, std::nullopt, PROV_RSA_FULL, 0));
    ASSERT_TRUE(CryptCreateHash(*context_, CALG_MD5, 0, 0, hash_));
  }
  void TearDown() override { CryptReleaseContext(*context_, 0); }

  // The digest as the file digest asks for it: size first, then the value into a
  // string of that many blanks.
  std::string digest() {
    runvex::ULong size;
    runvex::ULong length = 4;
    EXPECT_TRUE(CryptGetHashParam(*hash_, HP_HASHSIZE, size, length, 0));
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(size, 16u);
    runvex::String value = std::string(16, ' ');
    EXPECT_TRUE(CryptGetHashParam(*hash_, HP_HASHVAL, value, size, 0));
    EXPECT_EQ(size, 16u);
    return value.value_or("");
  }

  runvex::ULong context_;
  runvex::ULong hash_;
};

TEST_F(HashTest, Abc) {
  const runvex::Blob data = blob_of("abc");
  ASSERT_TRUE(CryptHashData(*hash_, data, 3, 0));
  EXPECT_EQ(hex(digest()), "900150983cd24fb0d6963f7d28e17f72");
}

// The empty digest holds a zero byte: every byte is written, the zero included.
TEST_F(HashTest, NoDataAndItsZeroByte) {
  EXPECT_EQ(hex(digest()), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST_F(HashTest, BlocksGiveTheDigestOfTheWhole) {
  std::string whole(32'769, '\0');
  for (std::size_t i = 0; i < whole.size(); ++i) whole[i] = static_cast<char>(i * 31);
  const runvex::Blob first = blob_of(whole.substr(0, 32'768) + "unhashed tail");
  ASSERT_TRUE(CryptHashData(*hash_, first, 32'768, 0));
  ASSERT_TRUE(CryptHashData(*hash_, blob_of(whole.substr(32'768)), 1, 0));
  unsigned char expected[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  ASSERT_EQ(EVP_Digest(whole.data(), whole.size(), expected, &size, EVP_md5(), nullptr), 1);
  EXPECT_EQ(digest(), std::string(reinterpret_cast<char*>(expected), size));
  // The value stays once taken, as a blob too; more data is refused.
  runvex::Blob again;
  runvex::ULong length = 16;
  ASSERT_TRUE(CryptGetHashParam(*hash_, HP_HASHVAL, again, length, 0));
  EXPECT_EQ(std::string(again->begin(), again->end()), digest());
  EXPECT_FALSE(CryptHashData(*hash_, first, 1, 0));
  EXPECT_EQ(GetLastError(), NTE_BAD_HASH_STATE);
}

TEST_F(HashTest, ParametersAndBuffers) {
  runvex::ULong algorithm;
  runvex::ULong length = 4;
  ASSERT_TRUE(CryptGetHashParam(*hash_, HP_ALGID, algorithm, length, 0));
  EXPECT_EQ(algorithm, CALG_MD5);

  runvex::String small = std::string(15, ' ');
  length = 15;
  EXPECT_FALSE(CryptGetHashParam(*hash_, HP_HASHVAL, small, length, 0));
  EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
  EXPECT_EQ(length, 16u);
  EXPECT_EQ(small, std::string(15, ' '));

  runvex::ULong number;
  length = 4;
  EXPECT_FALSE(CryptGetHashParam(*hash_, HP_HASHVAL, number, length, 0));
  EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
  length = 2;
  EXPECT_FALSE(CryptGetHashParam(*hash_, HP_HASHSIZE, number, length, 0));
  EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
  EXPECT_EQ(length, 4u);

  length = 4;
  EXPECT_FALSE(CryptGetHashParam(*hash_, 99, number, length, 0));
  EXPECT_EQ(GetLastError(), NTE_BAD_TYPE);

  // A length beyond the data is refused rather than read past it.
  const runvex::Blob data = blob_of("abc");
  EXPECT_FALSE(CryptHashData(*hash_, data, 4, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(CryptHashData(*hash_, std::nullopt, 1, 0));
  EXPECT_TRUE(CryptHashData(*hash_, std::nullopt, 0, 0));
  EXPECT_TRUE(CryptHashData(*hash_, data, 3, 0));
  EXPECT_EQ(hex(digest()), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(HashServiceTest, AcquisitionRefusals) {
  const struct {
    runvex::String provider;
    std::uint32_t type;
    std::uint32_t flags;
    std::uint32_t error;  // 0: acquired
  } cases[] = {
      {std::nullopt, PROV_RSA_FULL, 0, 0},
      {std::nullopt, PROV_RSA_FULL, CRYPT_NEWKEYSET, 0},
      {std::nullopt, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT, 0},
      {std::string("Microsoft Base Cryptographic Provider v1.0"), PROV_RSA_FULL, 0, 0},
      {std::nullopt, 24, 0, NTE_BAD_PROV_TYPE},
      {std::string("Some Other Provider"), PROV_RSA_FULL, 0, NTE_KEYSET_NOT_DEF},
      {std::nullopt, PROV_RSA_FULL, 0x10, NTE_BAD_FLAGS},
      {std::nullopt, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT | CRYPT_NEWKEYSET, NTE_BAD_FLAGS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    runvex::ULong context;
    EXPECT_EQ(CryptAcquireContextA(context, std::nullopt, c.provider, c.type, c.flags),
              c.error == 0);
    if (c.error == 0) {
      EXPECT_TRUE(CryptReleaseContext(*context, 0));
    } else {
      EXPECT_EQ(GetLastError(), c.error);
      EXPECT_FALSE(context.has_value());
    }
  }
}

TEST(HashServiceTest, HashRefusals) {
  runvex::ULong context;
  ASSERT_TRUE(CryptAcquireContextA(context, std::nullopt, std::nullopt, PROV_RSA_FULL, 0));
  const struct {
    std::uint32_t context;
    std::uint32_t algorithm;
    std::uint32_t key;
    std::uint32_t error;
  } cases[] = {
      {*context, 0x8004, 0, NTE_BAD_ALGID},  // SHA-1
      {*context, CALG_MD5, 7, NTE_BAD_KEY},
      {*context + 1000, CALG_MD5, 0, NTE_BAD_UID},
  };
  for (const auto& c : cases) {
    runvex::ULong hash;
    EXPECT_FALSE(CryptCreateHash(c.context, c.algorithm, c.key, 0, hash));
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_FALSE(CryptReleaseContext(*context, 1));
  EXPECT_EQ(GetLastError(), NTE_BAD_FLAGS);
  EXPECT_FALSE(CryptDestroyHash(12345));
  EXPECT_EQ(GetLastError(), NTE_BAD_HASH);
  EXPECT_TRUE(CryptReleaseContext(*context, 0));
  EXPECT_FALSE(CryptReleaseContext(*context, 0));
  EXPECT_EQ(GetLastError(), NTE_BAD_UID);
}

TEST(HashServiceTest, ReleasingTheContextEndsItsHashes) {
  runvex::ULong context;
  runvex::ULong hash;
  ASSERT_TRUE(CryptAcquireContextA(context, std::nullopt, std::nullopt, PROV_RSA_FULL, 0));
  ASSERT_TRUE(CryptCreateHash(*context, CALG_MD5, 0, 0, hash));
  ASSERT_TRUE(CryptReleaseContext(*context, 0));
  EXPECT_FALSE(CryptHashData(*hash, blob_of("abc"), 3, 0));
  EXPECT_EQ(GetLastError(), NTE_BAD_HASH);
}

// A failure of the digest library at any step is reported, and a hash it failed on
// never hands out a value.
enum class Step { acquire, create, data, size, value };

struct DigestFailure {
  const char* name;
  void (*inject)(DigestCalls&);
  Step failing_step;
  std::uint32_t error;
  friend void PrintTo(const DigestFailure& failure, std::ostream* out) { *out << failure.name; }
};

class DigestFailureTest : public ::testing::TestWithParam<DigestFailure> {};

TEST_P(DigestFailureTest, IsReportedNotHidden) {
  const DigestFailure& f = GetParam();
  const ScopedDigestCalls failing(f.inject);

  runvex::ULong context;
  const bool acquired = CryptAcquireContextA(context, std::nullopt, std::nullopt, PROV_RSA_FULL, 0);
  ASSERT_EQ(acquired, f.failing_step != Step::acquire);
  if (!acquired) {
    EXPECT_EQ(GetLastError(), f.error);
    EXPECT_FALSE(context.has_value());
    // A new key set does not help a provider that cannot start.
    EXPECT_FALSE(
        CryptAcquireContextA(context, std::nullopt, std::nullopt, PROV_RSA_FULL, CRYPT_NEWKEYSET));
    EXPECT_EQ(GetLastError(), f.error);
    EXPECT_FALSE(context.has_value());
    return;
  }

  runvex::ULong hash;
  const bool created = CryptCreateHash(*context, CALG_MD5, 0, 0, hash);
  EXPECT_EQ(created, f.failing_step != Step::create);
  if (created) {
    const bool hashed = CryptHashData(*hash, blob_of("abc"), 3, 0);
    EXPECT_EQ(hashed, f.failing_step != Step::data);

    runvex::ULong size;
    runvex::ULong length = 4;
    const bool sized = CryptGetHashParam(*hash, HP_HASHSIZE, size, length, 0);
    if (!hashed) {
      EXPECT_FALSE(sized);
      EXPECT_EQ(GetLastError(), NTE_BAD_HASH_STATE);
    } else if (f.failing_step == Step::size) {
      EXPECT_FALSE(sized);
      EXPECT_EQ(GetLastError(), f.error);
      EXPECT_FALSE(size.has_value());
    } else {
      EXPECT_TRUE(sized);
      EXPECT_EQ(size, 16u);
    }

    runvex::String value = std::string(16, ' ');
    length = 16;
    const bool valued = CryptGetHashParam(*hash, HP_HASHVAL, value, length, 0);
    if (!hashed) {
      EXPECT_FALSE(valued);
      EXPECT_EQ(GetLastError(), NTE_BAD_HASH_STATE);
    } else if (f.failing_step == Step::value) {
      EXPECT_FALSE(valued);
      EXPECT_EQ(GetLastError(), f.error);
    } else {
      // Not knowing its size does not spoil the hash itself.
      EXPECT_TRUE(valued);
      EXPECT_EQ(hex(value.value_or("")), "900150983cd24fb0d6963f7d28e17f72");
    }
    if (!valued) {
      EXPECT_EQ(value, std::string(16, ' '));
    }
    EXPECT_TRUE(CryptDestroyHash(*hash));
  } else {
    EXPECT_EQ(GetLastError(), f.error);
  }
  EXPECT_TRUE(CryptReleaseContext(*context, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Injected, DigestFailureTest,
    ::testing::Values(DigestFailure{"NoMd5",
                                    [](DigestCalls& c) {
                                      c.digest_fetch = [](const char*) -> DigestAlgorithm* {
                                        return nullptr;
                                      };
                                    },
                                    Step::acquire, NTE_PROVIDER_DLL_FAIL},
                      DigestFailure{"NoMemory",
                                    [](DigestCalls& c) {
                                      c.digest_new = []() -> DigestContext* { return nullptr; };
                                    },
                                    Step::create, NTE_NO_MEMORY},
                      DigestFailure{"InitFails",
                                    [](DigestCalls& c) {
                                      c.digest_init = [](DigestContext*, const DigestAlgorithm*) {
                                        return 0;
                                      };
                                    },
                                    Step::create, NTE_FAIL},
                      DigestFailure{"UpdateFails",
                                    [](DigestCalls& c) {
                                      c.digest_update = [](DigestContext*, const void*,
                                                           std::size_t) { return 0; };
                                    },
                                    Step::data, NTE_FAIL},
                      DigestFailure{"SizeUnknown",
                                    [](DigestCalls& c) {
                                      c.digest_size = [](const DigestContext*) { return -1; };
                                    },
                                    Step::size, NTE_FAIL},
                      DigestFailure{"SizeNotMd5s",
                                    [](DigestCalls& c) {
                                      c.digest_size = [](const DigestContext*) { return 20; };
                                    },
                                    Step::size, NTE_FAIL},
                      DigestFailure{"FinalFails",
                                    [](DigestCalls& c) {
                                      c.digest_final = [](DigestContext*, unsigned char*,
                                                          unsigned int*) { return 0; };
                                    },
                                    Step::value, NTE_FAIL}),
    [](const ::testing::TestParamInfo<DigestFailure>& param_info) {
      return param_info.param.name;
    });

}  // namespace
}  // namespace winapi
