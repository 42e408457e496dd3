/*
 * Turns a command's raw arguments into a dictionary held in memory and the index of a texture in
 * it. Parse sorts the arguments; OpenDictionary then takes the file and the optional entry name,
 * goes through ReadDirectory when the file is an archive, and fills the TDictionary that
 * FindTexture searches. Failures leave by two paths: a choice that cannot be met is written to err
 * and returned as false or nothing (FindTexture returns -1 without a message), while read failures
 * travel up as exceptions.
 */
#include "pictorn/cli/dictionary_choice.h"

#include <algorithm>
#include <charconv>
#include <ostream>

#include "pictorn/dictionary/import_guard.h"
#include "pictorn/dictionary/txd_reader.h"
#include "platform/archive/archive_lock.h"
#include "platform/core/ansi_text.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"
#include "platform/core/text.h"

namespace pictorn::cli {
namespace {

// Index of the item whose name equals name exactly, else in any letter case; -1 if none.
// The name is in the user's locale, the items' names in Windows-1252.
template <typename Items, typename NameOf>
int FindByName(const Items& items, const std::string& localName, NameOf nameOf) {
  // Converted once, before both passes, so that the comparisons are between Windows-1252 bytes on
  // both sides.
  const std::string name = platform::AnsiFromLocal(localName);
  for (std::size_t i = 0; i < items.size(); ++i)
    if (nameOf(items[i]) == name) return static_cast<int>(i);
  // A separate pass, so that an exact match late in the list wins over an inexact one before it:
  // with "Car" and "car" in the list, asking for "car" gives 1, not 0.
  for (std::size_t i = 0; i < items.size(); ++i)
    if (platform::AsciiLower(nameOf(items[i])) == platform::AsciiLower(name)) return static_cast<int>(i);
  return -1;
}

}  // namespace

// --entry takes a value too but is not named here: Parse handles it first, because it has a field
// of its own.
bool TakesValue(const std::string& option) {
  return option == "--name" || option == "--layout" || option == "--game" || option == "--mask";
}

// Adds to out without clearing it, so callers pass a fresh Arguments; after false, out may be
// partly filled. An option given twice keeps its last value.
bool Parse(const std::vector<std::string>& args, const std::vector<std::string>& allowed, Arguments& out) {
  auto isAllowed = [&](const std::string& o) { return std::find(allowed.begin(), allowed.end(), o) != allowed.end(); };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A bare "--" and words with a single dash, such as "-x", fail this test and count as
    // positional.
    if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
      if (!isAllowed(a)) return false;
      if (a == "--alpha") {
        out.alpha = true;
      } else if (a == "--force") {
        out.force = true;
      } else if (a == "--entry") {
        if (i + 1 >= args.size()) return false;
        // The increment uses up the value, so the loop does not look at it again: in "--entry
        // --force" the entry's name is "--force" and the force option stays off.
        out.entry = args[++i];
      } else if (TakesValue(a)) {
        if (i + 1 >= args.size()) return false;
        out.values[a] = args[++i];
      } else {
        // Reached by allowed options that take no value and have no field, such as --kind and
        // --resize; commands ask for them with Has.
        out.flags.insert(a);
      }
    } else {
      out.positional.push_back(a);
    }
  }
  return true;
}

std::optional<std::vector<TArcFileInfo>> ReadDirectory(const std::string& archive, std::ostream& err,
                                                       TArchiveLookup* found) {
  const TArchiveLookup lookup = FindArchive(archive);
  if (!lookup) {
    err << lookup.refusal << "\n";
    return std::nullopt;
  }
  // Set after the refusal check, so a caller's found keeps its old content when nothing is
  // returned.
  if (found) *found = lookup;
  return ReadArchiveEntries(lookup);
}

namespace {

// Reads the dictionary; a read cut short while another program holds the archive's lock
// is that program's change in progress, and is reported as such.
void ReadInArchive(TDictionary& dictionary, const platform::ArchivePaths& archive) {
  try {
    ReadDictionary(dictionary);
  } catch (const platform::InOutError& e) {
    // Another program's change can explain a read that ran past the end; other errors go up
    // unchanged.
    if (e.code() != platform::io::kReadBeyondEnd) throw;
    platform::ArchiveLock probe;
    // Stays true when the attempt to lock itself raises an error: nothing then shows that another
    // program holds the lock, and the read error is the one reported.
    bool free = true;
    try {
      free = (probe = platform::TryLockArchive(archive, platform::ArchiveLock::Mode::kShared)).held();
    } catch (const platform::InOutError&) {
    }
    if (!free) throw platform::InOutError(platform::io::kArchiveInUse, dictionary.FileName);
    // Rethrows the read error: the inner handler has ended by now, so e is again the exception
    // being handled.
    throw;
  }
}

}  // namespace

