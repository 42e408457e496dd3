// File access on POSIX systems.
#include "platform/core/file.h"

#ifndef _WIN32

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "platform/core/errors.h"

namespace platform {
namespace {

// Every failure names the file it happened on.
[[noreturn]] void Fail(int err, const std::string& path) { throw InOutError(CodeFromErrno(err), path); }

void Check(FileOp op, const std::string& path) { CheckFileFault(op, path); }

}  // namespace

// Runs no fault hook and drops a close error, since a destructor must not throw; call Close where
// the result matters.
File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

// The source is left with -1, so its destructor does not close the descriptor that now belongs
// here.
File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), position_(other.position_), path_(std::move(other.path_)) {}

File& File::operator=(File&& other) noexcept {
  // Without this test, assigning a file to itself would close its descriptor and keep the dead
  // number.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    position_ = other.position_;
    path_ = std::move(other.path_);
  }
  return *this;
}

void File::Open(const std::string& path, OpenMode mode) {
  // A file still open is closed first, without the hook or an error report, so a failed Open
  // leaves the object closed rather than on its old file.
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  Check(FileOp::kOpen, path);
  // Non-blocking, so that a FIFO does not wait for a writer; the flag is cleared again
  // on the regular files that are all this opens.
  int flags = O_CLOEXEC | O_NONBLOCK;
  switch (mode) {
    case OpenMode::kRead: flags |= O_RDONLY; break;
    case OpenMode::kReadWrite: flags |= O_RDWR; break;
    case OpenMode::kCreate: flags |= O_RDWR | O_CREAT; break;
    // O_EXCL makes the system refuse a taken name in the same step that creates the file, so no
    // other program can slip in between a check and the creation.
    case OpenMode::kCreateNew: flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW; break;
  }
  if (path.empty()) throw InOutError(io::kFileNotFound);
  int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) {
    if (errno == ENXIO) throw InOutError(io::kNotRegularFile, path);  // a FIFO without a reader
    Fail(errno, path);
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    // Saved first, because close may change errno.
    const int err = errno;
    ::close(fd);
    Fail(err, path);
  }
  // Reached by kRead; opening a folder for writing already fails with EISDIR, which maps to the
  // same code.
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    throw InOutError(io::kAccessDenied, path);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    throw InOutError(io::kNotRegularFile, path);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // Truncated only once it is known to be a regular file.
  if (mode == OpenMode::kCreate && st.st_size != 0 && ::ftruncate(fd, 0) != 0) {
    const int err = errno;
    ::close(fd);
    Fail(err, path);
  }
  // The members are set only after every check has passed; the failures above close the local
  // descriptor themselves.
  fd_ = fd;
  position_ = 0;
  path_ = path;
}

bool File::OpenUnnamed(const std::string& path) {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  Check(FileOp::kOpen, path);
#ifdef O_TMPFILE
  // The file is named through its entry in /proc (linkat with AT_EMPTY_PATH would need a
  // privilege): without /proc it could never be named.
  static const bool procFds = ::access("/proc/self/fd", F_OK) == 0;
  // The /proc check is made once per process. An empty path is refused too, as there would be no
  // name to show in messages.
  if (!procFds || path.empty()) return false;
  const std::string folder = ExtractFilePath(path);
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  // Not on this file system or this kernel, or not in this folder at all: a named file
  // then says why, if it fails too.
  if (fd < 0) return false;
  fd_ = fd;
  position_ = 0;
  path_ = path;
  return true;
#else
  return false;
#endif
}

void File::LinkAs(const std::string& path) {
  Check(FileOp::kRename, path);
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  // The /proc entry is itself a symlink, so AT_SYMLINK_FOLLOW is needed to link the open file and
  // not that entry. linkat fails with EEXIST on a taken name, which keeps the promise never to
  // replace one.
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0) Fail(errno, path);
  // Later errors name the new path; after a failed link the old one stays.
  path_ = path;
}

