// Pictorn and Coffrane share one recovery: an import finishes what a stopped rebuild or
// add of Coffrane's left before it writes (and Coffrane's next open then leaves the
// import in place), and an import into a plain dictionary file is locked and keeps its
// undo file to itself.
#include <gtest/gtest.h>

#include <filesystem>

#include "coffrane/archive/add.h"
#include "coffrane/archive/open_archive.h"
#include "coffrane/archive/rebuild.h"
#include "pictorn/dictionary/raster_layout.h"
#include "platform/archive/in_place_write.h"
#include "platform/archive/recovery.h"
#include "platform/archive/side_files.h"
#include "platform/core/errors.h"
#include "tests/pictorn/dictionary/archive_fixture.h"

namespace picture_test {
namespace {

namespace fs = std::filesystem;
using pictorn::TransferResult;
using platform::FileOp;

TextureSpec Wall(std::uint32_t seed) {
  pictorn::Picture24 noise = NoisePicture(32 * 4, 32, seed);
  return {"wall", 32, 32, k32Bit, Raster32(Bytes(noise.Pixels.begin(), noise.Pixels.begin() + 4 * 32 * 32))};
}

Bytes WholeSectors(Bytes bytes) {
  bytes.resize((bytes.size() + 2047) / 2048 * 2048, 0);
  return bytes;
}

class OneRecovery : public testing::Test {
 protected:
  void TearDown() override { platform::SetFileFaultHook(nullptr); }

  // The dictionary first (a rebuild leaves it where it is), a gap, then entries that a
  // rebuild moves.
  std::string Build(const TempFolder& folder) const {
    const auto sectors = static_cast<std::uint32_t>(dictionary_.size() / 2048);
    return WriteArchive(folder, {{"road.txd", 0, dictionary_},
                                 {"a.dat", sectors + 1, Sectors(1, 'a')},
                                 {"b.dat", sectors + 2, Sectors(2, 'b')},
                                 {"c.dat", sectors + 4, Sectors(1, 'c')}});
  }
  std::string Bmp(const TempFolder& folder) const {
    const std::string path = folder.Path("in.bmp");
    pictorn::WriteBmpFile(path, NoisePicture(32, 32, 7));
    return path;
  }
  // The entries after an import into an untouched archive.
  std::vector<std::pair<std::string, Bytes>> Imported() const {
    TempFolder folder, inputs;
    const std::string img = Build(folder);
    const pictorn::TArcInfo info = ReadAsPictorn(img);
    EXPECT_EQ(ImportInto(img, FindDictionary(info, "road.txd", built_), Bmp(inputs)), TransferResult::kDone);
    return EntryBytes(img);
  }
  static std::vector<std::string> ArchiveOnly() { return {"gta3.dir", "gta3.img"}; }

