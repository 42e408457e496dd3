#include "pictorn/dictionary/authoring.h"

#include <algorithm>
#include <cstring>

#include "pictorn/dictionary/bmp.h"
#include "pictorn/dictionary/dds.h"
#include "pictorn/dictionary/decode.h"
#include "pictorn/dictionary/encode.h"
#include "pictorn/dictionary/scale.h"
#include "pictorn/dictionary/texture_io.h"
#include "pictorn/dictionary/txd_builder.h"
#include "platform/archive/add_journal.h"
#include "platform/archive/archive_lock.h"
#include "platform/archive/checksum.h"
#include "platform/archive/in_place_write.h"
#include "platform/archive/side_files.h"
#include "platform/core/atomic_save.h"
#include "platform/core/byte_reader.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"
#include "platform/core/text.h"

namespace pictorn {
namespace {

using platform::Outcome;

constexpr auto kHeader = static_cast<std::size_t>(kChunkHeaderSize);
constexpr std::size_t kWidthAt = 104, kHeightAt = 106, kLevelsAt = 109, kFilterAt = 28;

struct LayoutRow {
  TLayout layout;
  const char* word;
  TRasterKind kind;
  std::uint32_t rasterFormat;
  std::uint8_t depth;
  int dxt;
  bool alphaBits;  // the layout's pixels hold alpha
};

constexpr LayoutRow kLayouts[] = {
    {TLayout::kPal8, "pal8", TRasterKind::rkPalette8, raster_format::kPal8 | raster_format::k8888, 8, 0, true},
    {TLayout::kPal4, "pal4", TRasterKind::rkPalette4, raster_format::kPal4 | raster_format::k8888, 8, 0, true},
    {TLayout::k8888, "8888", TRasterKind::rk32Bit, raster_format::k8888, 32, 0, true},
    {TLayout::k888, "888", TRasterKind::rk32Bit, raster_format::k888, 32, 0, false},
    {TLayout::k565, "565", TRasterKind::rk16Bit, raster_format::k565, 16, 0, false},
    {TLayout::k1555, "1555", TRasterKind::rk16Bit, raster_format::k1555, 16, 0, true},
    {TLayout::k4444, "4444", TRasterKind::rk16Bit, raster_format::k4444, 16, 0, true},
    {TLayout::kLum8, "lum8", TRasterKind::rkLum8, raster_format::kLum8, 8, 0, false},
    {TLayout::kDxt1, "dxt1", TRasterKind::rkDxt1, raster_format::k565, 16, 1, true},
    {TLayout::kDxt3, "dxt3", TRasterKind::rkDxt3, raster_format::k4444, 16, 3, true},
    {TLayout::kDxt5, "dxt5", TRasterKind::rkDxt5, raster_format::k4444, 16, 5, true},
};

const LayoutRow& RowOf(TLayout layout) {
  for (const LayoutRow& row : kLayouts)
    if (row.layout == layout) return row;
  return kLayouts[0];
}

std::string Quoted(const std::string& name) { return "'" + name + "'"; }

// The levels of a full chain down to 1 x 1 for a first level of width x height.
int FullChain(int width, int height) {
  int levels = 1;
  for (int side = std::max(width, height); side > 1; side /= 2) ++levels;
  return levels;
}

Outcome CheckName(const TDictionaryParts& parts, const std::string& name, int self) {
  std::vector<std::string> names;
  names.reserve(parts.Textures.size());
  for (const std::vector<std::uint8_t>& chunk : parts.Textures) names.push_back(TextureChunkName(chunk));
  return CheckTextureName(names, name, self);
}

Outcome CheckPicture(const PictureRgba& picture) {
  const int w = picture.Colour.Width, h = picture.Colour.Height;
  if (w <= 0 || h <= 0) return Outcome::Refused("The picture has no pixels.");
  if (w > kMaxTextureSide || h > kMaxTextureSide)
    return Outcome::Refused("The picture is " + std::to_string(w) + " x " + std::to_string(h) +
                            ": a texture's sides are at most " + std::to_string(kMaxTextureSide) + ".");
  return Outcome::Done();
}

Outcome CheckIndex(const TDictionaryParts& parts, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= parts.Textures.size())
    return Outcome::Refused("The dictionary holds no such texture.");
  return Outcome::Done();
}

// The alpha of a picture as grey levels, opaque where it holds none.
Picture24 AlphaOf(const PictureRgba& picture) {
  if (picture.HasAlpha()) return picture.Alpha;
  Picture24 opaque(picture.Colour.Width, picture.Colour.Height);
  std::fill(opaque.Pixels.begin(), opaque.Pixels.end(), std::uint8_t{255});
  return opaque;
}

// A texture of the layout from the picture, on the platform, with the full chain of
// levels when mipmaps is set.
TxdTexture MakeTexture(std::uint32_t platform, TLayout layout, const PictureRgba& picture, bool mipmaps) {
  const LayoutRow& row = RowOf(layout);
  const bool translucent = picture.HasAlpha() && picture.Translucent();
  const int width = picture.Colour.Width, height = picture.Colour.Height;
  const int levels = mipmaps ? FullChain(width, height) : 1;
  TTexture shape;
  shape.Kind = row.kind;
  shape.Width = width;
  shape.Height = height;
  shape.MipLevels = levels;
  shape.RasterFormat = row.rasterFormat;
  shape.HasAlpha = row.alphaBits && translucent;
  if (row.dxt == 1 && translucent) shape.RasterFormat = raster_format::k1555;
  const TEncodedRaster raster = EncodeRaster(shape, MipChain({picture.Colour, AlphaOf(picture)}, levels));

  TxdTexture t;
  t.width = static_cast<std::uint16_t>(width);
  t.height = static_cast<std::uint16_t>(height);
  t.depth = row.depth;
  t.mipLevels = static_cast<std::uint8_t>(levels);
  t.compression = static_cast<std::uint8_t>(row.dxt);
  t.rasterFormat = shape.RasterFormat | (levels > 1 ? raster_format::kMipmaps : 0);
  t.alphaOrFormat = shape.HasAlpha ? 1u : 0u;
  t.palette = raster.Palette;
  t.levels = raster.Levels;
  return platform == kPlatformD3D9 ? AsDirect3D9(std::move(t)) : t;
}

// The texture record of a chunk, its raster block's first byte at RasterOffset 0 of
// the block, and the end of its struct inside the chunk.
struct ChunkRecord {
  TTexture texture;
  std::size_t structEnd = 0;
};
ChunkRecord RecordOf(const std::vector<std::uint8_t>& chunk) {
  ChunkRecord r;
  DecodeTextureRecord(chunk.data(), r.texture);
  const std::size_t structSize = platform::ByteReader(chunk.data() + 16, 4).U32();
  r.structEnd = std::min(chunk.size(), 2 * kHeader + std::max<std::size_t>(structSize, kTextureHeaderSize - 24));
  return r;
}

// The texture's first level decoded from its chunk, colours and (where its layout holds
// alpha) alpha.
PictureRgba DecodeChunk(const std::vector<std::uint8_t>& chunk, const ChunkRecord& r) {
  const std::uint8_t* block = chunk.data() + kTextureHeaderSize;
  const std::size_t size = r.structEnd - kTextureHeaderSize;
  PictureRgba out;
  DecodeRasterLevel(block, size, r.texture, 0, false, out.Colour);
  if (HoldsAlpha(r.texture)) DecodeRasterLevel(block, size, r.texture, 0, true, out.Alpha);
  return out;
}

// A texture chunk whose bytes after its struct are tail (its old extension) in place of
// the empty extension it was written with.
std::vector<std::uint8_t> WithTail(std::vector<std::uint8_t> chunk, const std::uint8_t* tail, std::size_t size) {
  chunk.resize(chunk.size() - kHeader);
  chunk.insert(chunk.end(), tail, tail + size);
  platform::ByteWriter(chunk.data() + 4, 4).U32(static_cast<std::uint32_t>(chunk.size() - kHeader));
  return chunk;
}

Outcome RefuseUnknown(const std::string& name) {
  return Outcome::Refused("Texture " + Quoted(name) +
                          " is of a layout that Pictorn cannot decode: it cannot be changed.");
}

// Writes the grown dictionary after the archive's last sector and points the entry's
// record at it: a GTA3/VC archive gets its DIR replaced atomically, a San Andreas one
// its header record written in place through the undo file. The old sectors are left
// as unused space, as a replace by a larger file leaves them. The directory as it will
// be is made first, so that the move's journal can name it.
void MoveToEnd(platform::File& img, const platform::ArchivePaths& paths, const TArchivePlace& place,
               std::vector<std::uint8_t> joined) {
  const std::int64_t sectors = (static_cast<std::int64_t>(joined.size()) + kArchiveSectorSize - 1) / kArchiveSectorSize;
  const bool ver2 = place.Kind == TArchiveKind::akVER2;
  // A San Andreas record holds its size in 16 bits.
  if (ver2 && sectors > 0xFFFF) throw platform::AppError(kGrowsPastEntryText);
  const std::int64_t oldLength = img.Size();
  const std::int64_t start = (oldLength + kArchiveSectorSize - 1) / kArchiveSectorSize * kArchiveSectorSize;
  if (start / kArchiveSectorSize > 0xFFFFFFFFll) throw platform::AppError(kGrowsPastEntryText);

  // The directory as the move leaves it: the DIR, or the IMG's header.
  const std::string recordFile = ver2 ? paths.RealIMG() : paths.RealDIR();
  const std::int64_t recordAt =
      (ver2 ? 8 : 0) + std::int64_t{place.Index} * static_cast<std::int64_t>(kArchiveRecordSize);
  std::vector<std::uint8_t> directory;
  if (ver2) {
    std::uint8_t fixed[8];
    img.Seek(0);
    img.Read(fixed, sizeof fixed);
    directory.resize(8 + std::size_t{platform::ByteReader(fixed + 4, 4).U32()} * kArchiveRecordSize);
    if (static_cast<std::int64_t>(directory.size()) > oldLength)
      throw platform::InOutError(platform::io::kReadBeyondEnd, recordFile);
    img.Seek(0);
    img.Read(directory.data(), directory.size());
  } else {
    platform::File dir(recordFile, platform::OpenMode::kRead);
    directory.resize(static_cast<std::size_t>(dir.Size()));
    dir.Read(directory.data(), directory.size());
  }
  if (static_cast<std::size_t>(recordAt) + kArchiveRecordSize > directory.size())
    throw platform::InOutError(platform::io::kReadBeyondEnd, recordFile);
  platform::ByteWriter out(directory.data() + recordAt, 8);
  out.U32(static_cast<std::uint32_t>(start / kArchiveSectorSize));
  if (ver2) {
    out.U16(static_cast<std::uint16_t>(sectors));
    out.U16(0);  // the size in archive: 0, "the streaming size"
  } else {
    out.U32(static_cast<std::uint32_t>(sectors));
  }

  // The header's bytes are the ones the move writes over: the journal binds the IMG's
  // tail after them.
  platform::AppendedData copy(paths, img, ver2 ? static_cast<std::int64_t>(directory.size()) : 0,
                              platform::ChecksumOf(directory.data(), directory.size()));
  std::vector<std::uint8_t> data(static_cast<std::size_t>(start - oldLength), 0);
  data.insert(data.end(), joined.begin(), joined.end());
  data.resize(data.size() + static_cast<std::size_t>(sectors * kArchiveSectorSize) - joined.size(), 0);
  img.Seek(oldLength);
  img.Write(data.data(), data.size());
  img.Flush();

  if (ver2) {
    const std::uint8_t* record = directory.data() + recordAt;
    platform::InPlaceChecksums sums(recordAt);
    sums.Add(record, kArchiveRecordSize);
    platform::SaveInPlaceUndo(img, paths.RealIMG(), sums);
    try {
      img.Seek(recordAt);
      img.Write(record, kArchiveRecordSize);
      img.Flush();
      platform::DiscardInPlaceUndo(paths.RealIMG());
    } catch (...) {
      // The old record goes back; the copy then goes with the journal.
      try {
        platform::RollBackInPlaceWrite(paths.RealIMG(), oldLength);
      } catch (...) {
        copy.KeepForRecovery();
      }
      throw;
    }
    copy.Commit();
    return;
  }
  // A failure leaves the old DIR, and the copy goes with the journal; a crash while the
  // DIR is replaced leaves the old DIR or the new one, which the recovery tells apart.
  platform::ReplaceFileAtomically(recordFile, platform::DirReplacementPath(paths), directory.data(), directory.size());
  copy.Commit();
}

// A dictionary file of its own replaced by bytes as a whole, through its side file.
void ReplaceDictionaryFile(const platform::ArchivePaths& paths, const std::vector<std::uint8_t>& bytes) {
  const std::string real = paths.RealIMG();
  platform::ReplaceFileAtomically(real, platform::DictionaryRewritePath(real), bytes.data(), bytes.size());
}

}  // namespace

