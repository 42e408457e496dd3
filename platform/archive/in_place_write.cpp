#include "platform/archive/in_place_write.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "platform/core/byte_reader.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"

namespace platform {
namespace {

// The undo file: a header of the mark and four 64-bit little-endian numbers (the
// target's length before the write, the byte position, the number of bytes saved, the
// length of the write), the checksum of each block of the new bytes, then the saved
// bytes. The mark is written last, once everything else is durable: a file without it
// was never relied on, and the target was not written while it had none.
constexpr char kMark[8] = {'G', 'T', 'U', 'N', 'D', 'O', '0', '3'};
constexpr std::size_t kHeaderSize = 8 + 4 * 8;
constexpr std::size_t kCopyBufferSize = std::size_t{256} * 1024;
constexpr std::int64_t kLargest = std::int64_t{1} << 62;

struct Header {
  std::int64_t lengthBefore = 0;
  std::int64_t position = 0;
  std::int64_t saved = 0;
  std::int64_t written = 0;
};

void Encode(const Header& h, unsigned char* bytes) {
  ByteWriter out(bytes, kHeaderSize);
  out.Bytes(kMark, sizeof kMark);
  out.I64(h.lengthBefore);
  out.I64(h.position);
  out.I64(h.saved);
  out.I64(h.written);
}

// The header's numbers; whether the mark is there is the caller's to ask.
Header Decode(const unsigned char* bytes) {
  ByteReader in(bytes, kHeaderSize);
  in.Skip(sizeof kMark);
  Header h;
  h.lengthBefore = in.I64();
  h.position = in.I64();
  h.saved = in.I64();
  h.written = in.I64();
  return h;
}

std::int64_t BlockStart(std::int64_t at) { return at / kUndoBlock * kUndoBlock; }

// How many blocks a write of length bytes at position touches.
std::int64_t BlockCount(std::int64_t position, std::int64_t length) {
  if (length <= 0) return 0;
  return (position + length - 1) / kUndoBlock - position / kUndoBlock + 1;
}

std::int64_t SavedLength(std::int64_t lengthBefore, std::int64_t position, std::int64_t written) {
  return std::clamp<std::int64_t>(lengthBefore - position, 0, written);
}

void FlushFolderOf(const std::string& path) { FlushFolder(ExtractFilePath(path)); }

// Whether every block of the region that the target held before the write holds its
// old bytes (as saved) or its new ones (by checksum), so that writing the saved bytes
// back gives the target its content from before the write. Bytes past the old length
// are not looked at: the target had none there, and the restore cuts them off.
bool RegionHoldsOldOrNew(File& file, File& undo, const Header& h, const std::vector<std::uint64_t>& sums,
                         std::int64_t savedAt, std::int64_t length) {
  const std::int64_t regionEnd = h.position + h.written;
  const std::int64_t savedEnd = h.position + h.saved;
  std::unique_ptr<unsigned char[]> now(new unsigned char[kCopyBufferSize]);
  std::unique_ptr<unsigned char[]> old(new unsigned char[kCopyBufferSize]);
  std::size_t block = 0;
  for (std::int64_t at = h.position; at < savedEnd;) {
    // Whole blocks at a time; only the last chunk may end inside a block.
    const std::int64_t chunkEnd = std::min(savedEnd, BlockStart(at + static_cast<std::int64_t>(kCopyBufferSize)));
    const auto n = static_cast<std::size_t>(chunkEnd - at);
    file.Seek(at);
    file.Read(now.get(), n);
    undo.Seek(savedAt + (at - h.position));
    undo.Read(old.get(), n);
    for (std::int64_t s = at; s < chunkEnd; ++block) {
      const std::int64_t e = std::min(BlockStart(s) + kUndoBlock, regionEnd);
      const std::int64_t oldEnd = std::min(e, chunkEnd);
      const auto from = static_cast<std::size_t>(s - at);
      const auto size = static_cast<std::size_t>(oldEnd - s);
      if (block >= sums.size()) return false;
      if (std::memcmp(now.get() + from, old.get() + from, size) != 0) {
        if (oldEnd == e) {
          if (ChecksumOf(now.get() + from, size) != sums[block]) return false;
        } else {
          // The block runs on past the old end: its new bytes are whole only in a
          // target that reaches its end.
          if (length < e) return false;
          if (ChecksumOfRange(file, s, e - s) != sums[block]) return false;
        }
      }
      s = oldEnd;
    }
    at = chunkEnd;
  }
  return true;
}

std::string UnfinishedText(const std::string& target, const std::string& undoPath) {
  return "An earlier change to " + target + " is not finished: its saved bytes are in " + undoPath +
         ", which is kept. Nothing was written; open the file again to finish that change, or move the file away "
         "once you have checked it";
}

}  // namespace

void InPlaceChecksums::Add(const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const std::int64_t room = BlockStart(end_) + kUndoBlock - end_;
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(room, static_cast<std::int64_t>(size)));
    current_.Add(p, n);
    p += n;
    size -= n;
    end_ += static_cast<std::int64_t>(n);
    if (end_ % kUndoBlock == 0) {
      blocks_.push_back(current_.Value());
      current_ = Checksum();
    }
  }
}

