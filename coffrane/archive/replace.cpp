#include "coffrane/archive/replace.h"

#include <algorithm>
#include <cstring>

#include "coffrane/archive/write_guard.h"
#include "platform/archive/in_place_write.h"
#include "platform/archive/recovery.h"
#include "platform/core/atomic_save.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"

namespace coffrane {
namespace {

std::string TooBigText(const TDirEntry& entry) { return "File is too big to replace '" + entry.Name() + "'"; }

// The first other entry whose sectors meet entry index's, or -1: one pass over the
// records. Writing the entry would change that entry's bytes too.
int SharingEntry(const std::vector<TDirEntry>& entries, int index) {
  const TDirEntry& entry = entries[static_cast<std::size_t>(index)];
  const std::int64_t begin = entry.BytePosition(), end = begin + entry.DataLength();
  if (begin == end) return -1;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const TDirEntry& other = entries[i];
    if (static_cast<int>(i) == index || other.DataLength() == 0) continue;
    if (other.BytePosition() < end && begin < other.BytePosition() + other.DataLength()) return static_cast<int>(i);
  }
  return -1;
}

std::string SharedSectorsText(const TGTA3Archive& archive, int index, int other) {
  return "'" + archive.Entries[static_cast<std::size_t>(index)].Name() + "' shares sectors with entry #" +
         std::to_string(other) + " '" + archive.Entries[static_cast<std::size_t>(other)].Name() +
         "': replacing it would overwrite that entry too";
}

}  // namespace

CommandResult CheckReplaceFits(const TGTA3Archive& archive, int index, const std::string& path) {
  const TDirEntry& entry = archive.Entries.at(static_cast<std::size_t>(index));
  if (platform::FileSizeOf(path) > entry.ByteLength()) return CommandResult::Refused(TooBigText(entry));
  return CommandResult::Done();
}

CommandResult DoReplaceFile(const TGTA3Archive& archive, int index, const std::string& path) {
  const TWriteGuard guard(archive);
  if (!guard) return guard.Refusal();
  const platform::ArchivePaths& files = guard.Files();
  const std::string& imgPath = files.RealIMG();
  const TDirEntry& entry = archive.Entries.at(static_cast<std::size_t>(index));
  const std::int64_t position = entry.BytePosition();
  const std::int64_t span = entry.DataLength();

  platform::File img(imgPath, platform::OpenMode::kReadWrite);
  platform::CheckWritable(imgPath);
  platform::File source(path, platform::OpenMode::kRead);
  // The entry's sectors lie inside the IMG and are its own, before anything is saved or
  // written: a record past the IMG's end would make the write grow the IMG without
  // bound, one that shares sectors would overwrite another entry.
  CheckEntryData(entry, img.Size(), imgPath);
  if (const int other = SharingEntry(archive.Entries, index); other >= 0)
    return CommandResult::Refused(SharedSectorsText(archive, index, other));
  // A San Andreas record that points into the header would overwrite the directory.
  if (archive.Kind == TArchiveKind::kSA && span > 0 && position < Ver2HeaderLength(archive.Entries.size()))
    return CommandResult::Refused("'" + entry.Name() +
                                  "' shares sectors with the archive's directory: replacing it would overwrite the "
                                  "directory");
  // Writing back never cuts the IMG below what the directory references.
  const std::int64_t keep = platform::ReferencedEndOfArchive(files);
  CopyBuffer buffer;
  // The undo is bound to the new bytes, so they are read once before they are written:
  // the source and then the zeros that fill the entry's sectors. A source that changes
  // between the two readings only makes a crash's undo match neither state, which the
  // recovery then keeps rather than acts on.
  platform::InPlaceChecksums newBytes(position);
  {
    std::int64_t read = 0;
    for (;;) {
      const auto want = static_cast<std::size_t>(std::min<std::int64_t>(buffer.size(), span - read));
      const std::size_t n = want > 0 ? source.ReadSome(buffer.data(), want) : 0;
      if (n == 0) break;
      newBytes.Add(buffer.data(), n);
      read += static_cast<std::int64_t>(n);
    }
    char probe;
    if (source.ReadSome(&probe, 1) > 0) return CommandResult::Refused(TooBigText(entry));
    newBytes.AddZeros(span - read);
    source.Seek(0);
  }
  platform::SaveInPlaceUndo(img, imgPath, newBytes);

  bool tooBig = false;
  try {
    img.Seek(position);
    std::int64_t written = 0;
    for (;;) {
      const auto want = static_cast<std::size_t>(std::min<std::int64_t>(buffer.size(), span - written));
      const std::size_t n = want > 0 ? source.ReadSome(buffer.data(), want) : 0;
      if (n == 0) break;
      // Every write ends where a block of the undo's checksums ends (or at the
      // entry's end), so that no crash between two writes leaves a block half old and
      // half new, which the undo could not tell from another program's bytes: the
      // source's last bytes go out with the zeros that fill their block.
      std::size_t out = n;
      if (n < want) {
        constexpr auto kBlock = static_cast<std::size_t>(platform::kUndoBlock);
        out = std::min(want, (n + kBlock - 1) / kBlock * kBlock);
        std::memset(buffer.data() + n, 0, out - n);
      }
      img.Write(buffer.data(), out);
      written += static_cast<std::int64_t>(out);
      if (n < want) break;
    }
    // Never past the entry's sectors: a file that grew since the size test would
    // overwrite the next entry.
    char probe;
    tooBig = source.ReadSome(&probe, 1) > 0;
    if (!tooBig) {
      WriteZeros(img, span - written, buffer);
      img.Flush();
    }
    img.Close();
    source.Close();
  } catch (...) {
    platform::RestoreInPlaceUndo(imgPath, keep);
    throw;
  }
  if (tooBig) {
    platform::RollBackInPlaceWrite(imgPath, keep);
    return CommandResult::Refused(TooBigText(entry));
  }
  // The new bytes are durable: the saved ones are no longer needed. A saved file left
  // behind would be written back by the next recovery, so a failing delete undoes the
  // replace now and is reported.
  try {
    platform::DiscardInPlaceUndo(imgPath);
  } catch (...) {
    platform::RestoreInPlaceUndo(imgPath, keep);
    throw;
  }
  return CommandResult::Done();
}

CommandResult ReplaceEntry(const TGTA3Archive& archive, int index, const std::string& path) {
  if (CommandResult fits = CheckReplaceFits(archive, index, path); !fits) return fits;
  return DoReplaceFile(archive, index, path);
}

}  // namespace coffrane
