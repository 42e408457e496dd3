// The parts of file access that are the same on every system: paths, the fault hook,
// and the checks built on the system's answers (file_posix.cpp has those).
#include "platform/core/file.h"

#include <algorithm>
#include <utility>

#include "platform/core/errors.h"

namespace platform {
namespace {

// A local static is built on first use, so the hook can be set or tested even while other files'
// globals are still being constructed.
FileFaultHook& FaultHook() {
  static FileFaultHook hook;
  return hook;
}

}  // namespace

void CheckFileFault(FileOp op, const std::string& path) {
  if (FaultHook()) FaultHook()(op, path);
}

void SetFileFaultHook(FileFaultHook hook) { FaultHook() = std::move(hook); }

bool HasFileFaultHook() { return static_cast<bool>(FaultHook()); }

void File::Read(void* buffer, std::size_t size) {
  // The position has already moved past the bytes that were read when this is thrown.
  if (ReadSome(buffer, size) != size) throw InOutError(io::kReadBeyondEnd, path_);
}

void File::Seek(std::int64_t position) {
  CheckFileFault(FileOp::kSeek, path_);
  // No system call is made here, so a position beyond the end is accepted; a later ReadSome there
  // returns 0.
  if (position < 0) throw InOutError(io::kNegativeSeek, path_);
  position_ = position;
}

void File::CopyThroughBuffer(File& source, std::int64_t sourcePos, std::int64_t length, void* buffer,
                             std::size_t bufferSize) {
  while (length > 0) {
    // With 700 bytes left and a 256-byte buffer the chunks are 256, 256 and 188. bufferSize must
    // be above zero, or length would never shrink.
    const auto chunk = static_cast<std::size_t>(std::min<std::int64_t>(length, static_cast<std::int64_t>(bufferSize)));
    source.position_ = sourcePos;
    source.Read(buffer, chunk);
    Write(buffer, chunk);
    sourcePos += static_cast<std::int64_t>(chunk);
    length -= static_cast<std::int64_t>(chunk);
  }
  // Also sets the source's position when length was zero and nothing was read.
  source.position_ = sourcePos;
}

bool SameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  FileIdentity ia, ib;
  // Both lookups must succeed before comparing: two identities left at their defaults are equal,
  // and two missing files would pass as one.
  return IdentityOf(a, ia) && IdentityOf(b, ib) && ia == ib;
}

void CheckWritable(const std::string& path) {
  if (IsReadOnlyFile(path)) throw InOutError(io::kAccessDenied, path);
}

namespace {
bool IsSeparator(char c) {
#ifdef _WIN32
  return c == '/' || c == '\\' || c == ':';
#else
  return c == '/';
#endif
}
std::size_t NameStart(const std::string& path) {
  // Gives the index just after the last separator: 0 without one, the full length when the path
  // ends in one, which makes the name empty.
  std::size_t i = path.size();
  while (i > 0 && !IsSeparator(path[i - 1])) --i;
  return i;
}
}  // namespace

std::string ExtractFileName(const std::string& path) { return path.substr(NameStart(path)); }

std::string ExtractFilePath(const std::string& path) { return path.substr(0, NameStart(path)); }

std::string ExtractFileExt(const std::string& path) {
  std::size_t start = NameStart(path);
  std::size_t dot = path.rfind('.');
  // A dot in a folder name does not count: "a.b/file" has its dot at 1 and its name at 4, so the
  // extension is empty.
  if (dot == std::string::npos || dot < start) return {};
  return path.substr(dot);
}

namespace {
std::string& ProgramPathOverride() {
  static std::string path;
  return path;
}
}  // namespace

void SetProgramPathOverride(const std::string& path) { ProgramPathOverride() = path; }

std::string ProgramPath() {
  if (!ProgramPathOverride().empty()) return ProgramPathOverride();
  return SystemProgramPath();
}

std::string ProgramFolder() {
  std::string path = ProgramPath();
  if (path.empty()) return "./";
  return ExtractFilePath(path);
}

std::string ProgramDocument(const std::string& name, const std::string& installedFolder) {
  const std::string beside = ProgramFolder() + name;
  if (FileExists(beside) || installedFolder.empty()) return beside;
  // Each leading "../" of the installed folder is taken as a step up from the program's
  // folder, so that the path shown has none.
  std::string folder = ProgramFolder();
  std::string rest = installedFolder;
  // From "/usr/bin/", "../share/doc/x/" becomes "/usr/" plus "share/doc/x/". The size test stops
  // the climb at the root "/".
  while (rest.rfind("../", 0) == 0 && folder.size() > 1) {
    folder = ExtractFilePath(folder.substr(0, folder.size() - 1));
    rest.erase(0, 3);
  }
  const std::string installed = folder + rest + name;
  return FileExists(installed) ? installed : beside;
}

}  // namespace platform
