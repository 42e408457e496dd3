// add_killed IMG FILE N: adds FILE to the archive IMG as Coffrane's add does, and ends
// the process at once (no destructor, no clean-up, as a kill would) at the N-th file
// operation that is neither a read nor a seek. With N 0 it runs to the end and prints
// how many such operations the add made.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "coffrane/archive/add.h"
#include "coffrane/archive/open_archive.h"
#include "platform/core/file.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: add_killed IMG FILE N\n");
    return 2;
  }
  coffrane::TGTA3Archive archive;
  if (coffrane::LoadArchive(argv[1], archive) != coffrane::TOpenResult::kOpened) return 3;
  const int target = std::atoi(argv[3]);
  int counted = 0;
  platform::SetFileFaultHook([&](platform::FileOp op, const std::string&) {
    if (op == platform::FileOp::kRead || op == platform::FileOp::kSeek) return;
    if (++counted == target) std::_Exit(9);
  });
  try {
    if (!coffrane::AddFiles(archive, {argv[2]}).ok) return 4;
  } catch (...) {
    return 5;
  }
  platform::SetFileFaultHook(nullptr);
  std::printf("%d\n", counted);
  return 0;
}
