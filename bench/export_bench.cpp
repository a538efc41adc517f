// The exporter's cost: one sign as a GIF, the alphabet sheet, and the whole gallery (goal: the
// gallery in under 10 s).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "export/export_command.h"
#include "export/sheet.h"

namespace {

// The folder lives as long as one call of a benchmark. mkdtemp writes the chosen name over the
// X's, so the template has to be a writable array and not a string literal. The removal takes an
// error_code because a destructor must not throw.
struct scratch {
  std::filesystem::path dir;
  scratch() {
    char name[] = "/tmp/kolvari-bench-XXXXXX";
    dir = mkdtemp(name);
  }
  ~scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
};

void BM_SignGif(benchmark::State& state) {
  scratch s;
  const std::string out = (s.dir / "sign.gif").string();
  for (auto _ : state) benchmark::DoNotOptimize(kolvari::run_export_command({"CURTAIN1:3", "--out", out}));
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(out));
}
BENCHMARK(BM_SignGif)->Unit(benchmark::kMillisecond);

void BM_AlphabetSheet(benchmark::State& state) {
  // The letters are recorded inside the timed loop, so the figure covers the recording as well as
  // the drawing of the sheet.
  for (auto _ : state) benchmark::DoNotOptimize(kolvari::alphabet_sheet(kolvari::record_letters()).image.index.data());
}
BENCHMARK(BM_AlphabetSheet)->Unit(benchmark::kMillisecond);

void BM_Gallery(benchmark::State& state) {
  scratch s;
  const std::string dir = (s.dir / "gallery").string();
  for (auto _ : state) benchmark::DoNotOptimize(kolvari::run_gallery_command({dir}));
  // Counted after the loop, outside the timing, and before s goes out of scope and takes the
  // folder with it.
  std::uintmax_t bytes = 0, files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) bytes += e.file_size(), ++files;
  state.counters["files"] = static_cast<double>(files);
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Gallery)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
