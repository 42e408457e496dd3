// File access on Windows: handles of CreateFileW that let other programs read, rename
// and delete the file while it is open (as POSIX systems do), positioned reads and
// writes, 64-bit sizes, and paths in their long form.
#include "platform/core/file.h"

#ifdef _WIN32

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "platform/core/errors.h"
#include "platform/core/win32.h"

namespace platform {
namespace win32 {

std::wstring Wide(std::string_view text) {
  if (text.empty()) return {};
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::string Narrow(std::wstring_view text) {
  if (text.empty()) return {};
  const int n =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0)
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring SystemPath(const std::string& path) {
  const std::wstring wide = Wide(path);
  if (wide.empty()) return wide;
  const auto isSep = [](wchar_t c) { return c == L'\\' || c == L'/'; };
  // Already in a form the system takes as it is.
  if (wide.size() >= 4 && isSep(wide[0]) && isSep(wide[1]) && (wide[2] == L'?' || wide[2] == L'.') && isSep(wide[3]))
    return wide;
  DWORD size = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return wide;
  std::wstring full(size, L'\0');
  size = ::GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  if (size == 0 || size >= full.size()) return wide;
  full.resize(size);
  // A device name ("NUL", "COM1") comes back as a device path.
  if (full.size() >= 4 && full.compare(0, 4, L"\\\\.\\") == 0) return full;
  if (full.size() >= 2 && full[0] == L'\\' && full[1] == L'\\') return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::string FromSystemPath(std::wstring_view path) {
  if (path.substr(0, 8) == L"\\\\?\\UNC\\") return "\\\\" + Narrow(path.substr(8));
  if (path.substr(0, 4) == L"\\\\?\\") return Narrow(path.substr(4));
  return Narrow(path);
}

void Fail(unsigned long error, const std::string& path) { throw InOutError(CodeFromWin32Error(error), path); }

}  // namespace win32

namespace {

using win32::Fail;
using win32::SystemPath;
using win32::UniqueHandle;

void Check(FileOp op, const std::string& path) { CheckFileFault(op, path); }

HANDLE Native(void* handle) { return static_cast<HANDLE>(handle); }

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A handle for asking about a file or folder (after links), without reading it.
UniqueHandle OpenForQuery(const std::string& path) {
  if (path.empty()) return UniqueHandle();
  return UniqueHandle(::CreateFileW(SystemPath(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

bool Attributes(const std::string& path, WIN32_FILE_ATTRIBUTE_DATA& data) {
  return !path.empty() && ::GetFileAttributesExW(SystemPath(path).c_str(), GetFileExInfoStandard, &data) != 0;
}

void CloseNative(void*& handle) {
  if (handle != nullptr) ::CloseHandle(Native(std::exchange(handle, nullptr)));
}

OVERLAPPED At(std::int64_t position) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(position));
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(position) >> 32);
  return at;
}

}  // namespace

File::~File() { CloseNative(handle_); }

File::File(File&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), position_(other.position_), path_(std::move(other.path_)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    CloseNative(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
    position_ = other.position_;
    path_ = std::move(other.path_);
  }
  return *this;
}

void File::Open(const std::string& path, OpenMode mode) {
  CloseNative(handle_);
  Check(FileOp::kOpen, path);
  if (path.empty()) throw InOutError(io::kFileNotFound);
  DWORD access = GENERIC_READ;
  DWORD disposition = OPEN_EXISTING;
  switch (mode) {
    case OpenMode::kRead: break;
    case OpenMode::kReadWrite: access |= GENERIC_WRITE; break;
    case OpenMode::kCreate:
      access |= GENERIC_WRITE;
      disposition = OPEN_ALWAYS;  // truncated below, once it is known to be a file
      break;
    case OpenMode::kCreateNew:
      // Fails with ERROR_FILE_EXISTS on any existing name, a link's too.
      access |= GENERIC_WRITE;
      disposition = CREATE_NEW;
      break;
  }
  HANDLE h =
      ::CreateFileW(SystemPath(path).c_str(), access, kShareAll, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  // A folder cannot be opened as a file: "File access denied", as on POSIX systems.
  if (h == INVALID_HANDLE_VALUE) Fail(::GetLastError(), path);
  UniqueHandle owner(h);
  // Pipes, consoles, printers and the NUL device are no files.
  if (::GetFileType(h) != FILE_TYPE_DISK) throw InOutError(io::kNotRegularFile, path);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(h, &info)) Fail(::GetLastError(), path);
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) throw InOutError(io::kAccessDenied, path);
  // A read-only file is never written, also where the system would let this user (an
  // administrator's backup rights, Wine run as root).
  if (mode != OpenMode::kRead && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY))
    throw InOutError(io::kAccessDenied, path);
  if (mode == OpenMode::kCreate && (info.nFileSizeHigh != 0 || info.nFileSizeLow != 0)) {
    LARGE_INTEGER zero{};
    if (!::SetFilePointerEx(h, zero, nullptr, FILE_BEGIN) || !::SetEndOfFile(h)) Fail(::GetLastError(), path);
  }
  handle_ = owner.release();
  position_ = 0;
  path_ = path;
}

bool File::OpenUnnamed(const std::string& path) {
  CloseNative(handle_);
  Check(FileOp::kOpen, path);
  // Windows has no files without a name: a named file is the way.
  return false;
}

void File::LinkAs(const std::string& path) {
  Check(FileOp::kRename, path);
  // Never reached: OpenUnnamed opens nothing here.
  throw InOutError(io::kAccessDenied, path);
}

std::size_t File::ReadSome(void* buffer, std::size_t size) {
  Check(FileOp::kRead, path_);
  auto* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
    OVERLAPPED at = At(position_ + static_cast<std::int64_t>(done));
    DWORD n = 0;
    if (!::ReadFile(Native(handle_), out + done, chunk, &n, &at)) {
      const DWORD err = ::GetLastError();
      if (err == ERROR_HANDLE_EOF) break;
      Fail(err, path_);
    }
    if (n == 0) break;
    done += n;
  }
  position_ += static_cast<std::int64_t>(done);
  return done;
}

void File::Write(const void* buffer, std::size_t size) {
  Check(FileOp::kWrite, path_);
  const auto* in = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
    OVERLAPPED at = At(position_ + static_cast<std::int64_t>(done));
    DWORD n = 0;
    if (!::WriteFile(Native(handle_), in + done, chunk, &n, &at)) Fail(::GetLastError(), path_);
    if (n == 0) throw InOutError(io::kDiskFull, path_);
    done += n;
  }
  position_ += static_cast<std::int64_t>(done);
}

