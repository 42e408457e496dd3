/*
 * Turns directory entries into single-line list rows, takes such rows apart again, and puts them
 * in order by name, by size or as the directory has them. A row reads index, '%', name, '?',
 * offset, '/', size, and the index is the entry's place in the directory, so a row leads back to
 * its entry however the list is sorted. For the name order, BuildRows calls NameOrder, which asks
 * the collator for one key per entry and then sorts packed bytes instead of calling the locale for
 * each comparison.
 */
#include "coffrane/archive/row_text.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "platform/core/ansi_text.h"

namespace coffrane {

namespace {

// Appends the offset field; returns nothing, writes at most 18 characters.
void AppendOffset(std::string& out, std::int64_t bytePosition) {
  const bool negative = bytePosition < 0;
  // Negating as unsigned keeps the lowest 64-bit value defined, where negating the signed number
  // would overflow.
  std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(bytePosition) : static_cast<std::uint64_t>(bytePosition);
  // Sixteen hex digits hold any 64-bit magnitude. They are produced lowest first and copied out in
  // reverse; the do-while gives zero one digit, which the padding brings to 00000000. So 4096
  // becomes 00001000 and -2048 becomes -00000800, while larger values simply take more than eight
  // digits.
  char digits[16];
  int n = 0;
  do {
    digits[n++] = "0123456789ABCDEF"[magnitude & 0xF];
    magnitude >>= 4;
  } while (magnitude != 0);
  if (negative) out += '-';
  if (n < 8) out.append(static_cast<std::size_t>(8 - n), '0');
  while (n > 0) out += digits[--n];
}

void AppendSize(std::string& out, std::int32_t sectors) {
  char digits[24];
  // The count is widened before doubling, so the largest 32-bit count gives 4294967294 instead of
  // overflowing. Three sectors read "6 kb".
  const auto end = std::to_chars(digits, digits + sizeof digits, std::int64_t{sectors} * 2).ptr;
  out.append(digits, end);
  out += " kb";
}

}  // namespace

std::string OffsetText(std::int64_t bytePosition) {
  std::string text;
  AppendOffset(text, bytePosition);
  return text;
}

std::string SizeText(std::int32_t sectors) {
  std::string text;
  AppendSize(text, sectors);
  return text;
}

// Appends to out without clearing it. Entry 7 named a.dff at byte 4096 with a Size of 3 gives
// "7%a.dff?00001000/6 kb".
void AppendRowText(std::string& out, std::int32_t index, const TDirEntry& entry) {
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, index).ptr;
  out.append(digits, end);
  out += '%';
  out.append(entry.NameView());
  out += '?';
  AppendOffset(out, entry.BytePosition());
  out += '/';
  AppendSize(out, entry.Size);
}

std::string RowText(std::int32_t index, const TDirEntry& entry) {
  std::string row;
  AppendRowText(row, index, entry);
  return row;
}

// The first '%' ends the index, which is only digits, and the last '?' and '/' start the offset
// and size, which contain neither. A name may therefore contain any of the three characters and
// still come out whole.
TRowFields SplitRowText(std::string_view row) {
  TRowFields f;
  const std::size_t percent = row.find('%');
  const std::size_t question = row.rfind('?');
  const std::size_t slash = row.rfind('/');
  if (percent == std::string_view::npos) {
    f.index = row;
    return f;
  }
  f.index = row.substr(0, percent);
  // A '?' before the '%' is no separator: what follows the '%' is all name, and offset and size
  // stay as they were initialised.
  if (question == std::string_view::npos || question < percent) {
    f.name = row.substr(percent + 1);
    return f;
  }
  f.name = row.substr(percent + 1, question - percent - 1);
  // A last slash before the '?' belongs to the name, as in "5%a/b?00000800", which has an offset
  // but no size.
  if (slash == std::string_view::npos || slash < question) {
    f.offset = row.substr(question + 1);
    return f;
  }
  f.offset = row.substr(question + 1, slash - question - 1);
  f.size = row.substr(slash + 1);
  return f;
}

// A row without '%' is read as a bare index. The digits must fill the whole field, so "12x%a", a
// negative number and one too large for 32 bits all give -1.
std::int32_t GetFileIndex(std::string_view row) {
  const std::string_view digits = row.substr(0, row.find('%'));
  std::int32_t index = -1;
  if (digits.empty()) return -1;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
  if (ec != std::errc() || end != digits.data() + digits.size() || index < 0) return -1;
  return index;
}