Outcome CheckTextureName(const std::vector<std::string>& names, const std::string& name, int self) {
  if (name.empty()) return Outcome::Refused("A texture needs a name.");
  if (name.size() > kMaxTextureName)
    return Outcome::Refused("The name " + Quoted(name) + " is longer than " + std::to_string(kMaxTextureName) +
                            " bytes.");
  if (name.find('\0') != std::string::npos) return Outcome::Refused("A texture name cannot hold a NUL byte.");
  for (std::size_t i = 0; i < names.size(); ++i)
    if (static_cast<int>(i) != self && platform::AsciiLower(names[i]) == platform::AsciiLower(name))
      return Outcome::Refused("The dictionary already holds a texture named " + Quoted(names[i]) + ".");
  return Outcome::Done();
}

Outcome CheckMaskName(const std::string& mask) {
  if (mask.size() > kMaxTextureName)
    return Outcome::Refused("The mask name " + Quoted(mask) + " is longer than " + std::to_string(kMaxTextureName) +
                            " bytes.");
  if (mask.find('\0') != std::string::npos) return Outcome::Refused("A mask name cannot hold a NUL byte.");
  return Outcome::Done();
}

std::optional<TLayout> LayoutOfTexture(const TTexture& texture) {
  const std::uint32_t pixels = texture.RasterFormat & raster_format::kPixelMask;
  switch (texture.Kind) {
    case TRasterKind::rkPalette8: return TLayout::kPal8;
    case TRasterKind::rkPalette4: return TLayout::kPal4;
    case TRasterKind::rkLum8: return TLayout::kLum8;
    case TRasterKind::rkDxt1: return TLayout::kDxt1;
    case TRasterKind::rkDxt3: return TLayout::kDxt3;
    case TRasterKind::rkDxt5: return TLayout::kDxt5;
    case TRasterKind::rk32Bit: return pixels == raster_format::k888 ? TLayout::k888 : TLayout::k8888;
    case TRasterKind::rk16Bit:
      if (pixels == raster_format::k565) return TLayout::k565;
      if (pixels == raster_format::k4444) return TLayout::k4444;
      if (pixels == raster_format::k1555) return TLayout::k1555;
      return std::nullopt;
    default: return std::nullopt;
  }
}

