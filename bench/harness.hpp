// What the Google Benchmark programs share: a main that puts their default
// flags before the caller's, a reporter that keeps the CPU time per call of
// every repetition for the goals, and the goal lines. Every goal is a ratio
// of two timings of the same run, so a slower or busier machine moves both
// sides alike; each program chooses the timing, the median or the fastest
// repetition.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morbex::bench {

// Forwards to the console the medians (or the single runs when there is
// one repetition) and the errors, and keeps the CPU time per call of each
// repetition of every benchmark, named as on the console
// ("LegacyDecodeLong/16384").
class GoalReporter : public benchmark::ConsoleReporter {
 public:
  using ConsoleReporter::ConsoleReporter;

  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> shown;
    for (const Run& run : runs) {
      if (run.error_occurred) {
        shown.push_back(run);
        continue;
      }
      std::string key = run.run_name.function_name;
      if (!run.run_name.args.empty()) key.append("/").append(run.run_name.args);
      // An aggregate holds the statistic of the accumulated times and the
      // iteration count of one repetition, so the division holds for both.
      const double nsPerCall = run.cpu_accumulated_time /
                               static_cast<double>(std::max<std::int64_t>(run.iterations, 1)) * 1e9;
      if (run.run_type == Run::RT_Aggregate) {
        if (run.aggregate_name != "median") continue;
        medians_[key] = nsPerCall;
        shown.push_back(run);
      } else {
        samples_[key].push_back(nsPerCall);
        if (run.repetitions <= 1) shown.push_back(run);
      }
    }
    if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
  }

  // The median CPU time per call of benchmark `name` in nanoseconds: the
  // library's median when it computed one (it does for two repetitions or
  // more), otherwise that of the repetitions seen.
  [[nodiscard]] std::optional<double> Median(const std::string& name) const {
    if (const auto it = medians_.find(name); it != medians_.end()) return it->second;
    const auto it = samples_.find(name);
    if (it == samples_.end() || it->second.empty()) return std::nullopt;
    std::vector<double> v = it->second;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  }

  // The CPU time per call of the fastest repetition of `name` in
  // nanoseconds. On a machine that other work slows in bursts it is the
  // repetition least disturbed.
  [[nodiscard]] std::optional<double> Fastest(const std::string& name) const {
    const auto it = samples_.find(name);
    if (it == samples_.end() || it->second.empty()) return std::nullopt;
    return *std::min_element(it->second.begin(), it->second.end());
  }

 private:
  std::map<std::string, double> medians_;
  std::map<std::string, std::vector<double>> samples_;
};

// One goal: `Measured` over `Reference` stays within `Limit`, or strictly
// below it when `Strict`. The texts say what each timing is.
struct Goal {
  std::string Label;
  std::optional<double> Measured;
  std::string MeasuredText;
  std::optional<double> Reference;
  std::string ReferenceText;
  double Limit = 1;
  bool Strict = false;
};

// Prints the goal, its two timings, its ratio and its limit, and returns
// whether it passed. A timing that is missing (a benchmark did not run or
// was filtered out) fails the goal.
inline bool checkGoal(const Goal& goal) {
  if (!goal.Measured || !goal.Reference || *goal.Reference <= 0) {
    std::printf("  %-58s n/a (a benchmark did not run)  FAIL\n", goal.Label.c_str());
    return false;
  }
  const double ratio = *goal.Measured / *goal.Reference;
  const bool pass = goal.Strict ? ratio < goal.Limit : ratio <= goal.Limit;
  std::printf("  %-58s %s\n", goal.Label.c_str(), pass ? "PASS" : "FAIL");
  std::printf("      %s = %.1f ns, %s = %.1f ns\n", goal.MeasuredText.c_str(), *goal.Measured,
              goal.ReferenceText.c_str(), *goal.Reference);
  std::printf("      ratio %.3f, goal %s %g\n", ratio, goal.Strict ? "<" : "<=", goal.Limit);
  return pass;
}

// The body of a benchmark program's main. The flags `defaults` come first,
// so that the same flags given by the caller win; `registerBenchmarks`
// runs once they are parsed, and `printGoals` once all benchmarks have run
// with a GoalReporter. The exit status: 2 for a flag Google Benchmark does
// not know, 1 when `printGoals` returns false, 0 otherwise.
inline int runWithGoals(int argc, char** argv, std::initializer_list<std::string_view> defaults,
                        const std::function<void()>& registerBenchmarks,
                        const std::function<bool(const GoalReporter&)>& printGoals) {
  std::vector<std::string> flags(defaults.begin(), defaults.end());
  std::vector<char*> args{argv[0]};
  for (std::string& flag : flags) args.push_back(flag.data());
  args.insert(args.end(), argv + 1, argv + argc);
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 2;

  registerBenchmarks();
  const auto options = static_cast<benchmark::ConsoleReporter::OutputOptions>(
      benchmark::ConsoleReporter::OO_Tabular |
      (::isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Color : 0));
  GoalReporter reporter(options);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::fflush(stdout);
  return printGoals(reporter) ? 0 : 1;
}

}  // namespace morbex::bench
