/*
 * Converts between Windows-1252 and one locale encoding, with Unicode as the step between them.
 * The LocaleText constructor settles the encoding, falling back to UTF-8, and fills a table with
 * the local form of each of the 256 bytes. FromAnsi and AppendEscaped only look up that table,
 * where an empty string means that the locale lacks the character. ToAnsi goes the other way: it
 * decodes the local text character by character and looks for the byte of each. User() holds the
 * one instance made for the user's locale.
 */
#include "platform/core/ansi_text.h"

#ifdef _WIN32
#include "platform/core/win32.h"
#else
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

// Windows-1252 0x80-0x9F; the undefined five map to themselves as C1 controls.
constexpr char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Three bytes are the longest form written, enough for the characters of Windows-1252, whose
// highest here is 0x2122. 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

// The character at text[i] in UTF-8, with its length; length 0 for a byte that starts
// no well-formed character.
char32_t DecodeUtf8(std::string_view text, std::size_t i, std::size_t& length) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
  const unsigned char lead = b(0);
  // Stays 0 until every check has passed. Callers must test the length and not the result, because
  // a NUL character also decodes to 0, with length 1.
  length = 0;
  std::size_t n;
  char32_t u;
  if (lead < 0x80) {
    length = 1;
    return lead;
  } else if (lead >= 0xC2 && lead < 0xE0) {
    // Leads 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII;
    // leads from 0xF5 up would pass 0x10FFFF.
    n = 2, u = lead & 0x1F;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    n = 3, u = lead & 0x0F;
  } else if (lead >= 0xF0 && lead < 0xF5) {
    n = 4, u = lead & 0x07;
  } else {
    return 0;
  }
  if (i + n > text.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(k) & 0xC0) != 0x80) return 0;
    u = (u << 6) | (b(k) & 0x3F);
  }
  // Overlong forms, surrogates and values past Unicode are no characters.
  if ((n == 3 && u < 0x800) || (n == 4 && (u < 0x10000 || u > 0x10FFFF)) || (u >= 0xD800 && u < 0xE000)) return 0;
  length = n;
  return u;
}

// The ANSI byte of a character, or '?' (with *replaced set) when there is none.
char AnsiOrQuestionMark(char32_t u, bool* replaced) {
  const int c = UnicodeToAnsiChar(u);
  if (c >= 0) return static_cast<char>(c);
  // Set but never cleared here, so one flag can cover a whole text; the caller sets it to false
  // beforehand.
  if (replaced) *replaced = true;
  return '?';
}

void AppendHex(std::string& out, unsigned char c) {
  // Room for the backslash, the x, two digits and the closing NUL.
  char hex[5];
  std::snprintf(hex, sizeof hex, "\\x%02X", c);
  out += hex;
}

#ifdef _WIN32
// Inside the program on Windows, text is UTF-8: the arguments, file names and printed
// lines are converted at the system's edge.
std::string UserCodeset() { return "UTF-8"; }

