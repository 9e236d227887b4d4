// Time to build the application context, alone and on its start-up thread.
#include <benchmark/benchmark.h>

#include "context.hpp"
#include "run.hpp"

namespace generated {
// Times kelo::build_context called directly, and again as a callable handed to
// kelo::create_context, so that the difference shows what the second route adds.
extern const fw::AssetTable kelo_vivid_assets;
}

static void BM_build_context(benchmark::State& state) {
  for (auto _ : state) {
    fw::Context c = kelo::build_context(generated::kelo_vivid_assets);
    // The context is destroyed at the end of each pass, so its teardown is timed too.
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(BM_build_context)->Unit(benchmark::kMicrosecond);

static void BM_create_context_on_startup_thread(benchmark::State& state) {
  for (auto _ : state) {
    fw::Context c =
        kelo::create_context([] { return kelo::build_context(generated::kelo_vivid_assets); });
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(BM_create_context_on_startup_thread)->Unit(benchmark::kMicrosecond);