std::optional<TLayout> LayoutNamed(const std::string& word) {
  for (const LayoutRow& row : kLayouts)
    if (platform::AsciiLower(word) == row.word) return row.layout;
  return std::nullopt;
}

std::string LayoutName(TLayout layout) { return RowOf(layout).word; }

std::string LayoutWords() {
  std::string words;
  for (const LayoutRow& row : kLayouts) words += (words.empty() ? "" : "|") + std::string(row.word);
  return words;
}

std::optional<TGame> GameNamed(const std::string& word) {
  const std::string lower = platform::AsciiLower(word);
  if (lower == "gta3") return TGame::kGta3;
  if (lower == "vc") return TGame::kViceCity;
  if (lower == "sa") return TGame::kSanAndreas;
  return std::nullopt;
}

PictureRgba ReadAuthoringPicture(const std::string& path, std::optional<PictureFormat> format) {
  switch (format.value_or(PictureFormatOf(path))) {
    case PictureFormat::kPng: return ReadPngFile(path);
    case PictureFormat::kDds: return DdsPicture(ReadDdsFile(path));
    case PictureFormat::kBmp: break;
  }
  PictureRgba picture;
  picture.Colour = ReadBmpFile(path);
  return picture;
}

int FindTextureChunk(const TDictionaryParts& parts, const std::string& name) {
  for (std::size_t i = 0; i < parts.Textures.size(); ++i)
    if (TextureChunkName(parts.Textures[i]) == name) return static_cast<int>(i);
  for (std::size_t i = 0; i < parts.Textures.size(); ++i)
    if (platform::AsciiLower(TextureChunkName(parts.Textures[i])) == platform::AsciiLower(name))
      return static_cast<int>(i);
  return -1;
}