// The Windows code page of a single-byte codeset ("ISO-8859-15", "CP1250",
// "WINDOWS-1251"); 0 when there is none.
unsigned CodePageOf(const std::string& codeset) {
  std::string upper;
  for (char c : codeset) upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  const auto number = [&](std::size_t from) -> unsigned {
    if (from >= upper.size() || upper.find_first_not_of("0123456789", from) != std::string::npos) return 0;
    return static_cast<unsigned>(std::stoul(upper.substr(from)));
  };
  unsigned cp = 0;
  if (upper.rfind("ISO-8859-", 0) == 0 || upper.rfind("ISO_8859-", 0) == 0) {
    const unsigned part = number(9);
    // ISO-8859-15 becomes 28605, the Windows numbering of the ISO parts.
    if (part >= 1 && part <= 15) cp = 28590 + part;
  } else if (upper.rfind("WINDOWS-", 0) == 0) {
    cp = number(8);
  } else if (upper.rfind("CP", 0) == 0) {
    cp = number(2);
  }
  CPINFO info{};
  // Code pages with longer characters are refused because ToAnsi converts one byte at a time; the
  // constructor turns the 0 into UTF-8.
  if (cp == 0 || !::GetCPInfo(cp, &info) || info.MaxCharSize != 1) return 0;
  return cp;
}
#else
// The codeset the user's locale names; "" when the system knows no such locale.
std::string UserCodeset() {
  // The empty name reads the environment into a separate locale object, so the locale of the
  // process stays as it is.
  if (locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0))) {
    // Copied into a string before freelocale, after which the returned pointer may no longer be
    // valid.
    std::string codeset = nl_langinfo_l(CODESET, loc);
    freelocale(loc);
    return codeset;
  }
  // A locale that is not installed still says its encoding after its '.'.
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (!value || !*value) continue;
    std::string name = value;
    const std::size_t dot = name.find('.');
    // The first variable that is set and not empty decides, even when it names no encoding; later
    // ones are not consulted.
    if (dot == std::string::npos) return {};
    // "de_DE.ISO-8859-15@euro" gives "ISO-8859-15". Without an '@' the length is huge and substr
    // stops at the end of the name.
    return name.substr(dot + 1, name.find('@', dot) - dot - 1);
  }
  return {};
}
#endif

bool IsUtf8Name(const std::string& codeset) {
  std::string lower;
  for (char c : codeset)
    if (c != '-' && c != '_') lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower == "utf8";
}

}  // namespace

char32_t AnsiCharToUnicode(unsigned char c) { return (c >= 0x80 && c < 0xA0) ? kHigh[c - 0x80] : c; }

int UnicodeToAnsiChar(char32_t u) {
  // Characters 0x80-0x9F are not passed through: the loop finds only the five that kHigh maps to
  // themselves. So 0x81 gives byte 0x81, while 0x80 gives -1, as that byte belongs to 0x20AC.
  if (u < 0x80 || (u >= 0xA0 && u < 0x100)) return static_cast<int>(u);
  for (int c = 0x80; c < 0xA0; ++c)
    if (kHigh[c - 0x80] == u) return c;
  return -1;
}

LocaleText::LocaleText(const std::string& codeset) : codeset_(codeset) {
#ifdef _WIN32
  codePage_ = IsUtf8Name(codeset) ? 0 : CodePageOf(codeset);
  utf8_ = codePage_ == 0;
#else
  // The last name is what glibc reports for the plain C locale.
  utf8_ = codeset.empty() || IsUtf8Name(codeset) || codeset == "ANSI_X3.4-1968";
  iconv_t cd = reinterpret_cast<iconv_t>(-1);
  if (!utf8_) {
    cd = iconv_open(codeset.c_str(), "UTF-32LE");
    utf8_ = cd == reinterpret_cast<iconv_t>(-1);
  }
#endif
  // codeset() then reports the encoding really used, not the unknown or empty name that was asked
  // for.
  if (utf8_) codeset_ = "UTF-8";
  for (int c = 0; c < 256; ++c) {
    const char32_t u = AnsiCharToUnicode(static_cast<unsigned char>(c));
    std::string& local = local_[static_cast<std::size_t>(c)];
    if (utf8_) {
      AppendUtf8(local, u);
      continue;
    }
#ifdef _WIN32
    const wchar_t wide = static_cast<wchar_t>(u);
    char out[8];
    BOOL defaulted = FALSE;
    // Without best-fit matches a missing character is reported through defaulted instead of
    // turning into a look-alike, and its table entry stays empty.
    const int n =
        ::WideCharToMultiByte(codePage_, WC_NO_BEST_FIT_CHARS, &wide, 1, out, sizeof out, nullptr, &defaulted);
    if (n > 0 && !defaulted) local.assign(out, static_cast<std::size_t>(n));
#else
    // The bytes are laid out by hand in little-endian order, so they match "UTF-32LE" on any host.
    unsigned char in[4] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
                           static_cast<unsigned char>(u >> 16), 0};
    char out[16];
    char* inPtr = reinterpret_cast<char*>(in);
    char* outPtr = out;
    std::size_t inLeft = sizeof in, outLeft = sizeof out;
    // Returns the converter to its initial state, so that a character that failed leaves nothing
    // behind for the next.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1) && inLeft == 0)
      local.assign(out, static_cast<std::size_t>(outPtr - out));
#endif
  }
