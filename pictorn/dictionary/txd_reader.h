// The dictionary reader: builds the index of a texture dictionary (names, sizes, raster
// kinds and absolute raster positions) from its record headers. Pixel data is stepped
// over, never read, so indexing costs one small read per texture whatever the sizes.
#pragma once

#include <cstdint>
#include <string>

#include "pictorn/dictionary/archive_dir.h"
#include "pictorn/dictionary/dictionary.h"

namespace pictorn {

// Bytes of one texture record up to its raster block, and of the chunk header after it.
constexpr std::int64_t kTextureHeaderSize = 112;
constexpr std::int64_t kClosingHeaderSize = 12;
// Position of the first texture record relative to the dictionary's first byte.
constexpr std::int64_t kFirstRecord = 28;

// Raster descriptors of the three kinds the program decodes: bit depth, one mipmap
// level, raster type 4, no compression.
constexpr std::uint32_t kDescriptorPalette8 = 0x00040108;
constexpr std::uint32_t kDescriptor16Bit = 0x00040110;
constexpr std::uint32_t kDescriptor32Bit = 0x00040120;

TRasterKind KindFromDescriptor(std::uint32_t descriptor);

// "Palette (8bit)", "16bit", "32bit" or "Unknown".
std::string KindText(TRasterKind kind);

// Bytes of the raster block the reader steps over after the descriptor (palette, size
// field, one level of pixels); 0 for rkUnknown. Computed in 64 bits.
std::int64_t RasterBlockSize(const TTexture& texture);

// Reads Name, Width, Height, RasterFormat and Kind of a texture from the first
// kTextureHeaderSize bytes of its record; RasterOffset is left as it is.
void DecodeTextureRecord(const std::uint8_t* header, TTexture& texture);

// Reads the index of Dictionary.FileName at Dictionary.BaseOffset into TextureCount and
// Textures. Failures are exceptions: a negative count is RangeError; a count the file
// cannot hold (112 bytes a record), or a record cut short, is "Read beyond end of file".
// What was read before a failure stays in the dictionary.
//
// A texture of unknown kind (mipmapped, compressed, other depths) is stepped over by its
// texture chunk's own size when that size is plausible, so the records after it are read
// from where they really start.
void ReadDictionary(TDictionary& dictionary);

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

// True when the path's extension is ".img" in any letter case: such a file is an
// archive of dictionaries, every other file is read as a dictionary.
bool IsArchivePath(const std::string& path);

// The description of a texture: "Name: ..\nType: ..\nWidth: ..\nHeight: ..".
std::string TextureDescription(const TTexture& texture);

// Replaces the first occurrence of Old in S by New until Old no longer occurs (the
// search starts again from the beginning each time). Old must not be empty and New
// must not contain Old.
std::string StrRep(std::string s, const std::string& old_text, const std::string& new_text);

}  // namespace pictorn
