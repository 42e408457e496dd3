// An advisory lock on a folder, so that two programs never change the same files at
// once. The lock belongs to the open folder (flock), not to any file in it: files
// replaced by rename stay covered, nothing is created for it, and a process that dies
// loses it. Readers that do not ask for it are never held up.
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
  void Unlock();

  // Whether TryLock succeeded and Unlock was not called since.
  bool held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

}  // namespace platform
