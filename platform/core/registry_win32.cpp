// The registry store on Windows: the system registry of the current user. The shell's
// classes are the user's own Software\Classes, which the shell merges into its view of
// the classes and which needs no administrator; a change there tells the shell that the
// associations changed.
//
// It refuses what the file store refuses (names with control characters), and text that
// is not UTF-8, which the system's UTF-16 could not give back as it was written. Names
// compare without case as the file store's do; a value written again under another
// spelling of its name takes that spelling, as there.
#ifdef _WIN32

#include "platform/core/registry.h"

#include "platform/core/win32.h"  // before the shell's header, which includes <windows.h> too

#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/errors.h"

namespace platform {
namespace {

// Text in UTF-16; false when it is not UTF-8.
bool ToWide(const std::string& s, std::wstring& out) {
  out.clear();
  if (s.empty()) return true;
  const int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), static_cast<int>(s.size()), nullptr, 0);
  if (n <= 0) return false;
  out.resize(static_cast<std::size_t>(n));
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), static_cast<int>(s.size()), out.data(), n);
  return true;
}

bool HasControl(const std::string& s) {
  return std::any_of(s.begin(), s.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
  });
}

// A key or value name in UTF-16; refused as the file store refuses it.
std::wstring Name(const std::string& name, const char* what) {
  std::wstring wide;
  if (HasControl(name) || !ToWide(name, wide))
    throw RegistryError(std::string("Invalid ") + what + " name '" + name + "'");
  return wide;
}

// A key path in UTF-16; a part that cannot be a key's name is refused by its name.
std::wstring Wide(const std::string& path) {
  std::wstring out;
  std::size_t i = 0;
  while (i <= path.size()) {
    std::size_t end = path.find('\\', i);
    if (end == std::string::npos) end = path.size();
    if (i > 0) out += L'\\';
    out += Name(path.substr(i, end - i), "key");
    i = end + 1;
  }
  return out;
}

std::string Narrow(const wchar_t* s, std::size_t length) {
  if (length == 0) return {};
  int n = ::WideCharToMultiByte(CP_UTF8, 0, s, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) ::WideCharToMultiByte(CP_UTF8, 0, s, static_cast<int>(length), out.data(), n, nullptr, nullptr);
  return out;
}

std::string SystemText(LSTATUS code) {
  wchar_t* buffer = nullptr;
  DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0,
                             nullptr);
  std::string text = n ? Narrow(buffer, n) : "error " + std::to_string(code);
  if (buffer) ::LocalFree(buffer);
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == '.')) text.pop_back();
  return text;
}

