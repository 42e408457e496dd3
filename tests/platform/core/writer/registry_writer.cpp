// registry_writer KEY PREFIX COUNT [TESTS-KEY]: writes COUNT integer values PREFIX0..
// into KEY of the current user's store, one change at a time, as a second program would.
// On Windows TESTS-KEY names the key of the test that runs it
// (platform::IsolateCurrentUserRegistry), which then stands in for the user's here too.
#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

#include "platform/core/errors.h"
#include "platform/core/registry.h"

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: registry_writer KEY PREFIX COUNT [TESTS-KEY]\n");
    return 2;
  }
#ifdef _WIN32
  if (argc == 5) {
    std::wstring path = L"Software\\Brindlecot Tests\\";
    for (const char* c = argv[4]; *c; ++c) path += static_cast<wchar_t>(static_cast<unsigned char>(*c));  // ASCII
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS ||
        ::RegOverridePredefKey(HKEY_CURRENT_USER, key) != ERROR_SUCCESS) {
      std::fprintf(stderr, "registry_writer: no key of the tests named %s\n", argv[4]);
      return 1;
    }
  }
#endif
  const std::string key = argv[1], prefix = argv[2];
  const int count = std::atoi(argv[3]);
  try {
    for (int i = 0; i < count; ++i) {
      platform::Registry reg;
      reg.OpenKey(key, true);
      reg.WriteInteger(prefix + std::to_string(i), i);
      reg.WriteString("last " + prefix, std::to_string(i));
      reg.CloseKey();
    }
  } catch (const platform::AppError& e) {
    std::fprintf(stderr, "registry_writer: %s\n", e.what());
    return 1;
  }
  return 0;
}
