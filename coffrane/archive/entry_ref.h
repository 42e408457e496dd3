// Naming an entry on the command line: "#N" is the entry with index N; anything else
// is a name, meaning the first entry in directory order with that name (letters a to
// z compared without case).
#pragma once

#include <string>
#include <string_view>

#include "coffrane/archive/img_format.h"

namespace coffrane {

struct EntryLookup {
  int index = -1;       // the entry, or −1
  std::string refusal;  // why there is none
  explicit operator bool() const { return index >= 0; }
};

EntryLookup ResolveEntry(const TGTA3Archive& archive, std::string_view ref);

// Whether two names are equal with a to z compared without case.
bool SameNameAZ(std::string_view a, std::string_view b);

}  // namespace coffrane
