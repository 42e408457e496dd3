/*
 * Turns the store's export text into a Tree and back: Parser reads line by line, and Print writes
 * sections in the tree's key order. The two share their building blocks in mirrored pairs, so a
 * change to one side's escaping, prefix or hexadecimal form needs the same change on the other.
 * Parsing keeps one current key, set by each section line and filled by the value lines after it.
 * Anything unexpected ends in a RegistryError rather than a partial tree. The StoreText wrapper at
 * the end runs the same parse and print for callers that have only text.
 */
#include "platform/core/registry_text.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/core/byte_reader.h"
#include "platform/core/errors.h"
#include "platform/core/registry_detail.h"

namespace platform::registry_text {
namespace {

constexpr const char* kHeader = "Windows Registry Editor Version 5.00";

// Print writes this before each key path, and SectionPath strips it again after comparing without
// case.
std::string RootPrefix(RegistryRoot root) {
  return root == RegistryRoot::kClasses ? "HKEY_CURRENT_USER\\Software\\Classes" : "HKEY_CURRENT_USER";
}

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// The caller must have passed c through IsHex first; any other character falls to the last line
// and gives a meaningless number.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// Escapes just the two characters that Unquote accepts after a backslash, so C:\a is written as
// "C:\\a". Line breaks pass through unescaped, which is why Print sends a text with control
// characters to HexString instead.
std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + '"';
}

// Decodes UTF-8; false on a malformed sequence.
bool DecodeUtf8(const std::string& s, std::vector<char32_t>& out) {
  for (std::size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits give the number of bytes that follow: 0xE2 >> 4 is 14, so two
    // more. A stray continuation byte such as 0x80 matches no case and gives -1.
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    // Refuses a sequence cut off by the end of the string before the loop below reads past it.
    if (extra < 0 || (extra > 0 && i + static_cast<std::size_t>(extra) >= s.size())) return false;
    // Keeps the lead byte's payload bits: the mask is 0x1F, 0x0F or 0x07 for one, two or three
    // following bytes.
    char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms (C0 80 decodes to 0, below the two-byte minimum 0x80), surrogates and
    // values above 0x10FFFF. HexString relies on this: what remains fits one UTF-16 unit or one
    // surrogate pair.
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    out.push_back(cp);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return true;
}

// Expects a valid code point; FromHexString turns away lone surrogates before calling. U+20AC
// takes the three-byte branch and becomes E2 82 AC.
void EncodeUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// A string with line breaks or other control characters cannot stand between quotes;
// it is written as the hexadecimal string type, UTF-16LE with its terminating zero.
std::string HexString(const std::string& value, const std::string& name) {
  std::vector<char32_t> cps;
  if (!DecodeUtf8(value, cps))
    throw RegistryError("Failed to set data for '" + name + "': the text is not valid UTF-8");
  std::vector<std::uint16_t> units;
  for (char32_t cp : cps) {
    // Above 0xFFFF a surrogate pair is needed: U+1F600 leaves 0xF600, whose upper bits give D83D
    // and lower ten bits DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      units.push_back(static_cast<std::uint16_t>(0xD800 + (cp >> 10)));
      units.push_back(static_cast<std::uint16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      units.push_back(static_cast<std::uint16_t>(cp));
    }
  }
  units.push_back(0);
  static const char* kDigits = "0123456789abcdef";
  std::string out = "hex(1):";
  bool first = true;
  for (std::uint16_t u : units) {
    // Low byte first, so a text of one line feed becomes hex(1):0a,00,00,00 with the terminator.
    for (int b : {u & 0xFF, u >> 8}) {
      if (!first) out += ',';
      first = false;
      out += kDigits[b >> 4];
      out += kDigits[b & 15];
    }
  }
  return out;
}

}  // namespace

std::string Print(const Tree& store, RegistryRoot root) {
  std::string out = kHeader;
  out += "\n\n";
  std::string prefix = RootPrefix(root);
  for (const auto& [lower, key] : store.keys) {
    // Looking up the root creates its entry in the tree, so an empty one is not worth a section.
    // Other keys are printed even without values, or they would be lost on the next load.
    if (lower.empty() && key.values.empty()) continue;
    out += '[' + prefix + (key.path.empty() ? "" : "\\" + key.path) + "]\n";
    for (const Value& v : key.values) {
      out += v.name.empty() ? std::string("@") : Quote(v.name);
      out += '=';
      switch (v.type) {
        // HexString raises RegistryError for invalid UTF-8, so printing can fail; CheckStorable
        // makes the same test ahead of time.
        case RegistryDataType::kString: out += HasControl(v.text) ? HexString(v.text, v.name) : Quote(v.text); break;
        case RegistryDataType::kInteger: {
          char buf[16];
          std::snprintf(buf, sizeof buf, "dword:%08x", static_cast<unsigned>(v.number));
          out += buf;
          break;
        }
        default: out += v.raw; break;
      }
      out += '\n';
    }
    out += '\n';
  }
  return out;
}

namespace {

// Good for one Parse call, since the line count and the slots carry over. The Key pointers held in
// the slots stay valid while keys are added because std::map does not move its elements.
class Parser {
 public:
  Parser(const std::string& text, RegistryRoot root, std::string path)
      : text_(text), root_(root), path_(std::move(path)) {}