#ifndef _WIN32
  if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
#endif
}

const LocaleText& LocaleText::User() {
  // Built at the first call and kept, so later changes to the locale variables have no effect.
  static const LocaleText user(UserCodeset());
  return user;
}

std::string LocaleText::ToAnsi(std::string_view local, bool* replaced) const {
  std::string out;
  out.reserve(local.size());
  if (utf8_) {
    for (std::size_t i = 0; i < local.size();) {
      std::size_t length;
      const char32_t u = DecodeUtf8(local, i, length);
      if (length == 0) {
        // Only one byte is consumed, so decoding can resume at the very next one: E9 followed by
        // "t" keeps E9 and then reads the "t" normally.
        out += local[i++];  // not UTF-8: a Windows-1252 byte already
        continue;
      }
      out += AnsiOrQuestionMark(u, replaced);
      i += length;
    }
    return out;
  }
#ifdef _WIN32
  // A single-byte code page: one character per byte.
  for (char ch : local) {
    wchar_t wide = 0;
    if (::MultiByteToWideChar(codePage_, MB_ERR_INVALID_CHARS, &ch, 1, &wide, 1) == 1)
      out += AnsiOrQuestionMark(wide, replaced);
    else
      out += ch;  // no character of the locale: a Windows-1252 byte already
  }
  return out;
#else
  // Opened anew for each call, so no conversion state is shared between calls on a const object.
  // The explicit byte order keeps a byte order mark out of the output.
  iconv_t cd = iconv_open("UTF-32LE", codeset_.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(local);
  std::string in(local);
  char* inPtr = in.data();
  std::size_t inLeft = in.size();
  while (inLeft > 0) {
    // Room for exactly one UTF-32 character makes iconv stop after each one, so each can be mapped
    // on its own.
    unsigned char one[4];
    char* outPtr = reinterpret_cast<char*>(one);
    std::size_t outLeft = sizeof one;
    const std::size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    // Tested before rc: with more input waiting, iconv reports E2BIG although the character was
    // delivered.
    if (outLeft == 0) {
      const char32_t u = one[0] | (one[1] << 8) | (one[2] << 16) | (static_cast<char32_t>(one[3]) << 24);
      out += AnsiOrQuestionMark(u, replaced);
    } else if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
      // Stepping over the byte by hand is what keeps the loop moving, since iconv does not consume
      // input it rejects.
      out += *inPtr++;  // no character of the locale: a Windows-1252 byte already
      --inLeft;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return out;
#endif
}

std::string LocaleText::FromAnsi(std::string_view ansi, bool* replaced) const {
  std::string out;
  out.reserve(ansi.size());
  for (char ch : ansi) {
    const std::string& local = local_[static_cast<unsigned char>(ch)];
    if (!local.empty()) {
      out += local;
    } else {
      out += '?';
      if (replaced) *replaced = true;
    }
  }
  return out;
}

void LocaleText::AppendEscaped(std::string& out, std::string_view ansi) const {
  for (char ch : ansi) {
    const auto c = static_cast<unsigned char>(ch);
    const std::string& local = local_[c];
    // The comparison with 0xA0 picks out the five undefined bytes: 0x81 maps to 0x81 and is
    // escaped, 0x80 maps to 0x20AC and is not. Escaping the backslash itself, as \x5C, keeps a
    // literal "\x41" in a name apart from an escaped byte.
    if (c < 0x20 || c == 0x7F || c == '\\' || (c >= 0x80 && AnsiCharToUnicode(c) < 0xA0) || local.empty())
      AppendHex(out, c);
    else
      out += local;
  }
}

}  // namespace platform
