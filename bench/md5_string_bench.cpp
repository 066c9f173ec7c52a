// nvo_mps.of_md5 beside OpenSSL's MD5 of the same bytes: one block (55 characters),
// 64 KiB and 128 KiB of ASCII text. Each run prints the ratio of the two times.
//
// The second argument is the number of distinct texts digested in turn. With one
// text repeated, the branch predictor learns the data-dependent branches of the
// digit strings (signs, digit counts) and the time flatters; several texts show what
// a caller with varying input sees.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "nvo_mps/nvo_mps.h"

namespace {

std::vector<std::string> ascii_texts(std::size_t length, std::size_t count) {
  std::mt19937 random(static_cast<unsigned>(length));
  std::uniform_int_distribution<int> printable(' ', '~');
  std::vector<std::string> texts(count, std::string(length, ' '));
  for (std::string& text : texts) {
    for (char& c : text) c = static_cast<char>(printable(random));
  }
  return texts;
}

// OpenSSL at its quickest: the algorithm fetched once, one context reused.
class OpenSslMd5 {
 public:
  OpenSslMd5() : md5_(EVP_MD_fetch(nullptr, "MD5", nullptr)), context_(EVP_MD_CTX_new()) {}
  ~OpenSslMd5() {
    EVP_MD_CTX_free(context_);
    EVP_MD_free(md5_);
  }
  OpenSslMd5(const OpenSslMd5&) = delete;
  OpenSslMd5& operator=(const OpenSslMd5&) = delete;

  void digest(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_DigestInit_ex(context_, md5_, nullptr);
    EVP_DigestUpdate(context_, text.data(), text.size());
    EVP_DigestFinal_ex(context_, digest, &size);
    benchmark::DoNotOptimize(digest);
  }

 private:
  EVP_MD* md5_;
  EVP_MD_CTX* context_;
};

// Seconds per call of `work`, measured over at least `minimum` seconds.
template <class Work>
double seconds_per_call(Work work, double minimum) {
  using Clock = std::chrono::steady_clock;
  std::size_t calls = 0;
  const Clock::time_point start = Clock::now();
  double elapsed = 0;
  do {
    work();
    ++calls;
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  } while (elapsed < minimum);
  return elapsed / static_cast<double>(calls);
}

void BM_of_md5(benchmark::State& state) {
  const auto length = static_cast<std::size_t>(state.range(0));
  const std::vector<std::string> texts =
      ascii_texts(length, static_cast<std::size_t>(state.range(1)));
  const std::vector<runvex::String> inputs(texts.begin(), texts.end());
  auto mps = runvex::create<morvane::nvo_mps>();

  std::size_t next = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    benchmark::DoNotOptimize(mps->of_md5(inputs[next]));
    next = (next + 1) % inputs.size();
  }
  const double ours =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
      static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * length));

  // OpenSSL on the same texts in the same run, for the ratio.
  OpenSslMd5 openssl;
  next = 0;
  const double theirs = seconds_per_call(
      [&] {
        openssl.digest(texts[next]);
        next = (next + 1) % texts.size();
      },
      0.2);
  state.counters["openssl_us"] = theirs * 1e6;
  state.counters["ratio"] = ours / theirs;
}

BENCHMARK(BM_of_md5)
    ->Args({55, 1})
    ->Args({55, 64})
    ->Args({64 * 1024, 4})
    ->Args({128 * 1024, 4})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
