// Fuzz target of the registry store's text form: any text either parses or is refused
// with a RegistryError, for both roots, and what a save writes of a parsed store parses
// again into a store that saves to the very same text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "fuzz/support/check.h"
#include "platform/core/errors.h"
#include "platform/core/registry_detail.h"

namespace {

using fuzz_support::Check;
using platform::registry_detail::StoreText;

// The text a save of the parsed text writes; aborts on anything but a RegistryError
// while parsing and on any failure while saving.
std::string Save(const StoreText& store) {
  try {
    return store.Serialize();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "a parsed store cannot be saved: %s\n", e.what());
    Check(false, "a parsed store saves");
  }
  return {};
}

void RoundTrip(const std::string& text, platform::RegistryRoot root) {
  std::unique_ptr<StoreText> store;
  try {
    store = std::make_unique<StoreText>(text, root, "fuzz.reg");
  } catch (const platform::RegistryError&) {
    return;  // refused as damaged
  } catch (const std::exception& e) {
    std::fprintf(stderr, "unexpected exception: %s\n", e.what());
    Check(false, "only RegistryError refuses a text");
  }
  const std::string saved = Save(*store);
  Check(saved.compare(0, 36, "Windows Registry Editor Version 5.00") == 0, "a saved text starts with the header");
  std::unique_ptr<StoreText> again;
  try {
    again = std::make_unique<StoreText>(saved, root, "fuzz.reg");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "a saved text is refused: %s\n", e.what());
    Check(false, "a saved text parses again");
  }
  Check(Save(*again) == saved, "a saved text saves to itself");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  RoundTrip(text, platform::RegistryRoot::kCurrentUser);
  RoundTrip(text, platform::RegistryRoot::kClasses);
  return 0;
}
