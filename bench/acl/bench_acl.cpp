// Cost of the permission check per call, and of building the tables at start-up.

#include <benchmark/benchmark.h>

#include "framework/acl.hpp"

namespace {

// Times fw::acl::check for one command and call site per benchmark, with the tables built before
// the timed loop so that the check alone is measured; BM_BuildTables times that construction by
// itself. local_site's URL carries the scheme and host given in origin, while remote_site's
// carries neither.
constexpr fw::acl::AppOrigin origin{"kelo", "localhost", ""};
const fw::acl::CallSite local_site{"main", "main", "kelo://localhost/sales/invoice/42"};
const fw::acl::CallSite remote_site{"main", "main", "http://127.0.0.1:8123/index.html"};

void check(benchmark::State& state, const char* command, const fw::acl::CallSite& site) {
  const fw::acl::Tables tables = fw::acl::build_tables();
  // DoNotOptimize counts as a use of the result; without it the compiler could drop a call whose
  // answer goes nowhere.
  for (auto _ : state) benchmark::DoNotOptimize(fw::acl::check(tables, command, site, origin));
}

void BM_CheckHit(benchmark::State& state) {
  check(state, "plugin:window|is_maximized", local_site);
}
void BM_CheckMiss(benchmark::State& state) {
  check(state, "plugin:window|set_title", local_site);
}
void BM_CheckRemote(benchmark::State& state) {
  check(state, "plugin:app|version", remote_site);
}
void BM_CheckAppCommand(benchmark::State& state) {
  check(state, "read_scale", local_site);
}

void BM_BuildTables(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(fw::acl::build_tables());
}

BENCHMARK(BM_CheckHit);
BENCHMARK(BM_CheckMiss);
BENCHMARK(BM_CheckRemote);
BENCHMARK(BM_CheckAppCommand);
BENCHMARK(BM_BuildTables);

}  // namespace

BENCHMARK_MAIN();
