// Decoding a "print_raw" request with 64 KiB of data, against a plain parse of the same text
// by the JSON library. Prints the ratio of the two at the end (goal: at most 1.3).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "args.hpp"

namespace {

// Gives one fixed request text to kelo::decode_print_raw_args and to nlohmann::json::parse, each
// in its own benchmark. The text is built on first use, which both benchmarks do before their
// timed loop. RatioReporter notes the times as they are reported and prints their quotient when
// the run is over.
const std::string& request_text() {
  static const std::string text = [] {
    std::string s = R"({"kind":"network","address":"192.168.1.50:9100","data":[)";
    for (std::size_t i = 0; i < 64 * 1024; ++i) {
      if (i != 0) s += ',';
      // Gives 7, 138, 13 and so on. Since 131 is odd, each run of 256 elements holds every byte
      // value once, mixing numbers of one, two and three digits.
      s += std::to_string((i * 131 + 7) % 256);
    }
    return s + "]}";
  }();
  return text;
}

void BM_DecodePrintRaw(benchmark::State& state) {
  const std::string& text = request_text();
  for (auto _ : state) {
    auto args = kelo::decode_print_raw_args(fw::BodyKind::json, text);
    benchmark::DoNotOptimize(args);
  }
  // Counts the JSON text, not the 65,536 decoded values, so both benchmarks report throughput on
  // the same basis.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_JsonParse(benchmark::State& state) {
  const std::string& text = request_text();
  for (auto _ : state) {
    auto doc = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

BENCHMARK(BM_DecodePrintRaw);
BENCHMARK(BM_JsonParse);

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // Aggregates are left out, and repeated runs overwrite each other, so the ratio uses the
      // last one.
      if (run.run_type == Run::RT_Iteration)
        times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto decode = times_.find("BM_DecodePrintRaw");
    const auto parse = times_.find("BM_JsonParse");
    // A filter may have left out either benchmark; then no ratio is printed.
    if (decode != times_.end() && parse != times_.end() && parse->second > 0) {
      GetOutputStream() << "decode / parse = " << decode->second / parse->second
                        << "x (goal <= 1.3x)\n";
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
