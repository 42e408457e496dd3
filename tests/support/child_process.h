// Other programs run by the tests: a run to its end with its output captured, and a
// program that runs beside the test, talking to it through its standard input and output.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace test_support {

// The folder of the running test program, where the build puts every program.
std::string ProgramsFolder();

// Lines as a program of this system prints them: each "\n" of lines becomes the
// system's line end, "\r\n" on Windows (where the C library writes text so).
std::string PrintedLines(std::string_view lines);

struct ProgramRun {
  int code = -1;  // the exit status; -1 when the program did not end normally
  std::string out, err;
};

// Runs program with args to its end, in the given working folder (empty: this one), with
// this process's environment and the given variables set.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::pair<std::string, std::string>>& environment = {},
                      const std::string& workingFolder = {});

// A program started beside the test: its standard input and output are pipes to the
// test, its errors go where the test's go.
class ChildProcess {
 public:
  ChildProcess(const std::string& program, const std::vector<std::string>& args);
  // Closes the program's input and waits for its end.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  // The next line the program writes, without its line end; empty at the end of output.
  std::string ReadLine();
  // Closes the program's standard input (it reads the end of input).
  void CloseInput();
  // Waits for the program's end: its exit status, -1 when it did not end normally.
  int Wait();

 private:
  // The process and this end of its input and output: a process id and descriptors on
  // POSIX, handles on Windows.
  std::intptr_t pid_ = -1;
  std::intptr_t input_ = -1, output_ = -1;
  int status_ = -1;
};

}  // namespace test_support
