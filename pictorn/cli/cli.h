// pictorn-cli: the program's operations from a shell, one command a run
// ("pictorn-cli list FILE"). Each command lives in its own file and registers itself
// with a static CliCommandRegistration.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace pictorn::cli {

struct CliCommand {
  std::string name;
  std::string usage;        // "list FILE"
  std::string description;  // lines shown by --help under the usage
  // Runs with the arguments after the command's name; returns the exit code. Failures
  // are exceptions: their text goes to stderr and the exit code is 1.
  std::function<int(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)> run;
};

struct CliCommandRegistration {
  explicit CliCommandRegistration(CliCommand command);
};

// Runs the tool on its arguments (without the program name).
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace pictorn::cli
