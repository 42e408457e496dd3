// What the commands of pictorn-cli share: their options, and the choice of the
// dictionary (a .txd file, or one dictionary inside an IMG archive) and of the texture
// they work on.
#pragma once

#include <iosfwd>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "pictorn/dictionary/archive_dir.h"
#include "pictorn/dictionary/dictionary.h"
#include "pictorn/dictionary/import_guard.h"

namespace pictorn::cli {

struct Arguments {
  std::vector<std::string> positional;
  bool alpha = false;                // --alpha
  bool force = false;                // --force
  std::optional<std::string> entry;  // --entry NAME
  // The other options: those that take a value (ValueOptions) with it, the rest as flags.
  std::map<std::string, std::string> values;
  std::set<std::string> flags;
  bool Has(const std::string& flag) const { return flags.count(flag) != 0; }
};

// The options that take the argument after them as their value.
bool TakesValue(const std::string& option);

// Splits options from positional arguments; false on an option not in allowed, or on
// --entry without its name.
bool Parse(const std::vector<std::string>& args, const std::vector<std::string>& allowed, Arguments& out);

// The archive's directory (its DIR file's or its VER2 header's), or nothing (after the
// window's message on err) when the DIR of a GTA3/VC archive is missing. found, when
// given, receives the archive's kind and its paths with the DIR found.
std::optional<std::vector<TArcFileInfo>> ReadDirectory(const std::string& archive, std::ostream& err,
                                                       TArchiveLookup* found = nullptr);

// The archive record of a directory ReadDirectory read (found, entries), for the
// import's re-check: imgIdentity is which file the IMG was before the directory was read.
TArcInfo ArchiveInfoOf(const TArchiveLookup& found, const std::vector<TArcFileInfo>& entries,
                       const platform::FileIdentity& imgIdentity);

// Reads the dictionary FILE, or, when FILE is an archive (ArchiveKindOf), its dictionary named
// entryName (the first one without a name); false after a message on err. An import
// that stopped part-way in FILE is undone first, with a note on err. place, when given,
// receives where the archive's DIR put the dictionary (for the import's re-check). A
// dictionary that cannot be read whole while another program holds the archive's lock
// (a rebuild running) fails with "Archive in use by another program".
bool OpenDictionary(const std::string& file, const std::optional<std::string>& entryName, TDictionary& dictionary,
                    std::ostream& err, TArchivePlace* place = nullptr);

// The index of TEXTURE in the dictionary: "#N" (the index from 0, as list prints it)
// or a name, matched exactly and then in any letter case; -1 when none matches.
int FindTexture(const TDictionary& dictionary, const std::string& spec);

// import --resize: the texture takes the picture (positional[2]) and its size, its
// dictionary rewritten whole; 1 after a message on a refusal.
int ImportResized(const Arguments& a, std::ostream& err);

}  // namespace pictorn::cli
