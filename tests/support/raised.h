// What an action raises, for tests that check a refusal's text or code.
#pragma once

#include <string>

#include "platform/core/errors.h"

namespace test_support {

// The text of the Error an action raises; empty when it raises none.
template <class Error, class Action>
std::string RaisedText(Action&& action) {
  try {
    action();
  } catch (const Error& e) {
    return e.what();
  }
  return {};
}

// The code of the InOutError an action raises; 0 when it raises none.
template <class Action>
int RaisedCode(Action&& action) {
  try {
    action();
  } catch (const platform::InOutError& e) {
    return e.code();
  }
  return 0;
}

}  // namespace test_support
