// Writing the directory of a San Andreas archive, which is the IMG's own header: every
// change to it is one in-place write through the IMG's undo file, so that a failure or
// a kill at any moment leaves the old header or the new one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "coffrane/archive/img_format.h"

namespace platform {
class ArchivePaths;
class File;
}  // namespace platform

namespace coffrane {

// Gives each record the two sizes its encoding stores, so that the records in memory
// are what an open reads back.
void SetStoredSizes(std::vector<TDirEntry>& entries);

// Writes the header of entries over the IMG open as img (files.RealIMG()), through the
// in-place undo: the header and then zeros up to clearTo (so that a header that
// shrinks, or a room that grows, leaves no old bytes behind). A failure puts the old
// bytes back and is raised.
void WriteVer2Header(platform::File& img, const platform::ArchivePaths& files, const std::vector<TDirEntry>& entries,
                     std::int64_t clearTo = 0);

// The first sector of entry data: the lowest offset of an entry that has data, or the
// sectors the header of count records needs when none has.
std::int64_t FirstDataSectorOf(const std::vector<TDirEntry>& entries);

// The refusal of an entry too big for a San Andreas archive.
std::string TooBigForVer2Text(const std::string& name);

// The notice of data that now passes 4 GiB.
inline constexpr char kPast4GiBText[] =
    "The archive's data now reaches past 4 GiB: the game cannot read the entries that lie past it.";
inline constexpr std::int64_t k4GiB = std::int64_t{1} << 32;

// Joins two notices with a line between.
std::string JoinNotice(std::string a, const std::string& b);

}  // namespace coffrane
