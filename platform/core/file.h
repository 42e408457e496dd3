// Run-time file access: every failure raises InOutError with the run-time code, and a
// read or write that moves fewer bytes than asked is an error too. Files are held only
// for the length of one operation (RAII).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

enum class OpenMode {
  kRead,       // existing file, reading only
  kReadWrite,  // existing file, reading and writing
  kCreate,     // create, or truncate an existing file; reading and writing
  kCreateNew,  // create a file that does not exist yet, reading and writing; a name that
               // exists (also as a symlink, dangling or not) raises io::kFileExists
};

// Every mode opens regular files only: a FIFO, a device or a socket is refused with
// io::kNotRegularFile (naming the path) without waiting for another program, and
// nothing is truncated or created then. kCreateNew fails with io::kFileExists when
// anything, a link included, already has the name.

struct FileIdentity;

class File {
 public:
  File() = default;
  File(const std::string& path, OpenMode mode) { Open(path, mode); }
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;

  void Open(const std::string& path, OpenMode mode);
  // Opens a new file for reading and writing that has no name yet, in the folder of
  // path, which names it in messages meanwhile; it is gone when it is closed unless
  // LinkAs gives it a name first, so that not even a killed program leaves it behind.
  // False where the system or the file system has no such files (Windows, some file
  // systems), or when it cannot be made there: nothing is open then, and a named file
  // is the way.
  bool OpenUnnamed(const std::string& path);
  // Gives the file opened by OpenUnnamed the name path, in the folder it was opened in.
  // A name that is taken, by a link too, is never replaced: that is io::kFileExists.
  void LinkAs(const std::string& path);
#ifdef _WIN32
  bool IsOpen() const { return handle_ != nullptr; }
#else
  bool IsOpen() const { return fd_ >= 0; }
#endif
  const std::string& path() const { return path_; }

  // Reads exactly size bytes at the current position; fewer is "Read beyond end of file".
  void Read(void* buffer, std::size_t size);
  // Reads up to size bytes; returns how many were read (0 at the end of the file).
  std::size_t ReadSome(void* buffer, std::size_t size);
  // Writes exactly size bytes at the current position.
  void Write(const void* buffer, std::size_t size);

  // Copies length bytes of source, from its byte position sourcePos, to this file's
  // position, through buffer (reads and writes of bufferSize bytes); both positions move
  // on. A source that ends early raises "Read beyond end of file".
  void CopyFrom(File& source, std::int64_t sourcePos, std::int64_t length, void* buffer, std::size_t bufferSize);

  void Seek(std::int64_t position);
  std::int64_t Position() const { return position_; }
  std::int64_t Size() const;
  void Truncate(std::int64_t size);
  // Makes everything written so far durable (fsync).
  void Flush();
  // Asks the system to start writing the byte range out now, without waiting, so that a
  // later Flush has less left to do. Best effort: nothing is reported. Like
  // DropCachedPages it is no operation the fault hook sees, and it may run on another
  // thread than the file's writes (never beside its Close).
  void StartWriteback(std::int64_t offset, std::int64_t length);
  // Whether DropCachedPages does anything on this system.
  static bool DropsCachedPages();
  // Tells the system that the byte range will not be read again, so that its cached
  // pages are given up now rather than when the file's last handle and name go. Best
  // effort: nothing is reported, the file's contents are untouched, and a range read
  // again later comes from the disk. It may run on another thread than the file's reads
  // (never beside its Close).
  void DropCachedPages(std::int64_t offset, std::int64_t length) const;
  // Closes the file; a failing close is reported, unlike the destructor's.
  void Close();
  // Another handle of the same open file, with a position of its own, for reading it on
  // another thread: the reads of both give the same bytes, and neither moves the other's
  // position.
  File Duplicate() const;

  friend FileIdentity IdentityOf(const File& file);
  friend void CopyPermissions(File& file, const std::string& modelPath);

 private:
  // The rest of a copy through buffer; the source's position ends past what was read.
  void CopyThroughBuffer(File& source, std::int64_t sourcePos, std::int64_t length, void* buffer,
                         std::size_t bufferSize);

#ifdef _WIN32
  void* handle_ = nullptr;  // the system's HANDLE, opened with sharing that allows rename and delete
#else
  int fd_ = -1;
#endif
  std::int64_t position_ = 0;
  std::string path_;
};

bool FileExists(const std::string& path);
// Whether path names a regular file (after symlinks).
bool IsRegularFile(const std::string& path);