// One open key handle, closed when it goes out of scope.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HKEY key) : key_(key) {}
  ~Handle() {
    if (key_) ::RegCloseKey(key_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HKEY get() const { return key_; }
  HKEY* out() { return &key_; }

 private:
  HKEY key_ = nullptr;
};

// The path of a root's key under HKEY_CURRENT_USER.
std::wstring RootPath(RegistryRoot root, const std::string& path) {
  std::wstring full = root == RegistryRoot::kClasses ? L"Software\\Classes" : L"";
  if (!path.empty()) {
    if (!full.empty()) full += L'\\';
    full += Wide(path);
  }
  return full;
}

// The shell reads the associations again (asynchronously: nothing waits for it).
void ChangedClasses(RegistryRoot root) {
  if (root == RegistryRoot::kClasses) ::SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
}

// The stored spelling of a value's name when it differs from name only in case; empty
// when there is no such value.
std::wstring OtherSpelling(HKEY key, const std::wstring& name) {
  std::vector<wchar_t> buffer(16384);
  for (DWORD i = 0;; ++i) {
    DWORD length = static_cast<DWORD>(buffer.size());
    if (::RegEnumValueW(key, i, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    const std::wstring stored(buffer.data(), length);
    if (stored != name && ::CompareStringOrdinal(stored.c_str(), static_cast<int>(stored.size()), name.c_str(),
                                                 static_cast<int>(name.size()), TRUE) == CSTR_EQUAL)
      return stored;
  }
  return {};
}

// Opens a key for the access asked; false when it does not exist.
bool Open(RegistryRoot root, const std::string& path, REGSAM access, Handle& key) {
  std::wstring unused;
  if (HasControl(path) || !ToWide(path, unused)) return false;  // no such key can be made
  LSTATUS rc = ::RegOpenKeyExW(HKEY_CURRENT_USER, RootPath(root, path).c_str(), 0, access, key.out());
  if (rc == ERROR_FILE_NOT_FOUND) return false;
  if (rc != ERROR_SUCCESS) throw RegistryError("Failed to open the key " + path + ": " + SystemText(rc));
  return true;
}

void Create(RegistryRoot root, const std::string& path, REGSAM access, Handle& key) {
  LSTATUS rc = ::RegCreateKeyExW(HKEY_CURRENT_USER, RootPath(root, path).c_str(), 0, nullptr,
                                 REG_OPTION_NON_VOLATILE, access, nullptr, key.out(), nullptr);
  if (rc != ERROR_SUCCESS) throw RegistryError("Failed to create the key " + path + ": " + SystemText(rc));
}

// Reads a value's type and bytes; false when the key or the value does not exist.
bool Query(RegistryRoot root, const std::string& path, const std::string& name, DWORD& type,
           std::vector<BYTE>& data) {
  Handle key;
  std::wstring wname;
  if (HasControl(name) || !ToWide(name, wname)) return false;  // no such value can be written
  if (!Open(root, path, KEY_QUERY_VALUE, key)) return false;
  for (;;) {
    DWORD size = static_cast<DWORD>(data.size());
    LSTATUS rc = ::RegQueryValueExW(key.get(), wname.c_str(), nullptr, &type, data.empty() ? nullptr : data.data(),
                                    &size);
    if (rc == ERROR_FILE_NOT_FOUND) return false;
    if (rc == ERROR_MORE_DATA || (rc == ERROR_SUCCESS && data.empty() && size > 0)) {
      data.resize(size);
      continue;
    }
    if (rc != ERROR_SUCCESS) throw RegistryError("Failed to get data for '" + name + "': " + SystemText(rc));
    data.resize(size);
    return true;
  }
}

void Set(RegistryRoot root, const std::string& path, const std::string& name, DWORD type, const void* data,
         DWORD size) {
  const std::wstring wname = Name(name, "value");
  Handle key;
  Create(root, path, KEY_SET_VALUE | KEY_QUERY_VALUE, key);
  if (!wname.empty()) {
    const std::wstring stored = OtherSpelling(key.get(), wname);
    if (!stored.empty()) ::RegDeleteValueW(key.get(), stored.c_str());
  }
  LSTATUS rc = ::RegSetValueExW(key.get(), wname.c_str(), 0, type, static_cast<const BYTE*>(data), size);
  if (rc != ERROR_SUCCESS) throw RegistryError("Failed to set data for '" + name + "': " + SystemText(rc));
  ChangedClasses(root);
}

}  // namespace

bool Registry::OpenKey(const std::string& key, bool canCreate) {
  std::string path = Resolve(key);
  Handle handle;
  if (canCreate)
    Create(root_, path, KEY_READ, handle);
  else if (!Open(root_, path, KEY_READ, handle))
    return false;
  current_ = path;
  return true;
}

bool Registry::KeyExists(const std::string& key) const {
  Handle handle;
  return Open(root_, Resolve(key), KEY_QUERY_VALUE, handle);
}

RegistryDataType Registry::GetDataType(const std::string& name) const {
  DWORD type = 0;
  std::vector<BYTE> data;
  if (!Query(root_, current_, name, type, data)) return RegistryDataType::kNone;
  if (type == REG_SZ || type == REG_EXPAND_SZ) return RegistryDataType::kString;
  if (type == REG_DWORD) return RegistryDataType::kInteger;
  return RegistryDataType::kOther;
}

bool Registry::ValueExists(const std::string& name) const { return GetDataType(name) != RegistryDataType::kNone; }

void Registry::WriteString(const std::string& name, const std::string& value) {
  Name(name, "value");
  std::wstring wide;
  if (!ToWide(value, wide)) throw RegistryError("Failed to set data for '" + name + "': the text is not valid UTF-8");
  Set(root_, current_, name, REG_SZ, wide.c_str(), static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
}

std::string Registry::ReadString(const std::string& name) const {
  DWORD type = 0;
  std::vector<BYTE> data;
  if (!Query(root_, current_, name, type, data)) throw RegistryError("Failed to get data for '" + name + "'");
  if (type != REG_SZ && type != REG_EXPAND_SZ) throw RegistryError("Invalid data type for '" + name + "'");
  std::size_t length = data.size() / sizeof(wchar_t);
  const auto* text = reinterpret_cast<const wchar_t*>(data.data());
  while (length > 0 && text[length - 1] == L'\0') --length;
  return Narrow(text, length);
}

void Registry::WriteInteger(const std::string& name, std::int32_t value) {
  DWORD number = static_cast<DWORD>(value);
  Set(root_, current_, name, REG_DWORD, &number, sizeof number);
}

std::int32_t Registry::ReadInteger(const std::string& name) const {
  DWORD type = 0;
  std::vector<BYTE> data;
  if (!Query(root_, current_, name, type, data)) throw RegistryError("Failed to get data for '" + name + "'");
  if (type != REG_DWORD || data.size() != sizeof(DWORD)) throw RegistryError("Invalid data type for '" + name + "'");
  DWORD number = 0;
  std::memcpy(&number, data.data(), sizeof number);
  return static_cast<std::int32_t>(number);
}

bool Registry::DeleteValue(const std::string& name) {
  Handle key;
  if (!Open(root_, current_, KEY_SET_VALUE, key)) return false;
  LSTATUS rc = ::RegDeleteValueW(key.get(), Name(name, "value").c_str());
  if (rc == ERROR_FILE_NOT_FOUND) return false;
  if (rc != ERROR_SUCCESS) throw RegistryError("Failed to delete '" + name + "': " + SystemText(rc));
  ChangedClasses(root_);
  return true;
}

void Registry::DeleteKey(const std::string& key) {
  std::string path = Resolve(key);
  if (path.empty()) throw RegistryError("The root key cannot be deleted");
  // RegDeleteTreeW removes the key itself with everything below it.
  LSTATUS rc = ::RegDeleteTreeW(HKEY_CURRENT_USER, RootPath(root_, path).c_str());
  if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND)
    throw RegistryError("Failed to delete the key " + path + ": " + SystemText(rc));
  if (rc == ERROR_SUCCESS) ChangedClasses(root_);
}

std::vector<std::string> Registry::GetValueNames() const {
  std::vector<std::string> names;
  Handle key;
  if (!Open(root_, current_, KEY_QUERY_VALUE, key)) return names;
  std::vector<wchar_t> buffer(16384);
  for (DWORD i = 0;; ++i) {
    DWORD length = static_cast<DWORD>(buffer.size());
    LSTATUS rc = ::RegEnumValueW(key.get(), i, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS) throw RegistryError("Failed to list the values of " + current_ + ": " + SystemText(rc));
    names.push_back(Narrow(buffer.data(), length));
  }
  return names;
}

std::vector<std::string> Registry::GetKeyNames() const {
  std::vector<std::string> names;
  Handle key;
  if (!Open(root_, current_, KEY_ENUMERATE_SUB_KEYS, key)) return names;
  std::vector<wchar_t> buffer(256);
  for (DWORD i = 0;; ++i) {
    DWORD length = static_cast<DWORD>(buffer.size());
    LSTATUS rc = ::RegEnumKeyExW(key.get(), i, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS) throw RegistryError("Failed to list the keys of " + current_ + ": " + SystemText(rc));
    names.push_back(Narrow(buffer.data(), length));
  }
  return names;
}

namespace {
std::wstring& IsolatedKey() {
  static std::wstring key;
  return key;
}
}  // namespace

void IsolateCurrentUserRegistry(const std::string& name) {
  ::RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
  if (!IsolatedKey().empty()) {
    ::RegDeleteTreeW(HKEY_CURRENT_USER, IsolatedKey().c_str());
    ::RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Brindlecot Tests");  // when no other test has a key there
  }
  IsolatedKey().clear();
  if (name.empty()) return;
  std::wstring path = L"Software\\Brindlecot Tests\\" + Wide(name);
  ::RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str());
  Handle key;
  LSTATUS rc = ::RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                 nullptr, key.out(), nullptr);
  if (rc != ERROR_SUCCESS) throw RegistryError("Failed to create the key of the tests: " + SystemText(rc));
  rc = ::RegOverridePredefKey(HKEY_CURRENT_USER, key.get());
  if (rc != ERROR_SUCCESS) throw RegistryError("Failed to stand in for the user's key: " + SystemText(rc));
  IsolatedKey() = path;
}

}  // namespace platform

#endif  // _WIN32
