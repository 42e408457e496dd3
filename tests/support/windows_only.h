// What only Windows has: the attributes a user sets on a file in its properties. A test
// that calls anything of windows:: checks a behaviour that exists only there (the POSIX
// counterpart is in posix_only.h).
#pragma once

#include <string>

namespace test_support::windows {

constexpr unsigned kHidden = 0x2;  // FILE_ATTRIBUTE_HIDDEN
constexpr unsigned kSystem = 0x4;  // FILE_ATTRIBUTE_SYSTEM

// The attributes of a file (FILE_ATTRIBUTE_*); 0 when it cannot be read.
unsigned Attributes(const std::string& path);
// Adds attributes to a file's own.
void AddAttributes(const std::string& path, unsigned attributes);

}  // namespace test_support::windows