Outcome AddTexture(TDictionaryParts& parts, const PictureRgba& picture, const TNewTexture& what) {
  if (Outcome o = CheckName(parts, what.Name, -1); !o) return o;
  if (Outcome o = CheckPicture(picture); !o) return o;
  const TLayout layout =
      what.Layout.value_or(picture.HasAlpha() && picture.Translucent() ? TLayout::kDxt5 : TLayout::kDxt1);
  const std::optional<std::uint32_t> platform = DictionaryPlatform(parts);
  if (!platform)
    return Outcome::Refused("This dictionary's platform cannot hold the layout " + LayoutName(layout) + ".");
  if (parts.Textures.size() >= 0xFFFF) return Outcome::Refused("The dictionary holds as many textures as it can.");
  TxdTexture t = MakeTexture(*platform, layout, picture, what.Mipmaps);
  t.name = what.Name;
  parts.Textures.push_back(TextureChunk(t, parts.Version));
  return Outcome::Done();
}

Outcome DeleteTexture(TDictionaryParts& parts, int index) {
  if (Outcome o = CheckIndex(parts, index); !o) return o;
  parts.Textures.erase(parts.Textures.begin() + index);
  return Outcome::Done();
}

Outcome RenameTexture(TDictionaryParts& parts, int index, const std::string& newName,
                      const std::optional<std::string>& newMask) {
  if (Outcome o = CheckIndex(parts, index); !o) return o;
  if (Outcome o = CheckName(parts, newName, index); !o) return o;
  std::vector<std::uint8_t>& chunk = parts.Textures[static_cast<std::size_t>(index)];
  const std::string oldName = TextureChunkName(chunk);
  std::string mask = TextureChunkMask(chunk);
  bool maskChanges = false;
  if (newMask) {
    if (Outcome o = CheckMaskName(*newMask); !o) return o;
    maskChanges = *newMask != mask;
    mask = *newMask;
  } else if (!mask.empty() && mask.size() >= oldName.size() &&
             platform::AsciiLower(mask.substr(0, oldName.size())) == platform::AsciiLower(oldName)) {
    maskChanges = true;
    mask = newName + mask.substr(oldName.size());
    if (mask.size() > kMaxTextureName)
      return Outcome::Refused("The mask name " + Quoted(mask) + " would be longer than " +
                              std::to_string(kMaxTextureName) + " bytes.");
  }
  const auto put = [&chunk](std::size_t at, const std::string& text) {
    std::fill_n(chunk.begin() + static_cast<std::ptrdiff_t>(at), kNameFieldBytes, std::uint8_t{0});
    std::copy(text.begin(), text.end(), chunk.begin() + static_cast<std::ptrdiff_t>(at));
  };
  // A field that keeps its text keeps its bytes, whatever follows its NUL.
  if (newName != oldName) put(kChunkNameField, newName);
  if (maskChanges) put(kChunkMaskField, mask);
  return Outcome::Done();
}

