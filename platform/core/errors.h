// The failures that end an operation where they occur and reach the application's
// default error report. An operation's own refusals are not exceptions: they are shown
// in the program's error box and the operation returns normally.
#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// Base of every failure the default error report shows; what() is the text shown.
class AppError : public std::runtime_error {
 public:
  explicit AppError(const std::string& message) : std::runtime_error(message) {}
};

// A run-time file error with its numeric code (2 "File not found", 100 "Read beyond
// end of file", 101 "Disk full"...).
class InOutError : public AppError {
 public:
  explicit InOutError(int code);
  // The same error on a named file: the text is followed by the file's path in
  // parentheses, so that the user learns which file failed.
  InOutError(int code, const std::string& path);
  // An error whose text says more than the code's text does (what failed, what was done).
  InOutError(int code, const std::string& path, const std::string& text);
  int code() const { return code_; }
  // The file the error is about; empty when it names none.
  const std::string& path() const { return path_; }

 private:
  int code_;
  std::string path_;
};

// The run-time texts of the file error codes; any other code reads "I/O error N".
std::string InOutErrorText(int code);

// Run-time file error codes.
namespace io {
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;  // shown as "Invalid filename"
constexpr int kTooManyOpenFiles = 4;
constexpr int kAccessDenied = 5;
// A file that was to be created exists already (EEXIST), shown as "I/O error 17".
constexpr int kFileExists = 17;
constexpr int kReadBeyondEnd = 100;
constexpr int kDiskFull = 101;
constexpr int kInvalidNumericInput = 106;
// Another program holds the archive's lock. Beyond the errno values, which pass through
// CodeFromErrno unchanged.
constexpr int kArchiveInUse = 150;
// An interrupted change (its undo data lies beside the file) could not be finished.
constexpr int kUnfinishedChange = 151;
// A FIFO, a device, a socket... where a file's data is expected.
constexpr int kNotRegularFile = 152;
// The IMG file and the DIR file of an archive are one file.
constexpr int kSameFile = 153;
// A file position before the file's start.
constexpr int kNegativeSeek = 131;
// The device failed to read or write (EIO).
constexpr int kDeviceError = 154;
// Data written could not be made durable (fsync failed for another reason than space).
constexpr int kFlushFailed = 155;
}  // namespace io

// Maps an errno value to the run-time code above (unknown values keep their number).
int CodeFromErrno(int err);
// The code of a failed flush (fsync) of a file or folder: "Disk full" when space ran
// out, "Could not flush the data to disk" otherwise, never a text about the file's name.
int FlushErrorCode(int err);
#ifdef _WIN32
// The same two for a Windows error code (GetLastError): the run-time codes are the
// system's own numbers where the run-time library took them over (2, 3, 4, 5), the
// other failures map as their POSIX counterparts do.
int CodeFromWin32Error(unsigned long err);
int FlushErrorCodeFromWin32(unsigned long err);
#endif

// A count read from a file was negative.
class RangeError : public AppError {
 public:
  RangeError() : AppError("Range check error") {}
};

// The registry store failed or a value was read with the wrong type.
class RegistryError : public AppError {
 public:
  using AppError::AppError;
};

// The picture reader refused a file ("Cannot open file %s", "Bitmap image is not valid").
class PictureError : public AppError {
 public:
  using AppError::AppError;
};

// The JPEG library stopped with an error ("JPEG error #N").
class JpegError : public AppError {
 public:
  explicit JpegError(int code) : AppError("JPEG error #" + std::to_string(code)), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

// The message the default error report shows: the error's text with a full stop added
// when it does not already end in one.
std::string ErrorReportText(const std::string& message);

}  // namespace platform
