// The command line on Windows: the arguments in UTF-16 from the system, the console's
// output code page set to UTF-8 while the tool runs.
#include "platform/core/command_line.h"

#ifdef _WIN32

#include <cstdlib>

#include "platform/core/win32.h"

#include <shellapi.h>

namespace platform {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) {
    if (argc <= 1) return {};
    return std::vector<std::string>(argv + 1, argv + argc);
  }
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) args.push_back(win32::Narrow(wide[i]));
  ::LocalFree(wide);
  return args;
}

namespace {
UINT savedOutputCodePage = 0;
void RestoreOutputCodePage() {
  if (savedOutputCodePage != 0) ::SetConsoleOutputCP(savedOutputCodePage);
}
}  // namespace

void PrepareConsoleOutput() {
  DWORD mode = 0;
  const bool console = ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode) ||
                       ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode);
  if (!console || savedOutputCodePage != 0) return;
  const UINT current = ::GetConsoleOutputCP();
  if (current == CP_UTF8 || !::SetConsoleOutputCP(CP_UTF8)) return;
  savedOutputCodePage = current;
  std::atexit(RestoreOutputCodePage);
}

}  // namespace platform

#endif  // _WIN32
