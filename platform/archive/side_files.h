// The side files of a change in progress: the files a command writes beside an archive
// (or a dictionary file) so that a failure or a crash at any moment can be finished or
// undone by the next program that opens it. They lie beside the real files (symlinks
// resolved) and are named after them with names longer than any entry's, so that no
// extract can ever plant one: the DIR's replacement while it is written, the journal of
// a rebuild, the saved span of an in-place write (a replace of Coffrane's, an import of
// Pictorn's) and the journal of an add.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class ArchivePaths;

// The longest name an archive entry can have, and so the longest file name that an
// extract (or any other archive command) can create.
inline constexpr std::size_t kLongestEntryName = 24;

// The path of a side file of a change in progress on target: in the target's folder,
// "." + the target's name + "." + role, with '~' added until the name is longer than
// any entry name, so that no extracted entry can ever take its place.
std::string SideFilePath(const std::string& target, const std::string& role);

// The undo file of an in-place write into target (a real path, so that each path to one
// file finds the same undo file).
std::string InPlaceUndoPath(const std::string& target);

// The side file through which a dictionary file (target, a real path) is rewritten whole
// and then renamed over it. It is written only under the archive lock of the file, so one
// found by a holder of that lock is what a rewrite that never finished left behind.
std::string DictionaryRewritePath(const std::string& target);

std::string DirReplacementPath(const ArchivePaths& paths);
std::string RebuildJournalPath(const ArchivePaths& paths);
std::string ReplaceUndoPath(const ArchivePaths& paths);
std::string AddJournalPath(const ArchivePaths& paths);
// The new IMG of an archive that holds its directory, while its rebuild writes it; it
// is renamed over the old IMG at once, so any left behind is nobody's.
std::string RebuiltImgPath(const ArchivePaths& paths);

// The text form of the journals (of a rebuild, of an add): the journal's mark on the
// first line, then one item a line, a file name or a decimal number.
std::string JournalText(const std::string& mark, const std::vector<std::string>& items);

// The items of the journal at path when it is a journal of mark with exactly count
// items; nothing when it is another file or was cut short while it was written. A
// journal that cannot be read raises: that is no proof that it was never relied on.
std::optional<std::vector<std::string>> ReadJournal(const std::string& path, const std::string& mark,
                                                    std::size_t count);

// A journal's item as a number: decimal digits that fit 64 bits; as a length, at most
// 2^62 (lengths are written as they were read).
bool JournalNumber(const std::string& item, std::uint64_t& out);
bool JournalLength(const std::string& item, std::int64_t& out);

}  // namespace platform
