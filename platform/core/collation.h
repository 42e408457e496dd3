// A locale's rules for ordering and folding text, as the system's C library knows them,
// for wide (UTF-32 or UTF-16) characters. The archive list's name order uses it.
#pragma once

#include <cstddef>

namespace platform {

class LocaleCollation {
 public:
  // A locale by name ("C", "C.UTF-8", "de_DE.UTF-8"...; "" is the user's locale from
  // the environment: LC_ALL, LC_COLLATE, LANG); the C locale when the system has none
  // of that name.
  explicit LocaleCollation(const char* localeName);
  ~LocaleCollation();
  LocaleCollation(LocaleCollation&& other) noexcept;
  LocaleCollation& operator=(LocaleCollation&& other) noexcept;
  LocaleCollation(const LocaleCollation&) = delete;
  LocaleCollation& operator=(const LocaleCollation&) = delete;

  // The character in lower case.
  wchar_t ToLower(wchar_t c) const;
  // Whether the locale collates by code point (C, POSIX, C.UTF-8), so that a text is
  // its own collation key.
  bool CollatesByCodePoint() const;
  // Writes the collation key of the NUL-terminated text into key (capacity characters
  // with room for the NUL); returns the key's length, which is capacity or more when it
  // did not fit. Keys compare as wide strings.
  std::size_t Transform(wchar_t* key, const wchar_t* text, std::size_t capacity) const;

 private:
  void* locale_ = nullptr;  // the system's locale object
};

}  // namespace platform
