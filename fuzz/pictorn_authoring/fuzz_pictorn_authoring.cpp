// Fuzz target of the authoring operations: random operations applied to random
// dictionaries, all in memory. The input is a game byte, an operation count, four bytes
// an operation (its kind and three arguments; a rename with the high bit of its kind
// is a change of the properties), and then the dictionary to start from;
// bytes that do not take apart as a dictionary start an empty one of the game. After
// every operation the joined dictionary must take apart again into the same pieces,
// every texture the operation did not name must keep its bytes, and every texture an
// operation wrote must decode as its record says. Nothing may crash or hang; refusals
// must leave the dictionary as it was.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "pictorn/dictionary/authoring.h"
#include "pictorn/dictionary/decode.h"
#include "pictorn/dictionary/raster_layout.h"
#include "pictorn/dictionary/txd_writer.h"
#include "platform/core/errors.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void Require(bool ok) {
  if (!ok) std::abort();
}

pictorn::PictureRgba Picture(int width, int height, std::uint8_t seed, bool alpha) {
  pictorn::PictureRgba p;
  p.Colour = pictorn::Picture24(width, height);
  for (std::size_t i = 0; i < p.Colour.Pixels.size(); ++i)
    p.Colour.Pixels[i] = static_cast<std::uint8_t>(seed + i * 37);
  if (alpha) {
    p.Alpha = pictorn::Picture24(width, height);
    for (std::size_t i = 0; i < p.Alpha.Pixels.size(); i += 3)
      p.Alpha.Pixels[i] = p.Alpha.Pixels[i + 1] = p.Alpha.Pixels[i + 2] = static_cast<std::uint8_t>(seed * i);
  }
  return p;
}

// A texture an operation wrote: its record and block agree, and its first level decodes.
void CheckWritten(const Bytes& chunk) {
  Require(chunk.size() >= static_cast<std::size_t>(pictorn::kTextureHeaderSize) + 12);
  pictorn::TTexture t;
  pictorn::DecodeTextureRecord(chunk.data(), t);
  Require(t.Kind != pictorn::TRasterKind::rkUnknown);
  const std::size_t block = chunk.size() - static_cast<std::size_t>(pictorn::kTextureHeaderSize);
  const std::int64_t stored = pictorn::StoredBlockSize(chunk.data() + pictorn::kTextureHeaderSize, block, t);
  Require(stored > 0 && static_cast<std::size_t>(stored) <= block);
  pictorn::Picture24 picture;
  pictorn::DecodeRasterBlock(chunk.data() + pictorn::kTextureHeaderSize, block, t, false, picture);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const auto game = static_cast<pictorn::TGame>(data[0] % 3);
  const std::size_t ops = data[1] % 9;
  if (size < 2 + 4 * ops) return 0;
  const std::uint8_t* op = data + 2;
  const std::uint8_t* rest = op + 4 * ops;
  const std::size_t restSize = size - 2 - 4 * ops;

  pictorn::TDictionaryParts parts;
  try {
    parts = pictorn::SplitDictionary(rest, restSize);
    Require(pictorn::JoinDictionary(parts) == Bytes(rest, rest + restSize));
  } catch (const platform::AppError&) {
    parts = pictorn::EmptyDictionary(game);
  }
  for (std::size_t i = 0; i < ops; ++i, op += 4) {
    const std::vector<Bytes> before = parts.Textures;
    const int count = static_cast<int>(before.size());
    const int index = count == 0 ? 0 : op[1] % count;
    const int width = op[2] % 24 + 1, height = op[3] % 24 + 1;
    const auto layout = static_cast<pictorn::TLayout>(op[2] % 11);
    platform::Outcome outcome;
    int written = -1;  // the texture the operation wrote
    try {
      switch (op[0] % 5) {
        case 0:
          outcome = pictorn::AddTexture(parts, Picture(width, height, op[1], op[0] & 0x10),
                                        {"t" + std::to_string(op[1]),
                                         (op[0] & 0x20) ? std::optional(layout) : std::nullopt, (op[0] & 0x40) != 0});
          written = count;
          break;
        case 1: outcome = pictorn::DeleteTexture(parts, index); break;
        case 2:
          if (op[0] & 0x80) {
            // The properties: a name, a mask, and a layout or mipmaps to convert to.
            outcome =
                pictorn::ChangeTexture(parts, index,
                                       {std::string(op[2] % 34, char('a' + op[3] % 26)), std::string(op[3] % 34, 'm'),
                                        (op[0] & 0x20) ? std::optional(layout) : std::nullopt,
                                        (op[0] & 0x40) ? std::optional<bool>((op[0] & 0x10) != 0) : std::nullopt});
          } else {
            outcome = pictorn::RenameTexture(parts, index, std::string(op[2] % 34, char('a' + op[3] % 26)));
          }
          break;
        case 3:
          outcome = pictorn::ResizeTexture(parts, index, Picture(width, height, op[1], op[0] & 0x10));
          written = index;
          break;
        default:
          outcome = pictorn::ConvertTexture(parts, index, layout,
                                            (op[0] & 0x20) ? std::optional<bool>((op[0] & 0x40) != 0) : std::nullopt);
          written = index;
          break;
      }
    } catch (const platform::AppError&) {
      // A texture whose raster is cut short fails to decode, as a short file does; the
      // dictionary must then be as it was.
      Require(parts.Textures == before);
      continue;
    }
    if (!outcome) {
      Require(parts.Textures == before);
      continue;
    }
    const Bytes joined = pictorn::JoinDictionary(parts);
    const pictorn::TDictionaryParts again = pictorn::SplitDictionary(joined.data(), joined.size());
    Require(again.Textures == parts.Textures && again.Closing == parts.Closing && again.Device == parts.Device);
    // The textures the operation did not name keep their bytes.
    if (op[0] % 5 == 1) {
      for (int k = 0; k < count - 1; ++k) Require(parts.Textures[k] == before[k < index ? k : k + 1]);
    } else {
      Require(static_cast<int>(parts.Textures.size()) == (op[0] % 5 == 0 ? count + 1 : count));
      for (int k = 0; k < count; ++k)
        if (k != index || op[0] % 5 == 0) Require(parts.Textures[k] == before[k]);
    }
    if (written >= 0) CheckWritten(parts.Textures[static_cast<std::size_t>(written)]);
  }
  return 0;
}
