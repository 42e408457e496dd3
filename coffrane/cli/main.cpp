/*
 * Turns the command line into a call of one command function, and what that returns into the exit
 * status. A single table holds the name, usage, help and function of the commands; main looks the
 * first argument up in it, and the help and usage texts are printed from the same rows. A command
 * gets the arguments after its own name and checks them itself. Standard exceptions that leave it
 * are caught in main and end in a message and status 1.
 */
#include <cstdio>
#include <exception>

#include "coffrane/archive/help_text.h"
#include "coffrane/cli/cli.h"
#include "platform/core/command_line.h"
#include "platform/core/errors.h"
#include "platform/core/version.h"

namespace coffrane::cli {

const std::vector<Command>& Commands() {
  // Built at the first call and kept until the program ends, so the reference handed out stays
  // valid for the callers that loop over it. A new command needs a row here and its function
  // declared in cli.h; dispatch and help then pick it up.
  static const std::vector<Command> commands = {
      {"list", "list ARCHIVE.img [--by-name] [--kind]",
       "Prints one line per entry, in directory order or, with --by-name, in the name\n"
       "order of the program's list (case-insensitive, in the user's locale). Fields are\n"
       "separated by tabs: the entry's index, its name, its byte offset in upper-case\n"
       "hex (at least 8 digits) and its size in kb. Names are printed in the user's\n"
       "locale; control characters, the backslash and characters the locale lacks\n"
       "are written as \\xNN of their byte in the archive (Windows-1252). With --kind\n"
       "the first line is the archive's kind: GTA3/VC or San Andreas.",
       &RunList},
      {"info", "info ARCHIVE.img",
       "Prints the archive's kind (GTA3/VC or San Andreas), its number of entries, its\n"
       "IMG file with its length, and its DIR file (a San Andreas archive keeps its\n"
       "directory in the IMG's header).",
       &RunInfo},
      {"find", "find ARCHIVE.img TEXT",
       "Prints the entries whose name holds TEXT, as list does, in directory order.\n"
       "Only the letters a to z compare without case. Exit status 1 when none does.",
       &RunFind},
      {"add", "add ARCHIVE.img FILE...",
       "Appends the files as new entries, in the order given, each named after its\n"
       "file (the first 24 characters, 23 in a San Andreas archive) and padded with\n"
       "zeros to a whole sector. A name that is cut, or holds characters an archive\n"
       "name cannot (they become ?), is told on stderr, with the extension the cut\n"
       "took off and whether another entry now has the same name. In a San Andreas\n"
       "archive a file may have at most 65,535 sectors (128 MiB less 2 KiB), and when\n"
       "the new records do not fit before the first entry's data, the leading\n"
       "entries' data is moved to the end to make room (told on stderr). Data that\n"
       "reaches past 4 GiB, which the game cannot read, is told on stderr.",
       &RunAdd},
      {"extract", "extract ARCHIVE.img FOLDER [ENTRY...]",
       "Writes the named entries, or every entry when none is named, into FOLDER as\n"
       "files of their names: each entry's whole sectors. Existing files are\n"
       "overwritten. Names that would reach outside FOLDER are refused.",
       &RunExtract},
      {"replace", "replace ARCHIVE.img ENTRY FILE",
       "Overwrites the entry's data in place with the file, followed by zeros to the\n"
       "end of its sectors. The file must fit into the sectors the entry has.",
       &RunReplace},
      {"delete", "delete ARCHIVE.img ENTRY...",
       "Removes the entries from the DIR (the IMG's header in a San Andreas archive).\n"
       "Their data stays in the IMG as unused space until the archive is rebuilt.",
       &RunDelete},
      {"rename", "rename ARCHIVE.img ENTRY NEWNAME",
       "Gives the entry a new name of at most 24 characters (23 in a San Andreas\n"
       "archive).",
       &RunRename},
      {"rebuild", "rebuild ARCHIVE.img",
       "Compacts the archive: a new IMG holds every entry's sectors back to back in\n"
       "directory order, and the DIR gets the new offsets. Needs room on disk for a\n"
       "second copy of the data while it runs. A San Andreas archive keeps the room\n"
       "it had for its header before the data.",
       &RunRebuild},
      {"new", "new ARCHIVE.img --kind gta3|sa",
       "Creates an empty archive: for gta3 (GTA3 and Vice City) an empty IMG and an\n"
       "empty DIR beside it, for sa (San Andreas) one IMG holding its header. An\n"
       "existing file is never overwritten.",
       &RunNew},
  };
  return commands;
}

// Looks the name up in the table, so the text a command passes here must match its row exactly.
// With a name that has no row nothing is printed, but the result is still 2.
int Usage(std::string_view command) {
  for (const Command& c : Commands())
    if (c.name == command) std::fprintf(stderr, "usage: coffrane-cli %s\n", c.usage);
  return 2;
}

namespace {

void PrintHelp(std::FILE* out) {
  std::fprintf(out, "usage: coffrane-cli COMMAND ARGUMENTS...\n\nCommands:\n");
  for (const Command& c : Commands()) {
    std::fprintf(out, "\n  coffrane-cli %s\n", c.usage);
    // The help is one string with line breaks inside. It is cut at each of them so that every line
    // gets the same indent, which printing it whole would give to the first line only.
    std::string text = c.help;
    std::size_t start = 0;
    // For "ab\ncd" (size 5) the first pass prints "ab" and sets start to 3; the second finds no
    // break, takes end as 5, prints "cd" and sets start to 6, which ends the loop. Without the
    // step past end the same break would be found forever.
    while (start <= text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::fprintf(out, "      %s\n", text.substr(start, end - start).c_str());
      start = end + 1;
    }
  }
  std::fprintf(out,
               "\n  coffrane-cli --help\n      Shows this text.\n"
               "\n  coffrane-cli --version\n      Prints the version.\n"
               "\nENTRY is an entry's name (the first entry of that name, the letters a to z\n"
               "compared without case) or #N for the entry with index N. The DIR file is\n"
               "looked for beside the IMG file, with the IMG's extension replaced by .dir;\n"
               "an IMG that starts with VER2 is a San Andreas archive, whatever its name,\n"
               "and has no DIR file: its directory is its own header.\n"
               "Names in the archive are Windows-1252; names on the command line and the\n"
               "files extract writes are in the user's locale.\n"
               "Long commands draw a progress line on stderr when it is a terminal.\n"
               "Exit status: 0 done, 1 refused or failed (nothing is changed by a refusal),\n"
               "2 wrong usage.\n");
  std::fprintf(out, "\n%s\n%s", coffrane::kArchiveKindsText, coffrane::kSideFilesText);
}

}  // namespace
}  // namespace coffrane::cli

