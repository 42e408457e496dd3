/*
 * Reads and extends file attributes through Win32 calls; a failed change fails the running test.
 */
#include "tests/support/windows_only.h"

#include <gtest/gtest.h>

#include "platform/core/win32.h"
#include "tests/support/temp_folder.h"

namespace test_support::windows {

unsigned Attributes(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(Utf8Path(path).c_str());
  return attributes == INVALID_FILE_ATTRIBUTES ? 0u : static_cast<unsigned>(attributes);
}

void AddAttributes(const std::string& path, unsigned attributes) {
  const DWORD now = ::GetFileAttributesW(Utf8Path(path).c_str());
  // A failure here returns from this function only; the calling test runs on.
  ASSERT_NE(now, INVALID_FILE_ATTRIBUTES) << path;
  // FILE_ATTRIBUTE_NORMAL is valid only alone, so it is cleared first: 0x80 with kHidden added
  // gives 0x2.
  ASSERT_TRUE(::SetFileAttributesW(Utf8Path(path).c_str(), (now & ~DWORD{FILE_ATTRIBUTE_NORMAL}) | attributes)) << path;
}

}  // namespace test_support::windows
