// The one advisory lock of both programs, so that two programs never change the same
// files at once. It is held on an open folder or on a lock file (flock on POSIX): on a
// folder it belongs to the folder, not to any file in it, so files replaced by rename
// stay covered and nothing is created for it. A process that dies loses it. Readers
// that do not ask for it are never held up.
//
// Windows cannot lock a folder. There a folder's lock is a byte-range lock (LockFileEx,
// shared or exclusive as asked) on a hidden file in the folder,
// ".brindlecot-folder-lock~" (longer than any archive entry name, so no extract can
// make or overwrite it). The system drops the range lock when the process ends, so a
// crash never leaves the lock held. The file exists only while the lock is held: the
// holder that lets go last (it can then lock the file exclusively) marks it for
// deletion on close, and a program that finds the file it opened or locked marked so
// lets it go and opens the next one. Only a crash leaves the (hidden, unlocked) file
// behind, until the next lock of that folder removes it. It is a file of its own and
// never the folder's archive files, so the lock does not stand in the way of
// replacing them by rename. Where the file cannot be created (a folder the user may
// only read, which nobody can change through this program either) or the file system
// has no range locks, the lock is taken without one, as on POSIX systems.
//
// Two named locks are built on it: the archive lock (platform/archive/archive_lock.h,
// which also locks the IMG file itself with FileLock below),
// and the registry store's lock (LockRegistryStore in registry.h), which the desktop
// integration takes too.
#pragma once

#include <string>

namespace platform {

class FolderLock {
 public:
  enum class Mode { kShared, kExclusive };

  FolderLock() = default;
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  FolderLock(FolderLock&& other) noexcept;
  FolderLock& operator=(FolderLock&& other) noexcept;

  // Takes the lock of folder (empty: the current folder) in the mode asked, without
  // waiting; on a lock already held it changes the mode. Returns false, holding
  // nothing, when another program holds the lock in a conflicting mode. A folder that
  // cannot be opened raises InOutError. On a file system that has no such locks
  // (some network shares) the call succeeds without a lock.
  bool TryLock(const std::string& folder, Mode mode);

  // Takes the lock of the lock file path (created when missing, readable by its owner
  // only) exclusively, waiting while another program holds it. Raises InOutError,
  // naming the lock file, when it cannot be opened or locked.
  void LockFile(const std::string& path);

  void Unlock();

  // Whether TryLock or LockFile succeeded and Unlock was not called since.
  bool held() const { return held_; }

 private:
#ifdef _WIN32
  void* handle_ = nullptr;  // the lock file's HANDLE
  bool locked_ = false;     // a range of it is locked through handle_
  std::string folderLock_;  // the hidden lock file of a folder, removed by its last holder
#else
  int fd_ = -1;
#endif
  bool held_ = false;
};

// The same advisory lock on one regular file, beside its folder's: two folders that
// hold hard links of one file share it. It never creates the file, never follows into
// a FIFO or a device, and leaves the file to every other handle (reading, writing,
// renaming and replacing it). On POSIX it is flock on a descriptor of the file opened
// for reading. On Windows it is a byte-range lock (LockFileEx) on a lock file of its own
// in the user's temporary folder, named after the file's volume and file index (what
// every link of the file shares), so that the file itself is not held open: Windows
// refuses to delete a file that a handle holds, or to rename another over it.
class FileLock {
 public:
  using Mode = FolderLock::Mode;

  FileLock() = default;
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;

  // Takes the lock of the file at path in the mode asked, without waiting; on a lock
  // already held it changes the mode (path is not looked at again). Returns false,
  // holding nothing, when another program holds it in a conflicting mode. A file that
  // does not exist, cannot be opened or is no regular file, and a file system without
  // such locks, give true without a lock: there is nothing the lock could share then.
  bool TryLock(const std::string& path, Mode mode);

  void Unlock();

  bool held() const { return held_; }

 private:
#ifdef _WIN32
  void* handle_ = nullptr;  // the lock file's HANDLE
  bool locked_ = false;     // its first byte is locked through handle_
#else
  int fd_ = -1;
#endif
  bool held_ = false;
};

}  // namespace platform
