#include "coffrane/archive/replace.h"

#include <algorithm>
#include <cstring>

#include "coffrane/archive/atomic_file.h"
#include "coffrane/archive/archive_lock.h"
#include "coffrane/archive/recovery.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"

namespace coffrane {
namespace {

// The saved sectors: a 32-byte header (the mark, the byte position, the IMG's length
// before the replace and the number of bytes saved, each 64-bit little-endian), then
// the bytes. The mark is written last, once the bytes are durable, so a file without
// it was never relied on.
constexpr char kUndoMark[8] = {'C', 'F', 'U', 'N', 'D', 'O', '0', '1'};
constexpr std::size_t kUndoHeaderSize = 32;

void PutInt64(std::int64_t value, unsigned char* p) {
  auto v = static_cast<std::uint64_t>(value);
  for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

std::int64_t GetInt64(const unsigned char* p) {
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= std::uint64_t{p[i]} << (8 * i);
  return static_cast<std::int64_t>(v);
}

std::string TooBigText(const TDirEntry& entry) { return "File is too big to replace '" + entry.Name() + "'"; }

struct UndoHeader {
  std::int64_t position = 0;
  std::int64_t imgLength = 0;
  std::int64_t saved = 0;
};

void SaveSpan(platform::File& img, const std::string& undoPath, const UndoHeader& header, CopyBuffer& buffer) {
  platform::File undo(undoPath, platform::OpenMode::kCreate);
  unsigned char bytes[kUndoHeaderSize] = {};
  undo.Write(bytes, sizeof bytes);
  CopyExactly(img, header.position, undo, header.saved, buffer);
  undo.Flush();
  std::memcpy(bytes, kUndoMark, sizeof kUndoMark);
  PutInt64(header.position, bytes + 8);
  PutInt64(header.imgLength, bytes + 16);
  PutInt64(header.saved, bytes + 24);
  undo.Seek(0);
  undo.Write(bytes, sizeof bytes);
  undo.Flush();
  undo.Close();
  platform::FlushFolder(platform::ExtractFilePath(undoPath));
}

// Writes the saved bytes back into the IMG and removes the saved file. Returns false,
// keeping the file, when that fails.
bool RestoreSpan(const std::string& imgPath, const std::string& undoPath) {
  try {
    platform::File undo(undoPath, platform::OpenMode::kRead);
    unsigned char bytes[kUndoHeaderSize];
    UndoHeader header;
    bool valid = undo.Size() >= static_cast<std::int64_t>(kUndoHeaderSize);
    if (valid) {
      undo.Read(bytes, sizeof bytes);
      header = {GetInt64(bytes + 8), GetInt64(bytes + 16), GetInt64(bytes + 24)};
      valid = std::memcmp(bytes, kUndoMark, sizeof kUndoMark) == 0 && header.position >= 0 && header.saved >= 0 &&
              header.imgLength >= 0 && undo.Size() == static_cast<std::int64_t>(kUndoHeaderSize) + header.saved;
    }
    if (valid) {
      platform::File img(imgPath, platform::OpenMode::kReadWrite);
      CopyBuffer buffer;
      img.Seek(header.position);
      CopyExactly(undo, kUndoHeaderSize, img, header.saved, buffer);
      if (img.Size() > header.imgLength) img.Truncate(header.imgLength);
      img.Flush();
      img.Close();
    }
    undo.Close();
    platform::DeleteFile(undoPath);
  } catch (...) {
    return false;
  }
  FlushFolderQuietly(undoPath);
  return true;
}

}  // namespace

std::optional<std::string> ReplaceRefusal(const TGTA3Archive& archive, int index, const std::string& path) {
  const TDirEntry& entry = archive.Entries.at(static_cast<std::size_t>(index));
  if (platform::FileSizeOf(path) > entry.ByteLength()) return TooBigText(entry);
  return std::nullopt;
}

CommandResult DoReplaceFile(const TGTA3Archive& archive, int index, const std::string& path) {
  const platform::FolderLock lock = LockArchive(archive.IMGFile);
  RecoverLockedArchive(archive.IMGFile, lock);
  const TDirEntry& entry = archive.Entries.at(static_cast<std::size_t>(index));
  const std::int64_t position = entry.BytePosition();
  const std::int64_t span = entry.DataLength();
  const std::string undoPath = ReplaceUndoPath(archive.IMGFile);

  platform::File img(archive.IMGFile, platform::OpenMode::kReadWrite);
  platform::File source(path, platform::OpenMode::kRead);
  if (span > 0 && position < 0) throw platform::InOutError(kNegativeSeekError);
  CopyBuffer buffer;

  UndoHeader header;
  header.position = position;
  header.imgLength = img.Size();
  header.saved = std::clamp<std::int64_t>(header.imgLength - position, 0, span);
  SaveSpan(img, undoPath, header, buffer);

  bool tooBig = false;
  try {
    img.Seek(position);
    std::int64_t written = 0;
    for (;;) {
      const auto want = static_cast<std::size_t>(std::min<std::int64_t>(buffer.size(), span - written));
      const std::size_t n = want > 0 ? source.ReadSome(buffer.data(), want) : 0;
      if (n == 0) break;
      img.Write(buffer.data(), n);
      written += static_cast<std::int64_t>(n);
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
    RestoreSpan(archive.IMGFile, undoPath);
    throw;
  }
  if (tooBig) {
    if (!RestoreSpan(archive.IMGFile, undoPath)) throw platform::InOutError(platform::io::kAccessDenied);
    return CommandResult::Refused(TooBigText(entry));
  }
  // The new bytes are durable: the saved ones are no longer needed. A saved file left
  // behind would be written back by the next recovery, so a failing delete undoes the
  // replace now and is reported.
  try {
    platform::DeleteFile(undoPath);
  } catch (...) {
    RestoreSpan(archive.IMGFile, undoPath);
    throw;
  }
  FlushFolderQuietly(undoPath);
  return CommandResult::Done();
}

CommandResult ReplaceEntry(const TGTA3Archive& archive, int index, const std::string& path) {
  if (auto refusal = ReplaceRefusal(archive, index, path)) return CommandResult::Refused(*refusal);
  return DoReplaceFile(archive, index, path);
}

bool RecoverReplace(const std::string& imgPath) {
  const std::string undoPath = ReplaceUndoPath(imgPath);
  if (!platform::FileExists(undoPath)) return false;
  if (!RestoreSpan(imgPath, undoPath)) throw platform::InOutError(platform::io::kAccessDenied);
  return true;
}

}  // namespace coffrane
