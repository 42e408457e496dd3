// What keeps an import from writing where it must not, and from tearing a texture:
// the lock of the archive's real folder, the refusal of read-only files, the re-check
// that the archive still places the dictionary where it was read, and the write of the
// raster through an undo file (platform::WriteInPlace), which the next open of the file
// by either program finishes after a crash.
#pragma once

#include <cstdint>
#include <string>

#include "pictorn/dictionary/archive_dir.h"
#include "platform/archive/archive_lock.h"
#include "platform/archive/recovery.h"
#include "platform/core/file.h"

namespace pictorn {

// Where an archive's directory placed a dictionary when it was read: the archive's
// kind and paths, the entry's index and record, and which file the IMG was then.
struct TArchivePlace {
  TArchiveKind Kind = TArchiveKind::akGTA3;
  platform::ArchivePaths Archive;
  std::int32_t Index = -1;
  TArcFileInfo Entry;
  platform::FileIdentity IMG;
  bool Known() const { return Index >= 0; }
};

// The place of entry index of a directory read from the archive.
TArchivePlace PlaceOf(const TArcInfo& archive, int index);

// Whether the archive still places the dictionary there: the IMG is the same file, and
// the directory's record index (the DIR's, or the VER2 header's in the IMG) has the same
// name, offset and size, outside the header. Read afresh; false also when the directory
// can no longer be read.
bool PlaceUnchanged(const TArchivePlace& place, const std::string& imgPath);

// Held for the whole of an import into the dictionary file paths.IMG(), inside an
// archive or not: it takes the archive lock (the lock of the file's real folder, the one
// Coffrane's commands hold), raising "Archive in use by another program" while another
// program holds it. It refuses a read-only dictionary file ("File access denied", by its
// permission bits, whoever runs the program), and first runs the one recovery of both
// programs over the file's side files (an interrupted import, and inside an archive an
// interrupted rebuild, add or replace of Coffrane's too). Side files that recovery kept,
// because they are not bound to the files as they are now, refuse the import with the
// text that names them.
class TImportGuard {
 public:
  explicit TImportGuard(const platform::ArchivePaths& paths);
  // What the recovery before the import did.
  const platform::RecoveryOutcome& recovery() const { return recovery_; }

 private:
  platform::ArchiveLock lock_;
  platform::RecoveryOutcome recovery_;
};

// Writes an import's raster block into file (target: its real path, where the undo file
// goes) so that a failure or crash leaves it all old or all new: the hook at the
// import's write.
void WriteImportBlock(platform::File& file, const std::string& target, std::int64_t position, const std::uint8_t* data,
                      std::size_t size);

// Closes the dictionary file at the end of an import. The written bytes are durable by
// then, so a failing close changes nothing and is not reported as the import failing.
void CloseAfterImport(platform::File& file);

// Finishes what an interrupted change left beside path on its opening (an import or a
// replace; inside an archive also a rebuild or an add): the one recovery of both
// programs. Takes the archive lock for it, and does nothing while another program holds
// that lock. Returns what was done and what was kept, which the caller tells the user
// (RecoveryText); raises when saved bytes cannot be written back.
platform::RecoveryOutcome RecoverInterruptedImport(const std::string& path);

// What the user is told when opening a file finished an interrupted change.
std::string RecoveredImportText(const std::string& path);

// What the user is told of a recovery at the opening of path: what it finished, and the
// side files it kept (empty when it did neither).
std::string RecoveryText(const std::string& path, const platform::RecoveryOutcome& outcome);

}  // namespace pictorn
