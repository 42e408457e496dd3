// The running process as the system sees it.
#pragma once

namespace platform {

// The process's id: distinct from every other running process's.
unsigned long ProcessId();

// Whether the standard error stream goes to a terminal (a person watching), not to a
// file or a pipe.
bool StandardErrorIsTerminal();

}  // namespace platform
