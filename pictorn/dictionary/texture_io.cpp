#include "pictorn/dictionary/texture_io.h"

#include <algorithm>
#include <vector>

#include "pictorn/dictionary/bmp.h"
#include "pictorn/dictionary/colour_reduce.h"
#include "pictorn/dictionary/dds.h"
#include "pictorn/dictionary/decode.h"
#include "pictorn/dictionary/encode.h"
#include "pictorn/dictionary/import_guard.h"
#include "pictorn/dictionary/png.h"
#include "pictorn/dictionary/raster_layout.h"
#include "pictorn/dictionary/scale.h"
#include "pictorn/dictionary/txd_reader.h"
#include "platform/archive/recovery.h"
#include "platform/core/byte_reader.h"
#include "platform/core/errors.h"

namespace pictorn {
namespace {

std::int64_t PixelCount(const TTexture& t) { return std::int64_t{t.Width} * std::int64_t{t.Height}; }

// The end of what an import may read and write: the end of the dictionary's region
// (regionEnd, -1 for the file's end), and never past the file's end.
std::int64_t RegionEndInFile(platform::File& file, std::int64_t regionEnd) {
  return regionEnd >= 0 ? std::min(regionEnd, file.Size()) : file.Size();
}

// Fails as the reading of the raster would, before anything is allocated for it: the
// raster block (its levels tight, the least it can take) must lie inside the file and
// inside the dictionary's region.
void CheckRasterInFile(platform::File& file, const TTexture& texture, std::int64_t regionEnd) {
  const std::int64_t end = RegionEndInFile(file, regionEnd);
  if (texture.Width < 0 || texture.Height < 0 || texture.RasterOffset < 0 ||
      texture.RasterOffset + RasterBlockSize(texture) > end)
    throw platform::InOutError(platform::io::kReadBeyondEnd, file.path());
}

// Whether the record in front of the raster still describes the texture as it was
// indexed (its name, width, height and raster kind), and whether its headers agree with
// the layout the import writes: a texture chunk and a struct that hold the palette the
// raster format names and every level, each at least as long as its tight rows. The
// levels' size fields are checked on the block itself (ReadStoredBlock). structEnd
// receives the position of the struct's end.
TransferResult CheckRecord(platform::File& file, const TTexture& texture, std::int64_t& structEnd) {
  if (texture.RasterOffset < kTextureHeaderSize) return TransferResult::kDictionaryChanged;
  const std::int64_t record = texture.RasterOffset - kTextureHeaderSize;
  std::uint8_t header[kTextureHeaderSize];
  file.Seek(record);
  file.Read(header, sizeof header);
  TTexture onDisk;
  DecodeTextureRecord(header, onDisk);
  if (onDisk.Name != texture.Name || onDisk.Width != texture.Width || onDisk.Height != texture.Height ||
      onDisk.Kind != texture.Kind)
    return TransferResult::kDictionaryChanged;

  platform::ByteReader fields(header, sizeof header);
  const std::int64_t chunkEnd = record + kChunkHeaderSize + fields.U32At(kTextureChunkSizeField);
  structEnd = record + 2 * kChunkHeaderSize + fields.U32At(kStructChunkSizeField);
  const std::int64_t rasterEnd = texture.RasterOffset + RasterBlockSize(onDisk);
  const std::uint32_t paletteFlags = onDisk.RasterFormat & (raster_format::kPal8 | raster_format::kPal4);
  const std::uint32_t expectedFlags = onDisk.Kind == TRasterKind::rkPalette8   ? raster_format::kPal8
                                      : onDisk.Kind == TRasterKind::rkPalette4 ? raster_format::kPal4
                                                                               : 0;
  if (fields.U32At(kTextureChunkTypeField) != kTextureChunkType ||
      fields.U32At(kStructChunkTypeField) != kStructChunkType || paletteFlags != expectedFlags ||
      rasterEnd > structEnd || structEnd > chunkEnd)
    return TransferResult::kInconsistentTexture;
  return TransferResult::kDone;
}

// Reads the raster block as its size fields store it into block, and its levels into
// levels: every level's size field must hold the bytes of the level's tight or padded
// rows (kInconsistentTexture otherwise), and the block must end inside the struct. A block
// whose padded levels reach past the end of the file or of the dictionary's region (end)
// fails as CheckRasterInFile does. At most the bytes of a block of padded levels are read.
TransferResult ReadStoredBlock(platform::File& file, const TTexture& texture, std::int64_t structEnd, std::int64_t end,
                               std::vector<std::uint8_t>& block, std::vector<TStoredLevel>& levels) {
  const std::int64_t limit = std::min(structEnd, end);
  const std::int64_t readable =
      std::max<std::int64_t>(0, std::min(RasterBlockSize(texture, true), limit - texture.RasterOffset));
  block.resize(static_cast<std::size_t>(readable));
  file.Seek(texture.RasterOffset);
  file.Read(block.data(), block.size());
  levels = StoredLevels(block.data(), block.size(), texture);
  for (const TStoredLevel& level : levels)
    if (!level.Named) return TransferResult::kInconsistentTexture;
  const std::int64_t size = StoredBlockSize(block.data(), block.size(), texture);
  if (size < 0) {
    // Every field read names a shape, but the levels run past what was read: past the
    // struct, or past the file's end inside it.
    if (end < structEnd) throw platform::InOutError(platform::io::kReadBeyondEnd, file.path());
    return TransferResult::kInconsistentTexture;
  }
  block.resize(static_cast<std::size_t>(size));
  return TransferResult::kDone;
}

// The checks and the read every import starts with: the raster inside the file and the
// dictionary's region (regionEnd, as CheckRasterInFile takes it), the record in front of
// it as indexed (CheckRecord), and the stored block with its levels (ReadStoredBlock).
TransferResult ReadBlockForImport(platform::File& file, const TTexture& texture, std::int64_t regionEnd,
                                  std::vector<std::uint8_t>& block, std::vector<TStoredLevel>& levels) {
  CheckRasterInFile(file, texture, regionEnd);
  std::int64_t structEnd = 0;
  if (const TransferResult record = CheckRecord(file, texture, structEnd); record != TransferResult::kDone)
    return record;
  return ReadStoredBlock(file, texture, structEnd, RegionEndInFile(file, regionEnd), block, levels);
}

// What an import into the kind needs before anything is read: a kind it encodes, and
// for an alpha import a layout that holds alpha.
TransferResult KindRefusal(const TTexture& texture, bool alpha) {
  if (!IsImportable(texture)) return TransferResult::kUnsupportedKind;
  // An alpha-only layout has no colours to import into.
  if (!alpha && texture.Kind == TRasterKind::rkAlpha8) return TransferResult::kUnsupportedKind;
  if (alpha && !HoldsAlpha(texture)) return TransferResult::kNoAlpha;
  return TransferResult::kDone;
}

// What an import into other layouts did that a user would not expect of an import: the
// rounding, reduction or compression of the picture, and the rebuilt smaller levels.
std::string ImportNotice(const TTexture& texture, const TEncodedRaster& encoded, bool alpha) {
  const std::string what = alpha ? "The alpha channel" : "The picture";
  std::string text;
  switch (texture.Kind) {
    case TRasterKind::rkPalette4:
    case TRasterKind::rkPalette8:
      if (encoded.Reduced) text = "The texture was reduced to " + std::to_string(encoded.Colours) + " colours.";
      break;
    case TRasterKind::rkDxt1:
    case TRasterKind::rkDxt3:
    case TRasterKind::rkDxt5:
      text = what + " was compressed as " + KindText(texture.Kind) +
             (alpha && texture.Kind == TRasterKind::rkDxt1 ? ": each pixel is either opaque or clear." : ".");
      break;
    case TRasterKind::rk16Bit:
      text = alpha ? "The alpha channel was rounded to the bits the texture's pixels hold."
                   : "The picture's colours were rounded to 16 bits.";
      break;
    case TRasterKind::rkLum8:
    case TRasterKind::rkLumAlpha16:
    case TRasterKind::rkLum16:
      if (!alpha) text = "The picture was turned into grey levels.";
      break;
    case TRasterKind::rkLumAlpha8:
      text = alpha ? "The alpha channel was rounded to the bits the texture's pixels hold."
                   : "The picture was turned into grey levels.";
      break;
    case TRasterKind::rkRgb332:
    case TRasterKind::rkArgb8332:
    case TRasterKind::rkRgb444:
      if (!alpha) text = "The picture's colours were rounded to the bits the texture's pixels hold.";
      break;
    default: break;
  }
  if (texture.MipLevels > 1) {
    if (!text.empty()) text += " ";
    text += "Its " + std::to_string(texture.MipLevels - 1) + " smaller mipmap levels were rebuilt from it.";
  }
  return text;
}

// Whether the first level of a DXT1 block flagged opaque holds clear texels.
bool ClearTexelsInBlock(const std::vector<std::uint8_t>& block, const TTexture& texture) {
  if (texture.Kind != TRasterKind::rkDxt1 || texture.HasAlpha) return false;
  const auto bytes = static_cast<std::size_t>(LevelBytes(texture.Kind, texture.Width, texture.Height));
  const std::size_t at = static_cast<std::size_t>(kLevelSizeField);
  return block.size() >= at + bytes && Dxt1ClearTexels(block.data() + at, bytes);
}

// The picture of exactly the texture's size in place of the block's palette and levels,
// in layouts other than single-level 8-bit palettes and 32 bits: level 0 from the
// picture and the channel it keeps (the old alpha for a texture import, the old colours
// for an alpha import, both as the viewer decodes them), each smaller level from the
// one above, each in the shape it is stored in (levels). The size fields stay as they
// are.
void EncodeIntoBlock(std::vector<std::uint8_t>& block, const std::vector<TStoredLevel>& levels, const TTexture& texture,
                     const Picture24& picture, bool alpha, const Picture24* alphaPicture, std::string* notice) {
  TLevelPicture first;
  if (alphaPicture && !alpha) {
    first.Colour = picture;
    first.Alpha = *alphaPicture;
  } else if (alpha) {
    DecodeRasterBlock(block.data(), block.size(), texture, false, first.Colour);
    first.Alpha = picture;
    for (std::size_t i = 0; i < first.Alpha.Pixels.size(); i += 3)
      std::fill_n(&first.Alpha.Pixels[i], 3, GreyValue(&picture.Pixels[i]));
  } else {
    first.Colour = picture;
    DecodeRasterBlock(block.data(), block.size(), texture, true, first.Alpha);
  }
  std::vector<TLevelShape> shapes;
  for (const TStoredLevel& level : levels) shapes.push_back(level.Shape);
  // A DXT1 texture flagged opaque whose blocks hold clear texels keeps them clear.
  TTexture layout = texture;
  layout.ClearTexels = ClearTexelsInBlock(block, texture);
  const TEncodedRaster encoded = EncodeRaster(layout, MipChain(std::move(first), texture.MipLevels), shapes);
  std::copy(encoded.Palette.begin(), encoded.Palette.end(), block.begin());
  for (std::size_t l = 0; l < encoded.Levels.size() && l < levels.size(); ++l)
    std::copy(encoded.Levels[l].begin(), encoded.Levels[l].end(),
              block.begin() + static_cast<std::ptrdiff_t>(levels[l].At + kLevelSizeField));
  if (notice) *notice = ImportNotice(texture, encoded, alpha);
}

// The raster block of a texture read for an export, as its size fields store it, and
// its levels; kInconsistentTexture when a size field names no shape of its level. A block
// that the file cannot hold fails with "Read beyond end of file".
TransferResult ReadBlockForExport(const std::string& dictionaryFile, const TTexture& texture,
                                  std::vector<std::uint8_t>& block, std::vector<TStoredLevel>& levels) {
  platform::File file(dictionaryFile, platform::OpenMode::kRead);
  CheckRasterInFile(file, texture, -1);
  const std::int64_t readable = std::min(RasterBlockSize(texture, true), file.Size() - texture.RasterOffset);
  block.resize(static_cast<std::size_t>(readable));
  file.Seek(texture.RasterOffset);
  file.Read(block.data(), block.size());
  levels = StoredLevels(block.data(), block.size(), texture);
  if (static_cast<int>(levels.size()) != texture.MipLevels)
    throw platform::InOutError(platform::io::kReadBeyondEnd, file.path());
  for (const TStoredLevel& level : levels)
    if (!level.Named) return TransferResult::kInconsistentTexture;
  if (StoredBlockSize(block.data(), block.size(), texture) < 0)
    throw platform::InOutError(platform::io::kReadBeyondEnd, file.path());
  return TransferResult::kDone;
}

std::optional<DdsFormat> DdsFormatOf(TRasterKind kind) {
  switch (kind) {
    case TRasterKind::rkDxt1: return DdsFormat::kDxt1;
    case TRasterKind::rkDxt3: return DdsFormat::kDxt3;
    case TRasterKind::rkDxt5: return DdsFormat::kDxt5;
    default: return std::nullopt;
  }
}

// The DDS of a texture: a DXT texture's blocks level by level, any other texture's
// levels decoded into A8R8G8B8 pixels.
TransferResult TextureDds(const std::string& dictionaryFile, const TTexture& texture, DdsImage& out) {
  std::vector<std::uint8_t> block;
  std::vector<TStoredLevel> levels;
  if (const TransferResult read = ReadBlockForExport(dictionaryFile, texture, block, levels);
      read != TransferResult::kDone)
    return read;
  if (const std::optional<DdsFormat> format = DdsFormatOf(texture.Kind)) {
    out.Width = texture.Width;
    out.Height = texture.Height;
    out.Format = *format;
    for (const TStoredLevel& level : levels) {
      const auto from = block.begin() + static_cast<std::ptrdiff_t>(level.At + kLevelSizeField);
      out.Levels.emplace_back(from, from + static_cast<std::ptrdiff_t>(level.Shape.Bytes()));
    }
    return TransferResult::kDone;
  }
  std::vector<std::vector<std::uint8_t>> pixels;
  for (int l = 0; l < texture.MipLevels; ++l) {
    Picture24 colour, alpha;
    DecodeRasterLevel(block.data(), block.size(), texture, l, false, colour);
    DecodeRasterLevel(block.data(), block.size(), texture, l, true, alpha);
    const std::size_t count = colour.Pixels.size() / 3;
    std::vector<std::uint8_t> bgra(count * 4);
    for (std::size_t i = 0; i < count; ++i) {
      bgra[4 * i] = colour.Pixels[3 * i + 2];
      bgra[4 * i + 1] = colour.Pixels[3 * i + 1];
      bgra[4 * i + 2] = colour.Pixels[3 * i];
      bgra[4 * i + 3] = alpha.Pixels[3 * i];
    }
    pixels.push_back(std::move(bgra));
  }
  out = Bgra32Dds(texture.Width, texture.Height, std::move(pixels));
  return TransferResult::kDone;
}

// Whether an import takes the DDS's levels as they are: the texture's size, its
// format, and at least its levels.
bool TakesLevelsAsTheyAre(const DdsImage& dds, const TTexture& texture) {
  if (dds.Width != texture.Width || dds.Height != texture.Height ||
      static_cast<int>(dds.Levels.size()) < texture.MipLevels)
    return false;
  if (const std::optional<DdsFormat> format = DdsFormatOf(texture.Kind)) return dds.Format == *format;
  return texture.Kind == TRasterKind::rk32Bit && dds.IsBgra32();
}

// The picture file of an import with its alpha, or the DDS as it is stored.
PictureRgba ReadImportPicture(const std::string& path, PictureFormat format, std::optional<DdsImage>& dds) {
  switch (format) {
    case PictureFormat::kPng: return ReadPngFile(path);
    case PictureFormat::kDds: dds = ReadDdsFile(path); return {};
    case PictureFormat::kBmp: break;
  }
  PictureRgba picture;
  picture.Colour = ReadBmpFile(path);
  return picture;
}

std::string AlphaLeftOutText(const TTexture& texture) {
  return "The picture's alpha channel was left out: this texture's layout (" + TextureKindText(texture) +
         ") holds none.";
}

void AddNotice(std::string* notice, const std::string& text) {
  if (!notice || text.empty()) return;
  *notice = notice->empty() ? text : text + " " + *notice;
}

}  // namespace

bool IsExportable(const TTexture& texture) { return texture.Kind != TRasterKind::rkUnknown; }

bool IsImportable(const TTexture& texture) {
  if (texture.Kind == TRasterKind::rkUnknown) return false;
  return texture.Kind != TRasterKind::rk16Bit || Pixel16Layout(texture.RasterFormat) != TPixel16::kOther;
}

bool HoldsAlpha(const TTexture& texture) {
  switch (texture.Kind) {
    case TRasterKind::rkPalette8:
    case TRasterKind::rkPalette4:
    case TRasterKind::rk32Bit:
    case TRasterKind::rkDxt3:
    case TRasterKind::rkDxt5:
    case TRasterKind::rkLumAlpha16:
    case TRasterKind::rkAlpha8:
    case TRasterKind::rkLumAlpha8:
    case TRasterKind::rkArgb8332: return true;
    case TRasterKind::rkDxt1: return texture.HasAlpha;
    case TRasterKind::rk16Bit: {
      const TPixel16 layout = Pixel16Layout(texture.RasterFormat);
      return layout == TPixel16::k1555 || layout == TPixel16::k4444;
    }
    case TRasterKind::rkLum8:
    case TRasterKind::rkLum16:
    case TRasterKind::rkRgb332:
    case TRasterKind::rkRgb444:
    case TRasterKind::rkUnknown: break;
  }
  return false;
}

std::string RefusalText(TransferResult result, const TTexture& texture) {
  const std::string kind = TextureKindText(texture);
  switch (result) {
    case TransferResult::kDone: return "";
    case TransferResult::kUnsupportedKind:
      return "Sorry, this texture cannot be imported: its layout (" + kind + ") is not supported.";
    case TransferResult::kNoAlpha:
      return "Sorry, this texture has no alpha channel to import into: its layout (" + kind + ") holds none.";
    case TransferResult::kTextureOverflow: return kTextureOverflowText;
    case TransferResult::kAlphaOverflow: return kAlphaOverflowText;
    case TransferResult::kDictionaryChanged: return kDictionaryChangedText;
    case TransferResult::kInconsistentTexture:
      return "The sizes in this texture's record do not match its layout (" + kind +
             ").\n\nNothing was written: an import could overwrite the data that follows it.";
    case TransferResult::kNotExportable:
      return "Sorry, this texture cannot be exported: its layout (" + kind + ") is not supported.";
  }
  return "";
}

TTransferOutcome TransferOutcome(TransferResult result, const TTexture& texture) {
  TTransferOutcome outcome;
  if (result != TransferResult::kDone)
    static_cast<platform::Outcome&>(outcome) = platform::Outcome::Refused(RefusalText(result, texture));
  outcome.Result = result;
  return outcome;
}

TTransferOutcome ExportTexture(const std::string& dictionaryFile, const TTexture& texture, bool alpha,
                               const std::string& path, std::optional<PictureFormat> format) {
  {
    // The dictionary is opened before the kind is looked at: a file that cannot be read
    // fails first, whatever its texture.
    platform::File file(dictionaryFile, platform::OpenMode::kRead);
    if (!IsExportable(texture)) return TransferOutcome(TransferResult::kNotExportable, texture);
  }
  // Exactly the pictures the viewer draws; nothing is written when the decoding fails.
  switch (format.value_or(PictureFormatOf(path))) {
    case PictureFormat::kBmp: {
      Picture24 picture;
      DecodeTexture(dictionaryFile, texture, alpha, picture);
      WriteBmpFile(path, picture);
      break;
    }
    case PictureFormat::kPng: {
      Picture24 colour, alphaView;
      DecodeTexture(dictionaryFile, texture, alpha, colour);
      const bool withAlpha = !alpha && HoldsAlpha(texture);
      if (withAlpha) DecodeTexture(dictionaryFile, texture, true, alphaView);
      WritePngFile(path, colour, withAlpha ? &alphaView : nullptr);
      break;
    }
    case PictureFormat::kDds: {
      DdsImage dds;
      if (const TransferResult read = TextureDds(dictionaryFile, texture, dds); read != TransferResult::kDone)
        return TransferOutcome(read, texture);
      const std::vector<std::uint8_t> bytes = EncodeDds(dds);
      platform::File out(path, platform::OpenMode::kCreate);
      out.Write(bytes.data(), bytes.size());
      out.Close();
      break;
    }
  }
  return {};
}

TTransferOutcome ImportTexture(const TDictionary& dictionary, const TTexture& texture, const TImportRequest& request,
                               std::string* notice) {
  if (notice) notice->clear();
  const std::string& dictionaryFile = dictionary.FileName;
  const std::int64_t regionEnd = dictionary.EndOffset;
  const bool alpha = request.Alpha;
  const TArchivePlace* place = request.Place;
  // The file's paths as the archive was read with them, or found now.
  const platform::ArchivePaths paths = place && place->Archive.IMG() == dictionaryFile ? place->Archive
                                       : regionEnd >= 0 ? DictionaryFilePaths(dictionaryFile)
                                                        : platform::ArchivePaths(dictionaryFile, {});
  platform::File file;
  try {
    file.Open(dictionaryFile, platform::OpenMode::kReadWrite);
  } catch (const platform::InOutError&) {
    // A rebuild stopped part-way may have left the IMG aside: the recovery under the
    // lock puts it back, and the file is opened again below.
    if (!platform::RecoveryPending(paths)) throw;
  }
  // Opened only to fail first on a file that cannot be written; held open, it would keep
  // the recovery from renaming a rebuild's old IMG back over it on Windows.
  if (file.IsOpen()) file.Close();
  // The import holds the archive's lock, which Coffrane's commands take too (a
  // dictionary file outside an archive is locked the same way): no rebuild can move the
  // entry, and no other program write it, meanwhile. Under it, the archive must still
  // place the dictionary where it was read.
  const TImportGuard guard(paths);
  if (place && !PlaceUnchanged(*place, dictionaryFile))
    return TransferOutcome(TransferResult::kDictionaryChanged, texture);
  // The recovery under the lock may have put another file at the path (a rebuild's old
  // IMG back in place): the import writes the file that is there now.
  file.Open(dictionaryFile, platform::OpenMode::kReadWrite);
  std::optional<DdsImage> dds;
  PictureRgba source =
      ReadImportPicture(request.BmpPath, request.Format.value_or(PictureFormatOf(request.BmpPath)), dds);
  TransferResult result = TransferResult::kDone;
  std::string done;
  if (dds && !alpha && TakesLevelsAsTheyAre(*dds, texture)) {
    // The texture's own format: its levels go in as they are, nothing decoded or encoded.
    if (const TransferResult refusal = KindRefusal(texture, alpha); refusal != TransferResult::kDone)
      return TransferOutcome(refusal, texture);
    CheckRasterInFile(file, texture, regionEnd);
    result = ImportLevels(file, texture, dds->Levels, {alpha, {}, regionEnd, paths.RealIMG()});
  } else {
    if (dds) source = DdsPicture(*dds);
    // What goes where: an alpha import takes the file's alpha (its colours' grey levels
    // when it has none); a texture import the colours, and the alpha beside them where
    // the layout holds alpha. An alpha-only layout takes the alpha of a texture import.
    bool intoAlpha = alpha;
    const bool bothChannels =
        !alpha && source.HasAlpha() && HoldsAlpha(texture) && texture.Kind != TRasterKind::rkAlpha8;
    if (!alpha && source.HasAlpha() && texture.Kind == TRasterKind::rkAlpha8) intoAlpha = true;
    if (!alpha && source.HasAlpha() && !HoldsAlpha(texture) && source.Translucent()) done = AlphaLeftOutText(texture);
    Picture24 picture = std::move(intoAlpha && source.HasAlpha() ? source.Alpha : source.Colour);
    Picture24 alphaPicture = bothChannels ? std::move(source.Alpha) : Picture24();
    // A picture without pixels has nothing to stretch onto a texture that has some: the
    // texture would come out black.
    if ((picture.Width == 0 || picture.Height == 0) && PixelCount(texture) > 0)
      throw platform::PictureError(kBitmapNotValid);
    const bool resize = picture.Width != texture.Width || picture.Height != texture.Height;
    if (resize && request.SizeMismatch) request.SizeMismatch();
    if (const TransferResult refusal = KindRefusal(texture, intoAlpha); refusal != TransferResult::kDone)
      return TransferOutcome(refusal, texture);
    CheckRasterInFile(file, texture, regionEnd);
    if (resize) {
      picture = ScalePicture(picture, texture.Width, texture.Height);
      if (bothChannels) alphaPicture = ScalePicture(alphaPicture, texture.Width, texture.Height);
    }
    TPictureImport how{intoAlpha, {}, regionEnd, paths.RealIMG()};
    how.AlphaPicture = bothChannels ? &alphaPicture : nullptr;
    result = ImportPicture(file, texture, picture, how, notice);
  }
  if (result == TransferResult::kDone) AddNotice(notice, done);
  CloseAfterImport(file);
  // What the recovery before the import finished is news to the user too.
  if (notice && guard.recovery().recovered)
    *notice = RecoveredImportText(dictionaryFile) + (notice->empty() ? "" : "\n\n") + *notice;
  return TransferOutcome(result, texture);
}

TransferResult RebuildForImport(const std::uint8_t* oldPalette, const std::uint8_t* oldIndices, Picture24& picture,
                                bool alpha, RebuiltPalette& out, const ReduceColours& reduce,
                                const Picture24* alphaPicture) {
  if (RebuildPalette(oldPalette, oldIndices, picture, alpha, out, alphaPicture)) return TransferResult::kDone;
  // An alpha import never reduces; a texture import reduces once and tries again.
  if (alpha) return TransferResult::kAlphaOverflow;
  if (reduce) {
    reduce(picture);
  } else {
    ConvertTo256Colours(picture);
  }
  if (RebuildPalette(oldPalette, oldIndices, picture, alpha, out, alphaPicture)) return TransferResult::kDone;
  return TransferResult::kTextureOverflow;
}

void Merge32(std::uint8_t* pixels, const Picture24& picture, bool alpha) {
  const std::size_t count = static_cast<std::size_t>(picture.Width) * static_cast<std::size_t>(picture.Height);
  const std::uint8_t* in = picture.Pixels.data();
  if (alpha) {
    for (std::size_t i = 0; i < count; ++i, in += 3) pixels[4 * i + 3] = GreyValue(in);
  } else {
    for (std::size_t i = 0; i < count; ++i, in += 3) {
      pixels[4 * i] = in[2];
      pixels[4 * i + 1] = in[1];
      pixels[4 * i + 2] = in[0];
    }
  }
}

TransferResult ImportPicture(platform::File& file, const TTexture& texture, Picture24& picture,
                             const TPictureImport& how, std::string* notice) {
  if (notice) notice->clear();
  const bool alpha = how.Alpha;
  const std::int64_t regionEnd = how.RegionEnd;
  const ReduceColours& reduce = how.Reduce;
  if (const TransferResult refusal = KindRefusal(texture, alpha); refusal != TransferResult::kDone) return refusal;
  const Picture24* alphaPicture = alpha ? nullptr : how.AlphaPicture;
  if (picture.Width != texture.Width || picture.Height != texture.Height ||
      (alphaPicture && (alphaPicture->Width != texture.Width || alphaPicture->Height != texture.Height)))
    throw platform::PictureError(kBitmapNotValid);  // callers scale first
  // The whole block (palette, size fields, levels) is read once and, with the new
  // palette and pixels in place of the old, written back in one piece: a failing write
  // can never leave a new palette over old indices, or new levels beside old ones.
  std::vector<std::uint8_t> block;
  std::vector<TStoredLevel> levels;
  if (const TransferResult stored = ReadBlockForImport(file, texture, regionEnd, block, levels);
      stored != TransferResult::kDone)
    return stored;

  const std::size_t levelStart = static_cast<std::size_t>(PaletteBytes(texture.Kind) + kLevelSizeField);
  if (texture.Kind == TRasterKind::rk32Bit && texture.MipLevels == 1) {
    Merge32(block.data() + levelStart, picture, alpha);  // rows of 4-byte pixels are never padded
    if (alphaPicture) Merge32(block.data() + levelStart, *alphaPicture, true);
  } else if (texture.Kind == TRasterKind::rkPalette8 && texture.MipLevels == 1) {
    // The palette is rebuilt over tight indices, which go back in the level's own pitch.
    const TLevelShape stored = levels[0].Shape, tight = LevelShape(texture.Kind, texture.Width, texture.Height);
    const std::vector<std::uint8_t> indices = Repitch(block.data() + levelStart, stored, tight);
    RebuiltPalette rebuilt;
    TransferResult result =
        RebuildForImport(block.data(), indices.data(), picture, alpha, rebuilt, reduce, alphaPicture);
    if (result != TransferResult::kDone) return result;
    std::copy(rebuilt.Palette.begin(), rebuilt.Palette.end(), block.begin());
    const std::vector<std::uint8_t> rows = Repitch(rebuilt.Indices.data(), tight, stored);
    std::copy(rows.begin(), rows.end(), block.begin() + static_cast<std::ptrdiff_t>(levelStart));
  } else {
    EncodeIntoBlock(block, levels, texture, picture, alpha, alphaPicture, notice);
  }
  WriteImportBlock(file, how.Target.empty() ? file.path() : how.Target, texture.RasterOffset, block.data(),
                   block.size());
  return TransferResult::kDone;
}

TransferResult ImportLevels(platform::File& file, const TTexture& texture,
                            const std::vector<std::vector<std::uint8_t>>& levels, const TPictureImport& how) {
  std::vector<std::uint8_t> block;
  std::vector<TStoredLevel> stored;
  if (const TransferResult read = ReadBlockForImport(file, texture, how.RegionEnd, block, stored);
      read != TransferResult::kDone)
    return read;
  if (levels.size() < stored.size()) return TransferResult::kInconsistentTexture;
  for (std::size_t l = 0; l < stored.size(); ++l)
    if (static_cast<std::int64_t>(levels[l].size()) != stored[l].Shape.Bytes())
      return TransferResult::kInconsistentTexture;
  for (std::size_t l = 0; l < stored.size(); ++l)
    std::copy(levels[l].begin(), levels[l].end(),
              block.begin() + static_cast<std::ptrdiff_t>(stored[l].At + kLevelSizeField));
  WriteImportBlock(file, how.Target.empty() ? file.path() : how.Target, texture.RasterOffset, block.data(),
                   block.size());
  return TransferResult::kDone;
}

}  // namespace pictorn