void InPlaceChecksums::AddZeros(std::int64_t count) {
  static const unsigned char kZeros[kUndoBlock] = {};
  while (count > 0) {
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(count, kUndoBlock));
    Add(kZeros, n);
    count -= static_cast<std::int64_t>(n);
  }
}

std::vector<std::uint64_t> InPlaceChecksums::Blocks() const {
  std::vector<std::uint64_t> blocks = blocks_;
  const bool cut = end_ % kUndoBlock != 0 && end_ > position_;
  if (cut) blocks.push_back(current_.Value());
  return blocks;
}

bool InPlaceUndoPending(const std::string& target) { return !target.empty() && FileExists(InPlaceUndoPath(target)); }

void SaveInPlaceUndo(File& file, const std::string& target, const InPlaceChecksums& newBytes) {
  const std::string undoPath = InPlaceUndoPath(target);
  Header header;
  header.lengthBefore = file.Size();
  header.position = newBytes.position();
  header.written = newBytes.length();
  header.saved = SavedLength(header.lengthBefore, header.position, header.written);
  const std::vector<std::uint64_t> sums = newBytes.Blocks();
  File undo;
  try {
    // Never over an undo file that is there: it may hold the only copy of bytes that a
    // change not yet finished overwrote.
    undo.Open(undoPath, OpenMode::kCreateNew);
  } catch (const InOutError& e) {
    if (e.code() == io::kFileExists)
      throw InOutError(io::kUnfinishedChange, undoPath, UnfinishedText(target, undoPath));
    throw;
  }
  try {
    unsigned char bytes[kHeaderSize] = {};
    undo.Write(bytes, sizeof bytes);
    std::vector<unsigned char> encoded(sums.size() * 8);
    ByteWriter out(encoded.data(), encoded.size());
    for (std::uint64_t sum : sums) out.U64(sum);
    if (!encoded.empty()) undo.Write(encoded.data(), encoded.size());
    if (header.saved > 0) {
      std::unique_ptr<char[]> buffer(new char[kCopyBufferSize]);
      file.Seek(header.position);
      undo.CopyFrom(file, header.position, header.saved, buffer.get(), kCopyBufferSize);
    }
    undo.Flush();
    Encode(header, bytes);
    undo.Seek(0);
    undo.Write(bytes, sizeof bytes);
    undo.Flush();
    undo.Close();
    FlushFolderOf(undoPath);
  } catch (...) {
    // Never relied on: without its mark the file is not an undo file of ours, and it
    // goes again.
    undo = File();
    try {
      DeleteFile(undoPath);
    } catch (...) {
    }
    throw;
  }
}

