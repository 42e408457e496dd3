// The tools' arguments on Windows come from the system's UTF-16 command line, so that
// names outside the ANSI code page reach them whole; run as a child with such names.
#include <gtest/gtest.h>

#include "platform/core/win32.h"  // <windows.h> and the conversions at the system's edge

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/command_line.h"
#include "platform/core/file.h"
#include "platform/core/registry.h"
#include "tests/support/child_process.h"

namespace {

using platform::win32::Wide;

// Run by the test below with the arguments to check; writes them back, one a line, in
// UTF-8, to the file it is given.
TEST(CommandLineChild, WriteArguments) {
  const char* out = std::getenv("GTA_ARGS_CHILD_OUTPUT");
  if (!out) GTEST_SKIP() << "run by CommandLineWin32.ArgumentsAreUtf16";
  std::string text;
  for (const std::string& arg : platform::CommandLineArguments(0, nullptr)) text += arg + "\n";
  FILE* f = std::fopen(out, "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

TEST(CommandLineWin32, ArgumentsAreUtf16) {
  char temp[MAX_PATH];
  ASSERT_GT(::GetTempPathA(MAX_PATH, temp), 0u);
  const std::string output = std::string(temp) + "gta-args-" + std::to_string(::GetCurrentProcessId()) + ".txt";
  ::SetEnvironmentVariableA("GTA_ARGS_CHILD_OUTPUT", output.c_str());
  const std::string foreign =
      "\xC5\x81\xC3\xB3"
      "d\xC5\xBA \xE6\x97\xA5\xE6\x9C\xAC.img";  // Łódź 日本.img
  std::wstring command = L"\"" + Wide(platform::ProgramPath()) +
                         L"\" --gtest_filter=CommandLineChild.WriteArguments \"" + Wide(foreign) +
                         L"\" plain \"with \\\"quotes\\\"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  ASSERT_TRUE(::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                               &startup, &child));
  ::SetEnvironmentVariableA("GTA_ARGS_CHILD_OUTPUT", nullptr);
  ASSERT_EQ(::WaitForSingleObject(child.hProcess, 30000), WAIT_OBJECT_0);
  ::CloseHandle(child.hProcess);
  ::CloseHandle(child.hThread);
  FILE* f = std::fopen(output.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::string text(4096, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), f));
  std::fclose(f);
  std::remove(output.c_str());
  EXPECT_EQ(text, "--gtest_filter=CommandLineChild.WriteArguments\n" + foreign + "\nplain\nwith \"quotes\"\n");
}

// Run by the test below: prints its arguments, one a line between < and >, and the
// variable it was given, then ends with status 7.
TEST(CommandLineChild, PrintArguments) {
  const char* given = std::getenv("GTA_ARGS_CHILD_VALUE");
  if (!given) GTEST_SKIP() << "run by CommandLineWin32.ProgramsTheTestsRunGetTheirArgumentsWhole";
  std::string text;
  for (const std::string& arg : platform::CommandLineArguments(0, nullptr)) text += "<" + arg + ">\n";
  std::printf("%svalue <%s>\n", text.c_str(), given);
  std::fflush(stdout);
  platform::IsolateCurrentUserRegistry({});  // (what the test runner does after each test)
  std::_Exit(7);
}

// The tests' runner of other programs quotes each argument as the C run-time splits
// the command line, passes UTF-8 whole, sets the variables it is given and returns the
// exit status and the output with its CR LF line ends.
TEST(CommandLineWin32, ProgramsTheTestsRunGetTheirArgumentsWhole) {
  const std::vector<std::string> args = {"--gtest_filter=CommandLineChild.PrintArguments",
                                         "",
                                         "two words",
                                         "tab\there",
                                         "trailing\\",
                                         "q\"uote",
                                         "back\\\\\"slash",
                                         "\\\\server\\share\\ folder\\",
                                         "\xC5\x81\xC3\xB3" "d\xC5\xBA \xE6\x97\xA5\xE6\x9C\xAC.img"};
  const test_support::ProgramRun run =
      test_support::RunProgram(platform::ProgramPath(), args, {{"GTA_ARGS_CHILD_VALUE", "set by the test"}});
  EXPECT_EQ(run.code, 7) << run.err;
  std::string expected;
  for (const std::string& arg : args) expected += "<" + arg + ">\r\n";
  expected += "value <set by the test>\r\n";
  EXPECT_NE(run.out.find(expected), std::string::npos) << run.out;
}

}  // namespace
