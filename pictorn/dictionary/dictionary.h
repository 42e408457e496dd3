// The index of an open texture dictionary: for each texture its name, size, raster
// kind and the absolute position of its raster block. Pixels are never held here; the
// operations that draw, export and import go back to the file at RasterOffset.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pictorn {

// How a texture's raster is laid out, from its record: platform, raster format, depth,
// compression, and a Direct3D 9 record's format, which names the 8 and 16-bit layouts
// the raster format has no bits for. A mipmapped texture has the kind of its first
// (largest) level.
enum class TRasterKind : std::uint8_t {
  rkPalette8 = 0,    // 256 palette entries, one index byte a pixel
  rk16Bit = 1,       // two bytes a pixel: 1555, 565, 4444 or 555 by the raster format
  rk32Bit = 2,       // four bytes a pixel, B, G, R, A (also 888, whose fourth byte is unused)
  rkUnknown = 3,     // no layout known (consoles' rasters, depths and Direct3D 9 formats not decoded)
  rkPalette4 = 4,    // 32 palette entries (16 used), one index byte a pixel
  rkLum8 = 5,        // one grey byte a pixel
  rkDxt1 = 6,        // 4x4 blocks of 8 bytes, 1-bit alpha in three-colour blocks
  rkDxt3 = 7,        // 4x4 blocks of 16 bytes: explicit 4-bit alpha, then colour
  rkDxt5 = 8,        // 4x4 blocks of 16 bytes: interpolated alpha, then colour
  rkLumAlpha16 = 9,  // two bytes a pixel: grey, then alpha (Direct3D 9 A8L8)
  rkAlpha8 = 10,     // one alpha byte a pixel, no colour (Direct3D 9 A8)
  // The other Direct3D 9 formats of plain pixels that the raster format has no bits for.
  rkLumAlpha8 = 11,  // one byte a pixel: grey in the low four bits, alpha in the high four (A4L4)
  rkLum16 = 12,      // two bytes a pixel: one 16-bit grey level (L16)
  rkRgb332 = 13,     // one byte a pixel: R3 G3 B2 (R3G3B2)
  rkArgb8332 = 14,   // two bytes a pixel: R3 G3 B2, then an alpha byte (A8R3G3B2)
  rkRgb444 = 15,     // two bytes a pixel: X4 R4 G4 B4, the top four bits unused (X4R4G4B4)
};

struct TTexture {
  std::string Name;
  std::string Mask;               // the mask (alpha) name of the record, empty when it has none
  std::int64_t RasterOffset = 0;  // absolute byte position of the raster block in FileName
  std::int32_t Width = 0;         // from unsigned 16-bit fields
  std::int32_t Height = 0;
  TRasterKind Kind = TRasterKind::rkUnknown;
  std::uint32_t RasterFormat = 0;  // the raster format field (pixel layout, palette and mipmap flags)
  int MipLevels = 1;               // levels stored, the first of Width x Height (at least 1)
  bool HasAlpha = false;           // the record says the raster holds alpha (DXT1 keeps its 1-bit alpha)
  // A DXT1 texture whose record says it has no alpha but whose first level holds clear
  // texels (three-colour blocks using index 3); set once its blocks were looked at
  // (FindClearTexels), never by the reader, which reads no pixels.
  bool ClearTexels = false;
  std::uint8_t FilterMode = 0;  // the record's filter byte (0 none, 1 nearest ... 6 trilinear)
};

struct TDictionary {
  std::int32_t TextureCount = 0;
  std::vector<TTexture> Textures;
  std::string FileName;         // the .txd file, or the .img archive that holds it
  std::int64_t BaseOffset = 0;  // position of the dictionary's first byte inside FileName
  // First byte after the dictionary's region inside FileName (the end of its archive
  // entry); -1 when the dictionary runs to the end of the file. Imports never write past it.
  std::int64_t EndOffset = -1;
  std::string Title;  // name shown in captions
  bool FromArchive = false;
};

}  // namespace pictorn
