#include "platform/archive/in_place_write.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/core/byte_reader.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"

namespace platform {
namespace {

// The undo file: a header of the mark and six 64-bit little-endian numbers (the
// target's device and inode, its length before the write, the byte position, the
// number of bytes saved, the length of the write), then the bytes. Beside the identity,
// the target's length binds it: a file rewritten since (copied over, written by another
// tool) is not given bytes of its old content. The mark is written last, once the bytes are
// durable: a file without it was never relied on.
constexpr char kMark[8] = {'G', 'T', 'U', 'N', 'D', 'O', '0', '2'};
constexpr std::size_t kHeaderSize = 8 + 6 * 8;
constexpr std::size_t kCopyBufferSize = std::size_t{256} * 1024;

struct Header {
  FileIdentity target;
  std::int64_t lengthBefore = 0;
  std::int64_t position = 0;
  std::int64_t saved = 0;
  std::int64_t written = 0;
};

void Encode(const Header& h, unsigned char* bytes) {
  ByteWriter out(bytes, kHeaderSize);
  out.Bytes(kMark, sizeof kMark);
  out.U64(h.target.device);
  out.U64(h.target.inode);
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
  h.target.device = in.U64();
  h.target.inode = in.U64();
  h.lengthBefore = in.I64();
  h.position = in.I64();
  h.saved = in.I64();
  h.written = in.I64();
  return h;
}

void FlushFolderOf(const std::string& path) { FlushFolder(ExtractFilePath(path)); }

}  // namespace

bool InPlaceUndoPending(const std::string& target) { return !target.empty() && FileExists(InPlaceUndoPath(target)); }

void SaveInPlaceUndo(File& file, const std::string& target, std::int64_t position, std::int64_t length) {
  const std::string undoPath = InPlaceUndoPath(target);
  Header header;
  header.target = IdentityOf(file);
  header.lengthBefore = file.Size();
  header.position = position;
  header.saved = std::clamp<std::int64_t>(header.lengthBefore - position, 0, length);
  header.written = length;
  File undo(undoPath, OpenMode::kCreate);
  try {
    unsigned char bytes[kHeaderSize] = {};
    undo.Write(bytes, sizeof bytes);
    if (header.saved > 0) {
      std::unique_ptr<char[]> buffer(new char[kCopyBufferSize]);
      file.Seek(position);
      undo.CopyFrom(file, position, header.saved, buffer.get(), kCopyBufferSize);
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

UndoOutcome RestoreInPlaceUndo(const std::string& target, std::int64_t keepAtLeast, int* failureCode) {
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
    FileIdentity current;
    bool ours = std::memcmp(bytes, kMark, sizeof kMark) == 0 && header.position >= 0 && header.saved >= 0 &&
                header.written >= header.saved && header.lengthBefore >= 0 &&
                header.position <= (std::int64_t{1} << 62) && header.written <= (std::int64_t{1} << 62) &&
                undoSize == static_cast<std::int64_t>(kHeaderSize) + header.saved && IdentityOf(target, current) &&
                current == header.target;
    if (!ours) return UndoOutcome::kForeign;
    File file(target, OpenMode::kReadWrite);
    // The write may have made the file longer, never shorter, and not longer than its
    // own end.
    const std::int64_t length = file.Size();
    if (length < header.lengthBefore || length > std::max(header.lengthBefore, header.position + header.written)) {
      file.Close();
      return UndoOutcome::kForeign;
    }
    if (header.saved > 0) {
      std::unique_ptr<char[]> buffer(new char[kCopyBufferSize]);
      file.Seek(header.position);
      file.CopyFrom(undo, static_cast<std::int64_t>(kHeaderSize), header.saved, buffer.get(), kCopyBufferSize);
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
  } catch (...) {
    if (failureCode) *failureCode = 0;
    return UndoOutcome::kFailed;
  }
  try {
    FlushFolderOf(undoPath);
  } catch (...) {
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

bool RecoverInPlaceWrite(const std::string& target, std::int64_t keepAtLeast) {
  int code = 0;
  switch (RestoreInPlaceUndo(target, keepAtLeast, &code)) {
    case UndoOutcome::kNone:
    case UndoOutcome::kForeign: return false;
    case UndoOutcome::kRestored: return true;
    case UndoOutcome::kFailed: break;
  }
  std::string text = "An interrupted change to " + target + " could not be undone";
  if (code == io::kDiskFull)
    text += ": the disk is full. Free some space on it and open the file again; until then the file is kept as it is";
  else
    text += " (" + InOutErrorText(code) + "); the saved bytes are kept in " + InPlaceUndoPath(target);
  throw InOutError(io::kUnfinishedChange, target, text);
}

void WriteInPlace(File& file, const std::string& target, std::int64_t position, const void* data, std::size_t size) {
  SaveInPlaceUndo(file, target, position, static_cast<std::int64_t>(size));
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
