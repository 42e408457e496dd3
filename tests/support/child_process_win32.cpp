// Other programs run by the tests, on Windows: CreateProcessW with a command line quoted
// as the C run-time splits it, anonymous pipes for the standard streams and the exit
// code of the process. Only the ends of the pipes a program is meant to have are
// inheritable, and only while it is being started, so that no program keeps another's
// input open (it would never read the end of it).
#include "tests/support/child_process.h"

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <mutex>
#include <utility>

#include "platform/core/file.h"
#include "platform/core/win32.h"

namespace test_support {
namespace {

using platform::win32::Wide;

// A handle closed when it goes out of scope or is reset.
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
  ~UniqueHandle() { reset(); }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE get() const { return handle_; }
  HANDLE release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }
  void reset(HANDLE handle = INVALID_HANDLE_VALUE) {
    if (valid()) ::CloseHandle(handle_);
    handle_ = handle;
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// One argument as CommandLineToArgvW and the C run-time read it back: quoted when it is
// empty or holds a blank or a quote; a quote is escaped with a backslash, and the
// backslashes before a quote or before the closing quote are doubled.
std::wstring Quoted(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') backslashes = backslashes * 2 + 1;
    out.append(backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  out += L'"';
  return out;
}

std::wstring CommandLine(const std::wstring& program, const std::vector<std::string>& args) {
  std::wstring line = Quoted(program);
  for (const std::string& a : args) line += L" " + Quoted(Wide(a));
  return line;
}

// The program's file: the name as given, or with ".exe" when the build's programs are
// named without it by the tests.
std::wstring ProgramFile(const std::string& program) {
  std::wstring path = Wide(program);
  std::replace(path.begin(), path.end(), L'/', L'\\');
  if (platform::ExtractFileExt(program).empty() && ::GetFileAttributesW((path + L".exe").c_str()) != INVALID_FILE_ATTRIBUTES)
    path += L".exe";
  return path;
}

bool SameNameIgnoringCase(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) { return std::towupper(x) == std::towupper(y); });
}

// This process's environment with the given variables set (names without case, as the
// system has them), sorted by name as the system keeps the block.
std::wstring EnvironmentBlock(const std::vector<std::pair<std::string, std::string>>& environment) {
  std::vector<std::wstring> entries;
  if (wchar_t* block = ::GetEnvironmentStringsW()) {
    for (const wchar_t* e = block; *e; e += std::wcslen(e) + 1) {
      const std::wstring entry = e;
      const std::size_t equals = entry.find(L'=', 1);  // "=C:=C:\..." names start with '='
      bool replaced = false;
      for (const auto& [name, value] : environment)
        replaced = replaced || (equals != std::wstring::npos && SameNameIgnoringCase(entry.substr(0, equals), Wide(name)));
      if (!replaced) entries.push_back(entry);
    }
    ::FreeEnvironmentStringsW(block);
  }
  for (const auto& [name, value] : environment) entries.push_back(Wide(name + "=" + value));
  std::stable_sort(entries.begin(), entries.end(), [](const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_LESS_THAN;
  });
  std::wstring out;
  for (const std::wstring& e : entries) out += e + L'\0';
  out += L'\0';
  return out;
}

// A pipe whose ends this process keeps to itself.
bool MakePipe(UniqueHandle& read, UniqueHandle& write) {
  HANDLE r = nullptr, w = nullptr;
  if (!::CreatePipe(&r, &w, nullptr, 0)) return false;
  read.reset(r);
  write.reset(w);
  return true;
}

// Reads what a pipe holds now, without waiting for more; false at its end.
bool ReadAvailable(HANDLE pipe, std::string& text) {
  DWORD available = 0;
  if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) return false;  // broken: its end
  while (available > 0) {
    char buffer[4096];
    DWORD got = 0;
    if (!::ReadFile(pipe, buffer, std::min<DWORD>(available, sizeof buffer), &got, nullptr) || got == 0) return false;
    text.append(buffer, got);
    available -= got;
  }
  return true;
}

// Reads both pipes of a program until it has ended, then what they still hold. The
// end of a pipe is not waited for: a process the program started may have inherited
// its output and keep it open (Wine's desktop process, started by a window program,
// does).
void ReadUntilEnd(HANDLE process, HANDLE out, HANDLE err, std::string& outText, std::string& errText) {
  bool outOpen = true, errOpen = true;
  for (;;) {
    const bool ended = ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    if (outOpen) outOpen = ReadAvailable(out, outText);
    if (errOpen) errOpen = ReadAvailable(err, errText);
    if (ended || (!outOpen && !errOpen)) break;
    ::WaitForSingleObject(process, 5);
  }
}