UndoOutcome RestoreInPlaceUndo(const std::string& target, std::int64_t keepAtLeast, int* failureCode, UndoCheck check) {
  const std::string undoPath = InPlaceUndoPath(target);
  if (!FileExists(undoPath)) return UndoOutcome::kNone;
  try {
    File undo(undoPath, OpenMode::kRead);
    const std::int64_t undoSize = undo.Size();
    unsigned char bytes[kHeaderSize] = {};
    if (undoSize < static_cast<std::int64_t>(kHeaderSize)) {
      // Cut short while its header was written: never relied on.
      undo.Close();
      DeleteFile(undoPath);
      FlushFolderOf(undoPath);
      return UndoOutcome::kRestored;
    }
    undo.Read(bytes, sizeof bytes);
    if (std::all_of(bytes, bytes + kHeaderSize, [](unsigned char b) { return b == 0; })) {
      // The header not written yet: the target was not touched.
      undo.Close();
      DeleteFile(undoPath);
      FlushFolderOf(undoPath);
      return UndoOutcome::kRestored;
    }
    const Header header = Decode(bytes);
    const bool sane = std::memcmp(bytes, kMark, sizeof kMark) == 0 && header.position >= 0 && header.written >= 0 &&
                      header.lengthBefore >= 0 && header.position <= kLargest && header.written <= kLargest &&
                      header.lengthBefore <= kLargest &&
                      header.saved == SavedLength(header.lengthBefore, header.position, header.written);
    if (!sane) return UndoOutcome::kForeign;
    const std::int64_t blocks = BlockCount(header.position, header.written);
    const std::int64_t savedAt = static_cast<std::int64_t>(kHeaderSize) + 8 * blocks;
    if (undoSize != savedAt + header.saved) return UndoOutcome::kForeign;
    std::vector<std::uint64_t> sums(static_cast<std::size_t>(blocks));
    if (blocks > 0) {
      std::vector<unsigned char> encoded(sums.size() * 8);
      undo.Read(encoded.data(), encoded.size());
      ByteReader in(encoded.data(), encoded.size());
      for (std::uint64_t& sum : sums) sum = in.U64();
    }
    if (!IsRegularFile(target)) return UndoOutcome::kForeign;
    File file(target, OpenMode::kReadWrite);
    // The write may have made the file longer, never shorter, and not longer than its
    // own end.
    const std::int64_t length = file.Size();
    if (length < header.lengthBefore || length > std::max(header.lengthBefore, header.position + header.written)) {
      file.Close();
      return UndoOutcome::kForeign;
    }
    if (check == UndoCheck::kByContent && !RegionHoldsOldOrNew(file, undo, header, sums, savedAt, length)) {
      file.Close();
      return UndoOutcome::kForeign;
    }
    if (header.saved > 0) {
      std::unique_ptr<char[]> buffer(new char[kCopyBufferSize]);
      file.Seek(header.position);
      file.CopyFrom(undo, savedAt, header.saved, buffer.get(), kCopyBufferSize);
    }
    const std::int64_t cut = std::max(header.lengthBefore, keepAtLeast);
    if (file.Size() > cut) file.Truncate(cut);
    file.Flush();
    file.Close();
    undo.Close();
    DeleteFile(undoPath);
  } catch (const InOutError& e) {
    if (failureCode) *failureCode = e.code();
    return UndoOutcome::kFailed;
  } catch (const std::bad_alloc&) {
    if (failureCode) *failureCode = 0;
    return UndoOutcome::kFailed;
  }
  try {
    FlushFolderOf(undoPath);
  } catch (const InOutError&) {
  }
  return UndoOutcome::kRestored;
}

void DiscardInPlaceUndo(const std::string& target) {
  const std::string undoPath = InPlaceUndoPath(target);
  DeleteFile(undoPath);
  try {
    FlushFolderOf(undoPath);
  } catch (...) {
  }
}

namespace {

UndoOutcome Restore(const std::string& target, std::int64_t keepAtLeast, UndoCheck check) {
  int code = 0;
  const UndoOutcome outcome = RestoreInPlaceUndo(target, keepAtLeast, &code, check);
  if (outcome != UndoOutcome::kFailed) return outcome;
  std::string text = "An interrupted change to " + target + " could not be undone";
  if (code == io::kDiskFull)
    text += ": the disk is full. Free some space on it and open the file again; until then the file is kept as it is";
  else
    text += " (" + InOutErrorText(code) + "); the saved bytes are kept in " + InPlaceUndoPath(target);
  throw InOutError(io::kUnfinishedChange, target, text);
}

}  // namespace

UndoOutcome RecoverInPlaceWrite(const std::string& target, std::int64_t keepAtLeast) {
  return Restore(target, keepAtLeast, UndoCheck::kByContent);
}

void RollBackInPlaceWrite(const std::string& target, std::int64_t keepAtLeast) {
  Restore(target, keepAtLeast, UndoCheck::kOwnWrite);
}

void WriteInPlace(File& file, const std::string& target, std::int64_t position, const void* data, std::size_t size) {
  InPlaceChecksums sums(position);
  sums.Add(data, size);
  SaveInPlaceUndo(file, target, sums);
  try {
    file.Seek(position);
    file.Write(data, size);
    file.Flush();
  } catch (...) {
    RestoreInPlaceUndo(target, 0);
    throw;
  }
  try {
    DiscardInPlaceUndo(target);
  } catch (...) {
    RestoreInPlaceUndo(target, 0);
    throw;
  }
}

}  // namespace platform
