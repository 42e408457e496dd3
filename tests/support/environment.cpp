#include "tests/support/environment.h"

#include <cstdlib>

namespace test_support {
namespace {

// Sets a variable, or removes it when value is null.
void Put(const std::string& name, const char* value) {
#ifdef _WIN32
  ::_putenv_s(name.c_str(), value ? value : "");  // an empty value removes it there
#else
  if (value)
    ::setenv(name.c_str(), value, 1);
  else
    ::unsetenv(name.c_str());
#endif
}

}  // namespace

void SetEnvironment(const std::string& name, const std::string& value) { Put(name, value.c_str()); }

ScopedEnvironment::~ScopedEnvironment() {
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) Put(it->first, it->second ? it->second->c_str() : nullptr);
}

void ScopedEnvironment::Set(const std::string& name, const std::string& value) {
  const char* old = std::getenv(name.c_str());
  saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
  SetEnvironment(name, value);
}

}  // namespace test_support
