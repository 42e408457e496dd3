// San Andreas archives: the header's records as stored, the kind found from the file's
// first bytes, hostile headers refused at the opening, and new archives of either kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "coffrane/archive/new_archive.h"
#include "coffrane/archive/open_archive.h"
#include "platform/core/byte_reader.h"
#include "platform/core/errors.h"
#include "tests/support/archive_builder.h"

namespace fs = std::filesystem;
using namespace coffrane;
using namespace coffrane::testing;

namespace {

// A header record's bytes: offset, streaming size, size in archive, name field.
Bytes Ver2Record(std::uint32_t offset, std::uint16_t streaming, std::uint16_t inArchive, const std::string& name) {
  // Starts as 32 zero bytes, so a short name is filled up with NULs. A name of 24 bytes fills the
  // field and gets no NUL; a longer one is cut by the min below.
  Bytes record(kDirRecordSize, '\0');
  platform::ByteWriter out(record.data(), record.size());
  out.U32(offset);
  out.U16(streaming);
  out.U16(inArchive);
  std::memcpy(record.data() + 8, name.data(), std::min(name.size(), kNameSize));
  return record;
}

// The count is written as given and need not match the records that follow, which lets the tests
// build headers that claim more than the file holds.
Bytes Ver2Fixed(std::uint32_t count) {
  Bytes fixed = "VER2";
  fixed.resize(kVer2FixedSize);
  platform::ByteWriter(fixed.data() + 4, 4).U32(count);
  return fixed;
}

// A size in archive other than 0 is the entry's length, otherwise the streaming size is: 5 and 3
// give 3, 5 and 0 give 5. The name ends at the first NUL or after 24 bytes, while the whole field
// is kept, so "ab" is written back with the bytes that stood behind it.
TEST(Ver2Header, SizesNamesAndTheRecordsWrittenBackAsStored) {
  struct Case {
    const char* what;
    std::uint16_t streaming, inArchive;
    std::string nameField;
    std::int32_t size;
    std::string name;
  } cases[] = {
      {"the stock form: 0 in archive", 5, 0, "a.txd", 5, "a.txd"},
      {"a size in archive is the length", 5, 3, "b.dff", 3, "b.dff"},
      {"size 0", 0, 0, "empty", 0, "empty"},
      {"the largest size", 65535, 0, "big", 65535, "big"},
      {"the largest size in archive", 1, 65535, "big2", 65535, "big2"},
      {"a name of 24 bytes without a NUL", 1, 0, std::string(24, 'n'), 1, std::string(24, 'n')},
      {"bytes after the NUL kept", 1, 0, std::string("ab\0junk", 7), 1, "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes record = Ver2Record(7, c.streaming, c.inArchive, c.nameField);
    const TDirEntry e = DecodeVer2Entry(reinterpret_cast<const unsigned char*>(record.data()));
    EXPECT_EQ(e.Offset, 7);
    EXPECT_EQ(e.Size, c.size);
    EXPECT_EQ(e.Name(), c.name);
    // An unchanged entry must give the same 32 bytes, or writing the header again would alter
    // records that no command touched.
    Bytes back(kDirRecordSize, '\0');
    EncodeVer2Entry(e, reinterpret_cast<unsigned char*>(back.data()));
    EXPECT_EQ(back, record);
    // Moved, it keeps both sizes; given another length, the length is its streaming size.
    TDirEntry moved = e;
    moved.Offset = 99;
    EncodeVer2Entry(moved, reinterpret_cast<unsigned char*>(back.data()));
    EXPECT_EQ(back, Ver2Record(99, c.streaming, c.inArchive, c.nameField));
    TDirEntry resized = e;
    // No case has length 2, so this is a real change in each of them. For the sizes 5 and 3 the
    // record becomes 2 and 0: the size in archive has to be cleared, or it would still be read as
    // the length.
    resized.Size = 2;
    EncodeVer2Entry(resized, reinterpret_cast<unsigned char*>(back.data()));
    EXPECT_EQ(back, Ver2Record(7, 2, 0, c.nameField));
  }
}

TEST(Ver2Header, TheWholeHeaderRoundTripsAndItsRoomIsWholeSectors) {
  const std::vector<TDirEntry> entries = {MakeVer2Entry("a", 1, 2), MakeVer2Entry("b", 3, 1)};
  const std::vector<unsigned char> header = EncodeVer2Header(entries);
  // The encoded header is 72 bytes and is not padded; the whole sectors come from
  // Ver2HeaderSectors.
  ASSERT_EQ(header.size(), 8u + 2 * 32);
  EXPECT_EQ(std::memcmp(header.data(), "VER2", 4), 0);
  EXPECT_EQ(platform::ByteReader(header.data() + 4, 4).U32(), 2u);
  std::vector<TDirEntry> decoded;
  std::string why;
  ASSERT_TRUE(DecodeVer2Header(header.data(), header.size(), 4096, decoded, why)) << why;
  EXPECT_EQ(decoded, entries);
  struct Room {
    std::size_t count;
    std::int64_t sectors;
  } rooms[] = {{0, 1}, {63, 1}, {64, 2}, {127, 2}, {128, 3}};
  // The counts stand on both sides of a sector's end: 63 records need 2024 bytes and 64 need 2056,
  // 127 need 4072 and 128 need 4104. An empty header still takes one sector.
  for (const Room& r : rooms) EXPECT_EQ(Ver2HeaderSectors(r.count), r.sectors) << r.count;
}

// The copy has another extension and no DIR, so neither the name nor a file beside it can give the
// kind away.
TEST(OpenArchive, TheKindIsFoundFromTheFirstBytesWhateverTheName) {
  TempFolder folder;
  const TGTA3Archive gta3 = BuildNumbered(folder, 2, "gta3");
  const TGTA3Archive sa = BuildNumberedOf(TArchiveKind::kSA, folder, 2, "sa");
  // A San Andreas archive named as something else, with no DIR beside it.
  const std::string renamed = folder / "models.bin";
  fs::copy_file(sa.IMGFile, renamed);
  struct Case {
    std::string img;
    TArchiveKind kind;
    const char* name;
  } cases[] = {
      {gta3.IMGFile, TArchiveKind::kGTA3, "GTA3/VC"},
      {sa.IMGFile, TArchiveKind::kSA, "San Andreas"},
      {renamed, TArchiveKind::kSA, "San Andreas"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.img);
    TGTA3Archive archive;
    ASSERT_EQ(LoadArchive(c.img, archive), TOpenResult::kOpened);
    EXPECT_EQ(archive.Kind, c.kind);
    EXPECT_EQ(ArchiveKindName(archive.Kind), c.name);
    EXPECT_EQ(archive.Entries.size(), 2u);
    if (c.kind == TArchiveKind::kSA) {
      EXPECT_TRUE(archive.DIRFile.empty());
      EXPECT_TRUE(archive.Paths.DIR().empty());
      EXPECT_EQ(archive.Entries, sa.Entries);
      // There is no DIR here, so the length is that of the header: 8 bytes and two records of 32.
      EXPECT_EQ(archive.DIRLength, 8 + 2 * 32);
    }
  }
  // A San Andreas archive with a stray DIR beside it reads only its header.
  WriteBytes(DirPathFor(sa.IMGFile), Bytes(64, 'x'));
  TGTA3Archive archive;
  ASSERT_EQ(LoadArchive(sa.IMGFile, archive), TOpenResult::kOpened);
  EXPECT_EQ(archive.Entries, sa.Entries);
}

// What is refused is a header that the file cannot hold: 100 records need 3208 bytes and the file
// has 2088. The count 0x80000001 would pass a check done in 32 bits, where its product with 32
// wraps round to 32. Records that merely point to odd places still open, such as two that share
// sector 2 or one at sector 100,000.
TEST(OpenArchive, AHostileHeaderIsRefusedOrReadAsTheGta3ReaderWouldWithNothingWritten) {
  struct Case {
    const char* what;
    Bytes img;
    bool opens;
    std::size_t entries;
  } cases[] = {
      {"only the mark", "VER2", false, 0},
      {"a count past the file", Ver2Fixed(100) + Ver2Record(1, 1, 0, "a") + Bytes(2048, 'd'), false, 0},
      {"a count past 2^31", Ver2Fixed(0x80000001u) + Bytes(2048, 'd'), false, 0},
      {"the largest count", Ver2Fixed(0xFFFFFFFFu), false, 0},
      {"no entries", Ver2Fixed(0), true, 0},
      {"entries that overlap", Ver2Fixed(2) + Ver2Record(1, 2, 0, "a") + Ver2Record(2, 2, 0, "b"), true, 2},
      {"sizes 0 and 65,535", Ver2Fixed(2) + Ver2Record(1, 0, 0, "a") + Ver2Record(1, 65535, 0, "b"), true, 2},
      {"a size in archive", Ver2Fixed(1) + Ver2Record(1, 9, 4, "a"), true, 1},
      {"names without NUL", Ver2Fixed(1) + Ver2Record(1, 1, 0, std::string(24, 'z')), true, 1},
      {"entries past the end", Ver2Fixed(1) + Ver2Record(100000, 5, 0, "far"), true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const std::string img = folder / "hostile.img";
    WriteBytes(img, c.img);
    TGTA3Archive archive;
    const TOpenOutcome opened = LoadArchive(img, archive);
    // Checked before the cases part, so a refused archive and an opened one must both be left as
    // they were, with no DIR made.
    EXPECT_EQ(ReadBytes(img), c.img);
    EXPECT_FALSE(fs::exists(DirPathFor(img)));
    if (!c.opens) {
      EXPECT_EQ(opened, TOpenResult::kHeaderDamaged);
      EXPECT_NE(opened.refusal.find("header"), std::string::npos) << opened.refusal;
      EXPECT_NE(opened.refusal.find(img), std::string::npos) << opened.refusal;
      // A failed load must not leave some of the records in the archive, where a caller could take
      // them for its content.
      EXPECT_FALSE(archive.Loaded);
      EXPECT_TRUE(archive.Entries.empty());
      continue;
    }
    ASSERT_EQ(opened, TOpenResult::kOpened) << opened.refusal;
    EXPECT_EQ(archive.Entries.size(), c.entries);
  }
}

// An empty GTA3 archive is two files of no bytes. A San Andreas one needs its header even with no
// entries, so it is one sector: the mark, a count of 0 and zeros up to 2048 bytes.
TEST(NewArchive, EachKindStartsEmptyAndReopensAsItsKind) {
  for (const TArchiveKind kind : {TArchiveKind::kGTA3, TArchiveKind::kSA}) {
    SCOPED_TRACE(ArchiveKindName(kind));
    TempFolder folder;
    const std::string img = folder / "new.img";
    ASSERT_TRUE(CreateArchive(img, kind).ok);
    TGTA3Archive archive;
    ASSERT_EQ(LoadArchive(img, archive), TOpenResult::kOpened);
    EXPECT_EQ(archive.Kind, kind);
    EXPECT_TRUE(archive.Entries.empty());
    if (kind == TArchiveKind::kGTA3) {
      EXPECT_EQ(ReadBytes(img), "");
      EXPECT_EQ(ReadBytes(DirPathFor(img)), "");
    } else {
      EXPECT_EQ(ReadBytes(img), Ver2Fixed(0) + Bytes(2048 - 8, '\0'));
      EXPECT_FALSE(fs::exists(DirPathFor(img)));
    }
  }
}

// A GTA3 archive is refused if either of its two files exists. San Andreas has no case for the
// DIR, since it makes none.
TEST(NewArchive, NeverWritesOverAnExistingFile) {
  struct Case {
    const char* what;
    TArchiveKind kind;
    bool imgExists, dirExists;
  } cases[] = {
      {"GTA3, the IMG exists", TArchiveKind::kGTA3, true, false},
      {"GTA3, the DIR exists", TArchiveKind::kGTA3, false, true},
      {"San Andreas, the IMG exists", TArchiveKind::kSA, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const std::string img = folder / "old.img";
    if (c.imgExists) WriteBytes(img, "keep img");
    if (c.dirExists) WriteBytes(DirPathFor(img), "keep dir");
    const CommandResult result = CreateArchive(img, c.kind);
    ASSERT_FALSE(result.ok);
    // The refusal names the file that is in the way, which for the second case is the DIR and not
    // the path asked for.
    EXPECT_EQ(result.refusal, ArchiveExistsText(c.imgExists ? img : DirPathFor(img)));
    // The file that did not exist must not appear either: with an old DIR in place, a new IMG left
    // behind would look like its partner.
    EXPECT_EQ(fs::exists(img), c.imgExists);
    if (c.imgExists) {
      EXPECT_EQ(ReadBytes(img), "keep img");
    }
    EXPECT_EQ(fs::exists(DirPathFor(img)), c.dirExists);
    if (c.dirExists) {
      EXPECT_EQ(ReadBytes(DirPathFor(img)), "keep dir");
    }
  }
}

}  // namespace