  Tree Parse() {
    Tree store;
    Key* key = nullptr;
    bool header = false;
    std::size_t pos = 0;
    if (text_.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
    while (pos < text_.size()) {
      std::string line = NextLine(pos);
      std::size_t first = line.find_first_not_of(" \t");
      // Blank lines and comments are skipped even before the header, so a text holding nothing
      // else, or nothing at all, parses to an empty tree.
      if (first == std::string::npos || line[first] == ';') continue;
      if (!header) {
        if (line != kHeader && line != "REGEDIT4") Damaged("it does not start with the registry header");
        header = true;
        continue;
      }
      // Leading blanks are not stripped, so an indented section line is not taken as a key and
      // ends as damage.
      if (line[0] == '[') {
        key = &store.Add(SectionPath(line));
        continue;
      }
      if (!key) Damaged("a value stands before the first key");
      // Hexadecimal data may go on over lines that end with a backslash.
      const bool hex = IsHexValue(line);
      while (hex && !line.empty() && line.back() == '\\' && pos < text_.size()) {
        line.pop_back();
        std::string next = NextLine(pos);
        next.erase(0, next.find_first_not_of(" \t"));
        line += next;
      }
      Value v = ParseValue(line);
      // A later line of the same name replaces the value in its place.
      auto [slot, added] = slots_.try_emplace({key, AsciiLower(v.name)}, key->values.size());
      // The slot was given the size before the append, which is the new element's index. With
      // "A"=dword:1 and then "a"=dword:2, the second finds slot 0 and replaces the whole value,
      // spelling included.
      if (added)
        key->values.push_back(std::move(v));
      else
        key->values[slot->second] = std::move(v);
    }
    return store;
  }

 private:
  // Moves pos past the line break, which may be one beyond the end of the text, so callers test
  // pos before calling again. Continuation lines count too, so an error in a joined value names
  // its last line.
  std::string NextLine(std::size_t& pos) {
    ++line_no_;
    std::size_t end = text_.find('\n', pos);
    if (end == std::string::npos) end = text_.size();
    std::string line = text_.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find('\0') != std::string::npos) Damaged("it holds a zero byte");
    return line;
  }

  [[noreturn]] void Damaged(const std::string& why) const {
    throw RegistryError("The registry file " + path_ + " is damaged (line " + std::to_string(line_no_) + ": " + why +
                        "); it was left unchanged");
  }

  std::string SectionPath(std::string line) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
    if (line.size() < 2 || line.back() != ']') Damaged("a key line does not end with ']'");
    std::string full = line.substr(1, line.size() - 2);
    if (!full.empty() && full[0] == '-') Damaged("key deletions are not stored here");
    std::string lower = AsciiLower(full);
    std::vector<std::string> prefixes{AsciiLower(RootPrefix(root_))};
    if (root_ == RegistryRoot::kClasses) prefixes.push_back("hkey_classes_root");
    for (const std::string& prefix : prefixes) {
      if (lower == prefix) return {};
      // The backslash is part of the comparison, so a root name that merely begins with the prefix
      // does not match. JoinKeyPath then drops empty parts, and a path with nothing left means the
      // root.
      if (lower.compare(0, prefix.size() + 1, prefix + '\\') == 0) {
        std::string rest = JoinKeyPath({}, full.substr(prefix.size() + 1));
        if (rest.empty()) return {};
        return rest;
      }
    }
    Damaged("the key " + full + " is not under " + RootPrefix(root_));
  }

