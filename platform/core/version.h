// The version of the programs and their tools: the project's version, given by the build.
#pragma once

#include <cstdio>
#include <cstring>

namespace platform {

inline constexpr const char kProgramVersion[] = GTA_VERSION;

// The answer of a program to --help (or -h) anywhere on its command line, its usage
// text, else to --version, "PROGRAM VERSION", on standard output before anything else
// starts; true when it answered, and the program then ends.
inline bool AnswerInfoArguments(int argc, char** argv, const char* program, const char* usage) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(usage, stdout);
      return true;
    }
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("%s %s\n", program, kProgramVersion);
      return true;
    }
  return false;
}

}  // namespace platform
