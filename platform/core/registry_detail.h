// The text form of the file store on its own, without the file system: what the store
// makes of a file's text and what a save of it writes (registry_text.cpp). Used by the
// fuzz target.
#pragma once

#include <memory>
#include <string>

#include "platform/core/registry.h"

namespace platform::registry_detail {

class StoreText {
 public:
  // Parses the text of root's store file (name stands for the file in messages); a
  // damaged text raises RegistryError.
  StoreText(const std::string& text, RegistryRoot root, const std::string& name);
  ~StoreText();
  StoreText(const StoreText&) = delete;
  StoreText& operator=(const StoreText&) = delete;

  // The text a save of the parsed store writes.
  std::string Serialize() const;

 private:
  struct Parsed;
  std::unique_ptr<Parsed> parsed_;
};

}  // namespace platform::registry_detail