void File::CopyFrom(File& source, std::int64_t sourcePos, std::int64_t length, void* buffer, std::size_t bufferSize) {
  if (sourcePos < 0) throw InOutError(io::kNegativeSeek, source.path_);
  CopyThroughBuffer(source, sourcePos, length, buffer, bufferSize);
}

File File::Duplicate() const {
  File copy;
  HANDLE process = ::GetCurrentProcess();
  HANDLE h = nullptr;
  if (!::DuplicateHandle(process, Native(handle_), process, &h, 0, FALSE, DUPLICATE_SAME_ACCESS))
    Fail(::GetLastError(), path_);
  copy.handle_ = h;
  copy.position_ = position_;
  copy.path_ = path_;
  return copy;
}

void File::StartWriteback(std::int64_t, std::int64_t) {
  // Windows has no call that starts the write-out without waiting for it.
}

// A buffered handle's cached pages cannot be given up by range on Windows; the cache
// manager drops an unused file's pages by itself.
bool File::DropsCachedPages() { return false; }

void File::DropCachedPages(std::int64_t, std::int64_t) const {}

std::int64_t File::Size() const {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(Native(handle_), &size)) Fail(::GetLastError(), path_);
  return size.QuadPart;
}

void File::Truncate(std::int64_t size) {
  Check(FileOp::kTruncate, path_);
  LARGE_INTEGER to{};
  to.QuadPart = size;
  if (!::SetFilePointerEx(Native(handle_), to, nullptr, FILE_BEGIN) || !::SetEndOfFile(Native(handle_)))
    Fail(::GetLastError(), path_);
}

void File::Flush() {
  Check(FileOp::kFlush, path_);
  if (!::FlushFileBuffers(Native(handle_))) throw InOutError(FlushErrorCodeFromWin32(::GetLastError()), path_);
}

void File::Close() {
  if (handle_ == nullptr) return;
  Check(FileOp::kClose, path_);
  HANDLE h = Native(std::exchange(handle_, nullptr));
  if (!::CloseHandle(h)) Fail(::GetLastError(), path_);
}

bool FileExists(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  return Attributes(path, data) && !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsRegularFile(const std::string& path) {
  UniqueHandle h = OpenForQuery(path);
  if (!h.valid() || ::GetFileType(h.get()) != FILE_TYPE_DISK) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  return ::GetFileInformationByHandle(h.get(), &info) && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

namespace {
FileIdentity IdentityFromInfo(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}
}  // namespace

bool IdentityOf(const std::string& path, FileIdentity& out) {
  UniqueHandle h = OpenForQuery(path);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!h.valid() || !::GetFileInformationByHandle(h.get(), &info)) return false;
  out = IdentityFromInfo(info);
  return true;
}

bool StampOf(const std::string& path, FileStamp& out) {
  UniqueHandle h = OpenForQuery(path);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!h.valid() || !::GetFileInformationByHandle(h.get(), &info)) return false;
  out.identity = IdentityFromInfo(info);
  out.size = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
  out.writeTime = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                            info.ftLastWriteTime.dwLowDateTime);
  return true;
}

