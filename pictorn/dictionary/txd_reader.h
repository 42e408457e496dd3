// The dictionary reader: builds the index of a texture dictionary (names, sizes, raster
// kinds and absolute raster positions) from its record headers. Pixel data is stepped
// over, never read, so indexing costs one small read per texture whatever the sizes.
#pragma once

#include <cstdint>
#include <string>

#include "pictorn/dictionary/archive_dir.h"
#include "pictorn/dictionary/dictionary.h"
#include "pictorn/dictionary/raster_layout.h"

namespace pictorn {

// Position of the first texture record relative to the dictionary's first byte.
constexpr std::int64_t kFirstRecord = 28;

// Reads the index of Dictionary.FileName at Dictionary.BaseOffset into TextureCount and
// Textures. Failures are exceptions: a negative count is RangeError; a count the file
// cannot hold (112 bytes a record), or a record cut short, is "Read beyond end of file".
// A count whose upper half is a device id (1 or 2, as later games write a 16-bit count
// beside it) and that the file cannot hold is taken as its lower half. What was read
// before a failure stays in the dictionary.
//
// Each record is found from the one before by the texture chunk's own size, so that
// extension data and layouts the reader does not know are stepped over whole. Where the
// record does not start a texture chunk that ends inside the file (a damaged or
// hand-made file), the next record is taken to follow the raster block as its layout
// gives it, 12 bytes of closing header after it.
void ReadDictionary(TDictionary& dictionary);
// Whether the file holds a texture dictionary's chunk at the dictionary's base offset
// (a file too short for the chunk's type holds none). Failures to open or read raise.
bool HasDictionaryHeader(const TDictionary& dictionary);

// Empties the index: no file, no textures. BaseOffset, Title and FromArchive keep their
// values.
void ResetDictionary(TDictionary& dictionary);

// Points the dictionary at a file of its own: FileName = path, BaseOffset 0, EndOffset -1, Title the
// file name part of path, FromArchive false.
void SetDictionaryFile(TDictionary& dictionary, const std::string& path);

// Points the dictionary at an entry of the archive named by its FileName: BaseOffset
// and EndOffset the entry's bytes, Title "ARCHIVE/ENTRY" (the archive's file name part),
// FromArchive true.
void SetDictionaryEntry(TDictionary& dictionary, const TArcFileInfo& entry);

// True when the path's extension is ".img" in any letter case: the name of an archive
// of dictionaries. Whether a file is one is ArchiveKindOf's to say (archive_dir.h): a
// file that starts with "VER2" is an archive whatever its name.
bool IsArchivePath(const std::string& path);

// The description of a texture: "Name: ..\nType: ..\nWidth: ..\nHeight: ..".
std::string TextureDescription(const TTexture& texture);
// The description of a texture inside an archive: the same, then a line that names the
// archive's kind, "Archive: GTA3/VC" or "Archive: San Andreas".
std::string TextureDescription(const TTexture& texture, TArchiveKind archive);
// What the window's hint and Info box add to the description: the pixel layout the
// raster format names (565, 1555, 4444, 888, 8888, ...; "palette of" one for palettes),
// whether the texture holds alpha, its mipmap levels, its filter and its mask name.
std::string TextureDetails(const TTexture& texture);
// Whether the layout keeps an alpha channel the game uses: what the import of an alpha
// channel writes into (HoldsAlpha) except the unused fourth byte of an 888 layout, and
// a DXT1 texture's clear texels.
bool LayoutHasAlpha(const TTexture& texture);

// Replaces the first occurrence of Old in S by New until Old no longer occurs (the
// search starts again from the beginning each time). Old must not be empty and New
// must not contain Old.
std::string StrRep(std::string s, const std::string& old_text, const std::string& new_text);

}  // namespace pictorn
