// The running process on POSIX systems.
#include "platform/core/process.h"

#ifndef _WIN32

#include <unistd.h>

namespace platform {

unsigned long ProcessId() { return static_cast<unsigned long>(::getpid()); }

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) != 0; }

}  // namespace platform

#endif  // !_WIN32
