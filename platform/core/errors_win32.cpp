// Windows error codes as run-time file error codes.
#include "platform/core/errors.h"

#ifdef _WIN32

#include "platform/core/win32.h"

namespace platform {
namespace {
// Not named by every SDK's headers.
constexpr unsigned long kDiskQuotaExceeded = 1295;
}  // namespace

int CodeFromWin32Error(unsigned long err) {
  switch (err) {
    // A missing folder on the way, as ENOENT on POSIX systems.
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return io::kFileNotFound;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_PARAMETER:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return io::kPathNotFound;
    case ERROR_TOO_MANY_OPEN_FILES: return io::kTooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_CANT_ACCESS_FILE:
    case ERROR_DELETE_PENDING:
    case ERROR_NOT_SUPPORTED: return io::kAccessDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case kDiskQuotaExceeded:
    case ERROR_FILE_TOO_LARGE: return io::kDiskFull;
    case ERROR_HANDLE_EOF: return io::kReadBeyondEnd;
    case ERROR_NEGATIVE_SEEK: return io::kNegativeSeek;
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
    case ERROR_NOT_READY:
    case ERROR_SECTOR_NOT_FOUND: return io::kDeviceError;
    // As EEXIST on POSIX systems, so that both show "I/O error 17".
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return io::kFileExists;
    default: return static_cast<int>(err);
  }
}

int FlushErrorCodeFromWin32(unsigned long err) {
  switch (err) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case kDiskQuotaExceeded: return io::kDiskFull;
    default: return io::kFlushFailed;
  }
}

}  // namespace platform

#endif  // _WIN32
