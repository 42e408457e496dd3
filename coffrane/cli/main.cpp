#include <cstdio>
#include <exception>

#include "coffrane/cli/cli.h"
#include "platform/core/errors.h"

namespace coffrane::cli {

const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
      {"list", "list ARCHIVE.img [--by-name]",
       "Prints one line per entry, in directory order or, with --by-name, in the name\n"
       "order of the program's list (case-insensitive, in the user's locale). Fields are\n"
       "separated by tabs: the entry's index, its name, its byte offset in upper-case\n"
       "hex (at least 8 digits) and its size in kb. Control characters and the\n"
       "backslash in a name are written as \\xNN.",
       &RunList},
  };
  return commands;
}

namespace {

void PrintHelp(std::FILE* out) {
  std::fprintf(out, "usage: coffrane-cli COMMAND ARGUMENTS...\n\nCommands:\n");
  for (const Command& c : Commands()) {
    std::fprintf(out, "\n  coffrane-cli %s\n", c.usage);
    std::string text = c.help;
    std::size_t start = 0;
    while (start <= text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::fprintf(out, "      %s\n", text.substr(start, end - start).c_str());
      start = end + 1;
    }
  }
  std::fprintf(out,
               "\nThe DIR file is looked for beside the IMG file, with the IMG's extension\n"
               "replaced by .dir. Exit status: 0 done, 1 refused or failed, 2 wrong usage.\n");
}

}  // namespace
}  // namespace coffrane::cli

int main(int argc, char** argv) {
  using namespace coffrane::cli;
  Args args(argv + 1, argv + argc);
  if (args.empty()) {
    PrintHelp(stderr);
    return 2;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    PrintHelp(stdout);
    return 0;
  }
  for (const Command& c : Commands()) {
    if (args[0] != c.name) continue;
    try {
      return c.run(Args(args.begin() + 1, args.end()));
    } catch (const std::bad_alloc&) {
      std::fprintf(stderr, "coffrane-cli: Out of memory.\n");
    } catch (const std::exception& e) {
      std::fprintf(stderr, "coffrane-cli: %s\n", platform::ErrorReportText(e.what()).c_str());
    }
    return 1;
  }
  std::fprintf(stderr, "coffrane-cli: unknown command \"%s\" (see coffrane-cli --help)\n", args[0].c_str());
  return 2;
}
