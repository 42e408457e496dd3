// What the tests of hostile files share: the code a call fails with, every command that
// writes an archive, and the check that a DIR given as the IMG is refused.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "coffrane/archive/add.h"
#include "coffrane/archive/delete.h"
#include "coffrane/archive/open_archive.h"
#include "coffrane/archive/rebuild.h"
#include "coffrane/archive/rename.h"
#include "coffrane/archive/replace.h"
#include "platform/core/errors.h"
#include "tests/support/archive_builder.h"

namespace coffrane::testing::hostile {

// The code of the failure a call raises; 0 when it returns, -1 for a refusal it returns.
inline int CodeOf(const std::function<bool()>& call) {
  try {
    return call() ? 0 : -1;
  } catch (const platform::InOutError& e) {
    return e.code();
  }
}

struct WritingCommand {
  const char* name;
  std::function<bool(TGTA3Archive&, const TempFolder&)> run;
};

// Every command that writes an archive, each on entry 1 of a BuildNumbered archive.
inline std::vector<WritingCommand> WritingCommands() {
  return {
      {"add",
       [](TGTA3Archive& a, const TempFolder& f) {
         WriteBytes(f / "new.txd", Bytes(3000, 'n'));
         return AddFiles(a, {f / "new.txd"}).ok;
       }},
      {"replace",
       [](TGTA3Archive& a, const TempFolder& f) {
         WriteBytes(f / "r.bin", Bytes(100, 'r'));
         return ReplaceEntry(a, 1, f / "r.bin").ok;
       }},
      {"delete", [](TGTA3Archive& a, const TempFolder&) { return DeleteEntries(a, {1}).ok; }},
      {"rename", [](TGTA3Archive& a, const TempFolder&) { return RenameEntry(a, 1, "other").ok; }},
      {"rebuild", [](TGTA3Archive& a, const TempFolder&) { return DoRebuildArchive(a, 77).ok; }},
  };
}

// The DIR given as the IMG (given names the DIR, directly or through a link; dir is the
// DIR's real file): open refuses it, and so does every command run on a record that
// names it as both, without writing either file.
inline void ExpectTheDirAsTheImgRefused(const TempFolder& folder, const TGTA3Archive& archive, const std::string& given,
                                        const std::string& dir, const ArchiveBytes& before) {
  TGTA3Archive opened;
  EXPECT_EQ(CodeOf([&] { return LoadArchive(given, opened) == TOpenResult::kOpened; }), platform::io::kSameFile);
  EXPECT_FALSE(opened.Loaded);
  for (const WritingCommand& command : WritingCommands()) {
    SCOPED_TRACE(command.name);
    // A record made before the files were swapped, or by a caller that did not open.
    TGTA3Archive wrong = archive;
    wrong.IMGFile = given;
    wrong.DIRFile = dir;
    wrong.Paths = platform::ArchivePaths(wrong.IMGFile, wrong.DIRFile);
    EXPECT_EQ(CodeOf([&] { return command.run(wrong, folder); }), platform::io::kSameFile);
    EXPECT_EQ(ReadBytes(folder / "test.img"), before.img);
    EXPECT_EQ(ReadBytes(wrong.DIRFile), before.dir);
  }
}

}  // namespace coffrane::testing::hostile