// The same answers as the single look-ups, asked one by one: Windows has no one call
// that gives them all for a path through its links.
PathStatus StatusOf(const std::string& path) {
  PathStatus status;
  status.found = IdentityOf(path, status.identity);
  if (FileExists(path)) {
    status.kind = IsRegularFile(path) ? PathStatus::Kind::kRegularFile : PathStatus::Kind::kOtherFile;
    status.readOnly = status.kind == PathStatus::Kind::kRegularFile && IsReadOnlyFile(path);
  } else if (DirectoryExists(path)) {
    status.kind = PathStatus::Kind::kFolder;
  }
  return status;
}

FileIdentity IdentityOf(const File& file) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(Native(file.handle_), &info)) Fail(::GetLastError(), file.path());
  return IdentityFromInfo(info);
}

namespace {
// The final path of an existing file or folder (links and junctions resolved).
bool FinalPath(const std::string& path, std::string& out) {
  UniqueHandle h = OpenForQuery(path);
  if (!h.valid()) return false;
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetFinalPathNameByHandleW(h.get(), buffer.data(), static_cast<DWORD>(buffer.size()),
                                                FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return false;
    if (n < buffer.size()) {
      buffer.resize(n);
      break;
    }
    buffer.resize(n + 1);
  }
  out = win32::FromSystemPath(buffer);
  return true;
}
}  // namespace

std::string RealPath(const std::string& path) {
  if (path.empty()) return path;
  std::string out;
  if (FinalPath(path, out)) return out;
  const std::string folder = ExtractFilePath(path);
  if (FinalPath(folder.empty() ? "." : folder, out)) {
    if (out.empty() || (out.back() != '\\' && out.back() != '/')) out += '\\';
    return out + ExtractFileName(path);
  }
  return path;
}

bool IsReadOnlyFile(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  return Attributes(path, data) && !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
         (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY);
}

