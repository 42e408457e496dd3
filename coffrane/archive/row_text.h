// The rows of the archive list. Each row is one text that carries its entry:
//   index "%" name "?" offset "/" size " kb"
// e.g. 3%generic.txd?00005000/10 kb for entry 3 at sector 10 with 5 sectors. The text
// is what is drawn and the only link from a row back to its entry (GetFileIndex).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "coffrane/archive/img_format.h"
#include "platform/core/collation.h"

namespace coffrane {

// The offset field: the byte position in upper-case hex, at least 8 digits. Positions
// are 64-bit, so entries beyond 4 GiB show every digit they need. A negative sector
// number (a damaged record) shows as "-" and the digits of its magnitude.
std::string OffsetText(std::int64_t bytePosition);
// The size field: the length in KiB (Size x 2) followed by " kb".
std::string SizeText(std::int32_t sectors);

// The row text of entry `index`, returned or appended to out.
std::string RowText(std::int32_t index, const TDirEntry& entry);
void AppendRowText(std::string& out, std::int32_t index, const TDirEntry& entry);

// The row texts of a list, kept in one buffer.
class TRowTexts {
 public:
  std::size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  std::string_view operator[](std::size_t row) const {
    const std::size_t begin = row == 0 ? 0 : ends_[row - 1];
    return std::string_view(text_).substr(begin, ends_[row] - begin);
  }
  void reserve(std::size_t rows, std::size_t bytes) {
    ends_.reserve(rows);
    text_.reserve(bytes);
  }
  void push_back(std::int32_t index, const TDirEntry& entry) {
    AppendRowText(text_, index, entry);
    ends_.push_back(text_.size());
  }

 private:
  std::string text_;
  std::vector<std::size_t> ends_;
};

// The fields cut out of a row text at the separators that bound them: the name lies
// between the first "%" and the last "?", the offset between that "?" and the last
// "/", the size (with its " kb") after that "/". A name holding "%", "?" or "/" is
// therefore cut out whole.
struct TRowFields {
  std::string_view index;
  std::string_view name;
  std::string_view offset;
  std::string_view size;
};
TRowFields SplitRowText(std::string_view row);

// The entry index of a row: the decimal number before the first "%". Returns -1 for a
// text that holds no such number (rows built by RowText always do).
std::int32_t GetFileIndex(std::string_view row);

// The comparison of the name order: case-insensitive and following a locale's
// collation. Names are single-byte (Windows-1252) text; they are widened, folded to
// lower case and collated with the C library's locale collation. Keys are made once per
// text, so sorting compares prepared keys only.
class TNameCollator {
 public:
  // The user's locale, from the environment (LC_ALL, LC_COLLATE, LANG); the C locale
  // when that names none the system has.
  static TNameCollator FromUserLocale();
  // How keys are made: kAuto takes the folded text itself as the key when the locale
  // collates by code point (C, POSIX, C.UTF-8) and the locale's transformation else;
  // kTransform always transforms.
  enum class TKeyMode { kAuto, kTransform };
  // A locale by name ("C", "C.UTF-8", "de_DE.UTF-8"...); the C locale when unknown.
  explicit TNameCollator(const char* localeName, TKeyMode mode = TKeyMode::kAuto);
  ~TNameCollator();
  TNameCollator(TNameCollator&& other) noexcept;
  TNameCollator& operator=(TNameCollator&& other) noexcept;
  TNameCollator(const TNameCollator&) = delete;
  TNameCollator& operator=(const TNameCollator&) = delete;

  // The collation key of a text; keys compare with std::wstring's operator<.
  std::wstring Key(std::string_view text) const;
  // The same into key, with scratch as working space: no allocation once they are big.
  void KeyInto(std::string_view text, std::wstring& key, std::wstring& scratch) const;
  // <0, 0 or >0 as a sorts before, with or after b.
  int Compare(std::string_view a, std::string_view b) const;

 private:
  void Prepare();

  platform::LocaleCollation locale_;
  wchar_t fold_[256] = {};       // each single-byte character widened and in lower case
  bool codepointOrder_ = false;  // the locale collates by code point: the folded text is its key
};

// Widens single-byte (Windows-1252) text, or one such character, to wide characters.
std::wstring WidenAnsi(std::string_view text);
wchar_t WidenAnsiChar(unsigned char c);

// The entry indexes in name order: one key per entry, its name + "%" + its index in
// decimal, sorted with the collator. Names that compare equal fall into the order of
// their index texts compared as text (index 10 before index 9).
std::vector<std::int32_t> NameOrder(const std::vector<TDirEntry>& entries, const TNameCollator& collator);

// The row texts of the list for a sort mode: 0 directory order, 1 name order, 2 by size
// (smallest first, equal sizes in directory order).
TRowTexts BuildRows(const std::vector<TDirEntry>& entries, int sortMode, const TNameCollator& collator);

}  // namespace coffrane
