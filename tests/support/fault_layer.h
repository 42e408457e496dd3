// Faults placed at a point of a command, never by timing: a hook under every file
// operation (platform::SetFileFaultHook) makes one fail, or stops the process there as
// a crash would; after a stop every file operation throws too, since a stopped process
// does nothing more.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/core/errors.h"
#include "platform/core/file.h"

namespace test_support {

// Thrown where the process stops.
struct Crash {};

enum class FaultMode {
  kCount,     // nothing fails: counts the operations
  kFail,      // the target operation fails once, with failCode
  kCrash,     // the process stops at the target operation
  kDiskFull,  // every write from the target write on fails with "Disk full"
};

// Counts every file operation but reads and seeks (writes only for kDiskFull) and
// acts at the target-th.
class FaultLayer {
 public:
  FaultLayer(FaultMode mode, int target, int failCode = 5) : mode_(mode), target_(target), failCode_(failCode) {
    platform::SetFileFaultHook([this](platform::FileOp op, const std::string&) { Hook(op); });
  }
  ~FaultLayer() { platform::SetFileFaultHook(nullptr); }
  FaultLayer(const FaultLayer&) = delete;
  FaultLayer& operator=(const FaultLayer&) = delete;
  int counted() const { return counted_; }
  bool hit() const { return hit_; }

 private:
  void Hook(platform::FileOp op) {
    if (crashed_) throw Crash{};
    if (mode_ == FaultMode::kDiskFull) {
      if (op == platform::FileOp::kWrite && ++counted_ >= target_) {
        hit_ = true;
        throw platform::InOutError(platform::io::kDiskFull);
      }
      return;
    }
    if (op == platform::FileOp::kRead || op == platform::FileOp::kSeek) return;
    if (++counted_ != target_ || mode_ == FaultMode::kCount) return;
    hit_ = true;
    if (mode_ == FaultMode::kCrash) {
      crashed_ = true;
      throw Crash{};
    }
    throw platform::InOutError(failCode_);
  }

  FaultMode mode_;
  int target_;
  int failCode_;
  int counted_ = 0;
  bool hit_ = false;
  bool crashed_ = false;
};

// The writes a command makes, counted as kDiskFull counts them (from a write it never
// reaches, so that none fails).
inline int CountWrites(const std::function<void()>& run) {
  FaultLayer counter(FaultMode::kDiskFull, 1 << 30);
  run();
  return counter.counted();
}

// The fault mode as a trace names it.
inline const char* FaultModeName(FaultMode mode) {
  switch (mode) {
    case FaultMode::kCount: return "count";
    case FaultMode::kFail: return "fail";
    case FaultMode::kCrash: return "crash";
    case FaultMode::kDiskFull: return "disk full";
  }
  return "?";
}

// What a command did under one fault: whether it failed (it said so, raised an error or
// was stopped) and whether the fault was reached at all.
struct FaultOutcome {
  bool failed = false;
  bool hit = false;
};

// Runs the command (true for success) with the fault at its target-th operation; the
// hook is gone again on return.
inline FaultOutcome RunUnderFault(FaultMode mode, int target, const std::function<bool()>& run) {
  FaultOutcome outcome;
  FaultLayer fault(mode, target);
  try {
    outcome.failed = !run();
  } catch (const platform::AppError&) {
    outcome.failed = true;
  } catch (const Crash&) {
    outcome.failed = true;
  }
  outcome.hit = fault.hit();
  return outcome;
}

// Stops the process at the first file operation that `when` picks.
class StopAt {
 public:
  using When = std::function<bool(platform::FileOp, const std::string&)>;
  explicit StopAt(When when) {
    platform::SetFileFaultHook([this, when = std::move(when)](platform::FileOp op, const std::string& path) {
      if (stopped_ || when(op, path)) {
        stopped_ = true;
        throw Crash{};
      }
    });
  }
  ~StopAt() { platform::SetFileFaultHook(nullptr); }
  StopAt(const StopAt&) = delete;
  StopAt& operator=(const StopAt&) = delete;
  bool stopped() const { return stopped_; }

 private:
  bool stopped_ = false;
};

// The first operation op on a file of that name.
inline StopAt::When FirstOn(platform::FileOp op, std::string name) {
  return [op, name = std::move(name)](platform::FileOp o, const std::string& path) {
    return o == op && platform::ExtractFileName(path) == name;
  };
}

// The n-th operation op on the file at path.
inline StopAt::When NthOn(platform::FileOp op, std::string path, int n = 1) {
  auto seen = std::make_shared<int>(0);
  return [op, path = std::move(path), n, seen](platform::FileOp o, const std::string& p) {
    return o == op && p == path && ++*seen == n;
  };
}

}  // namespace test_support
