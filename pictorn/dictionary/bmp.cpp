/*
 * Decodes BMP data into 24-bit pictures with pixels in R, G, B order and writes such pictures back
 * as BMP. ParseLayout turns the headers into a Layout and makes the size checks; DecodePixels then
 * walks the stored rows relying on them, so the two must run in that order. DecodeBmp applies the
 * pair to a buffer, while ReadBmpFile loads just the head and the pixel bytes. EncodeBmp24 and
 * WriteBmpFile share PutHeaders24 and PutRow24 and so produce the same bytes. OpenPictureFile and
 * ReadPictureBytes handle opening and size limits without knowing the BMP format.
 */
#include "pictorn/dictionary/bmp.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/core/byte_reader.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"

namespace pictorn {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
// The longest run of headers before the pixels: file header, the largest info header,
// four bit-field masks and a full 256-entry colour table.
constexpr std::size_t kMaxHeadLength = kFileHeaderSize + 124 + 16 + 256 * 4;

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitFields = 3;
constexpr std::uint32_t kBiAlphaBitFields = 6;

// Also handed to ByteReader as its failure handler, so a header read past the end of the head
// gives the same error as a bad field value.
[[noreturn]] void Invalid() { throw platform::PictureError(kBitmapNotValid); }

// One colour channel of a bit-field pixel: its mask, and the 8-bit value of every
// masked value when the field is at most 16 bits wide.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
  // Empty for a zero mask and for fields wider than 16 bits; Value then computes its result
  // without it.
  std::vector<std::uint8_t> table;

  void Set(std::uint32_t m) {
    mask = m;
    shift = bits = 0;
    table.clear();
    if (m == 0) return;
    while (((m >> shift) & 1u) == 0) ++shift;
    // For mask 0x03E0 the shift is 5, v is 0x1F and 5 bits are counted. For 0x0500 v is 5 (binary
    // 101): counting stops after 1 bit, and the bit left over makes the mask invalid.
    std::uint32_t v = m >> shift;
    while (bits < 32 && ((v >> bits) & 1u)) ++bits;
    if (bits < 32 && (v >> bits) != 0) Invalid();  // the mask's bits are not contiguous
    // The limit keeps a table to 65536 entries at most.
    if (bits <= 16) {
      std::uint32_t max = (1u << bits) - 1;
      table.resize(std::size_t{max} + 1);
      // Adding max / 2 rounds to nearest. In a 5-bit field max is 31, so 16 gives (4080 + 15) / 31
      // = 132, and 31 gives 255.
      for (std::uint32_t i = 0; i <= max; ++i) table[i] = static_cast<std::uint8_t>((i * 255u + max / 2) / max);
    }
  }
  std::uint8_t Value(std::uint32_t pixel) const {
    if (mask == 0) return 0;
    std::uint32_t v = (pixel & mask) >> shift;
    // The masked value cannot exceed the field's maximum, so the index stays inside the table.
    if (!table.empty()) return table[v];
    // 64-bit arithmetic is needed here: with 32 bits in the field, both the shift and the product
    // with 255 would overflow 32 bits.
    std::uint64_t max = (std::uint64_t{1} << bits) - 1;
    return static_cast<std::uint8_t>((std::uint64_t{v} * 255 + max / 2) / max);
  }
};

// What DecodePixels needs to know about a file. Sizes are 64-bit so that width * bitCount and
// stride * height are computed without overflow.
struct Layout {
  std::int64_t width = 0;
  std::int64_t height = 0;  // rows, always positive
  bool topDown = false;
  int bitCount = 0;
  bool bitFields = false;
  // Consulted for 16 and 32-bit pixels only; 24-bit pixels are copied byte by byte.
  std::array<Channel, 3> channels;                   // red, green, blue
  // May hold fewer entries than bitCount can index, so each pixel's index is still checked while
  // decoding.
  std::vector<std::array<std::uint8_t, 3>> colours;  // colour table as R, G, B
  std::int64_t pixelOffset = 0;
  std::int64_t stride = 0;  // bytes per stored row, padded to 4
};

