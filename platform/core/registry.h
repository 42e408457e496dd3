// The registry store: a typed tree of keys holding named values (32-bit integers and
// strings; the unnamed value of a key is its default value), with two roots, the
// current user's settings and the shell's classes.
//
// On Windows it is the system registry (classes under the current user's
// Software\Classes). Elsewhere each root is one text file in the typed export form
// ("[KEY]", "name"="text", "name"=dword:00000001, @ for the default value) under
// $XDG_CONFIG_HOME/brindlecot (default ~/.config/brindlecot), shared by every program
// of the user. Each change takes a lock that both programs share, re-reads the file,
// applies itself and saves the file atomically (temporary file, fsync, rename), so two
// programs never lose each other's writes. A damaged file is refused with a
// RegistryError and is never overwritten.
//
// Every failure raises RegistryError: a key that cannot be opened or created, a value
// that is missing or stored with another type than the one read, a store that cannot be
// read or saved.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/folder_lock.h"
#include <vector>

namespace platform {

enum class RegistryRoot {
  kCurrentUser,  // the user's settings
  kClasses,      // the shell's file types and their commands
};

enum class RegistryDataType { kNone, kString, kInteger, kOther };

class Registry {
 public:
  explicit Registry(RegistryRoot root = RegistryRoot::kCurrentUser);
  ~Registry();
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  RegistryRoot root() const { return root_; }

  // Opens a key. A path with a leading backslash is taken from the root, any other
  // from the open key. With canCreate the key and its missing parents are created;
  // without it a missing key gives false. Failures raise RegistryError.
  bool OpenKey(const std::string& key, bool canCreate);
  // Closes the open key; values are then read and written at the root.
  void CloseKey();
  // The open key's path from the root, without leading or trailing backslashes.
  const std::string& CurrentPath() const { return current_; }

  bool KeyExists(const std::string& key) const;
  bool ValueExists(const std::string& name) const;
  RegistryDataType GetDataType(const std::string& name) const;

  // Values of the open key; the empty name is the key's default value.
  void WriteString(const std::string& name, const std::string& value);
  std::string ReadString(const std::string& name) const;
  void WriteInteger(const std::string& name, std::int32_t value);
  std::int32_t ReadInteger(const std::string& name) const;
  // Removes one value; false when there was none.
  bool DeleteValue(const std::string& name);

  // Deletes a key with all its subkeys; a missing key is not an error.
  void DeleteKey(const std::string& key);

  // Names of the open key's values and direct subkeys.
  std::vector<std::string> GetValueNames() const;
  std::vector<std::string> GetKeyNames() const;

 private:
  std::string Resolve(const std::string& key) const;

  RegistryRoot root_;
  std::string current_;  // "" is the root itself
};

// The command row of a file association (its "shell\Open\command" key): the program's
// path, a space, then %1 in double quotation marks. On Windows, where the shell runs it,
// the path is quoted too: the shell takes an unquoted path with spaces part by part, so
// "C:\Games\GTA3 Tools\pictorn.exe" would first start a "C:\Games\GTA3.exe" that
// someone put there. The file store, which runs nothing, keeps the path as it is.
inline std::string ShellOpenCommand(const std::string& programPath) {
#ifdef _WIN32
  return "\"" + programPath + "\" \"%1\"";
#else
  return programPath + " \"%1\"";
#endif
}

#ifdef _WIN32
// For tests: the current user's registry of this process becomes a fresh, empty key of
// its own (HKCU\Software\Brindlecot Tests\NAME, emptied first when a killed test left
// it), through RegOverridePredefKey, so that no test reads or changes the user's own
// settings; an empty name gives the user's registry back and removes the test's key.
// (The key cannot be volatile: the store's keys below it are not.)
void IsolateCurrentUserRegistry(const std::string& name);
#endif

#ifndef _WIN32
// The file that holds a root, and the lock file both programs take while changing it.
std::string RegistryFilePath(RegistryRoot root);
std::string RegistryLockPath();
// Takes that lock, waiting while another program holds it; the store's folder is made
// first when it is missing. Raises InOutError naming the folder or the lock file that
// failed. The registry takes it for every change, the desktop integration for its own.
FolderLock LockRegistryStore();
#endif

}  // namespace platform
