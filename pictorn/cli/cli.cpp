/*
 * Keeps the list of commands and runs the one named by the first argument. Command files fill the
 * list through static CliCommandRegistration objects before main starts, and RunCli searches it by
 * name. Exit code 2 means that no known command was given, while an exception escaping a command
 * becomes a message on err and code 1; otherwise the command's own code is returned.
 */
#include "pictorn/cli/cli.h"

#include <algorithm>
#include <exception>
#include <ostream>

#include "pictorn/dictionary/help_text.h"
#include "platform/core/version.h"

namespace pictorn::cli {
namespace {

// A static inside the function is built on first use, so registrations in other source files can
// add to it whatever order their initialisation takes.
std::vector<CliCommand>& Commands() {
  static std::vector<CliCommand> commands;
  return commands;
}

void PrintHelp(std::ostream& out) {
  std::vector<const CliCommand*> sorted;
  for (const CliCommand& c : Commands()) sorted.push_back(&c);
  // The registration order depends on the order of static initialisation, so the help sorts
  // pointers by name.
  std::sort(sorted.begin(), sorted.end(), [](const CliCommand* a, const CliCommand* b) { return a->name < b->name; });
  out << "usage: pictorn-cli COMMAND [ARGUMENTS]\n\n"
         "Runs one of Pictorn's operations on texture dictionaries (.txd). Exit status 0 on\n"
         "success; on a failure the error's text is written to stderr and the status is 1.\n\n"
         "Commands:\n";
  for (const CliCommand* c : sorted) out << "  pictorn-cli " << c->usage << "\n" << c->description << "\n";
  out << "  pictorn-cli --help\n      Shows this text.\n\n"
         "  pictorn-cli --version\n      Prints the version.\n";
  // The lists the ReadMe holds too.
  out << "\n" << kLayoutsText << "\n" << kPictureFilesText;
}

}  // namespace

CliCommandRegistration::CliCommandRegistration(CliCommand command) { Commands().push_back(std::move(command)); }

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    PrintHelp(err);
    return 2;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    PrintHelp(out);
    return 0;
  }
  if (args[0] == "--version") {
    out << "pictorn-cli " << platform::kProgramVersion << "\n";
    return 0;
  }
  for (const CliCommand& command : Commands()) {
    if (command.name != args[0]) continue;
    // "pictorn-cli import --help" shows the command's usage; nothing is read or written.
    for (std::size_t i = 1; i < args.size(); ++i)
      if (args[i] == "--help" || args[i] == "-h") {
        // Any later argument counts, even one meant as an option's value.
        out << "usage: pictorn-cli " << command.usage << "\n" << command.description;
        return 0;
      }
    try {
      return command.run(std::vector<std::string>(args.begin() + 1, args.end()), out, err);
    } catch (const std::bad_alloc&) {
      err << "Out of memory\n";
    } catch (const std::exception& e) {
      err << e.what() << "\n";
    }
    // Reached only after one of the handlers above.
    return 1;
  }
  err << "pictorn-cli: unknown command '" << args[0] << "' (see pictorn-cli --help)\n";
  return 2;
}

}  // namespace pictorn::cli