wchar_t WidenAnsiChar(unsigned char c) { return static_cast<wchar_t>(platform::AnsiCharToUnicode(c)); }

std::wstring WidenAnsi(std::string_view text) {
  std::wstring wide(text.size(), L'\0');
  for (std::size_t i = 0; i < text.size(); ++i) wide[i] = WidenAnsiChar(static_cast<unsigned char>(text[i]));
  return wide;
}

TNameCollator TNameCollator::FromUserLocale() { return TNameCollator(""); }

TNameCollator::TNameCollator(const char* localeName, TKeyMode mode) : locale_(localeName) {
  Prepare();
  // Has to follow Prepare, which sets this flag from the locale; clearing it makes KeyInto use the
  // locale's transform even where code point order would do.
  if (mode == TKeyMode::kTransform) codepointOrder_ = false;
}

void TNameCollator::Prepare() {
  for (int c = 0; c < 256; ++c) {
    const wchar_t wide = WidenAnsiChar(static_cast<unsigned char>(c));
    // A NUL cannot occur in a name; keep the C string functions safe all the same.
    fold_[c] = c == 0 ? L'\x01' : locale_.ToLower(wide);
  }
  codepointOrder_ = locale_.CollatesByCodePoint();
}

TNameCollator::~TNameCollator() = default;

TNameCollator::TNameCollator(TNameCollator&& other) noexcept : locale_(std::move(other.locale_)) {
  std::swap(fold_, other.fold_);
  std::swap(codepointOrder_, other.codepointOrder_);
}

TNameCollator& TNameCollator::operator=(TNameCollator&& other) noexcept {
  std::swap(locale_, other.locale_);
  std::swap(fold_, other.fold_);
  std::swap(codepointOrder_, other.codepointOrder_);
  return *this;
}

// Folds case through the table, then either leaves the folded text as the key or has the locale
// transform it. Callers pass two distinct strings and can reuse them across calls to save
// allocations; what they held before does not matter.
void TNameCollator::KeyInto(std::string_view text, std::wstring& key, std::wstring& scratch) const {
  std::wstring& folded = codepointOrder_ ? key : scratch;
  folded.resize(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) folded[i] = fold_[static_cast<unsigned char>(text[i])];
  if (codepointOrder_) return;
  key.resize(folded.size() * 4 + 8);
  std::size_t n = locale_.Transform(key.data(), folded.c_str(), key.size());
  // A result that reaches the buffer's size did not fit, so the key grows to the reported length
  // plus a terminator and is transformed again. A 10-character text starts with room for 48.
  if (n >= key.size()) {
    key.resize(n + 1);
    n = locale_.Transform(key.data(), folded.c_str(), key.size());
  }
  key.resize(n);
}

std::wstring TNameCollator::Key(std::string_view text) const {
  std::wstring key, scratch;
  KeyInto(text, key, scratch);
  return key;
}

// Returns 0 for texts with equal keys, such as two that differ only in letter case. It builds both
// keys on each call, which is why NameOrder does not sort with it.
int TNameCollator::Compare(std::string_view a, std::string_view b) const {
  const std::wstring ka = Key(a), kb = Key(b);
  return ka < kb ? -1 : (kb < ka ? 1 : 0);
}