// Which file on disk a path reaches (after symlinks): two paths that give the same
// identity are one file.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};
// Nothing when the path reaches no file.
bool IdentityOf(const std::string& path, FileIdentity& out);
// What a path reaches (after symlinks), looked at once where the system can: found
// (IdentityOf), and then a folder (DirectoryExists), a regular file (IsRegularFile)
// read-only or not (IsReadOnlyFile), or another file (a device, a FIFO).
struct PathStatus {
  enum class Kind { kNone, kFolder, kRegularFile, kOtherFile };
  Kind kind = Kind::kNone;
  bool readOnly = false;  // a regular file whose permission bits (attribute) allow no write
  bool found = false;     // identity is the file's
  FileIdentity identity;
};
PathStatus StatusOf(const std::string& path);
FileIdentity IdentityOf(const File& file);
// What tells a later look whether a file was written since it was read: which file the
// path reaches, its size and its last write time (in the system's units).
struct FileStamp {
  FileIdentity identity;
  std::int64_t size = -1;
  std::int64_t writeTime = 0;
  bool operator==(const FileStamp&) const = default;
};
// Nothing when the path reaches no file.
bool StampOf(const std::string& path, FileStamp& out);
// The same path, or two paths that reach one file.
bool SameFile(const std::string& a, const std::string& b);

// The path with every symlink resolved, also in the folders: the file that writing
// through path changes. For a file that does not exist (yet), its folder's real path
// and its name; when even the folder cannot be resolved, path itself.
std::string RealPath(const std::string& path);

// Gives file the permission bits of modelPath, when that is a regular file (a DIR that
// was a link to a device must not hand its 0666 on). Best effort: nothing is reported.
// On Windows, where a file's rights come from its folder, it gives the file the model's
// hidden, system and not-indexed attributes.
void CopyPermissions(File& file, const std::string& modelPath);

// Read-only by its permission bits: no write bit is set, for anyone (on Windows: by
// its read-only attribute). Such a file is never written, also for a user (root) whom
// the system would let write it.
bool IsReadOnlyFile(const std::string& path);
// Raises io::kAccessDenied, naming the path, for a read-only file.
void CheckWritable(const std::string& path);
bool DirectoryExists(const std::string& path);
// Length of a file found by a directory search; -1 when there is none.
std::int64_t FileSizeOf(const std::string& path);
void RenameFile(const std::string& from, const std::string& to);
void DeleteFile(const std::string& path);
// Makes a rename or delete inside the folder durable.
void FlushFolder(const std::string& folder);
// Creates folder and every missing folder above it; the new ones are readable by their
// owner only when privateToUser. Raises InOutError naming the folder that failed.
void MakeFolders(const std::string& folder, bool privateToUser);
// The names in folder (empty: the current folder), without "." and ".."; nothing when
// it cannot be read.
std::vector<std::string> ListFolder(const std::string& folder);

// Path helpers on '/' (and '\' on Windows) separators.
std::string ExtractFileName(const std::string& path);  // after the last separator
std::string ExtractFilePath(const std::string& path);  // up to and with the last separator
std::string ExtractFileExt(const std::string& path);   // from the last '.' of the name, with it

// Folder of the running program, with its trailing separator.
std::string ProgramFolder();
// Full path of the running program file.
std::string ProgramPath();
// For tests: makes ProgramPath (and so ProgramFolder) report another program file;
// an empty path restores the real one.
void SetProgramPathOverride(const std::string& path);
// A document that comes with the program, such as its ReadMe.txt: the file of that name
// in the program's folder (a build tree, a folder unpacked from a zip), else the one in
// installedFolder, a folder given relative to the program's folder (an installed
// program keeps its documents apart, e.g. "../share/doc/<package>/"); the path in the
// program's folder when neither exists.
std::string ProgramDocument(const std::string& name, const std::string& installedFolder);

// Fault injection for tests: a hook that sees every file operation before it happens
// and may throw (as the operation failing) or end the process (as a crash would). A
// rename names the file it moves, a LinkAs (a rename too) the name it gives, and the
// open of an unnamed file the path it was given.
enum class FileOp { kOpen, kRead, kWrite, kSeek, kTruncate, kFlush, kClose, kRename, kDelete };
using FileFaultHook = std::function<void(FileOp op, const std::string& path)>;
void SetFileFaultHook(FileFaultHook hook);
// Whether a fault hook is set: work that would otherwise run on several threads keeps to
// one then, so that the hook sees the operations in one order.
bool HasFileFaultHook();

// For the system's implementation (file_posix.cpp): runs the fault hook before each
// operation, and tells the running program's file as the system knows it.
void CheckFileFault(FileOp op, const std::string& path);
std::string SystemProgramPath();

}  // namespace platform
