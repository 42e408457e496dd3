// The running process on POSIX systems.
#include "platform/core/process.h"

#ifndef _WIN32

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace platform {

unsigned long ProcessId() { return static_cast<unsigned long>(::getpid()); }

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) != 0; }

bool StartProgram(const std::string& program, const std::vector<std::string>& arguments) {
  // A shell between this process and the program looks the program up, starts it in the
  // background and ends at once: it is waited for here, so that no child is left to
  // reap, and the program goes on as the child of the system's first process. The
  // shell's status says whether the program was found.
  static const char kScript[] =
      "command -v \"$0\" >/dev/null 2>&1 || exit 127; \"$0\" \"$@\" </dev/null >/dev/null 2>&1 & exit 0";
  std::vector<char*> argv = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>(kScript),
                             const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t shell = 0;
  if (::posix_spawn(&shell, "/bin/sh", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  while (::waitpid(shell, &status, 0) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace platform

#endif  // !_WIN32