  static bool IsHexValue(const std::string& line) {
    std::size_t eq = ValueSeparator(line);
    return eq != std::string::npos && AsciiLower(line.substr(eq + 1, 3)) == "hex";
  }

  // Position of the '=' after the value's name, or npos.
  static std::size_t ValueSeparator(const std::string& line) {
    if (line[0] == '@') return line.size() > 1 && line[1] == '=' ? 1 : std::string::npos;
    if (line[0] != '"') return std::string::npos;
    // Walks the quoted name rather than searching for the first '=', since a name may contain one:
    // in "a=b"=hex:00 the result is 5. Escaped characters are stepped over so that \" does not end
    // the name.
    for (std::size_t i = 1; i < line.size(); ++i) {
      if (line[i] == '\\') {
        ++i;
      } else if (line[i] == '"') {
        return i + 1 < line.size() && line[i + 1] == '=' ? i + 1 : std::string::npos;
      }
    }
    return std::string::npos;
  }

  // Reads a quoted string starting at line[i] == '"'; i ends past the closing quote.
  std::string Unquote(const std::string& line, std::size_t& i) {
    std::string out;
    for (++i; i < line.size(); ++i) {
      char c = line[i];
      if (c == '"') {
        ++i;
        return out;
      }
      if (c == '\\') {
        if (i + 1 >= line.size() || (line[i + 1] != '\\' && line[i + 1] != '"'))
          Damaged("a backslash in a string is not followed by \\ or \"");
        c = line[++i];
      }
      out += c;
    }
    Damaged("a string has no closing quote");
  }

  Value ParseValue(const std::string& line) {
    Value v;
    std::size_t i = 0;
    if (line[0] == '@') {
      i = 1;
    } else if (line[0] == '"') {
      v.name = Unquote(line, i);
    } else {
      Damaged("a line is neither a key nor a value");
    }
    // Both forms of name leave i just past themselves, where the '=' must stand without blanks.
    if (i >= line.size() || line[i] != '=') Damaged("a value name is not followed by '='");
    std::string data = line.substr(i + 1);
    while (!data.empty() && (data.back() == ' ' || data.back() == '\t')) data.pop_back();
    if (!data.empty() && data[0] == '"') {
      std::size_t j = 0;
      v.type = RegistryDataType::kString;
      v.text = Unquote(data, j);
      if (j != data.size()) Damaged("text follows a closing quote");
      // Such a string is saved in the hexadecimal form, which holds UTF-16 only.
      std::vector<char32_t> cps;
      if (HasControl(v.text) && !DecodeUtf8(v.text, cps))
        Damaged("a string holds control characters and is not valid UTF-8");
    } else if (AsciiLower(data.substr(0, 6)) == "dword:") {
      std::string digits = data.substr(6);
      // Eight digits at most keep the number within 32 bits, and the digit check stops std::stoul
      // from accepting a sign or an 0x prefix.
      if (digits.empty() || digits.size() > 8 || !std::all_of(digits.begin(), digits.end(), IsHex))
        Damaged("a dword value is not 1 to 8 hexadecimal digits");
      v.type = RegistryDataType::kInteger;
      v.number = static_cast<std::uint32_t>(std::stoul(digits, nullptr, 16));
    } else if (AsciiLower(data.substr(0, 7)) == "hex(1):") {
      // This case must come before the general hex one, which would match too and keep the string
      // as raw data.
      v.type = RegistryDataType::kString;
      v.text = FromHexString(data.substr(7));
    } else if (AsciiLower(data.substr(0, 3)) == "hex") {
      std::size_t colon = data.find(':');
      if (colon == std::string::npos) Damaged("hexadecimal data has no ':'");
      // Called only to validate; the bytes are dropped and the data is kept as text so that Print
      // can write it back unchanged.
      HexBytes(data.substr(colon + 1));
      v.type = RegistryDataType::kOther;
      v.raw = data;
    } else {
      Damaged("a value has data of an unknown form");
    }
    return v;
  }

