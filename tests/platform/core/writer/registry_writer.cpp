// registry_writer KEY PREFIX COUNT: writes COUNT integer values PREFIX0.. into KEY of
// the current user's store, one change at a time, as a second program would.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/core/errors.h"
#include "platform/core/registry.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: registry_writer KEY PREFIX COUNT\n");
    return 2;
  }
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
