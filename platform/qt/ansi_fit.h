// Whether text typed or dropped into a window fits the single-byte names (Windows-1252)
// that archives and dictionaries store, so that the window can say which characters
// would be lost instead of storing '?' for them without a word.
#pragma once

#include <QString>

#include "platform/core/ansi_text.h"

namespace platform {

// The characters of text that Windows-1252 lacks, each once, in the order they first
// appear; empty when all of text fits.
inline QString CharsWithoutAnsi(const QString& text) {
  QString lacking;
  for (char32_t u : text.toUcs4()) {
    if (UnicodeToAnsiChar(u) >= 0) continue;
    const QString one = QString::fromUcs4(&u, 1);
    if (!lacking.contains(one)) lacking += one;
  }
  return lacking;
}

}  // namespace platform