  BuiltDictionary built_ = BuildDictionary({Wall(1)});
  Bytes dictionary_ = WholeSectors(built_.bytes);
};

TEST_F(OneRecovery, AnImportAfterAStoppedRebuildFinishesItFirstAndCoffraneKeepsTheImport) {
  const auto imported = Imported();
  enum class Reader { kOpenedAfterTheStop, kReadAfterTheStop, kReadBeforeTheRebuild };
  const std::pair<Reader, const char*> readers[] = {
      {Reader::kOpenedAfterTheStop, "Pictorn opened the archive after the rebuild stopped"},
      {Reader::kReadAfterTheStop, "Pictorn read the archive after the rebuild stopped, finishing nothing"},
      {Reader::kReadBeforeTheRebuild, "Pictorn had the archive open from before the rebuild"},
  };
  for (const auto& [reader, what] : readers) {
    SCOPED_TRACE(what);
    TempFolder folder, inputs;
    const std::string img = Build(folder);
    const auto before = EntryBytes(img);
    std::optional<pictorn::TArcInfo> info;
    if (reader == Reader::kReadBeforeTheRebuild) info = ReadAsPictorn(img);
    {
      // The rebuild stops with its new IMG complete, just before its new DIR goes in.
      coffrane::TGTA3Archive archive;
      ASSERT_EQ(coffrane::LoadArchive(img, archive), coffrane::TOpenResult::kOpened);
      StopAt stop(FirstOn(FileOp::kRename, platform::ExtractFileName(platform::DirReplacementPath(archive.Paths))));
      try {
        coffrane::DoRebuildArchive(archive, 4711);
      } catch (const Crash&) {
      }
      ASSERT_TRUE(stop.stopped());
    }
    if (reader == Reader::kOpenedAfterTheStop) {
      const platform::RecoveryOutcome recovery = pictorn::RecoverInterruptedImport(img);
      EXPECT_TRUE(recovery.recovered);
      EXPECT_NE(pictorn::RecoveryText(img, recovery).find(img), std::string::npos);
    }
    if (!info) info = ReadAsPictorn(img);
    const TransferResult result = ImportInto(img, FindDictionary(*info, "road.txd", built_), Bmp(inputs));
    if (reader == Reader::kOpenedAfterTheStop) {
      EXPECT_EQ(result, TransferResult::kDone);
    } else {
      // Either the import went in, or it found the archive changed under the lock.
      EXPECT_TRUE(result == TransferResult::kDone || result == TransferResult::kDictionaryChanged);
    }
    EXPECT_EQ(folder.Names(), ArchiveOnly()) << "the rebuild was not finished before the import";

    coffrane::TGTA3Archive reopened;
    platform::RecoveryOutcome recovery;
    ASSERT_EQ(coffrane::LoadArchive(img, reopened, &recovery), coffrane::TOpenResult::kOpened);
    EXPECT_FALSE(recovery.recovered) << "Coffrane's open undid something after the import";
    EXPECT_TRUE(recovery.kept.empty());
    const auto now = EntryBytes(img);
    const auto& expected = result == TransferResult::kDone ? imported : before;
    ASSERT_EQ(now.size(), expected.size());
    for (std::size_t i = 0; i < now.size(); ++i)
      EXPECT_TRUE(now[i] == expected[i]) << "entry " << now[i].first << ", import " << static_cast<int>(result);
  }
}

TEST_F(OneRecovery, AStoppedAddThenAStoppedImportLeaveNoTornTexture) {
  const std::pair<bool, const char*> openers[] = {{false, "opened by Pictorn"}, {true, "opened by Coffrane"}};
  for (const auto& [byCoffrane, what] : openers) {
    SCOPED_TRACE(what);
    TempFolder folder, inputs;
    const std::string img = Build(folder);
    const Bytes imgBefore = ReadAll(img);
    const auto before = EntryBytes(img);
    WriteAll(inputs.Path("new.dff"), Bytes(5000, 'n'));
    // Pictorn has the archive open while an add stops with its data appended and its
    // record not yet in the DIR.
    const pictorn::TArcInfo info = ReadAsPictorn(img);
    {
      coffrane::TGTA3Archive archive;
      ASSERT_EQ(coffrane::LoadArchive(img, archive), coffrane::TOpenResult::kOpened);
      StopAt stop(FirstOn(FileOp::kWrite, "gta3.dir"));
      try {
        coffrane::AddFiles(archive, {inputs.Path("new.dff")});
      } catch (const Crash&) {
      }
      ASSERT_TRUE(stop.stopped());
    }
    ASSERT_GT(ReadAll(img).size(), imgBefore.size());
    // Then the import stops once its new bytes are written but before they are durable,
    // and only the first half of them reached the disk.
    const DictionaryInArchive d = FindDictionary(info, "road.txd", built_);
    {
      bool written = false;
      StopAt stop([&written](FileOp op, const std::string& path) {
        if (platform::ExtractFileName(path) != "gta3.img") return false;
        written = written || op == FileOp::kWrite;
        return written && op == FileOp::kFlush;
      });
      try {
        ImportInto(img, d, Bmp(inputs));
      } catch (const Crash&) {
      }
      ASSERT_TRUE(stop.stopped());
    }
    const auto rasterEnd = static_cast<std::size_t>(d.texture.RasterOffset + pictorn::RasterBlockSize(d.texture));
    const std::size_t tear = (static_cast<std::size_t>(d.texture.RasterOffset) + 2048) / 512 * 512;
    ASSERT_LT(tear, rasterEnd);
    Bytes torn = ReadAll(img);
    ASSERT_NE(Bytes(torn.begin() + d.texture.RasterOffset, torn.begin() + tear),
              Bytes(imgBefore.begin() + d.texture.RasterOffset, imgBefore.begin() + tear));
    std::copy(imgBefore.begin() + static_cast<std::ptrdiff_t>(tear), imgBefore.end(),
              torn.begin() + static_cast<std::ptrdiff_t>(tear));
    WriteAll(img, torn);

    if (byCoffrane) {
      coffrane::TGTA3Archive reopened;
      platform::RecoveryOutcome recovery;
      ASSERT_EQ(coffrane::LoadArchive(img, reopened, &recovery), coffrane::TOpenResult::kOpened);
      EXPECT_TRUE(recovery.recovered);
      EXPECT_TRUE(recovery.kept.empty());
    } else {
      const platform::RecoveryOutcome recovery = pictorn::RecoverInterruptedImport(img);
      EXPECT_TRUE(recovery.recovered);
      EXPECT_TRUE(recovery.kept.empty());
    }
    EXPECT_EQ(EntryBytes(img), before) << "the texture is torn";
    EXPECT_EQ(ReadAll(img), imgBefore) << "the add's data is left";
    EXPECT_EQ(folder.Names(), ArchiveOnly());
  }
}

TEST_F(OneRecovery, TwoImportsIntoOnePlainDictionaryRunOneAtATime) {
  TempFolder folder, inputs;
  const BuiltDictionary two = BuildDictionary({Wall(1), {"road", 32, 32, k32Bit, Wall(2).raster}});
  const std::string txd = folder.Path("test.txd");
  WriteAll(txd, two.bytes);
  const std::string bmp = Bmp(inputs);
  auto import = [&](int texture) {
    return pictorn::ImportTexture(pictorn::TDictionary{.FileName = txd},
                                  two.textures[static_cast<std::size_t>(texture)], {.BmpPath = bmp});
  };
  // The first import is stopped at its write, while it holds the dictionary and its undo
  // file; the second runs then.
  bool ran = false;
  Bytes during;
  platform::SetFileFaultHook([&](FileOp op, const std::string& path) {
    if (ran || op != FileOp::kWrite || path != txd) return;
    ran = true;
    during = ReadAll(txd);
    try {
      import(1);
      ADD_FAILURE() << "the second import ran while the first held the dictionary";
    } catch (const platform::InOutError& e) {
      EXPECT_EQ(e.code(), platform::io::kArchiveInUse);
    }
    EXPECT_EQ(ReadAll(txd), during);
  });
  EXPECT_EQ(import(0), TransferResult::kDone);
  platform::SetFileFaultHook(nullptr);
  ASSERT_TRUE(ran);
  EXPECT_FALSE(platform::InPlaceUndoPending(platform::RealPath(txd)));
  // Only the first texture changed: the second's raster is as it was.
  const Bytes now = ReadAll(txd);
  const auto second = static_cast<std::ptrdiff_t>(two.textures[1].RasterOffset);
  EXPECT_NE(Bytes(now.begin(), now.begin() + second), Bytes(two.bytes.begin(), two.bytes.begin() + second));
  EXPECT_EQ(Bytes(now.begin() + second, now.end()), Bytes(two.bytes.begin() + second, two.bytes.end()));
  // Now that the first is done, the second goes in.
  EXPECT_EQ(import(1), TransferResult::kDone);
}

TEST_F(OneRecovery, AnUndoFileThatIsThereIsNeverOverwritten) {
  struct Case {
    const char* what;
    bool link;           // the undo file's name is a symlink to a file elsewhere
    bool throughImport;  // the import (whose recovery keeps the file) or the write itself
  };
  std::vector<Case> cases = {
      {"an import finds another change's undo file", false, true},
      {"a write finds an undo file", false, false},
  };
#ifndef _WIN32
  cases.push_back({"a write finds a symlink at the undo file's name", true, false});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder, inputs, elsewhere;
    const std::string txd = folder.Path("test.txd");
    WriteAll(txd, built_.bytes);
    const std::string undo = platform::InPlaceUndoPath(platform::RealPath(txd));
    const Bytes theirs(300, 0x42);
    const std::string held = c.link ? elsewhere.Path("their.file") : undo;
    WriteAll(held, theirs);
    if (c.link) fs::create_symlink(held, undo);
    try {
      if (c.throughImport) {
        pictorn::ImportTexture(pictorn::TDictionary{.FileName = txd}, built_.textures[0], {.BmpPath = Bmp(inputs)});
      } else {
        platform::File file(txd, platform::OpenMode::kReadWrite);
        const Bytes block(64, 0x11);
        platform::WriteInPlace(file, platform::RealPath(txd), built_.textures[0].RasterOffset, block.data(),
                               block.size());
      }
      ADD_FAILURE() << "written";
    } catch (const platform::InOutError& e) {
      EXPECT_EQ(e.code(), platform::io::kUnfinishedChange);
      EXPECT_NE(std::string(e.what()).find(undo), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadAll(txd), built_.bytes);
    EXPECT_EQ(ReadAll(held), theirs);
    if (c.throughImport) {
      // Opening the file tells of it too, and leaves it.
      const platform::RecoveryOutcome recovery = pictorn::RecoverInterruptedImport(txd);
      ASSERT_EQ(recovery.kept, std::vector<std::string>{undo});
      EXPECT_NE(pictorn::RecoveryText(txd, recovery).find(undo), std::string::npos);
      EXPECT_EQ(ReadAll(held), theirs);
    }
  }
}

}  // namespace
}  // namespace picture_test
