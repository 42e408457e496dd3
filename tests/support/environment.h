// The process's environment as the tests change it: every change through here, undone
// when the object goes.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

// Sets an environment variable of this process for good.
void SetEnvironment(const std::string& name, const std::string& value);

// Sets variables for a while: each one gets its earlier value (or none) back when the
// object goes.
class ScopedEnvironment {
 public:
  ScopedEnvironment() = default;
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
  void Set(const std::string& name, const std::string& value);

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace test_support
