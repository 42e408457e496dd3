// coffrane-cli: the archive operations from a shell. Each command is one function
// taking its arguments (after the command name) and returning the exit code:
// 0 done, 1 refused or failed (message on stderr), 2 wrong usage.
#pragma once

#include <string>
#include <vector>

namespace coffrane::cli {

using Args = std::vector<std::string>;

struct Command {
  const char* name;
  const char* usage;  // one line for --help
  const char* help;   // the description below it
  int (*run)(const Args& args);
};

int RunList(const Args& args);

// Every command, in the order --help lists them.
const std::vector<Command>& Commands();

}  // namespace coffrane::cli
