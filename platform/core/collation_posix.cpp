// Collation on POSIX systems: a locale object of the C library (newlocale).
#include "platform/core/collation.h"

#ifndef _WIN32

#include <langinfo.h>
#include <locale.h>
#include <wchar.h>
#include <wctype.h>

#include <cstdint>
#include <utility>

namespace platform {
namespace {

locale_t Handle(void* locale) { return static_cast<locale_t>(locale); }

}  // namespace

LocaleCollation::LocaleCollation(const char* localeName) {
  // The mask covers the two categories used here, LC_COLLATE for keys and LC_CTYPE for case; with
  // no base locale given, the others are those of the C locale.
  locale_t locale = newlocale(LC_COLLATE_MASK | LC_CTYPE_MASK, localeName, static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0))
    locale = newlocale(LC_COLLATE_MASK | LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
  locale_ = locale;
}

LocaleCollation::~LocaleCollation() {
  if (locale_ != nullptr) freelocale(Handle(locale_));
}

LocaleCollation::LocaleCollation(LocaleCollation&& other) noexcept : locale_(std::exchange(other.locale_, nullptr)) {}

// Swapping hands the old locale object to other, whose destructor frees it, and leaves a move onto
// itself without effect.
LocaleCollation& LocaleCollation::operator=(LocaleCollation&& other) noexcept {
  std::swap(locale_, other.locale_);
  return *this;
}

wchar_t LocaleCollation::ToLower(wchar_t c) const {
  return static_cast<wchar_t>(towlower_l(static_cast<wint_t>(c), Handle(locale_)));
}

bool LocaleCollation::CollatesByCodePoint() const {
#ifdef __GLIBC__
  // glibc returns this item as a number stored in the pointer itself, so it must not be read as a
  // string; zero rules means the locale has no collation table.
  return reinterpret_cast<std::intptr_t>(nl_langinfo_l(_NL_COLLATE_NRULES, Handle(locale_))) == 0;
#else
  // Answering false only gives up the shortcut: keys made by Transform still order correctly.
  return false;
#endif
}

std::size_t LocaleCollation::Transform(wchar_t* key, const wchar_t* text, std::size_t capacity) const {
  return wcsxfrm_l(key, text, capacity, Handle(locale_));
}

}  // namespace platform

#endif  // !_WIN32
