// lock_holder FOLDER MODE: takes the archive lock of FOLDER (MODE "shared" or
// "exclusive") as the commands of another Coffrane would, writes "1" when it holds it
// (else "0") and a line end, and keeps it until its standard input ends.
#include <cstdio>
#include <string>

#include "platform/core/folder_lock.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: lock_holder FOLDER shared|exclusive\n");
    return 2;
  }
  const std::string mode = argv[2];
  platform::FolderLock lock;
  bool held = false;
  try {
    held = lock.TryLock(
        argv[1], mode == "shared" ? platform::FolderLock::Mode::kShared : platform::FolderLock::Mode::kExclusive);
  } catch (...) {
  }
  std::printf("%d\n", held ? 1 : 0);
  std::fflush(stdout);
  while (std::getchar() != EOF) {
  }
  return 0;
}