Outcome ResizeTexture(TDictionaryParts& parts, int index, const PictureRgba& picture) {
  if (Outcome o = CheckIndex(parts, index); !o) return o;
  if (Outcome o = CheckPicture(picture); !o) return o;
  const std::vector<std::uint8_t>& chunk = parts.Textures[static_cast<std::size_t>(index)];
  const ChunkRecord r = RecordOf(chunk);
  if (!IsImportable(r.texture)) return RefuseUnknown(r.texture.Name);
  const int width = picture.Colour.Width, height = picture.Colour.Height;
  // The alpha: the picture's, or the texture's own scaled to the new size.
  Picture24 alpha;
  if (picture.HasAlpha()) {
    alpha = picture.Alpha;
  } else if (HoldsAlpha(r.texture)) {
    const PictureRgba old = DecodeChunk(chunk, r);
    alpha = ScalePicture(old.Alpha, width, height);
  } else {
    alpha = AlphaOf(picture);
  }
  TTexture shape = r.texture;
  shape.Width = width;
  shape.Height = height;
  shape.MipLevels = r.texture.MipLevels > 1 ? FullChain(width, height) : 1;
  const TEncodedRaster raster = EncodeRaster(shape, MipChain({picture.Colour, alpha}, shape.MipLevels));

  // The record as it was but for its size and level count, then the new raster, then
  // whatever followed the struct.
  std::vector<std::uint8_t> out(chunk.begin(), chunk.begin() + kTextureHeaderSize);
  platform::ByteWriter(out.data() + kWidthAt, 2).U16(static_cast<std::uint16_t>(width));
  platform::ByteWriter(out.data() + kHeightAt, 2).U16(static_cast<std::uint16_t>(height));
  out[kLevelsAt] = static_cast<std::uint8_t>(shape.MipLevels);
  out.insert(out.end(), raster.Palette.begin(), raster.Palette.end());
  for (const auto& level : raster.Levels) {
    std::uint8_t size[4];
    platform::ByteWriter(size, 4).U32(static_cast<std::uint32_t>(level.size()));
    out.insert(out.end(), size, size + 4);
    out.insert(out.end(), level.begin(), level.end());
  }
  platform::ByteWriter(out.data() + 16, 4).U32(static_cast<std::uint32_t>(out.size() - 2 * kHeader));
  out.insert(out.end(), chunk.begin() + static_cast<std::ptrdiff_t>(r.structEnd), chunk.end());
  platform::ByteWriter(out.data() + 4, 4).U32(static_cast<std::uint32_t>(out.size() - kHeader));
  parts.Textures[static_cast<std::size_t>(index)] = std::move(out);
  return Outcome::Done();
}

