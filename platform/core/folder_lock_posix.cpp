// The lock on POSIX systems: flock.
#include "platform/core/folder_lock.h"

#ifndef _WIN32

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/core/errors.h"

namespace platform {

FolderLock::~FolderLock() { Unlock(); }

FolderLock::FolderLock(FolderLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), held_(std::exchange(other.held_, false)) {}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  if (this != &other) {
    Unlock();
    fd_ = std::exchange(other.fd_, -1);
    held_ = std::exchange(other.held_, false);
  }
  return *this;
}

bool FolderLock::TryLock(const std::string& folder, Mode mode) {
  if (fd_ < 0) {
    // flock, not fcntl: a POSIX record lock would be dropped by the first close of any
    // other descriptor of the folder in this process (every folder flush opens one).
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw InOutError(CodeFromErrno(errno), folder);
    fd_ = fd;
  }
  const int operation = (mode == Mode::kExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  int rc;
  do {
    rc = ::flock(fd_, operation);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) {
    held_ = true;
    return true;
  }
  const int err = errno;
  if (err == EWOULDBLOCK) {
    Unlock();
    return false;
  }
  // No locks on this file system (ENOLCK, or a network share emulating flock with
  // record locks, which a folder opened for reading cannot take: EBADF): go on
  // without, as before there was a lock.
  held_ = true;
  return true;
}

void FolderLock::LockFile(const std::string& path) {
  Unlock();
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) throw InOutError(CodeFromErrno(errno), path);
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      const int err = errno;
      ::close(fd);
      throw InOutError(CodeFromErrno(err), path);
    }
  }
  fd_ = fd;
  held_ = true;
}

void FolderLock::Unlock() {
  held_ = false;
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));  // closing the last descriptor releases the lock
}

FileLock::~FileLock() { Unlock(); }

FileLock::FileLock(FileLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), held_(std::exchange(other.held_, false)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    Unlock();
    fd_ = std::exchange(other.fd_, -1);
    held_ = std::exchange(other.held_, false);
  }
  return *this;
}

bool FileLock::TryLock(const std::string& path, Mode mode) {
  if (held_ && fd_ < 0) return true;  // held without a lock: nothing to change
  if (fd_ < 0) {
    // Never created here; O_NONBLOCK so that a FIFO does not wait for a writer, and
    // only a regular file is locked.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
      held_ = true;
      return true;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      ::close(fd);
      held_ = true;
      return true;
    }
    fd_ = fd;
  }
  const int operation = (mode == Mode::kExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  int rc;
  do {
    rc = ::flock(fd_, operation);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) {
    held_ = true;
    return true;
  }
  if (errno == EWOULDBLOCK) {
    Unlock();
    return false;
  }
  // No locks on this file system: go on without, as the folder's lock does.
  ::close(std::exchange(fd_, -1));
  held_ = true;
  return true;
}

void FileLock::Unlock() {
  held_ = false;
  if (fd_ < 0) return;
  const int fd = std::exchange(fd_, -1);
  // A file that lost its last name meanwhile (the old IMG of a rebuild) is freed by the
  // system when its last descriptor closes, often this one: its blocks given back and its
  // cached pages dropped, tens of milliseconds for an archive of a GiB. That close goes to
  // a thread of its own, off the caller's wait: nobody can open the file any more, so the
  // lock it still holds until then stands in nobody's way. A file with a name is let go
  // at once, as the lock must be.
  struct stat info {};
  if (::fstat(fd, &info) == 0 && info.st_nlink == 0) {
    try {
      std::thread([fd] { ::close(fd); }).detach();
      return;
    } catch (const std::system_error&) {
      // Without a thread the file is freed here.
    }
  }
  ::close(fd);
}

}  // namespace platform

#endif  // !_WIN32
