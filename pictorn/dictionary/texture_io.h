// Export of a texture (its colours or its alpha channel) to a 24-bit BMP file, and
// import of a BMP picture into a texture, in place in the dictionary file (a .txd file
// or the IMG archive holding it). An import computes the whole new raster, and for an
// 8-bit texture the new palette, before it writes anything, and then writes the raster
// block (for an 8-bit texture palette, size field and indices together) in one piece: a
// refusal or a failure before that point leaves the file byte for byte as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pictorn/dictionary/dictionary.h"
#include "pictorn/dictionary/palette.h"
#include "pictorn/dictionary/picture.h"
#include "pictorn/dictionary/picture_file.h"
#include "platform/core/file.h"
#include "platform/core/outcome.h"

namespace pictorn {

inline constexpr char kSizeMismatchText[] =
    "The height and width do not match the texture.\n\nThe bitmap will be resized to fit.";
inline constexpr char kTextureOverflowText[] =
    "This texture bitmap cannot be used with the current alpha channel!\n\nTo fix this problem, lower the amount "
    "of colours used in the texture or lower the amount of transparency levels in the alpha channel.\n\nFor more "
    "info see Readme.txt";
inline constexpr char kAlphaOverflowText[] =
    "This alpha channel bitmap cannot be used with the current texture!\n\nTo fix this problem, lower the amount "
    "of colours used in the texture or lower the amount of transparency levels in the alpha channel.\n\nFor more "
    "info see Readme.txt";

inline constexpr char kDictionaryChangedText[] =
    "The dictionary has changed on disk since it was opened.\n\nOpen it again before importing into it.";

// Export handles every kind that decodes, import every kind it can encode (all but a
// 16-bit raster of unknown pixel layout); an alpha import needs a layout that holds
// alpha (palettes, 32 bits, 1555, 4444, DXT1 with alpha, DXT3, DXT5, A8L8, A8, A4L4,
// A8R3G3B2), and a texture import one that holds colours (all but A8).
bool IsExportable(const TTexture& texture);
bool IsImportable(const TTexture& texture);
bool HoldsAlpha(const TTexture& texture);

enum class TransferResult {
  kDone,
  kUnsupportedKind,      // a kind the import cannot encode (Unknown)
  kNoAlpha,              // an alpha import into a layout without alpha
  kTextureOverflow,      // kTextureOverflowText
  kAlphaOverflow,        // kAlphaOverflowText
  kDictionaryChanged,    // kDictionaryChangedText: the texture's record no longer precedes its raster
  kInconsistentTexture,  // the record's sizes disagree with its layout: nothing is written into it
  kNotExportable,        // a kind that does not decode (Unknown)
};

// The refusal text of a result for the texture it concerns, naming the texture's kind
// where the kind is the reason; empty for kDone.
std::string RefusalText(TransferResult result, const TTexture& texture);

// How an export or an import ended: done, or refused with its RefusalText. The reason
// stays for callers that act on it (kDictionaryChanged); it compares as its result.
struct TTransferOutcome : platform::Outcome {
  TransferResult Result = TransferResult::kDone;
  operator TransferResult() const { return Result; }
};
TTransferOutcome TransferOutcome(TransferResult result, const TTexture& texture);

// Exports a texture to path: opens the dictionary for reading, refuses the kinds it
// cannot export (nothing written), decodes the texture as the viewer does (DecodeTexture)
// and writes the picture file, replacing any file of that name, in the format given
// (by default the one path's extension names, BMP for any other):
//   BMP  the colours, or the alpha channel as grey levels with alpha;
//   PNG  the colours with the alpha channel as one RGBA picture where the layout holds
//        alpha (HoldsAlpha), RGB where it does not; with alpha the alpha channel as
//        grey levels in an RGB picture;
//   DDS  a DXT texture's own blocks, every level byte for byte; any other layout as
//        32-bit A8R8G8B8 pixels of each level's colours and alpha (alpha is not used:
//        the file holds both). A raster block whose size fields name no layout is
//        refused with kInconsistentTexture.
// The first level only goes into BMP and PNG. The questions (file name, overwrite) are the caller's.
TTransferOutcome ExportTexture(const std::string& dictionaryFile, const TTexture& texture, bool alpha,
                               const std::string& path, std::optional<PictureFormat> format = std::nullopt);

// What an import brings into a texture.
struct TArchivePlace;
struct TImportRequest {
  std::string BmpPath;  // the picture file
  bool Alpha = false;   // into the alpha channel, else into the colours
  // Called (when given) if the picture's size is not the texture's, before it is scaled.
  std::function<void()> SizeMismatch;
  // Where the archive's DIR put the dictionary when it was read (when known).
  const TArchivePlace* Place = nullptr;
  // The kind of picture file; by default the one its name's extension names, BMP for
  // any other.
  std::optional<PictureFormat> Format;
};

// Imports request.BmpPath into a texture of the dictionary, in this order: opens the
// dictionary's file for reading and writing, reads the picture, calls SizeMismatch if the
// picture's size is not the texture's, refuses the kinds it cannot import, scales the
// picture to the texture's size, and imports it (ImportPicture). Failures of the file
// system, the BMP reader and the JPEG library raise platform::AppError; refusals are
// returned. The dictionary's EndOffset bounds the write: a raster block that reaches
// past it (or past the file's end) fails with "Read beyond end of file" and nothing is
// written, so a damaged dictionary inside an archive can never overwrite the entries
// after it. A dictionary inside an archive (EndOffset >= 0) is imported under the lock of
// the archive's folder, the one Coffrane's commands hold; while another program holds it
// the import fails with "Archive in use by another program" before the picture is read.
//
// Place, when given, holds the archive's paths, and under the lock the import re-checks
// it, refusing with kDictionaryChanged when the archive no longer places the dictionary
// there. The raster is written through an undo file (TImportGuard, WriteImportBlock): a
// kill or a full disk leaves it all old or all new. A read-only dictionary file is
// refused with "File access denied". notice, when given, receives what the import did
// that the user would not expect (see ImportPicture).
//
// A PNG or DDS picture holds the alpha channel beside the colours. A texture import of
// one that has alpha sets both channels in one step where the layout holds alpha; an
// "Alpha (8bit)" texture takes its alpha; any other layout takes its colours, and when
// some pixel of the picture is not opaque the notice says that the alpha was left out.
// An alpha import takes the picture's alpha, or the grey levels of its colours when it
// has none. A DDS of the texture's size that holds its format (DXT1, DXT3 or DXT5 blocks
// for those layouts, A8R8G8B8 for 32-bit pixels) and at least its levels has its levels
// written as they are, without decoding: exporting and importing such a texture changes
// no byte. Any other DDS is decoded, its first level, and imported as a picture.
TTransferOutcome ImportTexture(const TDictionary& dictionary, const TTexture& texture, const TImportRequest& request,
                               std::string* notice = nullptr);

// Imports a picture of exactly the texture's size into the open dictionary file. Nothing
// is written unless the record before the raster still holds the texture's name, size and
// kind (kDictionaryChanged otherwise): a file changed since it was indexed (an archive
// rebuilt and its entries moved) would otherwise have other data overwritten at the old
// position. Nor is anything written into a record that disagrees with its own layout
// (kInconsistentTexture): it must start a texture chunk whose struct holds the palette
// its raster format names and every level inside the chunk, each level's size field the
// bytes of the level's rows stored tight or padded to 4 bytes (raster_layout.h). Each
// level is written back in the pitch it was stored in, its padding zero.
//
// A single-level 8-bit texture gets a rebuilt palette (RebuildPalette; a texture import
// that needs more than 256 entries reduces the picture once with reduce and tries
// again); a single-level 32-bit texture its pixels merged (Merge32). Every other layout
// is encoded (EncodeRaster) from the picture and the channel the import keeps, the old
// alpha of a texture import or the old colours of an alpha import, as the viewer decodes
// them; a mipmapped texture gets each smaller level rebuilt from the one above. notice,
// when given, receives what such an encoding did ("The texture was reduced to 16
// colours.", "The picture was compressed as DXT1.", "Its 8 smaller mipmap levels were
// rebuilt from it."), empty for the 8-bit and 32-bit imports of one level.
using ReduceColours = std::function<void(Picture24&)>;
struct TPictureImport {
  bool Alpha = false;
  ReduceColours Reduce;         // the one reduction of an 8-bit texture import (ConvertTo256Colours when empty)
  std::int64_t RegionEnd = -1;  // the dictionary's EndOffset
  std::string Target;           // the file's real path, where its undo file goes; the file's own path when empty
  // For a texture import: the alpha channel as grey levels of the picture's size, set
  // together with the colours (the 8-bit palette is rebuilt from both, and every other
  // layout encoded from both); when null, the old alpha is kept.
  const Picture24* AlphaPicture = nullptr;
};
TransferResult ImportPicture(platform::File& file, const TTexture& texture, Picture24& picture,
                             const TPictureImport& how, std::string* notice = nullptr);

// The palette rebuilding of an 8-bit import over the old palette and indices held in
// memory, with the one reduction of a texture import (ConvertTo256Colours unless reduce
// is given). picture may be replaced by its reduced form.
TransferResult RebuildForImport(const std::uint8_t* oldPalette, const std::uint8_t* oldIndices, Picture24& picture,
                                bool alpha, RebuiltPalette& out, const ReduceColours& reduce = {},
                                const Picture24* alphaPicture = nullptr);

// Writes levels as they are in place of the texture's first levels (a DDS of the
// texture's size and format: each level exactly the bytes of the stored one), after the
// checks ImportPicture makes of the record and the block; the size fields stay.
TransferResult ImportLevels(platform::File& file, const TTexture& texture,
                            const std::vector<std::vector<std::uint8_t>>& levels, const TPictureImport& how);

// Merges a picture into 32-bit pixels (B, G, R, A): a texture import replaces B, G, R
// and keeps A; an alpha import replaces A with the GreyValue and keeps B, G, R.
void Merge32(std::uint8_t* pixels, const Picture24& picture, bool alpha);

}  // namespace pictorn
