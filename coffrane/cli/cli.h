// coffrane-cli: the archive operations from a shell. Each command is one function
// taking its arguments (after the command name) and returning the exit code:
// 0 done, 1 refused or failed (message on stderr), 2 wrong usage.
#pragma once

#include <string>
#include <string_view>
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
int RunAdd(const Args& args);
int RunExtract(const Args& args);
int RunReplace(const Args& args);
int RunDelete(const Args& args);
int RunRename(const Args& args);
int RunFind(const Args& args);
int RunRebuild(const Args& args);
int RunNew(const Args& args);
int RunInfo(const Args& args);

// One line of the listing for a row text: index, name (escaped), offset, size in kb,
// separated by tabs.
void AppendListLine(std::string& out, std::string_view rowText);
// Writes text to stdout; false when that fails.
bool WriteOut(const std::string& text);

// Every command, in the order --help lists them.
const std::vector<Command>& Commands();

// Prints the usage line of the named command on stderr; returns 2, the exit code of
// wrong usage.
int Usage(std::string_view command);

}  // namespace coffrane::cli
