// Naming an entry on the command line: "#N" is the entry with index N; anything else
// is a name, meaning the first entry in directory order with that name (letters a to
// z compared without case).
#pragma once

#include <string>
#include <string_view>

#include "coffrane/archive/img_format.h"
#include "platform/core/outcome.h"

namespace coffrane {

// The entry, or a refusal that says why there is none (index −1 then).
struct EntryLookup : platform::Outcome {
  int index = -1;
};

EntryLookup ResolveEntry(const TGTA3Archive& archive, std::string_view ref);

// Whether two names are equal with a to z compared without case.
bool SameNameAZ(std::string_view a, std::string_view b);

}  // namespace coffrane
