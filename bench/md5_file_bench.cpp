// nvo_mdll.of_md5_file on a 1 GiB file beside md5sum and OpenSSL's MD5 of the same file
// in the same run: throughput, its ratio to md5sum's, and the growth of peak memory.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "nvo_mdll/nvo_mdll.h"

// posix_spawnp takes the environment to hand the child, so md5sum runs with this process's own
// environment.
extern char** environ;

namespace {

// 2^30 bytes. SetBytesProcessed multiplies it by the iteration count, so the five fixed iterations
// report 5 GiB and bytes_per_second is file throughput.
constexpr std::int64_t kFileSize = std::int64_t{1} << 30;

// The 1 GiB file of pseudo-random bytes, written once; it stays in the page cache, so
// every contender reads it from memory.
class BenchFile {
 public:
  // A function-local static: whichever benchmark calls first writes the file, and the destructor
  // removes the folder when the program exits.
  static const BenchFile& get() {
    static BenchFile file;
    return file;
  }
  const std::string& path() const { return path_; }
  ~BenchFile() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    std::filesystem::remove_all(folder_, ignored);
  }

 private:
  BenchFile() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "md5_file_bench-XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX in place, which is why it gets the string's mutable
    // buffer; the resulting folder name is unique.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    path_ = folder_ + "/data";
    // A fixed seed makes every run write the same bytes.
    std::mt19937_64 generator(20091126);
    // 2^24 bytes (16 MiB, 2^21 words) per block; 1 GiB / 16 MiB = 64 writes exactly, so the loop
    // stops with written equal to kFileSize.
    std::vector<std::uint64_t> block((std::size_t{1} << 24) / sizeof(std::uint64_t));
    std::FILE* out = std::fopen(path_.c_str(), "wb");
    if (out == nullptr) throw std::runtime_error("cannot write " + path_);
    for (std::int64_t written = 0; written < kFileSize;
         written += static_cast<std::int64_t>(block.size() * sizeof(std::uint64_t))) {
      // Each block is refilled from the generator, so no two blocks repeat.
      for (std::uint64_t& word : block) word = generator();
      std::fwrite(block.data(), sizeof(std::uint64_t), block.size(), out);
    }
    std::fclose(out);
  }

  std::string folder_;
  std::string path_;
};

// ru_maxrss is the process's high-water mark (KiB on Linux); it never falls, so only growth past
// the level already reached shows in a difference.
long peak_resident_kib() {
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void BM_of_md5_file(benchmark::State& state) {
  const std::string& path = BenchFile::get().path();
  runvex::Ref<morvane::nvo_mdll> mdll = runvex::create<morvane::nvo_mdll>();
  // Because the peak never falls, whatever this untimed call allocates raises `before` and not the
  // reported growth.
  benchmark::DoNotOptimize(mdll->of_md5_file(path));  // first touch outside the peak
  const long before = peak_resident_kib();
  for (auto _ : state) {
    runvex::String text = mdll->of_md5_file(path);
    // A null or empty result counts as failure.
    if (!text || text->empty()) state.SkipWithError("of_md5_file failed");
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(state.iterations() * kFileSize);
  // The growth in KiB over all timed iterations.
  state.counters["peak_rss_growth_KiB"] = static_cast<double>(peak_resident_kib() - before);
}

void BM_md5sum(benchmark::State& state) {
  const std::string& path = BenchFile::get().path();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's stdout goes to /dev/null so md5sum's digest lines do not mix with the report.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv = {const_cast<char*>("md5sum"), const_cast<char*>(path.c_str()), nullptr};
  for (auto _ : state) {
    pid_t child = 0;
    int status = 0;
    // Spawn, wait for that child, and require a normal exit with status 0; any failure ends the
    // loop with an error. The time includes process start-up.
    if (posix_spawnp(&child, "md5sum", &actions, nullptr, argv.data(), environ) != 0 ||
        ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("md5sum failed");
      break;
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  state.SetBytesProcessed(state.iterations() * kFileSize);
}

// OpenSSL's MD5 over read(2) in blocks of the same size, with nothing in between.
void BM_openssl_md5_blocks(benchmark::State& state) {
  const std::string& path = BenchFile::get().path();
  // The same block size as the library's read size, so the difference lies only in what happens
  // between reads.
  std::vector<unsigned char> block(morvane::nvo_mdll::kReadSize);
  for (auto _ : state) {
    int fd = ::open(path.c_str(), O_RDONLY);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_md5(), nullptr);
    // Stops when read returns 0 at end of file, or -1 on an error.
    for (ssize_t got; (got = ::read(fd, block.data(), block.size())) > 0;) {
      EVP_DigestUpdate(context, block.data(), static_cast<std::size_t>(got));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    EVP_DigestFinal_ex(context, digest, &size);
    EVP_MD_CTX_free(context);
    ::close(fd);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(state.iterations() * kFileSize);
}

// Real time is used because md5sum's work happens in a child process, which this process's CPU
// time does not count.
BENCHMARK(BM_md5sum)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_openssl_md5_blocks)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_of_md5_file)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Keeps each run's throughput so the ratio to md5sum can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Colour only when stdout is a terminal.
  RatioReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      auto found = run.counters.find("bytes_per_second");
      // Keyed by the full run name; a second run under the same name overwrites the first.
      if (found != run.counters.end()) throughput_[run.benchmark_name()] = found->second.value;
    }
  }
  void print_ratios() const {
    // The name the library builds from BM_md5sum with Iterations(5) and UseRealTime; if the
    // registration changes, the lookup misses and no ratios are printed.
    auto md5sum = throughput_.find("BM_md5sum/iterations:5/real_time");
    // The guard also prevents a division by zero.
    if (md5sum == throughput_.end() || md5sum->second <= 0) return;
    // The map orders lines by name, and md5sum's own line shows 1.000x. For example, 600 MiB/s
    // against md5sum's 300 MiB/s prints 2.000x.
    for (const auto& [name, bytes_per_second] : throughput_) {
      std::printf("%-45s %8.1f MiB/s  %.3fx md5sum\n", name.c_str(), bytes_per_second / (1 << 20),
                  bytes_per_second / md5sum->second);
    }
  }

 private:
  std::map<std::string, double> throughput_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Runs after every benchmark has reported.
  reporter.print_ratios();
  benchmark::Shutdown();
  return 0;
}
