// Small text helpers shared by the file-format code and the registry store.
#pragma once

#include <string>

namespace platform {

// The text with the letters A to Z made lower case; every other byte kept as it is, so
// that the result does not depend on the locale.
inline std::string AsciiLower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace platform
