// pictorn-cli run in-process, as the tests of its commands run it: the exit status and
// what it wrote to stdout and stderr.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "pictorn/cli/cli.h"

namespace picture_test {

struct CliRun {
  int code;
  std::string out, err;
};

inline CliRun Cli(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int code = pictorn::cli::RunCli(args, out, err);
  return {code, out.str(), err.str()};
}

}  // namespace picture_test
