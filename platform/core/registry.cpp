#include "platform/core/registry.h"

#include "platform/core/errors.h"
#include "platform/core/registry_detail.h"

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>

#include "platform/core/atomic_save.h"
#include "platform/core/file.h"
#include "platform/core/text.h"
#endif

namespace platform {

namespace {

// Splits a key path on backslashes, dropping empty parts, and joins it again.
std::string JoinParts(const std::string& base, const std::string& key) {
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

}  // namespace

Registry::Registry(RegistryRoot root) : root_(root) {}

Registry::~Registry() = default;

void Registry::CloseKey() { current_.clear(); }

std::string Registry::Resolve(const std::string& key) const {
  if (!key.empty() && key.front() == '\\') return JoinParts({}, key);
  return JoinParts(current_, key);
}

#ifndef _WIN32

// ---------------------------------------------------------------------------------
// The file store.

namespace {

constexpr const char* kHeader = "Windows Registry Editor Version 5.00";

bool HasControl(const std::string& s) {
  return std::any_of(s.begin(), s.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
  });
}

struct Value {
  std::string name;
  RegistryDataType type = RegistryDataType::kNone;
  std::string text;          // kString
  std::uint32_t number = 0;  // kInteger
  std::string raw;           // kOther: the data as it stood in the file, after the '='
};

struct Key {
  std::string path;  // as first created, parts joined by backslashes
  std::vector<Value> values;

  Value* Find(const std::string& name) {
    std::string lower = AsciiLower(name);
    for (Value& v : values)
      if (AsciiLower(v.name) == lower) return &v;
    return nullptr;
  }
};

// The keys of one root by lower-case path; a key's parents are keys of their own.
struct Store {
  std::map<std::string, Key> keys;

  Key* Find(const std::string& path) {
    if (path.empty()) return &Root();
    auto it = keys.find(AsciiLower(path));
    if (it != keys.end()) return &it->second;
    // A key that only exists as the parent of a stored key (a file edited by hand).
    std::string prefix = AsciiLower(path) + '\\';
    auto child = keys.lower_bound(prefix);
    if (child != keys.end() && child->first.compare(0, prefix.size(), prefix) == 0)
      return &Create(path);
    return nullptr;
  }
  bool Exists(const std::string& path) {
    if (path.empty()) return true;
    std::string lower = AsciiLower(path);
    if (keys.count(lower)) return true;
    std::string prefix = lower + '\\';
    auto child = keys.lower_bound(prefix);
    return child != keys.end() && child->first.compare(0, prefix.size(), prefix) == 0;
  }
  Key& Root() {
    auto [it, added] = keys.try_emplace(std::string());
    return it->second;
  }
  // Adds one key of a file; its parents stay keys without a section of their own, so that
  // a deep path costs no more than its own line.
  Key& Add(const std::string& path) {
    auto [it, added] = keys.try_emplace(AsciiLower(path));
    if (added) it->second.path = path;
    return it->second;
  }
  // Creates the key and its missing parents; returns the key.
  Key& Create(const std::string& path) {
    Key* key = &Root();
    std::size_t i = 0;
    while (i < path.size()) {
      std::size_t end = path.find('\\', i);
      if (end == std::string::npos) end = path.size();
      std::string sub = path.substr(0, end);
      auto [it, added] = keys.try_emplace(AsciiLower(sub));
      if (added) it->second.path = sub;
      key = &it->second;
      i = end + 1;
    }
    return *key;
  }
};

void CheckName(const std::string& name, const char* what) {
  if (HasControl(name)) throw RegistryError(std::string("Invalid ") + what + " name '" + name + "'");
}

// --- Locations ---

std::string ConfigHome() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.config";
  if (passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return std::string(pw->pw_dir) + "/.config";
  throw RegistryError("Cannot find the user's configuration folder");
}

std::string StoreFolder() { return ConfigHome() + "/brindlecot"; }

std::string RootPrefix(RegistryRoot root) {
  return root == RegistryRoot::kClasses ? "HKEY_CURRENT_USER\\Software\\Classes" : "HKEY_CURRENT_USER";
}

// --- Text form ---

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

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
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0 || (extra > 0 && i + static_cast<std::size_t>(extra) >= s.size())) return false;
    char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    out.push_back(cp);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return true;
}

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
    for (int b : {u & 0xFF, u >> 8}) {
      if (!first) out += ',';
      first = false;
      out += kDigits[b >> 4];
      out += kDigits[b & 15];
    }
  }
  return out;
}

