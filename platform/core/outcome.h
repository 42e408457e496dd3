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
  // Done, what the user is told besides, once for the whole operation (data the command
  // moved, a limit of the game the result passes); lines apart. Empty when nothing.
  std::string notice;

  static Outcome Done() { return {}; }
  static Outcome Refused(std::string text) { return {false, std::move(text), {}}; }
  static Outcome DoneWith(std::string notice) { return {true, {}, std::move(notice)}; }
  explicit operator bool() const { return ok; }
};

}  // namespace platform