// Reads and checks every header field. head holds the first headSize bytes of a file of
// fileSize bytes (headSize = min(fileSize, kMaxHeadLength)). Everything the decoding
// relies on is verified here, the pixel bytes included being inside the file; a field
// beyond the head is a damaged file.
Layout ParseLayout(const std::uint8_t* head, std::size_t headSize, std::uint64_t fileSize) {
  platform::ByteReader in(head, headSize, Invalid);
  if (in.U8At(0) != 'B' || in.U8At(1) != 'M') Invalid();
  const std::uint32_t pixelOffset = in.U32At(10);
  const std::uint32_t infoSize = in.U32At(14);
  if (infoSize != 12 && infoSize != 40 && infoSize != 52 && infoSize != 56 && infoSize != 108 && infoSize != 124)
    Invalid();
  if (headSize < kFileHeaderSize + infoSize) Invalid();
  constexpr std::size_t info = kFileHeaderSize;

  Layout layout;
  std::int64_t height = 0;
  int planes = 0;
  std::uint32_t compression = kBiRgb;
  std::uint32_t coloursUsed = 0;
  std::size_t tableOffset = kFileHeaderSize + infoSize;
  std::size_t entrySize = 4;
  std::uint32_t masks[3] = {0, 0, 0};
  if (infoSize == 12) {  // OS/2 and Windows core header: 16-bit sizes, 3-byte colours
    layout.width = in.U16At(info + 4);
    height = in.U16At(info + 6);
    planes = in.U16At(info + 8);
    layout.bitCount = in.U16At(info + 10);
    entrySize = 3;
    if (layout.bitCount != 1 && layout.bitCount != 4 && layout.bitCount != 8 && layout.bitCount != 24) Invalid();
  } else {
    layout.width = in.I32At(info + 4);
    height = in.I32At(info + 8);
    planes = in.U16At(info + 12);
    layout.bitCount = in.U16At(info + 14);
    compression = in.U32At(info + 16);
    coloursUsed = in.U32At(info + 32);
    switch (layout.bitCount) {
      case 1:
      case 4:
      case 8:
      case 24:
        if (compression != kBiRgb) Invalid();
        break;
      case 16:
      case 32:
        if (compression != kBiRgb && compression != kBiBitFields && compression != kBiAlphaBitFields) Invalid();
        break;
      default: Invalid();
    }
    if (compression != kBiRgb) {
      layout.bitFields = true;
      // The masks start at the same offset whatever the header length. After a 40-byte header they
      // are extra data, so the colour table moves behind 3 or 4 of them; longer headers already
      // contain them. The fourth, alpha, is skipped over and not used.
      std::size_t maskOffset = kFileHeaderSize + 40;
      if (infoSize == 40) tableOffset += compression == kBiAlphaBitFields ? 16 : 12;
      in.Seek(maskOffset);
      for (std::uint32_t& mask : masks) mask = in.U32();
    }
  }
  if (planes != 1) Invalid();
  if (layout.width < 0 || height == std::int64_t{INT32_MIN}) Invalid();
  if (height < 0) {
    layout.topDown = true;
    height = -height;
  }
  layout.height = height;
  // Testing each side first bounds the product. A picture of 8192 x 8192 has exactly 2^26 pixels
  // and still passes.
  if (layout.width > kMaxBmpDimension || layout.height > kMaxBmpDimension ||
      layout.width * layout.height > kMaxBmpPixels)
    Invalid();

  if (layout.bitCount <= 8) {
    std::uint32_t maxColours = 1u << layout.bitCount;
    // Zero stands for a full table: 2, 16 or 256 entries. The 12-byte header has no such field, so
    // it takes this path too.
    if (coloursUsed == 0) coloursUsed = maxColours;
    if (coloursUsed > maxColours) Invalid();
    std::size_t tableEnd = tableOffset + std::size_t{coloursUsed} * entrySize;
    // The table must end before the pixels begin; a gap between them is accepted.
    if (tableEnd > pixelOffset) Invalid();
    layout.colours.resize(coloursUsed);
    in.Seek(tableOffset);
    const std::uint8_t* e = in.Take(std::size_t{coloursUsed} * entrySize).data();
    for (auto& colour : layout.colours) {
      // Entries are stored blue, green, red, with a fourth byte in all but the 12-byte header's
      // table; it is ignored.
      colour = {e[2], e[1], e[0]};
      e += entrySize;
    }
  } else {
    if (tableOffset > pixelOffset) Invalid();
    if (layout.bitCount == 16) {
      // Without bit fields a 16-bit pixel is 5-5-5 with its top bit unused.
      if (!layout.bitFields) {
        masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
      } else if ((masks[0] | masks[1] | masks[2]) > 0xFFFF) {
        Invalid();
      }
    } else if (layout.bitCount == 32 && !layout.bitFields) {
      masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    }
    if ((masks[0] & masks[1]) || (masks[0] & masks[2]) || (masks[1] & masks[2])) Invalid();
    for (int c = 0; c < 3; ++c) layout.channels[c].Set(masks[c]);
  }

  layout.pixelOffset = pixelOffset;
  // Rounds the row's bits up to whole 32-bit units. Five 24-bit pixels are 120 bits: (120 + 31) /
  // 32 = 4 units, or 16 bytes.
  layout.stride = (layout.width * layout.bitCount + 31) / 32 * 4;
  // This check lets DecodePixels read without bounds tests, and it caps the pixel buffer of
  // ReadBmpFile at the file's own size. Bytes after the last row are allowed.
  if (static_cast<std::uint64_t>(layout.pixelOffset) + static_cast<std::uint64_t>(layout.stride * layout.height) >
      fileSize)
    Invalid();
  return layout;
}

