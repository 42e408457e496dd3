// The registry's keys and the file store behind them; the text of the store's files is
// registry_text's.
#include "platform/core/registry.h"

#include "platform/core/errors.h"
#include "platform/core/registry_text.h"

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "platform/core/atomic_save.h"
#include "platform/core/file.h"
#include "platform/core/text.h"
#endif

namespace platform {

// Outside Windows, keeps each registry root as one text file and answers every call from a freshly
// parsed tree. An object remembers just its root and the path of its current key, so that key can
// vanish between two calls. Reads load the file without the lock; changes go through Modify, which
// locks, loads, changes and saves.
Registry::Registry(RegistryRoot root) : root_(root) {}

Registry::~Registry() = default;

// The empty path is the root itself, so names given afterwards resolve from there.
void Registry::CloseKey() { current_.clear(); }

// A leading backslash means from the root: the join then gets an empty base and the current key
// plays no part.
std::string Registry::Resolve(const std::string& key) const {
  if (!key.empty() && key.front() == '\\') return registry_text::JoinKeyPath({}, key);
  return registry_text::JoinKeyPath(current_, key);
}

#ifndef _WIN32

// ---------------------------------------------------------------------------------
// The file store: each root one file, changed under the store's lock and saved
// atomically.

namespace {

using registry_text::Key;
using registry_text::Tree;
using registry_text::Value;

// Callers run this before Modify, so a bad name throws with the store neither locked nor changed.
void CheckName(const std::string& name, const char* what) {
  if (registry_text::HasControl(name)) throw RegistryError(std::string("Invalid ") + what + " name '" + name + "'");
}

// --- Locations ---

std::string ConfigHome() {
  // A relative path would make the store move with the working directory, so one in either
  // variable is passed over and the next source tried, down to the user's passwd entry.
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.config";
  if (passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return std::string(pw->pw_dir) + "/.config";
  throw RegistryError("Cannot find the user's configuration folder");
}

std::string StoreFolder() { return ConfigHome() + "/brindlecot"; }

// --- The files ---

Tree Load(RegistryRoot root) {
  std::string path = RegistryFilePath(root);
  std::string text;
  try {
    // A store never saved reads as an empty tree, not as an error.
    if (!FileExists(path)) return {};
    File file(path, OpenMode::kRead);
    std::int64_t size = file.Size();
    // Checked before the buffer is sized; exactly 64 MiB (67108864 bytes) still passes.
    if (size > (64 << 20)) throw RegistryError("The registry file " + path + " is too large");
    text.resize(static_cast<std::size_t>(size));
    if (size > 0) file.Read(text.data(), text.size());
  } catch (const RegistryError&) {
    throw;
  } catch (const AppError& e) {
    throw RegistryError("Cannot read the registry file " + path + ": " + e.what());
  }
  return registry_text::Parse(text, root, path);
}

// The temporary file has a fixed name, so two savers at once would write the same one: call this
// with the store's lock held, as Modify does.
void Save(const Tree& store, RegistryRoot root) {
  std::string path = RegistryFilePath(root);
  std::string text = registry_text::Print(store, root);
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
    // The path in the error tells which step failed: making the folder or locking the file in it.
    if (e.path() != RegistryLockPath())
      throw RegistryError("Cannot create the registry folder " + e.path() + ": " + InOutErrorText(e.code()));
    throw RegistryError("Cannot lock the registry (" + e.path() + "): " + InOutErrorText(e.code()));
  }
}

// Runs one change under the lock on the current content of the store, and saves the
// store when the change reports that it changed something.
template <typename Change>
void Modify(RegistryRoot root, Change change) {
  // The lock comes before the load, or a change saved by another program in between would be
  // overwritten. A change must not call Modify itself: its second flock would wait for this one
  // forever.
  const FolderLock lock = LockStore();
  Tree store = Load(root);
  if (change(store)) Save(store, root);
}

Key* FindKey(Tree& store, const std::string& path) { return store.Find(path); }

}  // namespace

std::string RegistryFilePath(RegistryRoot root) {
  return StoreFolder() + (root == RegistryRoot::kClasses ? "/classes.reg" : "/current-user.reg");
}

std::string RegistryLockPath() { return StoreFolder() + "/registry.lock"; }

FolderLock LockRegistryStore() {
  // The folder must come first: opening the lock file creates the file but no folders.
  MakeFolders(StoreFolder(), true);
  FolderLock lock;
  lock.LockFile(RegistryLockPath());
  return lock;
}

bool Registry::OpenKey(const std::string& key, bool canCreate) {
  std::string path = Resolve(key);
  Tree store = Load(root_);
  if (!store.Exists(path)) {
    if (!canCreate) return false;
    std::size_t i = 0;
    // Checks each part of the path: "Soft\Tool" gives "Soft" (i = 0, end = 4), then "Tool" (i = 5,
    // end = 9), and i = 10 ends the loop.
    while (i < path.size()) {
      std::size_t end = path.find('\\', i);
      if (end == std::string::npos) end = path.size();
      CheckName(path.substr(i, end - i), "key");
      i = end + 1;
    }
    Modify(root_, [&](Tree& s) {
      // The look above was made without the lock, so another program may have created the key
      // since.
      if (s.Exists(path)) return false;
      s.Create(path);
      return true;
    });
  }
  // Reached only on success: after false or an exception the former current key stays.
  current_ = path;
  return true;
}

bool Registry::KeyExists(const std::string& key) const { return Load(root_).Exists(Resolve(key)); }

RegistryDataType Registry::GetDataType(const std::string& name) const {
  Tree store = Load(root_);
  Key* key = FindKey(store, current_);
  Value* v = key ? key->Find(name) : nullptr;
  return v ? v->type : RegistryDataType::kNone;
}

bool Registry::ValueExists(const std::string& name) const {
  return GetDataType(name) != RegistryDataType::kNone;
}

void Registry::WriteString(const std::string& name, const std::string& value) {
  CheckName(name, "value");
  registry_text::CheckStorable(value, name);
  Modify(root_, [&](Tree& s) {
    // Brings the key back if it was deleted since it was opened. On return false below, the tree
    // is dropped unsaved.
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
  // Stored unsigned: -1 becomes 4294967295, and ReadInteger's cast turns it back into -1.
  auto number = static_cast<std::uint32_t>(value);
  Modify(root_, [&](Tree& s) {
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

// Nothing is converted: an integer value throws here instead of being returned as text.
std::string Registry::ReadString(const std::string& name) const {
  Tree store = Load(root_);
  Key* key = FindKey(store, current_);
  Value* v = key ? key->Find(name) : nullptr;
  if (!v) throw RegistryError("Failed to get data for '" + name + "'");
  if (v->type != RegistryDataType::kString) throw RegistryError("Invalid data type for '" + name + "'");
  return v->text;
}

std::int32_t Registry::ReadInteger(const std::string& name) const {
  Tree store = Load(root_);
  Key* key = FindKey(store, current_);
  Value* v = key ? key->Find(name) : nullptr;
  if (!v) throw RegistryError("Failed to get data for '" + name + "'");
  if (v->type != RegistryDataType::kInteger) throw RegistryError("Invalid data type for '" + name + "'");
  return static_cast<std::int32_t>(v->number);
}

bool Registry::DeleteValue(const std::string& name) {
  // Modify returns nothing, so the result leaves the lambda through this variable.
  bool removed = false;
  Modify(root_, [&](Tree& s) {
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
  Modify(root_, [&](Tree& s) {
    std::string lower = AsciiLower(path);
    // The trailing backslash keeps neighbours out: deleting "Tool" takes "tool\a" but leaves
    // "toolbox".
    std::string prefix = lower + '\\';
    bool changed = s.keys.erase(lower) > 0;
    // The map is sorted, so the subkeys at every depth lie in one run from here. Deleting a key
    // that does not exist changes nothing and saves nothing.
    for (auto it = s.keys.lower_bound(prefix);
         it != s.keys.end() && it->first.compare(0, prefix.size(), prefix) == 0;) {
      it = s.keys.erase(it);
      changed = true;
    }
    return changed;
  });
}

std::vector<std::string> Registry::GetValueNames() const {
  Tree store = Load(root_);
  std::vector<std::string> names;
  if (Key* key = FindKey(store, current_))
    for (const Value& v : key->values) names.push_back(v.name);
  return names;
}

std::vector<std::string> Registry::GetKeyNames() const {
  Tree store = Load(root_);
  std::vector<std::string> names;
  std::string prefix = current_.empty() ? std::string() : AsciiLower(current_) + '\\';
  std::string lastLower;
  for (auto it = store.keys.lower_bound(prefix);
       it != store.keys.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
    if (it->first.size() <= prefix.size()) continue;
    std::size_t end = it->first.find('\\', prefix.size());
    // With prefix "soft\" the entry "soft\tool\sub" has end = 9, which leaves "tool".
    std::string lower = it->first.substr(prefix.size(), end == std::string::npos ? std::string::npos : end - prefix.size());
    if (lower == lastLower) continue;
    lastLower = lower;
    // Takes the name from path, not from the lower-case map key, to keep its spelling; lowering
    // ASCII letters keeps the length, so the same offsets fit.
    names.push_back(it->second.path.substr(prefix.size(), lower.size()));
  }
  return names;
}

#endif  // !_WIN32

}  // namespace platform
