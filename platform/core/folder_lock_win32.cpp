// The lock on Windows: LockFileEx on a hidden lock file in the folder (see
// folder_lock.h for the protocol).
#include "platform/core/folder_lock.h"

#ifdef _WIN32

#include <cwchar>
#include <utility>

#include "platform/core/errors.h"
#include "platform/core/file.h"
#include "platform/core/win32.h"

namespace platform {
namespace {

constexpr char kLockFileName[] = ".brindlecot-folder-lock~";
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE Native(void* handle) { return static_cast<HANDLE>(handle); }

bool DeletePending(HANDLE h) {
  FILE_STANDARD_INFO info{};
  return ::GetFileInformationByHandleEx(h, FileStandardInfo, &info, sizeof info) && info.DeletePending;
}

bool LockRange(HANDLE h, DWORD flags) {
  OVERLAPPED at{};
  return ::LockFileEx(h, flags, 0, 1, 0, &at) != 0;
}

void UnlockRange(HANDLE h) {
  OVERLAPPED at{};
  ::UnlockFileEx(h, 0, 1, 0, &at);
}

std::string LockFilePath(const std::string& folder) {
  if (folder.empty()) return kLockFileName;
  const char last = folder.back();
  return folder + (last == '\\' || last == '/' || last == ':' ? "" : "\\") + kLockFileName;
}

}  // namespace

FolderLock::~FolderLock() { Unlock(); }

FolderLock::FolderLock(FolderLock&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      locked_(std::exchange(other.locked_, false)),
      folderLock_(std::move(other.folderLock_)),
      held_(std::exchange(other.held_, false)) {}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  if (this != &other) {
    Unlock();
    held_ = std::exchange(other.held_, false);
    handle_ = std::exchange(other.handle_, nullptr);
    locked_ = std::exchange(other.locked_, false);
    folderLock_ = std::move(other.folderLock_);
    other.folderLock_.clear();
  }
  return *this;
}

bool FolderLock::TryLock(const std::string& folder, Mode mode) {
  const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (mode == Mode::kExclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  std::string path = LockFilePath(folder);
  if (handle_ != nullptr) {
    // A change of mode: let go and take it again on the same file, as flock does.
    if (locked_) UnlockRange(Native(handle_));
    locked_ = false;
    if (LockRange(Native(handle_), flags) && !DeletePending(Native(handle_))) {
      locked_ = held_ = true;
      return true;
    }
    if (folderLock_.empty()) {
      Unlock();
      return false;
    }
    // Another program took it in between, or its last holder is removing the file: the
    // lock of the file that comes next decides.
    path = folderLock_;
    Unlock();
  } else if (held_) {
    return true;  // held without a lock file: nothing to change
  }
  const std::wstring wide = win32::SystemPath(path);
  const std::string folderPath = folder.empty() ? "." : folder;
  // A lock file on its way out (marked for deletion by its last holder) refuses to be
  // opened until that holder has closed it, a moment later.
  for (int attempt = 0;; ++attempt) {
    HANDLE h = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, kShareAll, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      const DWORD err = ::GetLastError();
      if (!DirectoryExists(ExtractFilePath(path).empty() ? folderPath : ExtractFilePath(path)))
        throw InOutError(CodeFromWin32Error(err), folder);
      // Refused while a lock file is there: on its way out (or held by a scanner).
      // Refused while none is: the folder is not writable.
      const bool fileThere =
          ::GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES || ::GetLastError() != ERROR_FILE_NOT_FOUND;
      if ((err == ERROR_ACCESS_DENIED || err == ERROR_DELETE_PENDING || err == ERROR_SHARING_VIOLATION) && fileThere &&
          attempt < 50) {
        ::Sleep(attempt < 10 ? 1 : 10);
        continue;
      }
      // A folder where no file can be made (read-only media, a folder of another
      // user's): nothing can be changed there, so go on without a lock.
      held_ = true;
      return true;
    }
    const bool locked = LockRange(h, flags);
    const DWORD lockError = locked ? ERROR_SUCCESS : ::GetLastError();
    if (DeletePending(h)) {
      if (locked) UnlockRange(h);
      ::CloseHandle(h);
      // Gone as soon as its last holder has closed it; a file that stays marked is held
      // open by another program (a scanner): the folder counts as in use.
      if (attempt >= 50) return false;
      ::Sleep(attempt < 10 ? 1 : 10);
      continue;
    }
    if (!locked && (lockError == ERROR_LOCK_VIOLATION || lockError == ERROR_IO_PENDING)) {
      ::CloseHandle(h);
      return false;
    }
    handle_ = h;
    folderLock_ = path;
    locked_ = locked;  // no range locks on this file system: held without
    held_ = true;
    return true;
  }
}

void FolderLock::LockFile(const std::string& path) {
  Unlock();
  HANDLE h = ::CreateFileW(win32::SystemPath(path).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw InOutError(CodeFromWin32Error(::GetLastError()), path);
  if (!LockRange(h, LOCKFILE_EXCLUSIVE_LOCK)) {
    const DWORD err = ::GetLastError();
    ::CloseHandle(h);
    throw InOutError(CodeFromWin32Error(err), path);
  }
  handle_ = h;
  locked_ = true;
  folderLock_.clear();
  held_ = true;
}

void FolderLock::Unlock() {
  held_ = false;
  if (handle_ == nullptr) return;
  HANDLE h = Native(std::exchange(handle_, nullptr));
  if (locked_) UnlockRange(h);
  locked_ = false;
  // The last holder removes the folder's lock file: with the file locked exclusively
  // nobody else holds it, and whoever opened it meanwhile sees it marked and opens the
  // next one.
  const bool folderLock = !folderLock_.empty();
  folderLock_.clear();
  if (folderLock && LockRange(h, LOCKFILE_FAIL_IMMEDIATELY | LOCKFILE_EXCLUSIVE_LOCK)) {
    FILE_DISPOSITION_INFO dispose{TRUE};  // its one member, DeleteFile, renamed by the system's macro
    ::SetFileInformationByHandle(h, FileDispositionInfo, &dispose, sizeof dispose);
  }
  ::CloseHandle(h);  // closing the handle releases its range lock
}

namespace {

// The one byte of the lock file that a file's lock covers.
constexpr DWORD kFileLockOffsetHigh = 0;

bool LockFileByte(HANDLE h, DWORD flags) {
  OVERLAPPED at{};
  at.OffsetHigh = kFileLockOffsetHigh;
  return ::LockFileEx(h, flags, 0, 1, 0, &at) != 0;
}

void UnlockFileByte(HANDLE h) {
  OVERLAPPED at{};
  at.OffsetHigh = kFileLockOffsetHigh;
  ::UnlockFileEx(h, 0, 1, 0, &at);
}

}  // namespace

FileLock::~FileLock() { Unlock(); }

FileLock::FileLock(FileLock&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      locked_(std::exchange(other.locked_, false)),
      held_(std::exchange(other.held_, false)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    Unlock();
    handle_ = std::exchange(other.handle_, nullptr);
    locked_ = std::exchange(other.locked_, false);
    held_ = std::exchange(other.held_, false);
  }
  return *this;
}

namespace {

// The lock file that stands for the file at path: one per file on disk, named after its
// volume and file index, in the user's temporary folder, so that every link of the file
// meets the same lock and the file itself is never held open (Windows would then refuse
// to rename another file over it or to delete it). Empty when the file cannot be looked
// at or is no regular file.
std::wstring LockFileFor(const std::string& path) {
  HANDLE h = ::CreateFileW(win32::SystemPath(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {};
  BY_HANDLE_FILE_INFORMATION info{};
  const bool regular = ::GetFileType(h) == FILE_TYPE_DISK && ::GetFileInformationByHandle(h, &info) &&
                       !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  ::CloseHandle(h);
  if (!regular) return {};
  wchar_t temp[MAX_PATH + 1] = {};
  const DWORD n = ::GetTempPathW(MAX_PATH + 1, temp);
  if (n == 0 || n > MAX_PATH) return {};
  std::wstring folder = std::wstring(temp, n) + L"brindlecot-file-locks";
  ::CreateDirectoryW(folder.c_str(), nullptr);  // there already, or made now
  wchar_t name[64] = {};
  ::swprintf(name, 64, L"\\%08lx-%08lx%08lx.lock", static_cast<unsigned long>(info.dwVolumeSerialNumber),
             static_cast<unsigned long>(info.nFileIndexHigh), static_cast<unsigned long>(info.nFileIndexLow));
  return folder + name;
}

}  // namespace

bool FileLock::TryLock(const std::string& path, Mode mode) {
  const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (mode == Mode::kExclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  if (handle_ == nullptr) {
    if (held_) return true;  // held without a lock: nothing to change
    const std::wstring lockFile = LockFileFor(path);
    HANDLE h = lockFile.empty() ? INVALID_HANDLE_VALUE
                                : ::CreateFileW(lockFile.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      // Nothing to lock it by (a missing file, a FIFO, a temporary folder that cannot be
      // written): held without.
      held_ = true;
      return true;
    }
    handle_ = h;
  } else if (locked_) {
    // A change of mode: let go and take it again, as flock does.
    UnlockFileByte(Native(handle_));
    locked_ = false;
  }
  if (LockFileByte(Native(handle_), flags)) {
    locked_ = held_ = true;
    return true;
  }
  const DWORD err = ::GetLastError();
  if (err == ERROR_LOCK_VIOLATION || err == ERROR_IO_PENDING) {
    Unlock();
    return false;
  }
  // No range locks on this file system: held without.
  ::CloseHandle(Native(std::exchange(handle_, nullptr)));
  held_ = true;
  return true;
}

void FileLock::Unlock() {
  held_ = false;
  if (handle_ == nullptr) return;
  HANDLE h = Native(std::exchange(handle_, nullptr));
  if (locked_) UnlockFileByte(h);
  locked_ = false;
  ::CloseHandle(h);  // closing the handle releases its range lock
}

}  // namespace platform

#endif  // _WIN32