  // "00,1f, 2a": pairs of hexadecimal digits separated by commas (a trailing comma is
  // left by a continued line).
  std::vector<unsigned char> HexBytes(const std::string& list) {
    std::vector<unsigned char> bytes;
    std::size_t i = 0;
    auto skip = [&] {
      while (i < list.size() && (list[i] == ' ' || list[i] == '\t')) ++i;
    };
    skip();
    while (i < list.size()) {
      if (i + 1 >= list.size() || !IsHex(list[i]) || !IsHex(list[i + 1])) Damaged("bad hexadecimal data");
      bytes.push_back(static_cast<unsigned char>(HexDigit(list[i]) * 16 + HexDigit(list[i + 1])));
      i += 2;
      skip();
      // Checked both here and by the loop condition, so the list may end after a pair or after a
      // comma, and an empty list gives no bytes.
      if (i == list.size()) break;
      if (list[i] != ',') Damaged("bad hexadecimal data");
      ++i;
      skip();
    }
    return bytes;
  }

  std::string FromHexString(const std::string& list) {
    std::vector<unsigned char> bytes = HexBytes(list);
    if (bytes.size() % 2) Damaged("a hexadecimal string has an odd length");
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
      char32_t u = LoadU16(&bytes[i]);
      // Only a zero in the last unit is the terminator; earlier zeros belong to the text and are
      // kept.
      if (u == 0 && i + 2 == bytes.size()) break;
      if (u >= 0xD800 && u < 0xDC00 && i + 3 < bytes.size()) {
        char32_t lo = LoadU16(&bytes[i + 2]);
        if (lo >= 0xDC00 && lo < 0xE000) {
          EncodeUtf8(0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00), out);
          // Together with the loop's own step this passes both halves of the pair.
          i += 2;
          continue;
        }
      }
      // A half without its partner has no UTF-8 form that DecodeUtf8 would accept at the next
      // save.
      if (u >= 0xD800 && u < 0xE000) Damaged("a hexadecimal string is not valid UTF-16");
      EncodeUtf8(u, out);
    }
    return out;
  }

  // Held by reference, so the text must outlive the parser.
  const std::string& text_;
  RegistryRoot root_;
  std::string path_;
  int line_no_ = 0;
  // Where each value read so far stands in its key, by key and lower-case name.
  std::map<std::pair<const Key*, std::string>, std::size_t> slots_;
};

}  // namespace

std::string JoinKeyPath(const std::string& base, const std::string& key) {
  std::string out = base;
  std::size_t i = 0;
  while (i <= key.size()) {
    std::size_t end = key.find('\\', i);
    if (end == std::string::npos) end = key.size();
    if (end > i) {
      if (!out.empty()) out += '\\';
      out.append(key, i, end - i);
    }
    i = end + 1;
  }
  return out;
}

bool HasControl(const std::string& s) {
  return std::any_of(s.begin(), s.end(), [](char c) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would count
    // as control characters.
    auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
  });
}

void CheckStorable(const std::string& value, const std::string& name) {
  // Runs the conversion just for its exception and discards the result.
  if (HasControl(value)) HexString(value, name);
}

Tree Parse(const std::string& text, RegistryRoot root, const std::string& name) {
  return Parser(text, root, name).Parse();
}

}  // namespace platform::registry_text

namespace platform::registry_detail {

// The root is kept beside the tree because Print needs it to choose the section prefix.
struct StoreText::Parsed {
  registry_text::Tree tree;
  RegistryRoot root;
};

StoreText::StoreText(const std::string& text, RegistryRoot root, const std::string& name)
    : parsed_(new Parsed{registry_text::Parse(text, root, name), root}) {}

// Defined here, where Parsed is complete, because std::unique_ptr must be able to delete it.
StoreText::~StoreText() = default;

std::string StoreText::Serialize() const { return registry_text::Print(parsed_->tree, parsed_->root); }

}  // namespace platform::registry_detail
