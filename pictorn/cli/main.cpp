/*
 * Prepares the console, gathers the arguments and hands RunCli's exit code back to the shell.
 */
#include <iostream>
#include <string>
#include <vector>

#include "pictorn/cli/cli.h"
#include "platform/core/command_line.h"

int main(int argc, char** argv) {
  platform::PrepareConsoleOutput();
  std::vector<std::string> args = platform::CommandLineArguments(argc, argv);
  return pictorn::cli::RunCli(args, std::cout, std::cerr);
}
