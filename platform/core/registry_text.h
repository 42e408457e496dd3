// The registry store's text form, without the file system: the typed export text that
// holds one root ("[KEY]", "name"="text", "name"=dword:00000001, @ for the default value,
// hex(1): for a string with control characters, other hexadecimal data kept as it
// stands), parsed into the root's keys and values and printed back.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/core/registry.h"
#include "platform/core/text.h"

namespace platform::registry_text {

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
struct Tree {
  std::map<std::string, Key> keys;

  Key* Find(const std::string& path) {
    if (path.empty()) return &Root();
    auto it = keys.find(AsciiLower(path));
    if (it != keys.end()) return &it->second;
    // A key that only exists as the parent of a stored key (a file edited by hand).
    std::string prefix = AsciiLower(path) + '\\';
    auto child = keys.lower_bound(prefix);
    if (child != keys.end() && child->first.compare(0, prefix.size(), prefix) == 0) return &Create(path);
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

// The key path base\key, its parts split on backslashes with the empty ones dropped.
std::string JoinKeyPath(const std::string& base, const std::string& key);

// Whether a name or a text holds control characters (below 0x20, and DEL).
bool HasControl(const std::string& s);

// Raises the RegistryError of a string value (named name) that the text cannot hold:
// one with control characters that is not valid UTF-8.
void CheckStorable(const std::string& value, const std::string& name);

// Parses the text of root's file (name stands for the file in messages); a damaged text
// raises RegistryError.
Tree Parse(const std::string& text, RegistryRoot root, const std::string& name);

// The text that holds the tree.
std::string Print(const Tree& tree, RegistryRoot root);

}  // namespace platform::registry_text