std::size_t File::ReadSome(void* buffer, std::size_t size) {
  // The hook sees one read per call, however many preads the loop needs.
  Check(FileOp::kRead, path_);
  auto* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    // Requests are capped at 1 GiB, so 2.5 GiB takes at least three calls. A short count is normal
    // and the loop goes on from there.
    std::size_t chunk = std::min<std::size_t>(size - done, 1u << 30);
    // pread takes an explicit offset and leaves the descriptor's own alone. Duplicates share that
    // offset in the system, so this is what lets each File keep its own position.
    ssize_t n = ::pread(fd_, out + done, chunk, position_ + static_cast<std::int64_t>(done));
    if (n < 0) {
      // A signal arrived before any data was moved; the same range is asked for again.
      if (errno == EINTR) continue;
      Fail(errno, path_);
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  // Reached only without an error, so after a failure the position is still where the call began.
  position_ += static_cast<std::int64_t>(done);
  return done;
}

void File::Write(const void* buffer, std::size_t size) {
  Check(FileOp::kWrite, path_);
  const auto* in = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    std::size_t chunk = std::min<std::size_t>(size - done, 1u << 30);
    ssize_t n = ::pwrite(fd_, in + done, chunk, position_ + static_cast<std::int64_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(errno, path_);
    }
    // No progress on a non-empty request would repeat forever, so it is reported as a full disk.
    if (n == 0) throw InOutError(io::kDiskFull, path_);
    done += static_cast<std::size_t>(n);
  }
  // As in ReadSome, a failure leaves the position at the start, though part of the data may
  // already be in the file.
  position_ += static_cast<std::int64_t>(done);
}

// Through the buffer, also where copy_file_range would do it in the kernel: on ext4 the
// kernel's copy took longer than reads and writes of a few hundred KiB at a time (up to
// twice as long), and on tmpfs neither was faster than the other.
void File::CopyFrom(File& source, std::int64_t sourcePos, std::int64_t length, void* buffer, std::size_t bufferSize) {
  // Checked here because CopyThroughBuffer sets the source's position directly, bypassing the
  // check in Seek.
  if (sourcePos < 0) throw InOutError(io::kNegativeSeek, source.path_);
  CopyThroughBuffer(source, sourcePos, length, buffer, bufferSize);
}

void File::StartWriteback(std::int64_t offset, std::int64_t length) {
  // A zero length must stop here: sync_file_range takes it to mean everything up to the end of the
  // file.
  if (fd_ < 0 || length <= 0) return;
#ifdef SYNC_FILE_RANGE_WRITE
  ::sync_file_range(fd_, offset, length, SYNC_FILE_RANGE_WRITE);
#endif
}

bool File::DropsCachedPages() {
#ifdef POSIX_FADV_DONTNEED
  return true;
#else
  return false;
#endif
}

void File::DropCachedPages(std::int64_t offset, std::int64_t length) const {
  // posix_fadvise also reads a zero length as "to the end". Pages not yet written to disk are not
  // dropped, so a freshly written range needs a Flush first to have an effect.
  if (fd_ < 0 || length <= 0) return;
#ifdef POSIX_FADV_DONTNEED
  ::posix_fadvise(fd_, offset, length, POSIX_FADV_DONTNEED);
#endif
}

std::int64_t File::Size() const {
  struct stat st {};
  // Asks the open descriptor, not the path, so it also works for an unnamed or since renamed file.
  if (::fstat(fd_, &st) != 0) Fail(errno, path_);
  return st.st_size;
}

void File::Truncate(std::int64_t size) {
  Check(FileOp::kTruncate, path_);
  // The position does not move; after shrinking below it, the next Write leaves a gap that reads
  // as zeros.
  if (::ftruncate(fd_, size) != 0) Fail(errno, path_);
}

void File::Flush() {
  Check(FileOp::kFlush, path_);
  if (::fsync(fd_) != 0) throw InOutError(FlushErrorCode(errno), path_);
}

void File::Close() {
  if (fd_ < 0) return;
  // If the hook throws, the descriptor is still held and the destructor closes it.
  Check(FileOp::kClose, path_);
  // Given up before the close is tried: a failed close must not be repeated, as the number may by
  // then belong to another file.
  int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0 && errno != EINTR) Fail(errno, path_);
}

File File::Duplicate() const {
  File copy;
  // The new descriptor refers to the same open file and must be closed separately; the position is
  // copied once and then runs on its own.
  copy.fd_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (copy.fd_ < 0) Fail(errno, path_);
  copy.position_ = position_;
  copy.path_ = path_;
  return copy;
}

bool FileExists(const std::string& path) {
  struct stat st {};
  // Devices and FIFOs count as existing, folders do not; stat follows links, so a dangling one
  // counts as missing.
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IdentityOf(const std::string& path, FileIdentity& out) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return false;
  out = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  return true;
}

