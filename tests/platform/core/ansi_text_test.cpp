// The conversions between names as archives store them (Windows-1252) and the user's
// locale, in UTF-8 and in a single-byte locale other than Windows-1252.
#include <gtest/gtest.h>

#include "platform/core/ansi_text.h"

namespace {

using platform::LocaleText;

TEST(AnsiText, Windows1252CharactersBothWays) {
  const std::pair<unsigned char, char32_t> cases[] = {
      {'a', U'a'}, {0x80, U'\u20AC'}, {0x8A, U'\u0160'}, {0x9F, U'\u0178'}, {0xE9, U'\u00E9'}, {0xFF, U'\u00FF'},
      // The five bytes the encoding leaves undefined stand for themselves.
      {0x81, U'\u0081'}, {0x9D, U'\u009D'}};
  for (const auto& [byte, u] : cases) {
    EXPECT_EQ(platform::AnsiCharToUnicode(byte), u) << int(byte);
    EXPECT_EQ(platform::UnicodeToAnsiChar(u), byte) << int(byte);
  }
  EXPECT_EQ(platform::UnicodeToAnsiChar(U'\u0142'), -1);  // ł
  EXPECT_EQ(platform::UnicodeToAnsiChar(U'\u0080'), -1);  // 0x80 is the euro sign, not U+0080
}

TEST(AnsiText, Utf8Locale) {
  const LocaleText utf8("UTF-8");
  struct Case {
    std::string local, ansi;
    bool replaced;
  };
  const Case cases[] = {
      {"caf\xC3\xA9.txd", "caf\xE9.txd", false},
      {"\xE2\x82\xAC" "uro", "\x80uro", false},
      {"\xC5\x81\xC3\xB3" "d\xC5\xBA", "?\xF3" "d?", true},  // Łódź: Ł and ź are not in Windows-1252
      {"\xF0\x9F\x98\x80.dat", "?.dat", true},                // one character outside the BMP, one '?'
      {"caf\xE9.txd", "caf\xE9.txd", false},                  // not UTF-8: taken as Windows-1252 already
      {"\xC3", "\xC3", false},                                // cut short
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.local);
    bool replaced = false;
    EXPECT_EQ(utf8.ToAnsi(c.local, &replaced), c.ansi);
    EXPECT_EQ(replaced, c.replaced);
  }
  EXPECT_EQ(utf8.FromAnsi("caf\xE9 \x80"), "caf\xC3\xA9 \xE2\x82\xAC");
  // The C locale names no encoding beyond ASCII: names are taken as UTF-8, as Qt does.
  EXPECT_EQ(LocaleText("ANSI_X3.4-1968").FromAnsi("\xE9"), "\xC3\xA9");
}

TEST(AnsiText, SingleByteLocaleOtherThanWindows1252) {
  // ISO-8859-15 has the euro sign at 0xA4 and lacks the currency sign (0xA4 in 1252).
  const LocaleText latin9("ISO-8859-15");
  ASSERT_EQ(latin9.codeset(), "ISO-8859-15");
  bool replaced = false;
  EXPECT_EQ(latin9.FromAnsi("\x80 \xE9", &replaced), "\xA4 \xE9");
  EXPECT_FALSE(replaced);
  EXPECT_EQ(latin9.FromAnsi("\xA4", &replaced), "?");
  EXPECT_TRUE(replaced);
  replaced = false;
  EXPECT_EQ(latin9.ToAnsi("\xA4\xE9", &replaced), "\x80\xE9");
  EXPECT_FALSE(replaced);
  std::string line;
  latin9.AppendEscaped(line, "\xA4\x80");
  EXPECT_EQ(line, "\\xA4\xA4");
}

TEST(AnsiText, EscapedLinesHoldNoRawHighBytesOrControls) {
  const LocaleText utf8("UTF-8");
  std::string line;
  utf8.AppendEscaped(line, std::string("caf\xE9\x80 \x9B\x81\x1B\\\x7F", 11));
  // Printable characters in the locale; controls (also C1 and the undefined bytes),
  // DEL and backslashes as \xHH of their byte.
  EXPECT_EQ(line, "caf\xC3\xA9\xE2\x82\xAC \xE2\x80\xBA\\x81\\x1B\\x5C\\x7F");
}

}  // namespace