TArcInfo ArchiveInfoOf(const TArchiveLookup& found, const std::vector<TArcFileInfo>& entries,
                       const platform::FileIdentity& imgIdentity) {
  TArcInfo info;
  info.Kind = found.Kind;
  info.IMGFile = found.Paths.IMG();
  info.DIRFile = found.Paths.DIR();
  info.Paths = found.Paths;
  info.Entries = entries;
  info.IMGIdentity = imgIdentity;
  return info;
}

bool OpenDictionary(const std::string& file, const std::optional<std::string>& entryName, TDictionary& dictionary,
                    std::ostream& err, TArchivePlace* place) {
  // Comes before the kind is judged and anything is read, so that both see the file as it is after
  // the undoing.
  if (const std::string text = RecoveryText(file, RecoverInterruptedImport(file)); !text.empty()) err << text << "\n";
  if (!ArchiveKindOf(file)) {
    if (entryName) {
      err << "--entry chooses a dictionary inside an .img archive; " << file << " is read as a dictionary\n";
      return false;
    }
    SetDictionaryFile(dictionary, file);
    ReadDictionary(dictionary);
    return true;
  }
  platform::FileIdentity imgIdentity;
  // Taken before ReadDirectory: an identity taken afterwards could belong to a file that replaced
  // the IMG while its directory was being read.
  platform::IdentityOf(file, imgIdentity);
  TArchiveLookup found;
  const auto entries = ReadDirectory(file, err, &found);
  if (!entries) return false;
  const platform::ArchivePaths& paths = found.Paths;
  // Pointers into entries, which is neither changed nor released before the function returns. They
  // also let the chosen entry's place in the full directory be worked out below.
  std::vector<const TArcFileInfo*> dictionaries;
  for (const TArcFileInfo& e : *entries)
    if (IsDictionaryEntry(e)) dictionaries.push_back(&e);
  int chosen = -1;
  if (entryName) {
    chosen = FindByName(dictionaries, *entryName, [](const TArcFileInfo* e) { return e->Name; });
    if (chosen < 0) {
      err << "No dictionary named " << *entryName << " in " << file << "\n";
      return false;
    }
  } else {
    if (dictionaries.empty()) {
      err << "No dictionary in " << file << "\n";
      return false;
    }
    chosen = 0;
  }
  const TArcFileInfo& entry = *dictionaries[static_cast<std::size_t>(chosen)];
  // The pointer difference gives the index in the whole directory, not among the dictionaries:
  // when the dictionaries are entries 2 and 5, choosing the second gives 5.
  if (place) {
    *place = PlaceOf(ArchiveInfoOf(found, *entries, imgIdentity), static_cast<int>(&entry - entries->data()));
  }
  // Set before the read, because ReadInArchive names this file when it reports the archive as in
  // use.
  dictionary.FileName = file;
  SetDictionaryEntry(dictionary, entry);
  ReadInArchive(dictionary, paths);
  return true;
}

int FindTexture(const TDictionary& dictionary, const std::string& spec) {
  if (spec.size() > 1 && spec[0] == '#') {
    // Digits only; a number too large for any index names no texture by index.
    std::size_t index = 0;
    const char* end = spec.data() + spec.size();
    const auto [ptr, ec] = std::from_chars(spec.data() + 1, end, index);
    // "#3" gives 3 when there are at least four textures. "#3a" stops before end and "#-1" does
    // not parse as unsigned; these, like an index out of range, go on to the search by name, so a
    // texture whose name starts with '#' can still be found.
    if (ptr == end && ec == std::errc() && index < dictionary.Textures.size()) return static_cast<int>(index);
  }
  return FindByName(dictionary.Textures, spec, [](const TTexture& t) { return t.Name; });
}

}  // namespace pictorn::cli
