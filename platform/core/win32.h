// What the Win32 implementation of the platform shares (only the *_win32.cpp files
// include it): <windows.h> without the macros that would rename this code's own
// functions, and the conversions at the system boundary. Text is UTF-8 inside the
// program and UTF-16 for the system; paths reach the system in their long form
// ("\\?\C:\..."), so that they are not cut at 260 characters.
#pragma once

#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// platform::DeleteFile is a function of this program, not the system's macro.
#undef DeleteFile

#include <string>
#include <string_view>

namespace platform::win32 {

// UTF-8 to UTF-16. Bytes that are no UTF-8 become U+FFFD (the system could not name
// such a file anyway).
std::wstring Wide(std::string_view text);
// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string Narrow(std::wstring_view text);

// The path as the system takes it: absolute (GetFullPathNameW, which also turns '/'
// into '\' and resolves "." and ".."), with the "\\?\" (or "\\?\UNC\") prefix that
// lifts the 260-character limit. Device paths ("\\.\", "NUL"...) stay as they are.
std::wstring SystemPath(const std::string& path);
// A path the system gave back, without its long-path prefix, in UTF-8.
std::string FromSystemPath(std::wstring_view path);

// Raises InOutError with the run-time code of a Win32 error, naming the path.
[[noreturn]] void Fail(unsigned long error, const std::string& path);

// Closes a handle when it goes out of scope.
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
  ~UniqueHandle() {
    if (valid()) ::CloseHandle(handle_);
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE get() const { return handle_; }
  HANDLE release() {
    HANDLE h = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return h;
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

}  // namespace platform::win32

#endif  // _WIN32
