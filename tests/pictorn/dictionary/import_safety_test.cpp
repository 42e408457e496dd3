// The import against other programs and bad luck: an archive changed since the
// dictionary was read, a read-only file, a folder reached through a symlink, and the
// fault sweep (every file operation failing, the process stopping there, or the disk
// filling up): afterwards, once the file is opened again by either program, the
// texture is all old or all new.
#include <gtest/gtest.h>

#include <filesystem>

#include "coffrane/archive/open_archive.h"
#include "pictorn/dictionary/bmp.h"
#include "pictorn/dictionary/import_guard.h"
#include "pictorn/dictionary/texture_io.h"
#include "platform/archive/in_place_write.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"
#include "platform/core/folder_lock.h"
#include "tests/support/fault_layer.h"
#include "tests/support/picture_fixtures.h"
#include "tests/support/posix_only.h"

namespace picture_test {
namespace {

namespace fs = std::filesystem;
using pictorn::ImportTexture;
using pictorn::TransferResult;
using pictorn::TTexture;

TextureSpec Texture32(const std::string& name, int w, int h, std::uint32_t seed) {
  pictorn::Picture24 noise = NoisePicture(w * 4, h, seed);
  Bytes bgra(noise.Pixels.begin(), noise.Pixels.begin() + 4 * w * h);
  return {name, w, h, k32Bit, Raster32(bgra)};
}

TextureSpec Palette(const std::string& name, int w, int h) {
  Bytes palette(1024), indices(static_cast<std::size_t>(w * h));
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<std::uint8_t>(i * 7);
  for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint8_t>(i % 200);
  return {name, w, h, kPalette8, Palette8Raster(palette, indices)};
}

void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// An archive of dictionaries: each at the sector given, one DIR record each.
struct Archive {
  std::string img, dir;
  pictorn::TArcInfo info;
};
Archive WriteArchive(const TempFolder& folder, const std::vector<std::pair<std::string, std::uint32_t>>& entries,
                     const Bytes& dictionary, std::size_t sectors) {
  Archive a{folder.Path("gta3.img"), folder.Path("gta3.dir"), {}};
  const std::uint32_t size = static_cast<std::uint32_t>((dictionary.size() + 2047) / 2048);
  Bytes img(sectors * 2048, 0x5A), dir;
  for (const auto& [name, sector] : entries) {
    std::copy(dictionary.begin(), dictionary.end(), img.begin() + std::ptrdiff_t{sector} * 2048);
    Bytes record(32, 0);
    Put32(record, 0, sector);
    Put32(record, 4, size);
    std::copy(name.begin(), name.end(), record.begin() + 8);
    dir.insert(dir.end(), record.begin(), record.end());
  }
  WriteAll(a.img, img);
  WriteAll(a.dir, dir);
  a.info.IMGFile = a.img;
  a.info.DIRFile = a.dir;
  a.info.Paths = platform::ArchivePaths(a.img, a.dir);
  a.info.Entries = pictorn::ReadArcEntries(a.dir);
  platform::IdentityOf(a.img, a.info.IMGIdentity);
  return a;
}

// The texture of a dictionary read at sector s.
TTexture At(const BuiltDictionary& built, std::uint32_t sector) {
  TTexture t = built.textures[0];
  t.RasterOffset += std::int64_t{sector} * 2048;
  return t;
}

class ImportSafety : public testing::Test {
 protected:
  void TearDown() override { platform::SetFileFaultHook(nullptr); }
  std::string Bmp(const TTexture& t, std::uint32_t seed) {
    const std::string path = folder_.Path("in.bmp");
    pictorn::WriteBmpFile(path, NoisePicture(t.Width, t.Height, seed));
    return path;
  }
  TempFolder folder_;
};

TEST_F(ImportSafety, AnArchiveChangedSinceTheDictionaryWasReadIsNotWritten) {
  // Two identical-looking dictionaries; the first is the one read. Then, by another
  // program: the first deleted and the archive rebuilt (the second now lies where the
  // first was, in a new IMG), or the DIR alone rewritten with the entry moved.
  const BuiltDictionary built = BuildDictionary({Texture32("wall", 4, 4, 1)});
  struct Case {
    const char* what;
    std::function<void(Archive&)> change;
  };
  const Case cases[] = {
      {"deleted and rebuilt",
       [&](Archive& a) {
         const std::string fresh = folder_.Path("fresh");
         TempFolder other;
         Archive rebuilt = WriteArchive(other, {{"copy.txd", 0}}, built.bytes, 2);
         fs::copy_file(rebuilt.img, fresh);
         fs::rename(fresh, a.img);  // a new file, as a rebuild's
         WriteAll(a.dir, ReadAll(rebuilt.dir));
       }},
      {"the entry moved in the DIR",
       [&](Archive& a) {
         Bytes dir = ReadAll(a.dir);
         Put32(dir, 0, 1);
         WriteAll(a.dir, dir);
       }},
      {"the entry renamed in the DIR",
       [&](Archive& a) {
         Bytes dir = ReadAll(a.dir);
         dir[8] = 'X';
         WriteAll(a.dir, dir);
       }},
      {"the DIR cut short", [&](Archive& a) { WriteAll(a.dir, Bytes()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Archive a = WriteArchive(folder_, {{"road.txd", 0}, {"copy.txd", 1}}, built.bytes, 3);
    const TTexture t = At(built, 0);
    const pictorn::TArchivePlace place = pictorn::PlaceOf(a.info, 0);
    c.change(a);
    const Bytes before = ReadAll(a.img);
    EXPECT_EQ(ImportTexture(pictorn::TDictionary{.FileName = a.img, .EndOffset = 2048}, t,
                            {.BmpPath = Bmp(t, 2), .Place = &place}),
              TransferResult::kDictionaryChanged);
    EXPECT_EQ(ReadAll(a.img), before);
  }
  // Unchanged: the import goes through.
  Archive a = WriteArchive(folder_, {{"road.txd", 0}, {"copy.txd", 1}}, built.bytes, 3);
  const pictorn::TArchivePlace place = pictorn::PlaceOf(a.info, 0);
  const TTexture t = At(built, 0);
  EXPECT_EQ(ImportTexture(pictorn::TDictionary{.FileName = a.img, .EndOffset = 2048}, t,
                          {.BmpPath = Bmp(t, 2), .Place = &place}),
            TransferResult::kDone);
}

TEST_F(ImportSafety, AReadOnlyDictionaryOrArchiveIsNeverWritten) {
  const BuiltDictionary built = BuildDictionary({Texture32("wall", 4, 4, 1)});
  const std::string txd = folder_.Path("test.txd");
  WriteAll(txd, built.bytes);
  Archive a = WriteArchive(folder_, {{"road.txd", 1}}, built.bytes, 2);
  for (const bool inArchive : {false, true}) {
    SCOPED_TRACE(inArchive ? "archive" : "dictionary file");
    const std::string file = inArchive ? a.img : txd;
    const TTexture t = inArchive ? At(built, 1) : built.textures[0];
    test_support::posix::SetPermissionBits(file, 0444);
    const Bytes before = ReadAll(file);
    try {
      ImportTexture(pictorn::TDictionary{.FileName = file, .EndOffset = inArchive ? 2 * 2048 : -1}, t,
                    {.BmpPath = folder_.Path("missing.bmp")});
      FAIL() << "imported";
    } catch (const platform::InOutError& e) {
      // Before the picture is read: the missing picture is not what is reported.
      EXPECT_EQ(e.code(), platform::io::kAccessDenied);
    }
    EXPECT_EQ(ReadAll(file), before);
  }
}

TEST_F(ImportSafety, TheLockIsTheRealFoldersThroughASymlink) {
  const BuiltDictionary built = BuildDictionary({Texture32("wall", 4, 4, 1)});
  Archive a = WriteArchive(folder_, {{"road.txd", 1}}, built.bytes, 2);
  const std::string link = folder_.Path("link");
  fs::create_directory_symlink(platform::ExtractFilePath(a.img), link);
  const TTexture t = At(built, 1);
  const Bytes before = ReadAll(a.img);
  platform::FolderLock other;
  ASSERT_TRUE(other.TryLock(platform::ExtractFilePath(a.img), platform::FolderLock::Mode::kShared));
  try {
    ImportTexture(pictorn::TDictionary{.FileName = link + "/gta3.img", .EndOffset = 2 * 2048}, t,
                  {.BmpPath = Bmp(t, 3)});
    FAIL() << "imported while another program held the archive";
  } catch (const platform::InOutError& e) {
    EXPECT_EQ(e.code(), platform::io::kArchiveInUse);
  }
  EXPECT_EQ(ReadAll(a.img), before);
}

// ---- the fault sweep ----

using Mode = test_support::FaultMode;
using test_support::Crash;
using test_support::FaultLayer;

TEST_F(ImportSafety, FaultSweepLeavesTheTextureAllOldOrAllNew) {
  struct Target {
    const char* what;
    TextureSpec spec;
    bool inArchive;
    bool reopenWithCoffrane;  // the next open is Coffrane's, else Pictorn's
  };
  const Target targets[] = {
      {"32-bit texture in a .txd file", Texture32("wall", 8, 8, 1), false, false},
      {"8-bit texture in a .txd file", Palette("road", 8, 8), false, false},
      {"32-bit texture in an archive, opened by Pictorn", Texture32("wall", 8, 8, 1), true, false},
      {"8-bit texture in an archive, opened by Coffrane", Palette("road", 8, 8), true, true},
  };
  for (const Target& target : targets) {
    SCOPED_TRACE(target.what);
    const BuiltDictionary built = BuildDictionary({target.spec});
    const TTexture texture = target.inArchive ? At(built, 1) : built.textures[0];
    auto build = [&](const TempFolder& folder) {
      pictorn::WriteBmpFile(folder.Path("in.bmp"), NoisePicture(texture.Width, texture.Height, 9));
      if (!target.inArchive) {
        WriteAll(folder.Path("test.txd"), built.bytes);
        return folder.Path("test.txd");
      }
      return WriteArchive(folder, {{"road.txd", 1}}, built.bytes, 3).img;
    };
    auto run = [&](const std::string& file, const TempFolder& folder) {
      return ImportTexture(pictorn::TDictionary{.FileName = file, .EndOffset = target.inArchive ? 3 * 2048 : -1},
                           texture, {.BmpPath = folder.Path("in.bmp")});
    };
    Bytes before, after;
    std::vector<std::string> names;
    int total = 0, writes = 0;
    {
      TempFolder folder;
      const std::string file = build(folder);
      before = ReadAll(file);
      {
        FaultLayer counter(Mode::kCount, 0);
        ASSERT_EQ(run(file, folder), TransferResult::kDone);
        total = counter.counted();
      }
      after = ReadAll(file);
      ASSERT_NE(before, after);
      for (const auto& e : fs::directory_iterator(fs::path(file).parent_path())) names.push_back(e.path().string());
      std::sort(names.begin(), names.end());
    }
    {
      TempFolder folder;
      const std::string file = build(folder);
      FaultLayer counter(Mode::kDiskFull, 1 << 30);
      run(file, folder);
      writes = counter.counted();
    }
    for (Mode mode : {Mode::kFail, Mode::kCrash, Mode::kDiskFull}) {
      const int last = mode == Mode::kDiskFull ? writes + 1 : total + 1;
      for (int n = 1; n <= last; ++n) {
        SCOPED_TRACE((mode == Mode::kFail    ? "fail"
                      : mode == Mode::kCrash ? "crash"
                                             : "disk full") +
                     std::string(" at operation ") + std::to_string(n));
        TempFolder folder;
        const std::string file = build(folder);
        bool failed = false, hit = false;
        {
          FaultLayer fault(mode, n);
          try {
            failed = run(file, folder) != TransferResult::kDone;
          } catch (const platform::AppError&) {
            failed = true;
          } catch (const Crash&) {
            failed = true;
          }
          hit = fault.hit();
        }
        EXPECT_EQ(hit, n < last);
        // A failure the import survived has already put the old bytes back.
        if (mode != Mode::kCrash) {
          EXPECT_TRUE(ReadAll(file) == (failed ? before : after)) << "a fault passed for success, or tore the file";
        }
        // The next open.
        if (target.reopenWithCoffrane) {
          coffrane::TGTA3Archive archive;
          EXPECT_EQ(coffrane::LoadArchive(file, archive), coffrane::TOpenResult::kOpened);
        } else {
          pictorn::RecoverInterruptedImport(file);
        }
        const Bytes state = ReadAll(file);
        EXPECT_TRUE(state == before || state == after) << "torn";
        if (!failed) {
          EXPECT_TRUE(state == after);
        }
        std::vector<std::string> now;
        for (const auto& e : fs::directory_iterator(fs::path(file).parent_path())) now.push_back(e.path().string());
        std::sort(now.begin(), now.end());
        std::vector<std::string> expected;
        for (const std::string& name : names) expected.push_back(folder.Path(fs::path(name).filename().string()));
        EXPECT_EQ(now, expected) << "a side file was left";
      }
    }
  }
}

}  // namespace
}  // namespace picture_test
