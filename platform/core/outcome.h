// How an operation of either program ends normally: done, or refused with the text the
// user is shown, made where the reason is known (nothing was changed then). Failures of
// files, the registry, pictures and JPEG are not outcomes: they are raised
// (platform/core/errors.h).
#pragma once

#include <string>
#include <utility>

namespace platform {

struct Outcome {
  bool ok = true;
  std::string refusal;

  static Outcome Done() { return {}; }
  static Outcome Refused(std::string text) { return {false, std::move(text)}; }
  explicit operator bool() const { return ok; }
};

}  // namespace platform
