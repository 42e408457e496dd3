// Collation on Windows: the system's locales (LCMapStringEx), named as the POSIX names
// are ("de_DE.UTF-8" is de-DE); "" is the user's locale.
#include "platform/core/collation.h"

#ifdef _WIN32

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/win32.h"

namespace platform {
namespace {

// The locale's Windows name; empty for the C locale (collation by code point).
std::wstring WindowsLocaleName(const char* localeName) {
  std::string name = localeName ? localeName : "";
  if (name.empty()) {
    wchar_t user[LOCALE_NAME_MAX_LENGTH] = {};
    if (::GetUserDefaultLocaleName(user, LOCALE_NAME_MAX_LENGTH) > 0) return user;
    return {};
  }
  name = name.substr(0, name.find_first_of(".@"));
  if (name.empty() || name == "C" || name == "POSIX") return {};
  for (char& c : name)
    if (c == '_') c = '-';
  std::wstring wide = win32::Wide(name);
  if (!::IsValidLocaleName(wide.c_str())) return {};
  return wide;
}

const std::wstring& Name(void* locale) { return *static_cast<const std::wstring*>(locale); }

}  // namespace

LocaleCollation::LocaleCollation(const char* localeName) : locale_(new std::wstring(WindowsLocaleName(localeName))) {}

LocaleCollation::~LocaleCollation() { delete static_cast<std::wstring*>(locale_); }

LocaleCollation::LocaleCollation(LocaleCollation&& other) noexcept : locale_(std::exchange(other.locale_, nullptr)) {}

LocaleCollation& LocaleCollation::operator=(LocaleCollation&& other) noexcept {
  std::swap(locale_, other.locale_);
  return *this;
}

wchar_t LocaleCollation::ToLower(wchar_t c) const {
  const std::wstring& name = Name(locale_);
  wchar_t out = c;
  if (::LCMapStringEx(name.empty() ? LOCALE_NAME_INVARIANT : name.c_str(), LCMAP_LOWERCASE, &c, 1, &out, 1, nullptr,
                      nullptr, 0) != 1)
    return c;
  return out;
}

bool LocaleCollation::CollatesByCodePoint() const { return Name(locale_).empty(); }

std::size_t LocaleCollation::Transform(wchar_t* key, const wchar_t* text, std::size_t capacity) const {
  const std::wstring& name = Name(locale_);
  const std::size_t length = std::wcslen(text);
  if (name.empty()) {
    if (length < capacity) std::memcpy(key, text, (length + 1) * sizeof(wchar_t));
    return length;
  }
  // The system's sort key is bytes (none of them zero but the last) that compare as
  // unsigned bytes: each becomes one character of the key, so that keys compare as
  // wide strings.
  const int bytes =
      ::LCMapStringEx(name.c_str(), LCMAP_SORTKEY, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr, 0);
  if (bytes <= 0) {
    if (length < capacity) std::memcpy(key, text, (length + 1) * sizeof(wchar_t));
    return length;
  }
  const auto keyLength = static_cast<std::size_t>(bytes - 1);
  if (keyLength >= capacity) return keyLength;
  std::vector<unsigned char> sortKey(static_cast<std::size_t>(bytes));
  ::LCMapStringEx(name.c_str(), LCMAP_SORTKEY, text, static_cast<int>(length),
                  reinterpret_cast<wchar_t*>(sortKey.data()), bytes, nullptr, nullptr, 0);
  for (std::size_t i = 0; i < keyLength; ++i) key[i] = static_cast<wchar_t>(sortKey[i]);
  key[keyLength] = L'\0';
  return keyLength;
}

}  // namespace platform

#endif  // _WIN32
