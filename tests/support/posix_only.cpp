/*
 * Thin wrappers over POSIX calls for tests, plus a guard that lowers the process's soft
 * address-space limit and puts it back on destruction.
 */
#include "tests/support/posix_only.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace test_support::posix {

bool RunsAsRoot() { return ::geteuid() == 0; }

bool MakeFifo(const std::string& path) { return ::mkfifo(path.c_str(), 0644) == 0; }

void SetFileCreationMask(unsigned mask) { ::umask(static_cast<mode_t>(mask)); }

unsigned PermissionBits(const std::string& path) {
  return static_cast<unsigned>(std::filesystem::status(path).permissions() & std::filesystem::perms::mask) & 0777u;
}

void SetPermissionBits(const std::string& path, unsigned bits) {
  std::filesystem::permissions(path, static_cast<std::filesystem::perms>(bits & 0777u),
                               std::filesystem::perm_options::replace);
}

AddressSpaceLimit::AddressSpaceLimit(std::size_t extraBytes) {
  rlimit old{};
  if (::getrlimit(RLIMIT_AS, &old) != 0) return;
  old_ = old.rlim_cur;
  std::ifstream status("/proc/self/status");
  std::string line;
  std::size_t kib = 0;
  // The line counts in kB; stoul skips the leading blanks and stops before the unit.
  while (std::getline(status, line))
    if (line.compare(0, 7, "VmSize:") == 0) kib = std::stoul(line.substr(7));
  rlimit limit = old;
  limit.rlim_cur = static_cast<rlim_t>(kib * 1024 + extraBytes);
  // A soft limit that is already lower stays, so the guard never raises it.
  if (old.rlim_cur != RLIM_INFINITY && old.rlim_cur < limit.rlim_cur) limit.rlim_cur = old.rlim_cur;
  set_ = ::setrlimit(RLIMIT_AS, &limit) == 0;
}

AddressSpaceLimit::~AddressSpaceLimit() {
  if (!set_) return;
  rlimit limit{};
  ::getrlimit(RLIMIT_AS, &limit);
  // Only the soft limit changes; the hard one is written back as read, since an unprivileged
  // process could not raise it again.
  limit.rlim_cur = static_cast<rlim_t>(old_);
  ::setrlimit(RLIMIT_AS, &limit);
}

}  // namespace test_support::posix
