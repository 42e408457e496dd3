// The command line on POSIX systems: the arguments are bytes in the user's locale.
#include "platform/core/command_line.h"

#ifndef _WIN32

namespace platform {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  if (argc <= 1) return {};
  return std::vector<std::string>(argv + 1, argv + argc);
}

void PrepareConsoleOutput() {}

}  // namespace platform

#endif  // !_WIN32
