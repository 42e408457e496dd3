#include <iostream>
#include <string>
#include <vector>

#include "pictorn/cli/cli.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return pictorn::cli::RunCli(args, std::cout, std::cerr);
}
