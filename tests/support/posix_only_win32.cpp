// What Windows has in place of posix_only.cpp's POSIX facilities: the permission bits are
// the read-only attribute (a file without a write bit is read-only, as the C library
// maps them), nobody is exempt from it, and there are no FIFOs, creation mask or
// address-space limit.
#include <filesystem>

#include "tests/support/posix_only.h"

namespace test_support::posix {

bool RunsAsRoot() { return false; }

bool MakeFifo(const std::string&) { return false; }

void SetFileCreationMask(unsigned) {}

unsigned PermissionBits(const std::string& path) {
  return static_cast<unsigned>(std::filesystem::status(path).permissions() & std::filesystem::perms::mask) & 0777u;
}

void SetPermissionBits(const std::string& path, unsigned bits) {
  std::filesystem::permissions(path, static_cast<std::filesystem::perms>(bits & 0777u),
                               std::filesystem::perm_options::replace);
}

AddressSpaceLimit::AddressSpaceLimit(std::size_t) {}

AddressSpaceLimit::~AddressSpaceLimit() {}

}  // namespace test_support::posix