// The exit code; -1 for a process ended by an exception (codes 0xC0000000 and above).
int ExitCode(HANDLE process) {
  DWORD code = 0;
  if (!::GetExitCodeProcess(process, &code) || code >= 0xC0000000u) return -1;
  return static_cast<int>(code);
}

// Starts a program with the given standard handles, which it inherits through copies
// that are inheritable only while it starts (one program starts at a time), so that no
// other program the tests start gets them. Returns its process handle, or null.
HANDLE Start(const std::string& program, const std::vector<std::string>& args, HANDLE input, HANDLE output,
             HANDLE error, const std::wstring* environment, const std::string& workingFolder) {
  static std::mutex starting;
  std::lock_guard<std::mutex> lock(starting);
  // Inheritable copies of the three handles, closed again once the program has them.
  HANDLE handles[3] = {input, output, error};
  UniqueHandle copies[3];
  for (int i = 0; i < 3; ++i) {
    HANDLE copy = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), handles[i], ::GetCurrentProcess(), &copy, 0, TRUE,
                           DUPLICATE_SAME_ACCESS))
      return nullptr;
    copies[i].reset(copy);
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = copies[0].get();
  startup.hStdOutput = copies[1].get();
  startup.hStdError = copies[2].get();
  const std::wstring file = ProgramFile(program);
  std::wstring line = CommandLine(file, args);
  const std::wstring folder = Wide(workingFolder);
  PROCESS_INFORMATION info{};
  if (!::CreateProcessW(file.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW,
                        environment ? const_cast<wchar_t*>(environment->c_str()) : nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &info))
    return nullptr;
  ::CloseHandle(info.hThread);
  return info.hProcess;
}

}  // namespace

std::string ProgramsFolder() { return platform::ExtractFilePath(platform::SystemProgramPath()); }

std::string PrintedLines(std::string_view lines) {
  std::string out;
  for (char c : lines) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::pair<std::string, std::string>>& environment,
                      const std::string& workingFolder) {
  ProgramRun run;
  UniqueHandle outRead, outWrite, errRead, errWrite;
  UniqueHandle input(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!input.valid() || !MakePipe(outRead, outWrite) || !MakePipe(errRead, errWrite)) {
    run.err = "cannot make the pipes for " + program;
    return run;
  }
  const std::wstring block = EnvironmentBlock(environment);
  UniqueHandle process(Start(program, args, input.get(), outWrite.get(), errWrite.get(), &block, workingFolder));
  // This process's ends of the program's output are closed, so that each pipe ends with
  // the program; both are read in turn, so that neither fills while the other is waited on.
  outWrite.reset();
  errWrite.reset();
  if (!process.valid()) {
    run.err = "cannot start " + program;
    return run;
  }
  ReadUntilEnd(process.get(), outRead.get(), errRead.get(), run.out, run.err);
  ::WaitForSingleObject(process.get(), INFINITE);
  run.code = ExitCode(process.get());
  return run;
}

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args) {
  UniqueHandle inRead, inWrite, outRead, outWrite;
  if (!MakePipe(inRead, inWrite) || !MakePipe(outRead, outWrite)) return;
  HANDLE process = Start(program, args, inRead.get(), outWrite.get(), ::GetStdHandle(STD_ERROR_HANDLE), nullptr, {});
  if (process == nullptr) return;
  pid_ = reinterpret_cast<std::intptr_t>(process);
  input_ = reinterpret_cast<std::intptr_t>(inWrite.release());
  output_ = reinterpret_cast<std::intptr_t>(outRead.release());
}

ChildProcess::~ChildProcess() {
  Wait();
  if (output_ >= 0) ::CloseHandle(reinterpret_cast<HANDLE>(output_));
}

std::string ChildProcess::ReadLine() {
  std::string line;
  char c = 0;
  DWORD got = 0;
  while (output_ >= 0 && ::ReadFile(reinterpret_cast<HANDLE>(output_), &c, 1, &got, nullptr) && got == 1 && c != '\n')
    line += c;
  // A line ends in CR LF here.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

void ChildProcess::CloseInput() {
  if (input_ >= 0) ::CloseHandle(reinterpret_cast<HANDLE>(input_));
  input_ = -1;
}

int ChildProcess::Wait() {
  CloseInput();
  if (pid_ > 0) {
    HANDLE process = reinterpret_cast<HANDLE>(pid_);
    ::WaitForSingleObject(process, INFINITE);
    status_ = ExitCode(process);
    ::CloseHandle(process);
    pid_ = -1;
  }
  return status_;
}

}  // namespace test_support
