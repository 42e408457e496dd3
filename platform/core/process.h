// The running process as the system sees it.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The process's id: distinct from every other running process's.
unsigned long ProcessId();

// Whether the standard error stream goes to a terminal (a person watching), not to a
// file or a pipe.
bool StandardErrorIsTerminal();

// Starts program with the arguments (in UTF-8) and does not wait for it: it runs on by
// itself, also after this process ends. The program is looked up as the system's own
// start would (the search path; on Windows also the system folders, so "notepad.exe"
// is found). Returns false when it could not be started.
bool StartProgram(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace platform
