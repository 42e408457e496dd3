// The timing of the benchmarks that hold a command of the programs against a shell
// command doing the same work (cp, sync): wall-clock seconds, a shell command run and
// timed, and two timings reported side by side.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace bench_support {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// Runs command through the shell and returns its wall-clock seconds; a command that
// fails ends the benchmark, whose figures would mean nothing.
inline double Run(const std::string& command) {
  const auto start = Clock::now();
  if (std::system(command.c_str()) != 0) std::abort();
  return Seconds(start);
}

// A path quoted for the shell (the benchmarks' own folders hold no quote).
inline std::string Quote(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// The counters of two timings summed over the iterations, measured side by side in each:
// the milliseconds per iteration of each under its name (name_ms) and their ratio,
// first / second.
inline void SideBySide(benchmark::State& state, const std::string& first, double firstSeconds,
                       const std::string& second, double secondSeconds) {
  const double n = static_cast<double>(state.iterations());
  state.counters[first + "_ms"] = firstSeconds / n * 1000;
  state.counters[second + "_ms"] = secondSeconds / n * 1000;
  state.counters["ratio"] = firstSeconds / secondSeconds;
}

}  // namespace bench_support
