// The generator over a build of the real one's size: one thread against every core.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "generate.hpp"
#include "ratio_main.hpp"
#include "synthetic.hpp"

namespace {

namespace fs = std::filesystem;

// Writes a synthetic web build to a temporary directory named after the process id, then times
// assetgen::generate over it with one job and with one job per core. The directory is filled on
// the first call here and later calls return the same path, so main calls this before the
// benchmarks to keep the writing out of the timings, and removes the tree once the ratio is
// printed.
const fs::path& work_dir() {
  static const fs::path dir = [] {
    const fs::path d =
        fs::temp_directory_path() / ("kelo-bench-assetgen-" + std::to_string(getpid()));
    // Process ids are reused, and files left by an earlier run would be packed and counted with
    // the new ones.
    fs::remove_all(d);
    for (const auto& f : kelo_bench::real_sized_build()) {
      // Joining a path that starts with a slash would replace d / "web" altogether, so the slash
      // is cut: "/brand/kelo.svg" lands in web/brand/kelo.svg.
      const fs::path p = d / "web" / f.key.substr(1);
      fs::create_directories(p.parent_path());
      std::ofstream(p, std::ios::binary)
          .write(reinterpret_cast<const char*>(f.bytes.data()),
                 static_cast<std::streamsize>(f.bytes.size()));
    }
    return d;
  }();
  return dir;
}

void run_generator(benchmark::State& state, unsigned jobs) {
  assetgen::Options o;
  o.dir = work_dir() / "web";
  o.symbol = "bench";
  const fs::path out = work_dir() / ("out" + std::to_string(jobs));
  o.header = out / "bench.hpp";
  o.table_cpp = out / "bench.cpp";
  o.blob_cpp = out / "blob.cpp";
  o.blob = out / "bench.bin";
  o.jobs = jobs;
  for (auto _ : state) assetgen::generate(o);
  std::size_t bytes = 0, files = 0;
  for (const auto& e : fs::recursive_directory_iterator(o.dir)) {
    if (e.is_regular_file()) bytes += e.file_size(), ++files;
  }
  state.counters["files"] = static_cast<double>(files);
  state.counters["MB_in"] = static_cast<double>(bytes) / 1e6;
  state.counters["MB_out"] = static_cast<double>(fs::file_size(o.blob)) / 1e6;
}

unsigned cores() {
  // hardware_concurrency() may return 0 when the count is unknown.
  return std::max(1u, std::thread::hardware_concurrency());
}

void BM_GeneratorOneThread(benchmark::State& s) {
  run_generator(s, 1);
}
void BM_GeneratorAllCores(benchmark::State& s) {
  run_generator(s, cores());
}

// Iterations(1) also appends "/iterations:1" to the reported name, which the ratio in main has to
// spell out.
BENCHMARK(BM_GeneratorOneThread)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GeneratorAllCores)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  work_dir();
  const int rc = kelo_bench::run_with_ratios(
      argc, argv,
      {{"BM_GeneratorAllCores/iterations:1", "BM_GeneratorOneThread/iterations:1",
        "(all " + std::to_string(cores()) + " cores against one thread)"}});
  fs::remove_all(work_dir());
  return rc;
}
