#include "pictorn/dictionary/texture_io.h"

#include <algorithm>
#include <vector>

#include "pictorn/dictionary/bmp.h"
#include "pictorn/dictionary/colour_reduce.h"
#include "pictorn/dictionary/decode.h"
#include "pictorn/dictionary/import_guard.h"
#include "pictorn/dictionary/scale.h"
#include "pictorn/dictionary/txd_reader.h"
#include "platform/core/errors.h"
#include "platform/core/folder_lock.h"

namespace pictorn {
namespace {

constexpr std::int64_t kSizeFieldBytes = 4;

std::int64_t PixelCount(const TTexture& t) { return std::int64_t{t.Width} * std::int64_t{t.Height}; }

// Bytes of the raster block of a transferable texture: palette, size field and pixels.
std::int64_t TransferBlockSize(const TTexture& texture) {
  return texture.Kind == TRasterKind::rkPalette8 ? kPaletteBytes + kSizeFieldBytes + PixelCount(texture)
                                                 : kSizeFieldBytes + 4 * PixelCount(texture);
}

// Fails as the reading of the raster would, before anything is allocated for it: the
// raster block must lie inside the file and inside the dictionary's region (regionEnd,
// -1 for the file's end).
void CheckRasterInFile(platform::File& file, const TTexture& texture, std::int64_t regionEnd) {
  const std::int64_t end = regionEnd >= 0 ? std::min(regionEnd, file.Size()) : file.Size();
  if (texture.Width < 0 || texture.Height < 0 || texture.RasterOffset < 0 ||
      texture.RasterOffset + TransferBlockSize(texture) > end)
    throw platform::InOutError(platform::io::kReadBeyondEnd);
}

// True when the record in front of the raster still describes the texture as it was
// indexed: its name, width, height and raster kind.
bool RecordUnchanged(platform::File& file, const TTexture& texture) {
  if (texture.RasterOffset < kTextureHeaderSize) return false;
  std::uint8_t header[kTextureHeaderSize];
  file.Seek(texture.RasterOffset - kTextureHeaderSize);
  file.Read(header, sizeof header);
  TTexture onDisk;
  DecodeTextureRecord(header, onDisk);
  return onDisk.Name == texture.Name && onDisk.Width == texture.Width && onDisk.Height == texture.Height &&
         onDisk.Kind == texture.Kind;
}

}  // namespace

bool IsTransferableKind(TRasterKind kind) { return kind == TRasterKind::rkPalette8 || kind == TRasterKind::rk32Bit; }

const char* RefusalText(TransferResult result) {
  switch (result) {
    case TransferResult::kDone: return "";
    case TransferResult::kUnsupportedKind: return kUnsupportedKindText;
    case TransferResult::kTextureOverflow: return kTextureOverflowText;
    case TransferResult::kAlphaOverflow: return kAlphaOverflowText;
    case TransferResult::kDictionaryChanged: return kDictionaryChangedText;
  }
  return "";
}

TransferResult ExportTexture(const std::string& dictionaryFile, const TTexture& texture, bool alpha,
                             const std::string& bmpPath) {
  {
    // The dictionary is opened before the kind is looked at: a file that cannot be read
    // fails first, whatever its texture.
    platform::File file(dictionaryFile, platform::OpenMode::kRead);
    if (!IsTransferableKind(texture.Kind)) return TransferResult::kUnsupportedKind;
  }
  // Exactly the picture the viewer draws; nothing is written when the decoding fails.
  Picture24 picture;
  DecodeTexture(dictionaryFile, texture, alpha, picture);
  WriteBmpFile(bmpPath, picture);
  return TransferResult::kDone;
}

TransferResult ImportTexture(const std::string& dictionaryFile, const TTexture& texture, const std::string& bmpPath,
                             bool alpha, const std::function<void()>& sizeMismatch, std::int64_t regionEnd,
                             const TArchivePlace* place) {
  platform::File file(dictionaryFile, platform::OpenMode::kReadWrite);
  // Inside an archive the import holds the archive's lock, which Coffrane's commands
  // take too: no rebuild can move the entry, and no other program write it, meanwhile.
  // Under it, the archive must still place the dictionary where it was read.
  const TImportGuard guard(dictionaryFile, regionEnd >= 0);
  if (place && !PlaceUnchanged(*place, dictionaryFile)) return TransferResult::kDictionaryChanged;
  Picture24 picture = ReadBmpFile(bmpPath);
  // A picture without pixels has nothing to stretch onto a texture that has some: the
  // texture would come out black.
  if ((picture.Width == 0 || picture.Height == 0) && PixelCount(texture) > 0)
    throw platform::PictureError(kBitmapNotValid);
  const bool resize = picture.Width != texture.Width || picture.Height != texture.Height;
  if (resize && sizeMismatch) sizeMismatch();
  if (!IsTransferableKind(texture.Kind)) return TransferResult::kUnsupportedKind;
  CheckRasterInFile(file, texture, regionEnd);
  if (resize) picture = ScalePicture(picture, texture.Width, texture.Height);
  TransferResult result = ImportPicture(file, texture, picture, alpha, {}, regionEnd);
  CloseAfterImport(file);
  return result;
}

TransferResult RebuildForImport(const std::uint8_t* oldPalette, const std::uint8_t* oldIndices, Picture24& picture,
                                bool alpha, RebuiltPalette& out, const ReduceColours& reduce) {
  if (RebuildPalette(oldPalette, oldIndices, picture, alpha, out)) return TransferResult::kDone;
  // An alpha import never reduces; a texture import reduces once and tries again.
  if (alpha) return TransferResult::kAlphaOverflow;
  if (reduce) {
    reduce(picture);
  } else {
    ConvertTo256Colours(picture);
  }
  if (RebuildPalette(oldPalette, oldIndices, picture, alpha, out)) return TransferResult::kDone;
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

TransferResult ImportPicture(platform::File& file, const TTexture& texture, Picture24& picture, bool alpha,
                             const ReduceColours& reduce, std::int64_t regionEnd) {
  if (!IsTransferableKind(texture.Kind)) return TransferResult::kUnsupportedKind;
  if (picture.Width != texture.Width || picture.Height != texture.Height)
    throw platform::PictureError(kBitmapNotValid);  // callers scale first
  CheckRasterInFile(file, texture, regionEnd);
  if (!RecordUnchanged(file, texture)) return TransferResult::kDictionaryChanged;
  const std::size_t pixels = static_cast<std::size_t>(PixelCount(texture));
  if (texture.Kind == TRasterKind::rk32Bit) {
    std::vector<std::uint8_t> raster(4 * pixels);
    file.Seek(texture.RasterOffset + kSizeFieldBytes);
    file.Read(raster.data(), raster.size());
    Merge32(raster.data(), picture, alpha);
    WriteImportBlock(file, texture.RasterOffset + kSizeFieldBytes, raster.data(), raster.size());
    return TransferResult::kDone;
  }
  // The whole block (palette, size field, indices) is read once and, with the new
  // palette and indices in place of the old, written back in one piece: a failing write
  // can never leave a new palette over old indices.
  std::vector<std::uint8_t> block(static_cast<std::size_t>(TransferBlockSize(texture)));
  file.Seek(texture.RasterOffset);
  file.Read(block.data(), block.size());
  std::uint8_t* indices = block.data() + kPaletteBytes + kSizeFieldBytes;
  RebuiltPalette rebuilt;
  TransferResult result = RebuildForImport(block.data(), indices, picture, alpha, rebuilt, reduce);
  if (result != TransferResult::kDone) return result;
  std::copy(rebuilt.Palette.begin(), rebuilt.Palette.end(), block.begin());
  std::copy(rebuilt.Indices.begin(), rebuilt.Indices.end(), indices);
  WriteImportBlock(file, texture.RasterOffset, block.data(), block.size());
  return TransferResult::kDone;
}

}  // namespace pictorn
