/*
 * Starts programs with posix_spawn and collects their exit status with waitpid. RunProgram sends
 * output to files in a temporary folder and reads them after the program has ended, so no pipe can
 * fill up during the wait. ChildProcess keeps one end of two pipes instead, for a test that
 * exchanges lines with a running program; its input must be closed before the wait, which Wait
 * does itself.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/core/file.h"
#include "tests/support/temp_folder.h"

extern char** environ;

namespace test_support {
namespace {

// The result points into args, so args must stay alive and unchanged until the program is started.
// The program's name goes in front as argv[0], and the list ends with a null pointer.
std::vector<char*> Argv(const std::string& program, std::vector<std::string>& args) {
  args.insert(args.begin(), program);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return argv;
}

// A program ended by a signal has no exit status and gives -1.
int ExitStatus(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace

std::string ProgramsFolder() { return platform::ExtractFilePath(platform::SystemProgramPath()); }

std::string PrintedLines(std::string_view lines) { return std::string(lines); }

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::pair<std::string, std::string>>& environment,
                      const std::string& workingFolder) {
  TempFolder capture;
  const std::string out = capture.Path("out"), err = capture.Path("err");
  std::vector<std::string> envText;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    // The "=" is part of the comparison, so setting PATH does not drop a variable such as
    // PATH_EXTRA.
    for (const auto& [name, value] : environment) replaced = replaced || entry.rfind(name + "=", 0) == 0;
    if (!replaced) envText.push_back(entry);
  }
  for (const auto& [name, value] : environment) envText.push_back(name + "=" + value);
  // Pointers are taken only once envText is complete, since a later push_back could move the
  // strings.
  std::vector<char*> envp;
  for (std::string& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The folder changes after the output files are opened and before the program is loaded, so a
  // relative program path is looked up from workingFolder.
  if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
  std::vector<std::string> argsCopy = args;
  std::vector<char*> argv = Argv(program, argsCopy);
  pid_t pid = 0;
  ProgramRun run;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error itself; run.code keeps its -1.
  if (spawned != 0) {
    run.err = "cannot start " + program;
    return run;
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) == pid) run.code = ExitStatus(status);
  run.out = ReadFileBytes(out);
  run.err = ReadFileBytes(err);
  return run;
}

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args) {
  int in[2], out[2];
  if (::pipe(in) != 0) return;
  if (::pipe(out) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return;
  }
  // No end of either pipe stays open in the program but its standard input and output.
  for (int fd : {in[0], in[1], out[0], out[1]}) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copies made by dup2 do not inherit close-on-exec, so descriptors 0 and 1 stay open in the
  // program.
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  std::vector<std::string> argsCopy = args;
  std::vector<char*> argv = Argv(program, argsCopy);
  pid_t pid = 0;
  if (::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) pid_ = pid;
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  // This process has closed its copy of out[1], without which ReadLine would never see the end of
  // output. After a failed start both descriptors are still kept, and ReadLine returns an empty
  // line.
  input_ = in[1];
  output_ = out[0];
}

ChildProcess::~ChildProcess() {
  Wait();
  if (output_ >= 0) ::close(static_cast<int>(output_));
}

// Reads byte by byte, so nothing past the line end is taken from the pipe. A blank line and the
// end of output look the same to the caller.
std::string ChildProcess::ReadLine() {
  std::string line;
  char c = 0;
  while (output_ >= 0 && ::read(static_cast<int>(output_), &c, 1) == 1 && c != '\n') line += c;
  return line;
}

void ChildProcess::CloseInput() {
  if (input_ >= 0) ::close(static_cast<int>(input_));
  // The -1 keeps a second call from closing a descriptor number that may be in use again.
  input_ = -1;
}

// Closing the input first lets a program that reads until end of input finish. Nothing drains the
// output here, so a caller expecting more than the pipe holds must read it beforehand. Later calls
// return the saved status, and started() is false from then on.
int ChildProcess::Wait() {
  CloseInput();
  if (pid_ > 0) {
    int status = 0;
    if (::waitpid(static_cast<pid_t>(pid_), &status, 0) == pid_) status_ = ExitStatus(status);
    pid_ = -1;
  }
  return status_;
}

}  // namespace test_support