bool DirectoryExists(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  return Attributes(path, data) && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::int64_t FileSizeOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!Attributes(path, data) || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return -1;
  return static_cast<std::int64_t>((std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow);
}

namespace {
// A virus scanner or an indexer may hold a file that was just written for a moment:
// a replace or delete that the system refuses for that reason is tried again for about
// a second before it is reported.
template <typename Action>
bool WithRetry(Action action) {
  for (int attempt = 0;; ++attempt) {
    if (action()) return true;
    const DWORD err = ::GetLastError();
    if (attempt >= 10 || (err != ERROR_ACCESS_DENIED && err != ERROR_SHARING_VIOLATION && err != ERROR_LOCK_VIOLATION))
      return false;
    ::Sleep(static_cast<DWORD>(10 * (attempt + 1)));
    ::SetLastError(err);
  }
}
// MoveFileExW refuses to replace a target that a handle holds open, even one that shares
// deletion, as the archive lock's handle on an IMG does (FileLock). The system's POSIX
// rename (Windows 10 1607 and later, on NTFS) replaces it: the open handles stay valid on
// the replaced file. It is not written through; NTFS journals it as it does every change
// of a folder. False, with the error of the first attempt kept, where the system or the
// file system does not have it.
bool ReplaceOpenTarget(const std::wstring& from, const std::wstring& to) {
  const DWORD refused = ::GetLastError();
  // FILE_RENAME_INFO with its flags member (the union of ReplaceIfExists and Flags), as
  // the headers declare it for Windows 10; defined here for every SDK.
  struct RenameInfo {
    DWORD flags;
    HANDLE rootDirectory;
    DWORD fileNameLength;
    WCHAR fileName[1];
  };
  constexpr int kFileRenameInfoEx = 22;  // FILE_INFO_BY_HANDLE_CLASS
  constexpr DWORD kReplaceIfExists = 0x1, kPosixSemantics = 0x2;
  UniqueHandle source(::CreateFileW(from.c_str(), DELETE | SYNCHRONIZE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  bool renamed = false;
  if (source.valid()) {
    const std::size_t nameBytes = to.size() * sizeof(WCHAR);
    std::vector<unsigned char> buffer(offsetof(RenameInfo, fileName) + nameBytes + sizeof(WCHAR), 0);
    auto* info = reinterpret_cast<RenameInfo*>(buffer.data());
    info->flags = kReplaceIfExists | kPosixSemantics;
    info->rootDirectory = nullptr;
    info->fileNameLength = static_cast<DWORD>(nameBytes);
    std::copy(to.begin(), to.end(), info->fileName);
    renamed = ::SetFileInformationByHandle(source.get(), static_cast<FILE_INFO_BY_HANDLE_CLASS>(kFileRenameInfoEx),
                                           info, static_cast<DWORD>(buffer.size())) != 0;
  }
  if (!renamed) ::SetLastError(refused);
  return renamed;
}

}  // namespace

void RenameFile(const std::string& from, const std::string& to) {
  Check(FileOp::kRename, from);
  const std::wstring wfrom = SystemPath(from), wto = SystemPath(to);
  // Replaces the target in one step, as rename does on POSIX systems; written through,
  // so that the rename is on disk when this returns.
  if (!WithRetry([&] {
        return ::MoveFileExW(wfrom.c_str(), wto.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0 ||
               (::GetLastError() == ERROR_ACCESS_DENIED && ReplaceOpenTarget(wfrom, wto));
      }))
    Fail(::GetLastError(), from);
}

void DeleteFile(const std::string& path) {
  Check(FileOp::kDelete, path);
  const std::wstring wpath = SystemPath(path);
  if (!WithRetry([&] { return ::DeleteFileW(wpath.c_str()) != 0; })) Fail(::GetLastError(), path);
}

void FlushFolder(const std::string& folder) {
  Check(FileOp::kFlush, folder);
  // Renames are written through (above) and NTFS journals the folders' changes: there
  // is nothing to flush, but a folder that is not there is a failure as elsewhere.
  UniqueHandle h = OpenForQuery(folder.empty() ? "." : folder);
  if (!h.valid()) Fail(::GetLastError(), folder);
}

void CopyPermissions(File& file, const std::string& modelPath) {
  // What a user set on the file and sees: hidden, system, left out of the index. The
  // file's rights come from its folder, as for every new file.
  constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  WIN32_FILE_ATTRIBUTE_DATA model{};
  if (file.handle_ == nullptr || !Attributes(modelPath, model) ||
      (model.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) ||
      !(model.dwFileAttributes & kKept))
    return;
  FILE_BASIC_INFO info{};
  if (!::GetFileInformationByHandleEx(Native(file.handle_), FileBasicInfo, &info, sizeof info)) return;
  info.FileAttributes = (info.FileAttributes & ~FILE_ATTRIBUTE_NORMAL) | (model.dwFileAttributes & kKept);
  // Times of 0 are left as they are; a time set here would stop the system's own updates.
  info.CreationTime.QuadPart = info.LastAccessTime.QuadPart = info.LastWriteTime.QuadPart = 0;
  info.ChangeTime.QuadPart = 0;
  ::SetFileInformationByHandle(Native(file.handle_), FileBasicInfo, &info, sizeof info);
}

void MakeFolders(const std::string& folder, bool) {
  // The user's own folders are private to the user already, by the rights they inherit.
  const auto isSep = [](char c) { return c == '/' || c == '\\'; };
  std::size_t start = 0;
  if (folder.size() >= 2 && folder[1] == ':') {
    start = 2;  // a drive
  } else if (folder.size() >= 2 && isSep(folder[0]) && isSep(folder[1])) {
    // \\server\share (or \\?\C:): the first two parts are no folders to create.
    int parts = 0;
    for (start = 2; start < folder.size() && parts < 2; ++start)
      if (isSep(folder[start])) ++parts;
  }
  for (std::size_t i = start + 1; i <= folder.size(); ++i) {
    if (i < folder.size() && !isSep(folder[i])) continue;
    if (isSep(folder[i - 1])) continue;
    const std::string part = folder.substr(0, i);
    if (!::CreateDirectoryW(SystemPath(part).c_str(), nullptr)) {
      const DWORD err = ::GetLastError();
      if (err != ERROR_ALREADY_EXISTS && !(err == ERROR_ACCESS_DENIED && DirectoryExists(part))) Fail(err, part);
    }
  }
}

std::vector<std::string> ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  std::wstring pattern = SystemPath(folder.empty() ? "." : folder);
  if (pattern.empty()) return names;
  if (pattern.back() != L'\\') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found{};
  HANDLE h = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                FIND_FIRST_EX_LARGE_FETCH);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(win32::Narrow(name));
  } while (::FindNextFileW(h, &found));
  ::FindClose(h);
  return names;
}

std::string SystemProgramPath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) {
      buffer.resize(n);
      return win32::FromSystemPath(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace platform

#endif  // _WIN32
