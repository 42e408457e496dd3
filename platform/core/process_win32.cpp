// The running process on Windows.
#include "platform/core/process.h"

#ifdef _WIN32

#include <string>

#include "platform/core/win32.h"

namespace platform {

unsigned long ProcessId() { return ::GetCurrentProcessId(); }

bool StandardErrorIsTerminal() {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

namespace {

// One argument as the C run-time of the started program splits it out of the command
// line again: in double quotes when it is empty or holds a space, a tab or a quote; a
// quote escaped with a backslash, and the backslashes before a quote (also the closing
// one) doubled.
void AppendArgument(std::wstring& line, const std::wstring& argument) {
  if (!line.empty()) line += L' ';
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(2 * backslashes, L'\\');
  line += L'"';
}

}  // namespace

bool StartProgram(const std::string& program, const std::vector<std::string>& arguments) {
  // Without an application name the system takes the program from the command line's
  // first word and looks for it in the program's folder, the current folder, the system
  // folders and the search path.
  std::wstring line;
  AppendArgument(line, win32::Wide(program));
  for (const std::string& argument : arguments) AppendArgument(line, win32::Wide(argument));
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
    return false;
  ::CloseHandle(info.hThread);
  ::CloseHandle(info.hProcess);
  return true;
}

}  // namespace platform

#endif  // _WIN32
