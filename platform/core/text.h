// Small text helpers shared by the file-format code and the registry store.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace platform {

// The text with the letters A to Z made lower case; every other byte kept as it is, so
// that the result does not depend on the locale.
inline std::string AsciiLower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Appends text with its control characters, DEL and backslashes written as \xHH, so
// that a name printed on one line stays on one line whatever bytes it holds.
inline void AppendEscaped(std::string& out, std::string_view text) {
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F || c == '\\') {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += ch;
    }
  }
}

}  // namespace platform
