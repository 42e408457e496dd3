// The timing of the benchmarks that hold a command of the programs against a shell
// command doing the same work (cp, sync): wall-clock seconds, and a shell command run
// and timed.
#pragma once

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

}  // namespace bench_support
