/*
 * Turns system error numbers into the program's own codes, and those codes into text for the user.
 * An errno value passes through CodeFromErrno, or FlushErrorCode after a failed fsync, and the
 * code then goes to an InOutError constructor. InOutErrorText supplies the wording unless the
 * caller brings its own. ErrorReportText adds the closing full stop when the message is displayed.
 */
#include "platform/core/errors.h"

#include <cerrno>

namespace platform {

std::string InOutErrorText(int code) {
  switch (code) {
    case io::kFileNotFound: return "File not found";
    case io::kPathNotFound: return "Invalid filename";
    case io::kTooManyOpenFiles: return "Too many open files";
    case io::kAccessDenied: return "File access denied";
    case io::kArchiveInUse: return "Archive in use by another program";
    case io::kReadBeyondEnd: return "Read beyond end of file";
    case io::kDiskFull: return "Disk full";
    case io::kInvalidNumericInput: return "Invalid numeric input";
    case io::kUnfinishedChange: return "An interrupted change could not be finished";
    case io::kNotRegularFile: return "Not a regular file";
    case io::kSameFile: return "The IMG file and the DIR file are the same file";
    case io::kNegativeSeek: return "Position before the start of the file";
    case io::kDeviceError: return "Device I/O error";
    case io::kFlushFailed: return "Could not flush the data to disk";
    default: return "I/O error " + std::to_string(code);
  }
}

InOutError::InOutError(int code) : AppError(InOutErrorText(code)), code_(code) {}

// An empty path leaves out the parentheses; code 2 with "a.img" reads "File not found (a.img)".
InOutError::InOutError(int code, const std::string& path)
    : AppError(path.empty() ? InOutErrorText(code) : InOutErrorText(code) + " (" + path + ")"), code_(code), path_(path) {}

// The path is stored but not added, so a text that should name the file must contain it.
InOutError::InOutError(int code, const std::string& path, const std::string& text)
    : AppError(text), code_(code), path_(path) {}

int CodeFromErrno(int err) {
  switch (err) {
    case ENOENT: return io::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL: return io::kPathNotFound;
    case EMFILE:
    case ENFILE: return io::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EBUSY: return io::kAccessDenied;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
    case EFBIG: return io::kDiskFull;
    // EIO has the number of "File access denied".
    case EIO: return io::kDeviceError;
    default: return err;
  }
}

int FlushErrorCode(int err) {
  switch (err) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
    case EFBIG: return io::kDiskFull;
    // EIO ends here as kFlushFailed, although CodeFromErrno would make it kDeviceError.
    default: return io::kFlushFailed;
  }
}

std::string ErrorReportText(const std::string& message) {
  // An empty message has no last character to test and becomes ".".
  if (!message.empty() && message.back() == '.') return message;
  return message + ".";
}

}  // namespace platform
