// rewrite_killed FILE INDEX N: adds a 48 x 48 texture of 16 bits to the dictionary FILE
// (with INDEX -1), or to the dictionary of entry INDEX of the archive FILE, through the
// rewrite Pictorn's authoring commands use, and ends the process at once (no destructor,
// no clean-up, as a kill would) at the N-th file operation that is neither a read nor a
// seek. With N 0 it runs to the end and prints how many such operations the rewrite made.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pictorn/dictionary/authoring.h"
#include "pictorn/dictionary/import_guard.h"
#include "platform/core/file.h"
#include "tests/pictorn/archive_kinds.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: rewrite_killed FILE INDEX N\n");
    return 2;
  }
  const std::string file = argv[1];
  const int index = std::atoi(argv[2]);
  const int target = std::atoi(argv[3]);
  pictorn::TDictionary dictionary;
  dictionary.FileName = file;
  pictorn::TArchivePlace place;
  if (index >= 0) {
    if (!pictorn::FindArchive(file)) return 3;
    const pictorn::TArcInfo info = picture_test::ReadArchiveAsPictorn(file);
    if (index >= info.EntryCount) return 3;
    place = pictorn::PlaceOf(info, index);
    const pictorn::TArcFileInfo& entry = info.Entries[static_cast<std::size_t>(index)];
    dictionary.BaseOffset = entry.BytePosition();
    dictionary.EndOffset = entry.BytePosition() + std::int64_t{entry.Size} * 2048;
  }
  pictorn::PictureRgba picture;
  picture.Colour = pictorn::Picture24(48, 48);
  for (std::size_t i = 0; i < picture.Colour.Pixels.size(); ++i)
    picture.Colour.Pixels[i] = static_cast<std::uint8_t>(i * 7);
  int counted = 0;
  platform::SetFileFaultHook([&](platform::FileOp op, const std::string&) {
    if (op == platform::FileOp::kRead || op == platform::FileOp::kSeek) return;
    if (++counted == target) std::_Exit(9);
  });
  try {
    const platform::Outcome outcome =
        pictorn::RewriteDictionary(dictionary, index >= 0 ? &place : nullptr, [&](pictorn::TDictionaryParts& parts) {
          return pictorn::AddTexture(parts, picture, {"grown", pictorn::TLayout::k565});
        });
    if (!outcome) return 4;
  } catch (...) {
    return 5;
  }
  platform::SetFileFaultHook(nullptr);
  std::printf("%d\n", counted);
  return 0;
}
