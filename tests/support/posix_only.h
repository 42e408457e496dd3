// What only a POSIX system has: FIFOs, permission bits and the file-creation mask, the
// super-user, an address-space limit. A test that calls anything of posix:: checks a
// behaviour that exists only there; a port to another system gives that test its own
// equivalent (the read-only attribute for the permission bits, for example).
#pragma once

#include <cstddef>
#include <string>

namespace test_support::posix {

// Whether the tests run as the super-user, whom the permission bits do not stop.
bool RunsAsRoot();
// Makes a FIFO at path; false when the system refuses.
bool MakeFifo(const std::string& path);
// Sets the file-creation mask of the process (umask).
void SetFileCreationMask(unsigned mask);
// The permission bits of a file (mode & 0777).
unsigned PermissionBits(const std::string& path);
// Sets the permission bits of a file (chmod).
void SetPermissionBits(const std::string& path, unsigned bits);

// Caps the address space of the process at its current size and some more while the
// object lives, so that a load whose memory grows far beyond its input fails instead
// of taking the machine.
class AddressSpaceLimit {
 public:
  explicit AddressSpaceLimit(std::size_t extraBytes);
  ~AddressSpaceLimit();
  AddressSpaceLimit(const AddressSpaceLimit&) = delete;
  AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

 private:
  unsigned long long old_ = 0;
  bool set_ = false;
};

}  // namespace test_support::posix