bool StampOf(const std::string& path, FileStamp& out) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return false;
  out.identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  out.size = static_cast<std::int64_t>(st.st_size);
  // Nanoseconds in one number: 2 s and 5 ns give 2000000005.
  out.writeTime = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

PathStatus StatusOf(const std::string& path) {
  PathStatus status;
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return status;
  status.found = true;
  status.identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  if (S_ISDIR(st.st_mode)) {
    status.kind = PathStatus::Kind::kFolder;
  } else if (S_ISREG(st.st_mode)) {
    status.kind = PathStatus::Kind::kRegularFile;
    // Mode 0444 is read-only; 0464 is not, as the group may write.
    status.readOnly = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
  } else {
    status.kind = PathStatus::Kind::kOtherFile;
  }
  return status;
}

FileIdentity IdentityOf(const File& file) {
  struct stat st {};
  if (::fstat(file.fd_, &st) != 0) Fail(errno, file.path());
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::string RealPath(const std::string& path) {
  if (path.empty()) return path;
  // With a null buffer realpath allocates the result, which has to be freed here.
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    std::string out = real;
    std::free(real);
    return out;
  }
  const std::string folder = ExtractFilePath(path);
  if (char* real = ::realpath(folder.empty() ? "." : folder.c_str(), nullptr)) {
    std::string out = real;
    std::free(real);
    // The root comes back as "/" and needs no second slash, while "/tmp" becomes "/tmp/".
    if (out.empty() || out.back() != '/') out += '/';
    return out + ExtractFileName(path);
  }
  return path;
}

bool IsReadOnlyFile(const std::string& path) {
  struct stat st {};
  // Unlike StatusOf, this does not ask for a regular file, so a folder without write bits is
  // reported as well.
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::int64_t FileSizeOf(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  return st.st_size;
}

void RenameFile(const std::string& from, const std::string& to) {
  Check(FileOp::kRename, from);
  // An existing file at the target is replaced in one step. Both names must be on one file system,
  // and the error names the source even when the target is at fault.
  if (::rename(from.c_str(), to.c_str()) != 0) Fail(errno, from);
}

void DeleteFile(const std::string& path) {
  Check(FileOp::kDelete, path);
  // Removes the name only: a symlink goes without its target, and a file still open keeps its data
  // until closed.
  if (::unlink(path.c_str()) != 0) Fail(errno, path);
}

void FlushFolder(const std::string& folder) {
  Check(FileOp::kFlush, folder);
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) Fail(errno, folder);
  int rc = ::fsync(fd);
  // Kept for the test below, as close may overwrite it.
  int err = errno;
  ::close(fd);
  // Some file systems cannot sync a folder; that is not a failure of the operation.
  if (rc != 0 && err != EINVAL && err != EROFS) throw InOutError(FlushErrorCode(err), folder);
}

void CopyPermissions(File& file, const std::string& modelPath) {
  struct stat model {};
  // The mask strips the file type and keeps the permission bits: 0100644 becomes 0644.
  if (file.fd_ >= 0 && !modelPath.empty() && ::stat(modelPath.c_str(), &model) == 0 && S_ISREG(model.st_mode))
    ::fchmod(file.fd_, model.st_mode & 07777);
}

void MakeFolders(const std::string& folder, bool privateToUser) {
  // Starts at 1 so that a leading "/" is not made as a folder of its own: "/a/b" gives "/a", then
  // "/a/b".
  for (std::size_t i = 1; i <= folder.size(); ++i) {
    if (i < folder.size() && folder[i] != '/') continue;
    std::string part = folder.substr(0, i);
    // EEXIST is the usual answer for the upper folders; those keep the rights they have, whatever
    // privateToUser says.
    if (::mkdir(part.c_str(), privateToUser ? 0700 : 0755) != 0 && errno != EEXIST)
      throw InOutError(CodeFromErrno(errno), part);
  }
}

std::vector<std::string> ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  // The directory is closed on every way out; for a null pointer the deleter is not called.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "." : folder.c_str()), ::closedir);
  if (!dir) return names;
  // Names come in the order the file system gives them, unsorted.
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  return names;
}

std::string SystemProgramPath() {
  char buffer[PATH_MAX];
  // readlink adds no terminating zero, so the string is built from the returned length. Without
  // /proc the result is empty, which ProgramFolder turns into "./".
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  return std::string(buffer, static_cast<std::size_t>(n));
}

}  // namespace platform

#endif  // !_WIN32
