// The parts of file access that are the same on every system: paths, the fault hook,
// and the checks built on the system's answers (file_posix.cpp has those).
#include "platform/core/file.h"

#include <utility>

#include "platform/core/errors.h"

namespace platform {
namespace {

FileFaultHook& FaultHook() {
  static FileFaultHook hook;
  return hook;
}

}  // namespace

void CheckFileFault(FileOp op, const std::string& path) {
  if (FaultHook()) FaultHook()(op, path);
}

void SetFileFaultHook(FileFaultHook hook) { FaultHook() = std::move(hook); }

bool SameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  FileIdentity ia, ib;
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

}  // namespace platform
