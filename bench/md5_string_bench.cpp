// nvo_mps.of_md5 beside OpenSSL's MD5 of the same bytes: one block (55 characters),
// 64 KiB and 128 KiB of ASCII text. Each pair prints the ratio of their times.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "nvo_mps/nvo_mps.h"

namespace {

std::string ascii_text(std::size_t length) {
  std::mt19937 random(static_cast<unsigned>(length));
  std::uniform_int_distribution<int> printable(' ', '~');
  std::string text(length, ' ');
  for (char& c : text) c = static_cast<char>(printable(random));
  return text;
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
  const std::string text = ascii_text(static_cast<std::size_t>(state.range(0)));
  auto mps = runvex::create<morvane::nvo_mps>();
  const runvex::String input(text);
  for (auto _ : state) benchmark::DoNotOptimize(mps->of_md5(input));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));

  // OpenSSL on the same bytes in the same run, for the ratio.
  const double ours = seconds_per_call([&] { benchmark::DoNotOptimize(mps->of_md5(input)); }, 0.2);
  OpenSslMd5 openssl;
  const double theirs = seconds_per_call([&] { openssl.digest(text); }, 0.2);
  state.counters["us_per_digest"] = ours * 1e6;
  state.counters["openssl_us"] = theirs * 1e6;
  state.counters["ratio"] = ours / theirs;
}

void BM_openssl_md5(benchmark::State& state) {
  const std::string text = ascii_text(static_cast<std::size_t>(state.range(0)));
  OpenSslMd5 openssl;
  for (auto _ : state) openssl.digest(text);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

BENCHMARK(BM_of_md5)->Arg(55)->Arg(64 * 1024)->Arg(128 * 1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_openssl_md5)->Arg(55)->Arg(64 * 1024)->Arg(128 * 1024)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