int main(int argc, char** argv) {
  using namespace coffrane::cli;
  platform::PrepareConsoleOutput();
  const Args args = platform::CommandLineArguments(argc, argv);
  // No command at all counts as wrong usage, so the help goes to stderr with status 2; when it is
  // asked for, it goes to stdout with status 0.
  if (args.empty()) {
    PrintHelp(stderr);
    return 2;
  }
  // These words count here only as the first argument. After a command name, --help and -h are
  // handled in the loop below, and a later "help" is an ordinary argument.
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    PrintHelp(stdout);
    return 0;
  }
  if (args[0] == "--version") {
    std::printf("coffrane-cli %s\n", platform::kProgramVersion);
    return 0;
  }
  for (const Command& c : Commands()) {
    // Compares the characters, not the pointers, since args[0] is a std::string. The match is
    // exact and takes case into account.
    if (args[0] != c.name) continue;
    // "coffrane-cli rebuild --help" shows the command's usage; nothing is opened.
    for (std::size_t i = 1; i < args.size(); ++i)
      if (args[i] == "--help" || args[i] == "-h") {
        std::printf("usage: coffrane-cli %s\n\n%s\n", c.usage, c.help);
        return 0;
      }
    // The bad_alloc handler has to come first: that type derives from std::exception, so the
    // general handler would otherwise take it. Its message is a fixed text, which needs no string
    // built while memory is short.
    try {
      // The command name is dropped, so args[0] inside a command is its first own argument,
      // usually the archive. For "delete a.img x" the command sees "a.img" and "x".
      return c.run(Args(args.begin() + 1, args.end()));
    } catch (const std::bad_alloc&) {
      std::fprintf(stderr, "coffrane-cli: Out of memory.\n");
    } catch (const std::exception& e) {
      std::fprintf(stderr, "coffrane-cli: %s\n", platform::ErrorReportText(e.what()).c_str());
    }
    // Reached only after one of the handlers has printed its message, because the try block itself
    // returns.
    return 1;
  }
  // Reached when no row of the table matched; the status is the one for wrong usage.
  std::fprintf(stderr, "coffrane-cli: unknown command \"%s\" (see coffrane-cli --help)\n", args[0].c_str());
  return 2;
}