// Decodes the stored rows (stride × height bytes, the first stored row first).
Picture24 DecodePixels(const Layout& layout, const std::uint8_t* pixels) {
  Picture24 picture(static_cast<int>(layout.width), static_cast<int>(layout.height));
  const int width = picture.Width;
  const auto& colours = layout.colours;
  for (std::int64_t r = 0; r < layout.height; ++r) {
    const std::uint8_t* in = pixels + r * layout.stride;
    // Bottom-up files store the last picture row first: with 3 rows, stored row 0 becomes picture
    // row 2.
    std::uint8_t* out = picture.Row(static_cast<int>(layout.topDown ? r : layout.height - 1 - r));
    switch (layout.bitCount) {
      case 1:
      case 4:
      case 8: {
        const int bits = layout.bitCount;
        const int perByte = 8 / bits;
        const unsigned mask = (1u << bits) - 1;
        for (int x = 0; x < width; ++x) {
          // The leftmost pixel sits in the highest bits. With 4 bits a pixel, x = 0 gives shift 4
          // and x = 1 gives shift 0.
          unsigned shift = static_cast<unsigned>(8 - bits * (x % perByte + 1));
          unsigned index = (in[x / perByte] >> shift) & mask;
          // A file may declare fewer colours than its bit depth allows, and the pixels may still
          // name a missing one.
          if (index >= colours.size()) Invalid();
          std::memcpy(out + 3 * x, colours[index].data(), 3);
        }
        break;
      }
      case 24:
        for (int x = 0; x < width; ++x) {
          out[3 * x] = in[3 * x + 2];
          out[3 * x + 1] = in[3 * x + 1];
          out[3 * x + 2] = in[3 * x];
        }
        break;
      case 16:
        for (int x = 0; x < width; ++x) {
          std::uint32_t v = platform::LoadU16(in + 2 * x);
          for (int c = 0; c < 3; ++c) out[3 * x + c] = layout.channels[c].Value(v);
        }
        break;
      case 32:
        // A shortcut for the usual byte layout. It gives what the tables would, since an 8-bit
        // field maps every value to itself.
        if (layout.channels[0].mask == 0xFF0000 && layout.channels[1].mask == 0xFF00 &&
            layout.channels[2].mask == 0xFF) {
          for (int x = 0; x < width; ++x) {
            out[3 * x] = in[4 * x + 2];
            out[3 * x + 1] = in[4 * x + 1];
            out[3 * x + 2] = in[4 * x];
          }
        } else {
          for (int x = 0; x < width; ++x) {
            std::uint32_t v = platform::LoadU32(in + 4 * x);
            for (int c = 0; c < 3; ++c) out[3 * x + c] = layout.channels[c].Value(v);
          }
        }
        break;
    }
  }
  return picture;
}

}  // namespace

Picture24 DecodeBmp(const std::uint8_t* data, std::size_t size) {
  Layout layout = ParseLayout(data, std::min(size, kMaxHeadLength), size);
  // The pixels are decoded where they lie, without a copy; ParseLayout has checked that they end
  // within size.
  return DecodePixels(layout, data + layout.pixelOffset);
}

void OpenPictureFile(platform::File& file, const std::string& path) {
  try {
    file.Open(path, platform::OpenMode::kRead);
  } catch (const platform::InOutError&) {
    throw platform::PictureError("Cannot open file " + path);
  }
}

std::vector<std::uint8_t> ReadPictureBytes(const std::string& path, std::int64_t limit, BeyondLimit beyond,
                                           const char* notValid) {
  platform::File file;
  OpenPictureFile(file, path);
  const std::int64_t size = file.Size();
  // Refusing comes before the allocation, so an oversized file costs no memory.
  if (size > limit && beyond == BeyondLimit::kRefuse) throw platform::PictureError(notValid);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min(size, limit)));
  // The file may have shrunk since its size was taken: a short read is a damaged file.
  if (file.ReadSome(bytes.data(), bytes.size()) != bytes.size()) throw platform::PictureError(notValid);
  return bytes;
}

