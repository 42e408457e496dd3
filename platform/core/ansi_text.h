// Names inside archives and dictionaries (entry names, texture names) are single-byte
// text in the games' encoding, Windows-1252. Everything that crosses to the user's side
// (file names, command-line arguments, printed lines) is in the user's locale. These are
// the conversions between the two, shared by both programs and both tools.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace platform {

// The Unicode character of a Windows-1252 byte; the five bytes the encoding leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the C1 controls of their value.
char32_t AnsiCharToUnicode(unsigned char c);
// The Windows-1252 byte of a character; -1 when the encoding has none.
int UnicodeToAnsiChar(char32_t u);

// The text conversions of one locale encoding.
class LocaleText {
 public:
  // A codeset as iconv names it ("UTF-8", "ISO-8859-15"...); an unknown one is taken
  // as UTF-8. On Windows: UTF-8 or a single-byte code page ("ISO-8859-15", "CP1250").
  explicit LocaleText(const std::string& codeset);
  // The user's locale (LC_ALL, LC_CTYPE, LANG). The C and POSIX locales, which name no
  // encoding beyond ASCII, are taken as UTF-8, as file names are on such systems. On
  // Windows always UTF-8, the program's own encoding of names and printed text.
  static const LocaleText& User();

  const std::string& codeset() const { return codeset_; }

  // Local text (a file name, an argument) in Windows-1252. A character the encoding
  // lacks becomes '?' and sets *replaced; bytes that are no character of the locale
  // are taken as Windows-1252 bytes already.
  std::string ToAnsi(std::string_view local, bool* replaced = nullptr) const;
  // Windows-1252 text in the locale. A character the locale lacks becomes '?' and sets
  // *replaced.
  std::string FromAnsi(std::string_view ansi, bool* replaced = nullptr) const;
  // Windows-1252 text for one printed line: in the locale, with control characters
  // (also DEL, the C1 controls and the five undefined bytes), backslashes and the
  // characters the locale lacks written as \xHH of their byte.
  void AppendEscaped(std::string& out, std::string_view ansi) const;

 private:
  std::string codeset_;
  bool utf8_ = true;
#ifdef _WIN32
  unsigned codePage_ = 0;  // the single-byte code page when not UTF-8
#endif
  // Each Windows-1252 character in the locale; empty when the locale lacks it.
  std::array<std::string, 256> local_;
};

// The same conversions in the user's locale.
inline std::string AnsiFromLocal(std::string_view local, bool* replaced = nullptr) {
  return LocaleText::User().ToAnsi(local, replaced);
}
inline std::string LocalFromAnsi(std::string_view ansi, bool* replaced = nullptr) {
  return LocaleText::User().FromAnsi(ansi, replaced);
}

}  // namespace platform
