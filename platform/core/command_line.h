// The command line of a tool: its arguments in UTF-8, and its printed text in a form
// the user's terminal shows.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The arguments after the program's name, in UTF-8. On Windows they are taken as the
// system keeps them (UTF-16), so that names outside the ANSI code page arrive whole;
// elsewhere they are argv as given, in the user's locale.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// Makes a Windows console show the tool's UTF-8 text (its output code page is UTF-8
// until the tool ends); printed lines end in CR LF there, as the C library writes text
// to a console, file or pipe. Nothing to do elsewhere.
void PrepareConsoleOutput();

}  // namespace platform
