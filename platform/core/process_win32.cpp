// The running process on Windows.
#include "platform/core/process.h"

#ifdef _WIN32

#include "platform/core/win32.h"

namespace platform {

unsigned long ProcessId() { return ::GetCurrentProcessId(); }

bool StandardErrorIsTerminal() {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

}  // namespace platform

#endif  // _WIN32
