// Names as archives and dictionaries store them (Windows-1252 bytes) to a QString for
// the windows, and back.
#pragma once

#include <QList>
#include <QString>
#include <string>
#include <string_view>

#include "platform/core/ansi_text.h"

namespace platform {

inline QString AnsiToQString(std::string_view text) {
  std::u32string wide(text.size(), U'\0');
  for (std::size_t i = 0; i < text.size(); ++i) wide[i] = AnsiCharToUnicode(static_cast<unsigned char>(text[i]));
  return QString::fromUcs4(wide.data(), static_cast<qsizetype>(wide.size()));
}

// A character Windows-1252 lacks becomes '?'.
inline std::string QStringToAnsi(const QString& text) {
  std::string out;
  out.reserve(static_cast<std::size_t>(text.size()));
  for (char32_t u : text.toUcs4()) {
    const int c = UnicodeToAnsiChar(u);
    out += c >= 0 ? static_cast<char>(c) : '?';
  }
  return out;
}

}  // namespace platform
