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
#include "tests/pictorn/archive_kinds.h"
#include "tests/support/fault_layer.h"
#include "tests/support/picture_fixtures.h"
#include "tests/support/posix_only.h"

namespace picture_test {
namespace {

namespace fs = std::filesystem;
using pictorn::ImportTexture;
using pictorn::TransferResult;
using pictorn::TTexture;

// The 24-bit noise serves only as a source of bytes. A picture of w * 4 by h pixels holds three
// bytes a pixel, more than the 4 * w * h taken here; a 4 x 4 texture takes the first 64.
TextureSpec Texture32(const std::string& name, int w, int h, std::uint32_t seed) {
  pictorn::Picture24 noise = NoisePicture(w * 4, h, seed);
  Bytes bgra(noise.Pixels.begin(), noise.Pixels.begin() + 4 * w * h);
  return {name, w, h, k32Bit, Raster32(bgra)};
}

// The palette is 256 colours of four bytes. Indices stay below 200, so each one names a palette
// entry; an 8 x 8 texture uses 0 to 63.
TextureSpec Palette(const std::string& name, int w, int h) {
  Bytes palette(1024), indices(static_cast<std::size_t>(w * h));
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<std::uint8_t>(i * 7);
  for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint8_t>(i % 200);
  return {name, w, h, kPalette8, Palette8Raster(palette, indices)};
}

// Overwrites four bytes in place, low byte first: 100 becomes 64 00 00 00 in hex. The buffer must
// already reach at + 3, as nothing here grows it.
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// An archive of dictionaries of either kind: each at the data sector given (after the
// header of a San Andreas archive), one directory record each.
struct Archive {
  // dir is empty for a San Andreas archive, whose directory lies inside the IMG. The tests look at
  // that to decide which file to change.
  std::string img, dir;
  pictorn::TArcInfo info;
  // The texture of the dictionary of entry i as Pictorn indexes it, and the end of the
  // entry's sectors.
  TTexture Texture(const BuiltDictionary& built, std::size_t i) const {
    // The built texture's offset counts from the start of its dictionary, so the entry's position
    // is added to make it an offset in the IMG. Only the dictionary's first texture is used.
    TTexture t = built.textures[0];
    t.RasterOffset += info.Entries[i].BytePosition();
    return t;
  }
  std::int64_t End(std::size_t i) const { return info.Entries[i].EndPosition(); }
};
// Copies one and the same dictionary to each entry's sector, so entries differ in name and place
// but not in content. The caller must give enough sectors for the last copy, because the copy does
// not check the end of the buffer.
Archive WriteArchive(const TempFolder& folder, const std::vector<std::pair<std::string, std::uint32_t>>& entries,
                     const Bytes& dictionary, std::size_t sectors, TArchiveKind kind = TArchiveKind::akGTA3) {
  Archive a{folder.Path("gta3.img"), folder.Path("gta3.dir"), {}};
  // Rounded up to whole sectors: 2,048 bytes take one, 2,049 take two.
  const std::uint32_t size = static_cast<std::uint32_t>((dictionary.size() + 2047) / 2048);
  Bytes img(sectors * 2048, 0x5A);
  std::vector<DirectoryRecord> records;
  for (const auto& [name, sector] : entries) {
    std::copy(dictionary.begin(), dictionary.end(), img.begin() + std::ptrdiff_t{sector} * 2048);
    records.push_back(NamedRecord(sector, size, name));
  }
  WriteArchiveOfKind(kind, a.img, a.dir, img, records);
  // Positions are read back from the written files, so the tests need not work out how far the
  // header of a San Andreas archive pushes the data.
  a.info = ReadArchiveAsPictorn(a.img);
  if (kind == TArchiveKind::akVER2) a.dir.clear();
  return a;
}

class ImportSafety : public testing::Test {
 protected:
  // Also runs when an ASSERT ends a test early, so a hook left set cannot reach the next test.
  void TearDown() override { platform::SetFileFaultHook(nullptr); }
  // The picture has the texture's own size. Each call writes the same in.bmp again, so only the
  // latest picture exists; a different seed from the texture's makes the import change pixels.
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
  // first was, in a new IMG), or the directory alone rewritten with the entry moved (the
  // DIR file, or the header inside the IMG).
  const BuiltDictionary built = BuildDictionary({Texture32("wall", 4, 4, 1)});
  struct Case {
    const char* what;
    std::function<void(Archive&)> change;
    // Set for a change that needs a header inside the IMG; the others are run on both kinds.
    bool ver2Only = false;
  };
  // RecordOf gives the file and the offset of the first entry's record, so one edit serves the DIR
  // and the header in the IMG alike. The name starts 8 bytes into the record: writing X there
  // turns road.txd into Xoad.txd and leaves its sector and size alone.
  auto editRecord = [](const Archive& a, const std::function<void(Bytes&, std::size_t)>& edit) {
    const RecordPlace record = RecordOf(a.info, 0);
    Bytes bytes = ReadAll(record.file);
    edit(bytes, record.at);
    WriteAll(record.file, bytes);
  };
  const Case cases[] = {
      {"deleted and rebuilt",
       [&](Archive& a) {
         // The rebuilt IMG is copied beside the old one first and then renamed over it. The rename
         // gives the path a new file, where writing into the old one would keep the same file, and
         // staying in one folder keeps it within one file system.
         const std::string fresh = folder_.Path("fresh");
         TempFolder other;
         Archive rebuilt = WriteArchive(other, {{"copy.txd", 0}}, built.bytes, 2, a.info.Kind);
         fs::copy_file(rebuilt.img, fresh);
         fs::rename(fresh, a.img);  // a new file, as a rebuild's
         if (!a.dir.empty()) WriteAll(a.dir, ReadAll(rebuilt.dir));
       }},
      {"the entry moved in the directory",
       [&](Archive& a) {
         // Byte 0 is the low byte of the start sector. One more points road.txd at the sector
         // where copy.txd lies, whose bytes are identical, so the dictionary's content alone would
         // not show the move.
         editRecord(a, [](Bytes& b, std::size_t at) { b[at] = static_cast<std::uint8_t>(b[at] + 1); });
       }},
      {"the entry renamed in the directory",
       [&](Archive& a) { editRecord(a, [](Bytes& b, std::size_t at) { b[at + 8] = 'X'; }); }},
      {"the directory emptied",
       [&](Archive& a) {
         if (a.dir.empty()) {
           Bytes img = ReadAll(a.img);
           Put32(img, 4, 0);  // the count
           WriteAll(a.img, img);
         } else {
           // The DIR still exists but holds no records, which matches a count of 0 in the other
           // kind.
           WriteAll(a.dir, Bytes());
         }
       }},
      {"the header grown over the entry's first sector, its record unchanged",
       [&](Archive& a) {
         Bytes img = ReadAll(a.img);
         // The header is 8 bytes and 32 for each record, so 8 + 100 * 32 = 3,208, more than one
         // sector of 2,048. The entry's own record still reads as before, so comparing that record
         // alone would miss this change.
         Put32(img, 4, 100);  // 3,208 bytes of header: past the first data sector
         WriteAll(a.img, img);
       },
       true},
  };
  for (const TArchiveKind kind : kBothKinds) {
    SCOPED_TRACE(KindTrace(kind));
    for (const Case& c : cases) {
      if (c.ver2Only && kind != TArchiveKind::akVER2) continue;
      SCOPED_TRACE(c.what);
      // Written anew for each case, since the change before it left the archive altered.
      Archive a = WriteArchive(folder_, {{"road.txd", 0}, {"copy.txd", 1}}, built.bytes, 3, kind);
      // The texture, its place and its end are taken before the change. They stand for what a
      // program still holds from its earlier reading.
      const TTexture t = a.Texture(built, 0);
      const pictorn::TArchivePlace place = pictorn::PlaceOf(a.info, 0);
      const std::int64_t end = a.End(0);
      c.change(a);
      // Read after the change, which may itself alter the IMG, so that the comparison below shows
      // only what the import did.
      const Bytes before = ReadAll(a.img);
      EXPECT_EQ(ImportTexture(pictorn::TDictionary{.FileName = a.img, .EndOffset = end}, t,
                              {.BmpPath = Bmp(t, 2), .Place = &place}),
                TransferResult::kDictionaryChanged);
      EXPECT_EQ(ReadAll(a.img), before);
    }
    // Unchanged: the import goes through.
    Archive a = WriteArchive(folder_, {{"road.txd", 0}, {"copy.txd", 1}}, built.bytes, 3, kind);
    // The same arguments without a change must succeed; this shows that the refusals above come
    // from the changes and not from the way the import is called.
    const pictorn::TArchivePlace place = pictorn::PlaceOf(a.info, 0);
    const TTexture t = a.Texture(built, 0);
    EXPECT_EQ(ImportTexture(pictorn::TDictionary{.FileName = a.img, .EndOffset = a.End(0)}, t,
                            {.BmpPath = Bmp(t, 2), .Place = &place}),
              TransferResult::kDone);
    if (kind == TArchiveKind::akVER2) {
      EXPECT_TRUE(a.dir.empty());
      EXPECT_FALSE(platform::FileExists(folder_.Path("gta3.dir"))) << "a DIR was made for a San Andreas archive";
    }
    // The folder is shared by both kinds. A DIR left by a GTA3/VC pass would make the check above
    // fail in a San Andreas pass after it; removing a file that is not there does no harm.
    fs::remove(folder_.Path("gta3.dir"));
  }
}

TEST_F(ImportSafety, AReadOnlyDictionaryOrArchiveIsNeverWritten) {
  const BuiltDictionary built = BuildDictionary({Texture32("wall", 4, 4, 1)});
  const std::string txd = folder_.Path("test.txd");
  WriteAll(txd, built.bytes);
  // No kind means the dictionary file on its own, with no archive round it.
  const std::pair<std::optional<TArchiveKind>, const char*> files[] = {
      {std::nullopt, "dictionary file"},
      {TArchiveKind::akGTA3, "GTA3/VC archive"},
      {TArchiveKind::akVER2, "San Andreas archive"},
  };
  for (const auto& [kind, what] : files) {
    SCOPED_TRACE(what);
    TempFolder folder;
    const std::optional<Archive> a =
        kind ? std::optional<Archive>(WriteArchive(folder, {{"road.txd", 1}}, built.bytes, 2, *kind)) : std::nullopt;
    const std::string file = a ? a->img : txd;
    const TTexture t = a ? a->Texture(built, 0) : built.textures[0];
    // Taken away only once the file is complete, as the fixture has to write it first.
    test_support::posix::SetPermissionBits(file, 0444);
    const Bytes before = ReadAll(file);
    try {
      // A dictionary file has no entry end to give and passes -1.
      ImportTexture(pictorn::TDictionary{.FileName = file, .EndOffset = a ? a->End(0) : -1}, t,
                    {.BmpPath = folder_.Path("missing.bmp")});
      FAIL() << "imported";
    } catch (const platform::InOutError& e) {
      // Before the picture is read: the missing picture is not what is reported.
      EXPECT_EQ(e.code(), platform::io::kAccessDenied);
    }
    EXPECT_EQ(ReadAll(file), before);
  }
}

// The lock is taken by the real folder's path and the import is given the link's path, so it is
// refused only if both lead to the same lock. A shared lock held elsewhere is enough to refuse it.
TEST_F(ImportSafety, TheLockIsTheRealFoldersThroughASymlink) {
  const BuiltDictionary built = BuildDictionary({Texture32("wall", 4, 4, 1)});
  for (const TArchiveKind kind : kBothKinds) {
    SCOPED_TRACE(KindTrace(kind));
    TempFolder folder, links;
    Archive a = WriteArchive(folder, {{"road.txd", 1}}, built.bytes, 2, kind);
    const std::string link = links.Path("link");
    fs::create_directory_symlink(platform::ExtractFilePath(a.img), link);
    const TTexture t = a.Texture(built, 0);
    const Bytes before = ReadAll(a.img);
    platform::FolderLock other;
    ASSERT_TRUE(other.TryLock(platform::ExtractFilePath(a.img), platform::FolderLock::Mode::kShared));
    try {
      ImportTexture(pictorn::TDictionary{.FileName = link + "/gta3.img", .EndOffset = a.End(0)}, t,
                    {.BmpPath = Bmp(t, 3)});
      ADD_FAILURE() << "imported while another program held the archive";
    } catch (const platform::InOutError& e) {
      EXPECT_EQ(e.code(), platform::io::kArchiveInUse);
    }
    // The refusal must come before anything is written.
    EXPECT_EQ(ReadAll(a.img), before);
  }
}

// The entry's length as the directory gives it bounds the import: the DIR's size, or a
// VER2 record's size in archive when it is not 0, else its streaming size. A raster that
// reaches past it is refused with nothing written, and the entry after it never changes.
TEST_F(ImportSafety, TheEntrysLengthInTheDirectoryBoundsTheImport) {
  const BuiltDictionary built = BuildDictionary({Texture32("wall", 32, 32, 4)});
  const auto sectors = static_cast<std::uint32_t>((built.bytes.size() + 2047) / 2048);
  // The sizes below depend on this. The raster alone is 32 * 32 * 4 = 4,096 bytes, exactly two
  // sectors, so with the dictionary's headers before it, it ends in the third.
  ASSERT_EQ(sectors, 3u);
  struct Case {
    TArchiveKind kind;
    std::uint32_t size;  // the DIR's size, or the streaming size
    std::uint16_t inArchive;
    bool fits;
  };
  // For San Andreas, streaming size 3 with 2 in archive is bounded by 2 and refused, while 2 with
  // 3 in archive is bounded by 3 and fits. With both 0 the entry has no length, so nothing fits.
  const Case cases[] = {
      {TArchiveKind::akGTA3, 3, 0, true},  {TArchiveKind::akGTA3, 2, 0, false}, {TArchiveKind::akVER2, 3, 0, true},
      {TArchiveKind::akVER2, 3, 2, false}, {TArchiveKind::akVER2, 2, 3, true},  {TArchiveKind::akVER2, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(KindTrace(c.kind) + ", size " + std::to_string(c.size) + ", size in archive " +
                 std::to_string(c.inArchive));
    TempFolder folder;
    Bytes data(4 * 2048, 0x5A);
    std::copy(built.bytes.begin(), built.bytes.end(), data.begin());
    // The records are made here because WriteArchive always records the dictionary's true size.
    // The dictionary fills sectors 0 to 2 whatever its record says, and next.dat is sector 3.
    const std::string img =
        WriteArchiveOfKind(c.kind, folder.Path("gta3.img"), folder.Path("gta3.dir"), data,
                           {NamedRecord(0, c.size, "road.txd", c.inArchive), NamedRecord(3, 1, "next.dat")});
    Archive a{img, folder.Path("gta3.dir"), ReadArchiveAsPictorn(img)};
    const TTexture t = a.Texture(built, 0);
    const pictorn::TArchivePlace place = pictorn::PlaceOf(a.info, 0);
    const Bytes before = ReadAll(img);
    // Written before the import so that a refusal cannot be due to a missing picture.
    const std::string bmp = Bmp(t, 5);
    auto import = [&] {
      return ImportTexture(pictorn::TDictionary{.FileName = img, .EndOffset = a.End(0)}, t,
                           {.BmpPath = bmp, .Place = &place});
    };
    if (c.fits) {
      EXPECT_EQ(import(), TransferResult::kDone);
      EXPECT_NE(ReadAll(img), before);
    } else {
      try {
        import();
        ADD_FAILURE() << "imported past the entry's end";
      } catch (const platform::InOutError& e) {
        EXPECT_EQ(e.code(), platform::io::kReadBeyondEnd);
      }
      EXPECT_EQ(ReadAll(img), before);
    }
    const Bytes after = ReadAll(img);
    // Checked after success and refusal alike: from the next entry to the end of the file not a
    // byte may differ.
    const auto next = static_cast<std::ptrdiff_t>(a.info.Entries[1].BytePosition());
    EXPECT_EQ(Bytes(after.begin() + next, after.end()), Bytes(before.begin() + next, before.end()));
  }
}

// ---- the fault sweep ----

using Mode = test_support::FaultMode;
using test_support::FaultLayer;

// A run without faults first gives the old bytes, the new bytes, the folder's file names and the
// number of operations. Then, for each kind of fault, the import is repeated in a new folder with
// the fault one operation later each time, the file is opened again, and the result is compared
// with that first run.
TEST_F(ImportSafety, FaultSweepLeavesTheTextureAllOldOrAllNew) {
  struct Target {
    const char* what;
    TextureSpec spec;
    std::optional<TArchiveKind> archive;  // the archive holding the dictionary, if any
    bool reopenWithCoffrane;              // the next open is Coffrane's, else Pictorn's
  };
  const Target targets[] = {
      {"32-bit texture in a .txd file", Texture32("wall", 8, 8, 1), std::nullopt, false},
      {"8-bit texture in a .txd file", Palette("road", 8, 8), std::nullopt, false},
      {"32-bit texture in an archive, opened by Pictorn", Texture32("wall", 8, 8, 1), TArchiveKind::akGTA3, false},
      {"8-bit texture in an archive, opened by Coffrane", Palette("road", 8, 8), TArchiveKind::akGTA3, true},
      {"32-bit texture in a San Andreas archive, opened by Pictorn", Texture32("wall", 8, 8, 1), TArchiveKind::akVER2,
       false},
      {"8-bit texture in a San Andreas archive, opened by Pictorn", Palette("road", 8, 8), TArchiveKind::akVER2, false},
  };
  for (const Target& target : targets) {
    SCOPED_TRACE(target.what);
    const BuiltDictionary built = BuildDictionary({target.spec});
    // The dictionary's place in an archive is the same in every folder.
    TTexture texture = built.textures[0];
    std::int64_t end = -1;  // the IMG's end
    // A model archive in a folder of its own gives the raster's offset, which then holds for each
    // archive built below.
    if (target.archive) {
      TempFolder folder;
      const Archive model = WriteArchive(folder, {{"road.txd", 1}}, built.bytes, 3, *target.archive);
      texture = model.Texture(built, 0);
      // This is the length of the whole IMG, not the entry's end that the other tests pass.
      end = static_cast<std::int64_t>(ReadAll(model.img).size());
    }
    // Builds the same bytes in each folder, and the fixed seed gives the same picture, so
    // successful imports must all end in the same file. It runs before a fault is set, so its own
    // writes are not counted.
    auto build = [&](const TempFolder& folder) {
      pictorn::WriteBmpFile(folder.Path("in.bmp"), NoisePicture(texture.Width, texture.Height, 9));
      if (!target.archive) {
        WriteAll(folder.Path("test.txd"), built.bytes);
        return folder.Path("test.txd");
      }
      return WriteArchive(folder, {{"road.txd", 1}}, built.bytes, 3, *target.archive).img;
    };
    auto run = [&](const std::string& file, const TempFolder& folder) {
      return ImportTexture(pictorn::TDictionary{.FileName = file, .EndOffset = end}, texture,
                           {.BmpPath = folder.Path("in.bmp")});
    };
    Bytes before, after;
    std::vector<std::string> names;
    int total = 0, writes = 0;
    {
      TempFolder folder;
      const std::string file = build(folder);
      before = ReadAll(file);
      {
        // The inner scope ends the counting before the file is read again, so total holds the
        // import's operations only.
        FaultLayer counter(Mode::kCount, 0);
        ASSERT_EQ(run(file, folder), TransferResult::kDone);
        total = counter.counted();
      }
      after = ReadAll(file);
      // If old and new were equal, the checks below could not tell an import from none.
      ASSERT_NE(before, after);
      // The files that a finished import leaves are the only ones allowed later. They are sorted
      // because a directory is listed in no set order.
      for (const auto& e : fs::directory_iterator(fs::path(file).parent_path())) names.push_back(e.path().string());
      std::sort(names.begin(), names.end());
    }
    {
      TempFolder folder;
      const std::string file = build(folder);
      // Needs a folder not yet imported into. Writes are counted apart because a full disk strikes
      // only those.
      writes = test_support::CountWrites([&] { run(file, folder); });
    }
    for (Mode mode : {Mode::kFail, Mode::kCrash, Mode::kDiskFull}) {
      // One step more than there are operations to hit: with 10 operations, n runs from 1 to 11,
      // and the eleventh run meets no fault and must succeed. That shows the sweep reached the
      // import's end.
      const int last = mode == Mode::kDiskFull ? writes + 1 : total + 1;
      for (int n = 1; n <= last; ++n) {
        SCOPED_TRACE(test_support::FaultModeName(mode) + std::string(" at operation ") + std::to_string(n));
        TempFolder folder;
        const std::string file = build(folder);
        const auto [failed, hit] =
            test_support::RunUnderFault(mode, n, [&] { return run(file, folder) == TransferResult::kDone; });
        EXPECT_EQ(hit, n < last);
        // A failure the import survived has already put the old bytes back.
        if (mode != Mode::kCrash) {
          // Checked before the next open, so a plain failure may not rely on recovery. A crash is
          // left out, since a process that has stopped cannot put anything back.
          EXPECT_TRUE(ReadAll(file) == (failed ? before : after)) << "a fault passed for success, or tore the file";
        }
        // The next open.
        if (target.reopenWithCoffrane) {
          // Coffrane gets only the path and must open the archive normally, whatever the
          // interrupted import left beside it.
          coffrane::TGTA3Archive archive;
          EXPECT_EQ(coffrane::LoadArchive(file, archive), coffrane::TOpenResult::kOpened);
        } else {
          // Runs after each fault, and also after an import that succeeded, which it must leave as
          // it is.
          pictorn::RecoverInterruptedImport(file);
        }
        const Bytes state = ReadAll(file);
        EXPECT_TRUE(state == before || state == after) << "torn";
        // Holds in crash mode too: once the import has reported success, the next open must not
        // take it back.
        if (!failed) {
          EXPECT_TRUE(state == after);
        }
        std::vector<std::string> now;
        for (const auto& e : fs::directory_iterator(fs::path(file).parent_path())) now.push_back(e.path().string());
        std::sort(now.begin(), now.end());
        std::vector<std::string> expected;
        // Moves each name of the first run to this folder. The folder part is common to all of
        // them, so the sorted order stays valid for the comparison.
        for (const std::string& name : names) expected.push_back(folder.Path(fs::path(name).filename().string()));
        EXPECT_EQ(now, expected) << "a side file was left";
      }
    }
  }
}

}  // namespace
}  // namespace picture_test
