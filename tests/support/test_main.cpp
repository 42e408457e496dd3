// Entry point of the test programs: one QApplication for the whole run (offscreen in
// the test environment; none in a build without the Qt programs), then every GoogleTest
// case.
//
// Every test gets configuration and data folders of its own, so that no test sees
// what another one stored and none ever reaches the real user's settings or desktop.
// The settings store starts as a returning user's who has seen both programs'
// first-run warnings and switched their file associations off: a main window then
// starts quietly. Tests of the settings themselves point the folders elsewhere.
#include <gtest/gtest.h>

#ifdef GTA_TEST_WITH_QT
#include <QApplication>
#endif
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>


#include "platform/core/process.h"
#include "platform/core/registry.h"
#include "platform/core/win32.h"  // <windows.h> on Windows
#include "tests/support/environment.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

fs::path TestsRoot() {
  const fs::path home = test_support::TestHome();
  if (!home.empty()) return home / "per-test";
  // Run by hand outside the build's test environment: a folder of this run's own.
  return fs::temp_directory_path() / ("gta-tests-" + std::to_string(platform::ProcessId()));
}

void SeedReturningUser() {
  platform::Registry reg;
  for (const char* key : {"\\SOFTWARE\\Brindlecot\\Pictorn\\", "\\SOFTWARE\\Brindlecot\\Coffrane\\"}) {
    reg.OpenKey(key, true);
    reg.WriteInteger("bWarningShown", 1);
    reg.WriteInteger("bAssocIMG", 0);
    reg.CloseKey();
  }
  reg.OpenKey("\\SOFTWARE\\Brindlecot\\Pictorn\\", true);
  reg.WriteInteger("bAssocTXD", 0);
  reg.CloseKey();
}

class OwnFoldersPerTest : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo& info) override {
    const fs::path root = TestsRoot() / (std::string(info.test_suite_name()) + "." + info.name());
    fs::remove_all(root);
    fs::create_directories(root / "config");
    fs::create_directories(root / "data");
#ifdef _WIN32
    // The settings are the system registry's: the current user's key of its own.
    platform::IsolateCurrentUserRegistry(root.filename().string() + "." + std::to_string(platform::ProcessId()));
#else
    test_support::SetEnvironment("XDG_CONFIG_HOME", (root / "config").string());
    test_support::SetEnvironment("XDG_DATA_HOME", (root / "data").string());
#endif
    SeedReturningUser();
  }
#ifdef _WIN32
  void OnTestEnd(const ::testing::TestInfo&) override { platform::IsolateCurrentUserRegistry({}); }
#endif
};

#ifdef _WIN32
// A crash ends the test program at once with the exception's code as its exit status.
// Without this, Wine starts its debugger, and the program then ends with status 0: a
// crash would count as a pass.
LONG WINAPI EndOnCrash(EXCEPTION_POINTERS* info) {
  const DWORD code = info->ExceptionRecord->ExceptionCode;
  std::fprintf(stderr, "the test program crashed: exception 0x%08lX at %p\n", static_cast<unsigned long>(code),
               info->ExceptionRecord->ExceptionAddress);
  std::fflush(stderr);
  ::TerminateProcess(::GetCurrentProcess(), code);
  return EXCEPTION_EXECUTE_HANDLER;
}
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // No error box or debugger for a crash, in this program or in the programs it starts
  // (they inherit the error mode): a crashing program ends with its exception's code.
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  ::SetUnhandledExceptionFilter(EndOnCrash);
#endif
#ifdef GTA_TEST_WITH_QT
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
#endif
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new OwnFoldersPerTest);
  return RUN_ALL_TESTS();
}
