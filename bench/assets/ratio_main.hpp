/*
 * Runs the registered benchmarks through a reporter that notes each one's real time by name while
 * still printing the usual console table, then prints the quotients the caller asked for. The
 * reporter lives inside run_with_ratios, so the times last for that one call.
 */
#pragma once
// A benchmark main that prints, after the usual table, ratios of benchmarks measured in the same
// run (medians when repeated), so figures stay comparable across machines.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace kelo_bench {

struct Ratio {
  std::string numerator, denominator, note;
};

class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      const std::string name = r.run_name.str();
      if (r.run_type == Run::RT_Aggregate) {
        // Other aggregates, such as the mean, are dropped. run_name carries no "_median" suffix,
        // so both maps use the same keys.
        if (r.aggregate_name == "median") median_[name] = r.GetAdjustedRealTime();
      } else {
        // The time is in the benchmark's own unit, so both sides of a ratio must be registered
        // with the same Unit.
        last_[name] = r.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Prefers the median to the last single run; when neither exists it returns false and leaves t
  // alone.
  bool time_of(const std::string& name, double& t) const {
    if (auto it = median_.find(name); it != median_.end()) return t = it->second, true;
    if (auto it = last_.find(name); it != last_.end()) return t = it->second, true;
    return false;
  }

 private:
  std::map<std::string, double> median_, last_;
};

inline int run_with_ratios(int argc, char** argv, const std::vector<Ratio>& ratios) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nRatios (same run):\n");
  for (const Ratio& r : ratios) {
    double a = 0, b = 0;
    if (!reporter.time_of(r.numerator, a) || !reporter.time_of(r.denominator, b) || b <= 0) {
      continue;
    }
    std::printf("  %-34s / %-34s = %6.3fx  %s\n", r.numerator.c_str(), r.denominator.c_str(), a / b,
                r.note.c_str());
  }
  benchmark::Shutdown();
  return 0;
}

}  // namespace kelo_bench