Outcome ConvertTexture(TDictionaryParts& parts, int index, TLayout layout, std::optional<bool> mipmaps) {
  if (Outcome o = CheckIndex(parts, index); !o) return o;
  const std::vector<std::uint8_t>& chunk = parts.Textures[static_cast<std::size_t>(index)];
  const std::uint32_t platform = TextureChunkPlatform(chunk);
  if (platform != kPlatformD3D8 && platform != kPlatformD3D9)
    return Outcome::Refused("This texture's platform cannot hold the layout " + LayoutName(layout) + ".");
  const ChunkRecord r = RecordOf(chunk);
  if (!IsExportable(r.texture)) return RefuseUnknown(r.texture.Name);
  const PictureRgba picture = DecodeChunk(chunk, r);
  TxdTexture t = MakeTexture(platform, layout, picture, mipmaps.value_or(r.texture.MipLevels > 1));
  t.filter = platform::ByteReader(chunk.data() + kFilterAt, 4).U32();
  const auto field = [&chunk](std::size_t at) {
    return std::string(reinterpret_cast<const char*>(chunk.data() + at), kNameFieldBytes);
  };
  // The name fields byte for byte, whatever follows their NUL.
  const std::string name = field(kChunkNameField), mask = field(kChunkMaskField);
  std::vector<std::uint8_t> out = TextureChunk(t, platform::ByteReader(chunk.data() + 8, 4).U32());
  std::copy(name.begin(), name.end(), out.begin() + kChunkNameField);
  std::copy(mask.begin(), mask.end(), out.begin() + kChunkMaskField);
  parts.Textures[static_cast<std::size_t>(index)] =
      WithTail(std::move(out), chunk.data() + r.structEnd, chunk.size() - r.structEnd);
  return Outcome::Done();
}

