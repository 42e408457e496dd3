/*
 * Turns a command-line reference into an entry index, by reading a number or by scanning the names
 * from the first entry on, and hands back a refusal text when neither finds one.
 */
#include "coffrane/archive/entry_ref.h"

#include "coffrane/archive/find.h"

namespace coffrane {

bool SameNameAZ(std::string_view a, std::string_view b) {
  return a.size() == b.size() && UpperAZ(a) == UpperAZ(b);
}

namespace {

EntryLookup Found(int index) {
  EntryLookup found;
  found.index = index;
  return found;
}

EntryLookup NotFound(std::string text) {
  EntryLookup none;
  static_cast<platform::Outcome&>(none) = platform::Outcome::Refused(std::move(text));
  return none;
}

}  // namespace

EntryLookup ResolveEntry(const TGTA3Archive& archive, std::string_view ref) {
  const auto count = static_cast<std::int64_t>(archive.Entries.size());
  // A lone "#" or "#1a" fails this test and is looked up as a name.
  if (ref.size() > 1 && ref[0] == '#' && ref.find_first_not_of("0123456789", 1) == std::string_view::npos) {
    std::int64_t n = 0;
    for (char c : ref.substr(1)) {
      n = n * 10 + (c - '0');
      // Stopping here keeps a long run of digits from overflowing n: with 5 entries, "#123" stops
      // at 12 and is refused.
      if (n >= count) break;
    }
    if (n < count) return Found(static_cast<int>(n));
    return NotFound("No entry " + std::string(ref) + ": the archive has " + std::to_string(count) + " entries");
  }
  for (std::int64_t i = 0; i < count; ++i)
    if (SameNameAZ(archive.Entries[static_cast<std::size_t>(i)].NameView(), ref)) return Found(static_cast<int>(i));
  return NotFound("No entry named '" + std::string(ref) + "'");
}

}  // namespace coffrane