Picture24 ReadBmpFile(const std::string& path) {
  platform::File file;
  OpenPictureFile(file, path);
  const std::int64_t fileSize = file.Size();
  // Holds every header and colour table ParseLayout can accept; a smaller file is read whole.
  std::vector<std::uint8_t> head(static_cast<std::size_t>(std::min<std::int64_t>(fileSize, kMaxHeadLength)));
  file.Read(head.data(), head.size());
  Layout layout = ParseLayout(head.data(), head.size(), static_cast<std::uint64_t>(fileSize));
  // Must follow ParseLayout, which has bounded this size by the file's length.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(layout.stride * layout.height));
  file.Seek(layout.pixelOffset);
  // The file may have shrunk since its size was taken: a short read is a damaged file.
  if (file.ReadSome(pixels.data(), pixels.size()) != pixels.size()) Invalid();
  file.Close();
  return DecodePixels(layout, pixels.data());
}

namespace {

constexpr std::size_t kBmp24Headers = kFileHeaderSize + 40;

// Rounds up to a multiple of 4: a width of 5 gives 15 bytes, stored as 16.
std::size_t Stride24(const Picture24& picture) { return (static_cast<std::size_t>(picture.Width) * 3 + 3) / 4 * 4; }

// Writes exactly kBmp24Headers bytes to h: the file header, then the 40-byte info header.
void PutHeaders24(const Picture24& picture, std::uint8_t* h) {
  const std::size_t imageSize = Stride24(picture) * static_cast<std::size_t>(picture.Height);
  platform::ByteWriter out(h, kBmp24Headers);
  out.U8('B');
  out.U8('M');
  out.U32(static_cast<std::uint32_t>(kBmp24Headers + imageSize));
  out.U32(0);  // reserved
  out.U32(static_cast<std::uint32_t>(kBmp24Headers));
  out.U32(40);
  out.I32(picture.Width);
  out.I32(picture.Height);  // positive: bottom-up rows
  out.U16(1);
  out.U16(24);
  out.U32(kBiRgb);
  out.U32(static_cast<std::uint32_t>(imageSize));
  out.U32(2835);  // 72 dots per inch
  out.U32(2835);
  // Eight bytes remain here; zero in both fields means no colour table.
  out.Zeros(out.remaining());  // colours used and important
}

// One stored row: picture row y in B, G, R order, padded with zeros.
void PutRow24(const Picture24& picture, int y, std::uint8_t* row) {
  const std::size_t width = static_cast<std::size_t>(picture.Width);
  const std::uint8_t* in = picture.Row(y);
  for (std::size_t x = 0; x < width; ++x) {
    row[3 * x] = in[3 * x + 2];
    row[3 * x + 1] = in[3 * x + 1];
    row[3 * x + 2] = in[3 * x];
  }
  // The padding has to be cleared each time, because WriteBmpFile reuses its buffer and that
  // buffer held the headers first.
  std::memset(row + 3 * width, 0, Stride24(picture) - 3 * width);
}

}  // namespace

std::vector<std::uint8_t> EncodeBmp24(const Picture24& picture) {
  const std::size_t stride = Stride24(picture);
  const std::size_t height = static_cast<std::size_t>(picture.Height);
  std::vector<std::uint8_t> out(kBmp24Headers + stride * height);
  PutHeaders24(picture, out.data());
  for (std::size_t y = 0; y < height; ++y)
    PutRow24(picture, static_cast<int>(y), out.data() + kBmp24Headers + (height - 1 - y) * stride);
  return out;
}

void WriteBmpFile(const std::string& path, const Picture24& picture) {
  // The rows go out through one buffer of about 1 MiB, bottom row first.
  const std::size_t stride = Stride24(picture);
  // At least one row goes in a block even if a row exceeds 1 MiB, and the inner max avoids
  // dividing by zero for an empty width. A stride of 3000 gives 349 rows.
  const std::size_t rowsPerBlock = std::max<std::size_t>(1, (std::size_t{1} << 20) / std::max<std::size_t>(stride, 1));
  // The headers pass through the same buffer, so it must hold them even when the rows need less.
  std::vector<std::uint8_t> block(std::max(kBmp24Headers, rowsPerBlock * stride));
  platform::File file(path, platform::OpenMode::kCreate);
  PutHeaders24(picture, block.data());
  file.Write(block.data(), kBmp24Headers);
  // The inner loop steps y down for both loops; the last block may hold fewer rows, and only those
  // are written.
  for (int y = picture.Height - 1; y >= 0;) {
    std::size_t rows = 0;
    for (; rows < rowsPerBlock && y >= 0; ++rows, --y) PutRow24(picture, y, block.data() + rows * stride);
    file.Write(block.data(), rows * stride);
  }
  file.Close();
}

}  // namespace pictorn
