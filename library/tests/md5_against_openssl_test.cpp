// nvo_mps's digest against OpenSSL's MD5: RFC 1321's suite, every short length, the
// block boundaries, the longest texts, seeded random texts, and wide characters.
// MD5_Transform, the bare compression function, is deprecated but still the only
// way to run MD5 over words that are already padded.
#define OPENSSL_SUPPRESS_DEPRECATED

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/md5.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "nvo_mps/nvo_mps.h"

namespace morvane {
namespace {

std::string hex(const unsigned char* bytes, std::size_t n) {
  std::string text;
  char pair[3];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
    text += pair;
  }
  return text;
}

std::string openssl_md5(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EXPECT_EQ(EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr), 1);
  return hex(digest, size);
}

// MD5's compression run over prepared words as they are, with no padding of its own:
// the digest that words which no byte string pads to must give.
std::string md5_of_words(const std::vector<runvex::Long>& words) {
  std::vector<unsigned char> bytes;
  for (const runvex::Long& w : words) {
    const auto bits = static_cast<std::uint32_t>(w.value());
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(bits >> (8 * i)));
  }
  MD5_CTX context;
  MD5_Init(&context);
  for (std::size_t at = 0; at < bytes.size(); at += 64) MD5_Transform(&context, &bytes[at]);
  unsigned char digest[16];
  const std::uint32_t state[4] = {context.A, context.B, context.C, context.D};
  for (int w = 0; w < 4; ++w) {
    for (int i = 0; i < 4; ++i) digest[4 * w + i] = static_cast<unsigned char>(state[w] >> (8 * i));
  }
  return hex(digest, 16);
}

class Md5AgainstOpenSslTest : public ::testing::Test {
 protected:
  void expect_same_digest(const std::string& text) {
    ASSERT_EQ(mps->of_md5(text), openssl_md5(text)) << "length " << text.size();
  }

  runvex::Ref<nvo_mps> mps = runvex::create<nvo_mps>();
};

TEST_F(Md5AgainstOpenSslTest, Rfc1321Suite) {
  const std::vector<std::pair<std::string, std::string>> suite = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
       "0",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& [text, digest] : suite) {
    EXPECT_EQ(mps->of_md5(text), digest) << text;
    EXPECT_EQ(openssl_md5(text), digest) << text;
  }
}

TEST_F(Md5AgainstOpenSslTest, EveryLengthUpTo200) {
  std::string text;
  for (int length = 0; length <= 200; ++length) {
    expect_same_digest(text);
    text += static_cast<char>('!' + length % 94);
  }
}

// 131,071 characters is the most that a 16-bit word index reaches; longer texts are
// prepared in 32 bits and still give the standard digest.
TEST_F(Md5AgainstOpenSslTest, AroundTheLongestIndexableText) {
  std::string text(131070, 'x');
  for (int i = 0; i < 4; ++i) {
    expect_same_digest(text);
    text += static_cast<char>('a' + i);
  }
}

TEST_F(Md5AgainstOpenSslTest, SeededRandomAsciiTexts) {
  std::mt19937 random(1321);
  std::uniform_int_distribution<int> length(0, 300);
  std::uniform_int_distribution<int> character(1, 127);
  for (int n = 0; n < 3000; ++n) {
    std::string text(static_cast<std::size_t>(length(random)), ' ');
    for (char& c : text) c = static_cast<char>(character(random));
    expect_same_digest(text);
  }
}

TEST_F(Md5AgainstOpenSslTest, WideCharactersDigestTheirPreparedWords) {
  const std::vector<std::string> texts = {
      "\xe4\xb8\xad",     // U+4E2D
      "\xef\xbc\x8c",     // U+FF0C
      "abc\xe4\xb8\xad",  // the unit cut to its low byte
      "\xe4\xb8\xad\xe6\x96\x87\xef\xbc\x8c" + std::string(60, 'z'),  // two blocks
  };
  for (const std::string& text : texts) {
    runvex::Array<runvex::Long> words;
    mps->of_to_words(text, words);
    EXPECT_EQ(mps->of_md5(text), md5_of_words(words.items())) << text;
    EXPECT_NE(mps->of_md5(text), openssl_md5(text)) << text;
  }
}

}  // namespace
}  // namespace morvane
