// The registry store changed by two other processes at once (registry_writer, each
// writing its own values into one key, one change at a time): nothing of either is lost.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/registry.h"
#include "tests/support/child_process.h"

namespace registry_test {

// Runs the two writers (with the extra arguments given) and checks every value of both
// in the current user's store.
inline void ExpectConcurrentWritersLoseNothing(const std::vector<std::string>& extraArgs = {}) {
  constexpr int kCount = 150;
  std::vector<std::unique_ptr<test_support::ChildProcess>> writers;
  for (const char* prefix : {"a", "b"}) {
    std::vector<std::string> args = {"\\SOFTWARE\\Brindlecot\\Shared", prefix, std::to_string(kCount)};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    writers.push_back(std::make_unique<test_support::ChildProcess>(REGISTRY_WRITER, args));
    ASSERT_TRUE(writers.back()->started());
  }
  for (const auto& writer : writers) EXPECT_EQ(writer->Wait(), 0);
  platform::Registry reg;
  ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Brindlecot\\Shared", false));
  EXPECT_EQ(reg.GetValueNames().size(), 2u * kCount + 2);
  for (const char* prefix : {"a", "b"}) {
    for (int i = 0; i < kCount; ++i) EXPECT_EQ(reg.ReadInteger(prefix + std::to_string(i)), i);
    EXPECT_EQ(reg.ReadString(std::string("last ") + prefix), std::to_string(kCount - 1));
  }
}

}  // namespace registry_test