std::string Serialize(Store& store, RegistryRoot root) {
  std::string out = kHeader;
  out += "\n\n";
  std::string prefix = RootPrefix(root);
  for (auto& [lower, key] : store.keys) {
    if (lower.empty() && key.values.empty()) continue;
    out += '[' + prefix + (key.path.empty() ? "" : "\\" + key.path) + "]\n";
    for (const Value& v : key.values) {
      out += v.name.empty() ? std::string("@") : Quote(v.name);
      out += '=';
      switch (v.type) {
        case RegistryDataType::kString:
          out += HasControl(v.text) ? HexString(v.text, v.name) : Quote(v.text);
          break;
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

class Parser {
 public:
  Parser(const std::string& text, RegistryRoot root, std::string path)
      : text_(text), root_(root), path_(std::move(path)) {}

  Store Parse() {
    Store store;
    Key* key = nullptr;
    bool header = false;
    std::size_t pos = 0;
    if (text_.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
    while (pos < text_.size()) {
      std::string line = NextLine(pos);
      std::size_t first = line.find_first_not_of(" \t");
      if (first == std::string::npos || line[first] == ';') continue;
      if (!header) {
        if (line != kHeader && line != "REGEDIT4") Damaged("it does not start with the registry header");
        header = true;
        continue;
      }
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
      if (added)
        key->values.push_back(std::move(v));
      else
        key->values[slot->second] = std::move(v);
    }
    return store;
  }

 private:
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
    throw RegistryError("The registry file " + path_ + " is damaged (line " + std::to_string(line_no_) +
                        ": " + why + "); it was left unchanged");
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
      if (lower.compare(0, prefix.size() + 1, prefix + '\\') == 0) {
        std::string rest = JoinParts({}, full.substr(prefix.size() + 1));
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
      if (digits.empty() || digits.size() > 8 || !std::all_of(digits.begin(), digits.end(), IsHex))
        Damaged("a dword value is not 1 to 8 hexadecimal digits");
      v.type = RegistryDataType::kInteger;
      v.number = static_cast<std::uint32_t>(std::stoul(digits, nullptr, 16));
    } else if (AsciiLower(data.substr(0, 7)) == "hex(1):") {
      v.type = RegistryDataType::kString;
      v.text = FromHexString(data.substr(7));
    } else if (AsciiLower(data.substr(0, 3)) == "hex") {
      std::size_t colon = data.find(':');
      if (colon == std::string::npos) Damaged("hexadecimal data has no ':'");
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
      char32_t u = bytes[i] | (bytes[i + 1] << 8);
      if (u == 0 && i + 2 == bytes.size()) break;
      if (u >= 0xD800 && u < 0xDC00 && i + 3 < bytes.size()) {
        char32_t lo = bytes[i + 2] | (bytes[i + 3] << 8);
        if (lo >= 0xDC00 && lo < 0xE000) {
          EncodeUtf8(0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00), out);
          i += 2;
          continue;
        }
      }
      if (u >= 0xD800 && u < 0xE000) Damaged("a hexadecimal string is not valid UTF-16");
      EncodeUtf8(u, out);
    }
    return out;
  }

  const std::string& text_;
  RegistryRoot root_;
  std::string path_;
  int line_no_ = 0;
  // Where each value read so far stands in its key, by key and lower-case name.
  std::map<std::pair<const Key*, std::string>, std::size_t> slots_;
};

Store Load(RegistryRoot root) {
  std::string path = RegistryFilePath(root);
  std::string text;
  try {
    if (!FileExists(path)) return {};
    File file(path, OpenMode::kRead);
    std::int64_t size = file.Size();
    if (size > (64 << 20)) throw RegistryError("The registry file " + path + " is too large");
    text.resize(static_cast<std::size_t>(size));
    if (size > 0) file.Read(text.data(), text.size());
  } catch (const RegistryError&) {
    throw;
  } catch (const AppError& e) {
    throw RegistryError("Cannot read the registry file " + path + ": " + e.what());
  }
  return Parser(text, root, path).Parse();
}

void Save(Store& store, RegistryRoot root) {
  std::string path = RegistryFilePath(root);
  std::string text = Serialize(store, root);
  try {
    ReplaceFileAtomically(path, path + ".tmp", text.data(), text.size());
  } catch (const AppError& e) {
    throw RegistryError("Cannot save the registry file " + path + ": " + e.what());
  }
}

// Holds the lock that every program takes while it changes the store.
FolderLock LockStore() {
  try {
    return LockRegistryStore();
  } catch (const InOutError& e) {
    if (e.path() != RegistryLockPath())
      throw RegistryError("Cannot create the registry folder " + e.path() + ": " + InOutErrorText(e.code()));
    throw RegistryError("Cannot lock the registry (" + e.path() + "): " + InOutErrorText(e.code()));
  }
}

// Runs one change under the lock on the current content of the store, and saves the
// store when the change reports that it changed something.
template <typename Change>
void Modify(RegistryRoot root, Change change) {
  const FolderLock lock = LockStore();
  Store store = Load(root);
  if (change(store)) Save(store, root);
}

Key* FindKey(Store& store, const std::string& path) { return store.Find(path); }

}  // namespace

namespace registry_detail {

struct StoreText::Parsed {
  Store store;
  RegistryRoot root;
};

StoreText::StoreText(const std::string& text, RegistryRoot root, const std::string& name)
    : parsed_(new Parsed{Parser(text, root, name).Parse(), root}) {}

StoreText::~StoreText() = default;

std::string StoreText::Serialize() const { return platform::Serialize(parsed_->store, parsed_->root); }

}  // namespace registry_detail

std::string RegistryFilePath(RegistryRoot root) {
  return StoreFolder() + (root == RegistryRoot::kClasses ? "/classes.reg" : "/current-user.reg");
}

std::string RegistryLockPath() { return StoreFolder() + "/registry.lock"; }

FolderLock LockRegistryStore() {
  MakeFolders(StoreFolder(), true);
  FolderLock lock;
  lock.LockFile(RegistryLockPath());
  return lock;
}

bool Registry::OpenKey(const std::string& key, bool canCreate) {
  std::string path = Resolve(key);
  Store store = Load(root_);
  if (!store.Exists(path)) {
    if (!canCreate) return false;
    std::size_t i = 0;
    while (i < path.size()) {
      std::size_t end = path.find('\\', i);
      if (end == std::string::npos) end = path.size();
      CheckName(path.substr(i, end - i), "key");
      i = end + 1;
    }
    Modify(root_, [&](Store& s) {
      if (s.Exists(path)) return false;
      s.Create(path);
      return true;
    });
  }
  current_ = path;
  return true;
}

bool Registry::KeyExists(const std::string& key) const { return Load(root_).Exists(Resolve(key)); }

RegistryDataType Registry::GetDataType(const std::string& name) const {
  Store store = Load(root_);
  Key* key = FindKey(store, current_);
  Value* v = key ? key->Find(name) : nullptr;
  return v ? v->type : RegistryDataType::kNone;
}

bool Registry::ValueExists(const std::string& name) const {
  return GetDataType(name) != RegistryDataType::kNone;
}

void Registry::WriteString(const std::string& name, const std::string& value) {
  CheckName(name, "value");
  if (HasControl(value)) HexString(value, name);  // refuses text that cannot be stored
  Modify(root_, [&](Store& s) {
    Key& key = s.Create(current_);
    Value* v = key.Find(name);
    if (v && v->type == RegistryDataType::kString && v->text == value && v->name == name) return false;
    Value nv;
    nv.name = name;
    nv.type = RegistryDataType::kString;
    nv.text = value;
    if (v)
      *v = std::move(nv);
    else
      key.values.push_back(std::move(nv));
    return true;
  });
}

void Registry::WriteInteger(const std::string& name, std::int32_t value) {
  CheckName(name, "value");
  auto number = static_cast<std::uint32_t>(value);
  Modify(root_, [&](Store& s) {
    Key& key = s.Create(current_);
    Value* v = key.Find(name);
    if (v && v->type == RegistryDataType::kInteger && v->number == number && v->name == name) return false;
    Value nv;
    nv.name = name;
    nv.type = RegistryDataType::kInteger;
    nv.number = number;
    if (v)
      *v = std::move(nv);
    else
      key.values.push_back(std::move(nv));
    return true;
  });
}

std::string Registry::ReadString(const std::string& name) const {
  Store store = Load(root_);
  Key* key = FindKey(store, current_);
  Value* v = key ? key->Find(name) : nullptr;
  if (!v) throw RegistryError("Failed to get data for '" + name + "'");
  if (v->type != RegistryDataType::kString) throw RegistryError("Invalid data type for '" + name + "'");
  return v->text;
}

std::int32_t Registry::ReadInteger(const std::string& name) const {
  Store store = Load(root_);
  Key* key = FindKey(store, current_);
  Value* v = key ? key->Find(name) : nullptr;
  if (!v) throw RegistryError("Failed to get data for '" + name + "'");
  if (v->type != RegistryDataType::kInteger) throw RegistryError("Invalid data type for '" + name + "'");
  return static_cast<std::int32_t>(v->number);
}

bool Registry::DeleteValue(const std::string& name) {
  bool removed = false;
  Modify(root_, [&](Store& s) {
    Key* key = s.Find(current_);
    if (!key) return false;
    std::string lower = AsciiLower(name);
    auto it = std::find_if(key->values.begin(), key->values.end(),
                           [&](const Value& v) { return AsciiLower(v.name) == lower; });
    if (it == key->values.end()) return false;
    key->values.erase(it);
    removed = true;
    return true;
  });
  return removed;
}

void Registry::DeleteKey(const std::string& key) {
  std::string path = Resolve(key);
  if (path.empty()) throw RegistryError("The root key cannot be deleted");
  Modify(root_, [&](Store& s) {
    std::string lower = AsciiLower(path);
    std::string prefix = lower + '\\';
    bool changed = s.keys.erase(lower) > 0;
    for (auto it = s.keys.lower_bound(prefix);
         it != s.keys.end() && it->first.compare(0, prefix.size(), prefix) == 0;) {
      it = s.keys.erase(it);
      changed = true;
    }
    return changed;
  });
}

std::vector<std::string> Registry::GetValueNames() const {
  Store store = Load(root_);
  std::vector<std::string> names;
  if (Key* key = FindKey(store, current_))
    for (const Value& v : key->values) names.push_back(v.name);
  return names;
}

std::vector<std::string> Registry::GetKeyNames() const {
  Store store = Load(root_);
  std::vector<std::string> names;
  std::string prefix = current_.empty() ? std::string() : AsciiLower(current_) + '\\';
  std::string lastLower;
  for (auto it = store.keys.lower_bound(prefix);
       it != store.keys.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
    if (it->first.size() <= prefix.size()) continue;
    std::size_t end = it->first.find('\\', prefix.size());
    std::string lower = it->first.substr(prefix.size(), end == std::string::npos ? std::string::npos : end - prefix.size());
    if (lower == lastLower) continue;
    lastLower = lower;
    names.push_back(it->second.path.substr(prefix.size(), lower.size()));
  }
  return names;
}

#endif  // !_WIN32

}  // namespace platform