Outcome ChangeTexture(TDictionaryParts& parts, int index, const TTextureChanges& changes) {
  if (Outcome o = CheckIndex(parts, index); !o) return o;
  std::optional<TLayout> layout = changes.Layout;
  std::optional<bool> mipmaps = changes.Mipmaps;
  if (!layout && mipmaps) {
    // Only the mipmaps change: the texture is encoded again in its own layout when it
    // gains or loses its chain, and else left as it is.
    const std::vector<std::uint8_t>& chunk = parts.Textures[static_cast<std::size_t>(index)];
    const ChunkRecord r = RecordOf(chunk);
    if (*mipmaps == (r.texture.MipLevels > 1)) {
      mipmaps.reset();
    } else {
      layout = LayoutOfTexture(r.texture);
      if (!layout) return RefuseUnknown(r.texture.Name);
    }
  }
  // The names first: a conversion keeps the name fields byte for byte. A conversion that
  // refuses (or fails) after the rename puts the texture back as it was.
  std::vector<std::uint8_t>& chunk = parts.Textures[static_cast<std::size_t>(index)];
  const std::vector<std::uint8_t> before = chunk;
  if (Outcome o = RenameTexture(parts, index, changes.Name, changes.Mask); !o) return o;
  if (!layout) return Outcome::Done();
  try {
    if (Outcome o = ConvertTexture(parts, index, *layout, mipmaps); !o) {
      chunk = before;
      return o;
    }
  } catch (...) {
    chunk = before;
    throw;
  }
  return Outcome::Done();
}

void CreateDictionary(const std::string& path, TGame game) {
  const std::vector<std::uint8_t> bytes = JoinDictionary(EmptyDictionary(game));
  const platform::ArchivePaths paths(path, {});
  // Under the lock the rewrites hold, so that the side file is written only by its holder.
  const platform::ArchiveLock lock = platform::LockArchive(paths);
  ReplaceDictionaryFile(paths, bytes);
}

Outcome RewriteDictionary(const TDictionary& dictionary, const TArchivePlace* place,
                          const TDictionaryOperation& operation) {
  const std::string& path = dictionary.FileName;
  const bool inArchive = dictionary.EndOffset >= 0;
  const platform::ArchivePaths paths = place && place->Archive.IMG() == path ? place->Archive
                                       : inArchive                           ? DictionaryFilePaths(path)
                                                                             : platform::ArchivePaths(path, {});
  // The lock of the file's folder, the one imports and Coffrane's commands hold, and the
  // recovery of whatever an interrupted change left.
  const TImportGuard guard(paths);
  if (place && place->Known() && !PlaceUnchanged(*place, path))
    return Outcome::Refused(
        "The dictionary has changed on disk since it was opened.\n\nOpen it again before changing it.");
  platform::File file(path, inArchive ? platform::OpenMode::kReadWrite : platform::OpenMode::kRead);
  const std::int64_t base = dictionary.BaseOffset;
  const std::int64_t size = (inArchive ? dictionary.EndOffset : file.Size()) - base;
  if (size < 0 || base + size > file.Size()) throw platform::InOutError(platform::io::kReadBeyondEnd, path);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  file.Seek(base);
  file.Read(bytes.data(), bytes.size());
  TDictionaryParts parts = SplitDictionary(bytes.data(), bytes.size());
  if (Outcome o = operation(parts); !o) return o;
  if (!inArchive) {
    file.Close();
    ReplaceDictionaryFile(paths, JoinDictionary(parts, true));
    return Outcome::Done();
  }
  std::vector<std::uint8_t> joined = JoinDictionary(parts, false);
  if (joined.size() > bytes.size()) {
    if (!place || !place->Known()) return Outcome::Refused(kGrowsPastEntryText);
    MoveToEnd(file, paths, *place, joined);
    CloseAfterImport(file);
    return Outcome::Done();
  }
  // The rest of the entry's sectors zero, as a replace leaves them.
  joined.resize(bytes.size(), 0);
  WriteImportBlock(file, paths.RealIMG(), base, joined.data(), joined.size());
  CloseAfterImport(file);
  return Outcome::Done();
}

}  // namespace pictorn
