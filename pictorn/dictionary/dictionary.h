// The index of an open texture dictionary: for each texture its name, size, raster
// kind and the absolute position of its raster block. Pixels are never held here; the
// operations that draw, export and import go back to the file at RasterOffset.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pictorn {

enum class TRasterKind : std::uint8_t {
  rkPalette8 = 0,  // 8-bit palette raster
  rk16Bit = 1,
  rk32Bit = 2,
  rkUnknown = 3,  // anything else, also mipmapped or compressed rasters
};

struct TTexture {
  std::string Name;
  std::int64_t RasterOffset = 0;  // absolute byte position of the raster block in FileName
  std::int32_t Width = 0;         // from unsigned 16-bit fields
  std::int32_t Height = 0;
  TRasterKind Kind = TRasterKind::rkUnknown;
  std::uint32_t RasterFormat = 0;  // the raster format field (pixel layout of 16-bit rasters)
};

struct TDictionary {
  std::int32_t TextureCount = 0;
  std::vector<TTexture> Textures;
  std::string FileName;         // the .txd file, or the .img archive that holds it
  std::int64_t BaseOffset = 0;  // position of the dictionary's first byte inside FileName
  // First byte after the dictionary's region inside FileName (the end of its archive
  // entry); -1 when the dictionary runs to the end of the file. Imports never write past it.
  std::int64_t EndOffset = -1;
  std::string Title;            // name shown in captions
  bool FromArchive = false;
};

}  // namespace pictorn