std::vector<std::int32_t> NameOrder(const std::vector<TDirEntry>& entries, const TNameCollator& collator) {
  // The collation keys are written as big-endian numbers of one width for all keys (1,
  // 2 or 4 bytes per key character, the least that holds every character), so that
  // byte order is key order. The sort moves small references that carry the first 16
  // key bytes; most comparisons end there, the rest read the key pool.
  const std::size_t n = entries.size();
  std::vector<wchar_t> wide;
  wide.reserve(n * 20);
  std::vector<std::uint32_t> wideStart(n + 1);
  std::uint32_t maxChar = 0;
  std::string text;
  std::wstring key, scratch;
  for (std::size_t i = 0; i < n; ++i) {
    // With the index appended, entries of the same name still get different texts. The index
    // counts as text, not as a number: in code point order "a%10" comes before "a%2".
    text.assign(entries[i].NameView());
    text += '%';
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, i).ptr;
    text.append(digits, end);
    collator.KeyInto(text, key, scratch);
    wideStart[i] = static_cast<std::uint32_t>(wide.size());
    for (wchar_t c : key) maxChar = std::max(maxChar, static_cast<std::uint32_t>(c));
    wide.insert(wide.end(), key.begin(), key.end());
  }
  // The extra last start lets key i always end at wideStart[i + 1].
  wideStart[n] = static_cast<std::uint32_t>(wide.size());
  const std::size_t width = maxChar < 0x100 ? 1 : (maxChar < 0x10000 ? 2 : 4);

  struct Ref {
    std::uint64_t head[2];  // the first 16 key bytes, big-endian, zero-padded
    // Byte positions within the pool, which must stay below 4 GiB to fit in 32 bits.
    std::uint32_t start, length;
    std::int32_t index;
  };
  std::vector<unsigned char> pool(wide.size() * width);
  std::vector<Ref> refs(n);
  for (std::size_t i = 0; i < n; ++i) {
    Ref& r = refs[i];
    r.start = static_cast<std::uint32_t>(wideStart[i] * width);
    r.length = static_cast<std::uint32_t>((wideStart[i + 1] - wideStart[i]) * width);
    r.index = static_cast<std::int32_t>(i);
    unsigned char* out = pool.data() + r.start;
    for (std::uint32_t k = wideStart[i]; k < wideStart[i + 1]; ++k) {
      const auto c = static_cast<std::uint32_t>(wide[k]);
      // Highest byte first: at width 2, 0x0161 is stored as 01 61.
      for (std::size_t b = width; b-- > 0;) *out++ = static_cast<unsigned char>(c >> (8 * b));
    }
    unsigned char head[16] = {};
    std::memcpy(head, pool.data() + r.start, std::min<std::size_t>(r.length, 16));
    for (int h = 0; h < 2; ++h) {
      r.head[h] = 0;
      for (int b = 0; b < 8; ++b) r.head[h] = r.head[h] << 8 | head[h * 8 + b];
    }
  }
  const unsigned char* keys = pool.data();
  std::sort(refs.begin(), refs.end(), [&](const Ref& a, const Ref& b) {
    if (a.head[0] != b.head[0]) return a.head[0] < b.head[0];
    if (a.head[1] != b.head[1]) return a.head[1] < b.head[1];
    // Equal heads mean the first 16 bytes already match, so the comparison resumes at byte 16. If
    // the common part also matches, the shorter key goes first; this also settles ties between
    // zero padding and real zero bytes.
    const std::uint32_t common = std::min(a.length, b.length);
    if (common > 16) {
      if (int c = std::memcmp(keys + a.start + 16, keys + b.start + 16, common - 16); c != 0) return c < 0;
    }
    if (a.length != b.length) return a.length < b.length;
    // Keys the locale sees as equal: the texts themselves, name + "%" + index.
    const std::string ta = entries[static_cast<std::size_t>(a.index)].Name() + '%' + std::to_string(a.index);
    // The part after the last '%' differs for any two entries, so no two compare equal and the
    // result is the same on each run, although std::sort is not stable.
    const std::string tb = entries[static_cast<std::size_t>(b.index)].Name() + '%' + std::to_string(b.index);
    return ta < tb;
  });
  std::vector<std::int32_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = refs[i].index;
  return order;
}

// Any mode other than 1 or 2 gives directory order.
TRowTexts BuildRows(const std::vector<TDirEntry>& entries, int sortMode, const TNameCollator& collator) {
  TRowTexts rows;
  rows.reserve(entries.size(), entries.size() * 40);
  if (sortMode == 1) {
    for (std::int32_t index : NameOrder(entries, collator))
      rows.push_back(index, entries[static_cast<std::size_t>(index)]);
  } else if (sortMode == 2) {
    // Smallest first; entries of one size keep their directory order.
    std::vector<std::int32_t> order(entries.size());
    // Starting from directory order is what lets the stable sort keep it among equal sizes.
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::int32_t>(i);
    std::stable_sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
      return entries[static_cast<std::size_t>(a)].Size < entries[static_cast<std::size_t>(b)].Size;
    });
    for (std::int32_t index : order) rows.push_back(index, entries[static_cast<std::size_t>(index)]);
  } else {
    for (std::size_t i = 0; i < entries.size(); ++i) rows.push_back(static_cast<std::int32_t>(i), entries[i]);
  }
  return rows;
}

}  // namespace coffrane
