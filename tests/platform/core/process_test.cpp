// Starting another program without waiting for it: a program the system finds is
// started, and a name it cannot find is a failure the caller is told of.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/process.h"

namespace {

TEST(StartProgram, StartsWhatTheSystemFindsAndTellsWhatItCannot) {
  const struct {
    const char* what;
    std::string program;
    std::vector<std::string> arguments;
    bool started;
  } cases[] = {
#ifdef _WIN32
      // From the system folder, as Notepad is found; arguments with spaces, quotes and
      // backslashes stay whole.
      {"a system program", "cmd.exe", {"/c", "exit"}, true},
      {"quoted arguments", "cmd.exe", {"/c", "rem", "a b", "say \"hi\"", "C:\\trailing\\"}, true},
#else
      {"a program of the search path", "true", {}, true},
      {"quoted arguments", "true", {"a b", "say \"hi\"", "$HOME", "*"}, true},
      {"a program by its path", "/bin/sh", {"-c", "exit 0"}, true},
#endif
      {"no such program", "gta-no-such-program-anywhere", {"x"}, false},
      {"no such path", "/gta/no/such/program", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(platform::StartProgram(c.program, c.arguments), c.started);
  }
}

}  // namespace
