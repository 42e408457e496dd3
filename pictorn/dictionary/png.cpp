#include "pictorn/dictionary/png.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <new>

#include "pictorn/dictionary/bmp.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"

namespace pictorn {
namespace {

// The most an ancillary chunk (text, profiles) may ask libpng to allocate: a damaged
// length cannot make it take more memory than this.
constexpr png_alloc_size_t kMaxChunkBytes = png_alloc_size_t{8} << 20;

// libpng reports errors by longjmp: the functions that call it hold no object with a
// destructor of their own, only pointers to what their callers own.

void Quiet(png_structp, png_const_charp) {}
[[noreturn]] void Fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

struct MemoryInput {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
  auto* in = static_cast<MemoryInput*>(png_get_io_ptr(png));
  if (count > in->size - in->at) png_error(png, "truncated");
  std::memcpy(out, in->data + in->at, count);
  in->at += count;
}

// What the reading fills in: the size, whether the file holds alpha, and 8-bit RGBA
// rows in pixels (sized by the reading once the header was checked).
struct DecodedRgba {
  std::uint32_t width = 0, height = 0;
  bool alpha = false;
  std::vector<std::uint8_t>* pixels = nullptr;
  std::vector<png_bytep>* rows = nullptr;
  bool tooLarge = false;
};

// Sizes the buffers; false when they cannot be had.
bool SizeBuffers(DecodedRgba& out) {
  try {
    const std::size_t stride = std::size_t{out.width} * 4;
    out.pixels->resize(stride * out.height);
    out.rows->resize(out.height);
    for (std::uint32_t y = 0; y < out.height; ++y) (*out.rows)[y] = out.pixels->data() + stride * y;
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// Decodes into out; false for a file libpng refuses or one beyond the limits.
bool DecodeRgba(const std::uint8_t* data, std::size_t size, DecodedRgba& out) {
  if (size < 8 || png_sig_cmp(data, 0, 8) != 0) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Quiet);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  MemoryInput input{data, size, 0};
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &input, ReadFromMemory);
  png_set_user_limits(png, static_cast<png_uint_32>(kMaxBmpDimension), static_cast<png_uint_32>(kMaxBmpDimension));
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  png_read_info(png, info);
  out.width = png_get_image_width(png, info);
  out.height = png_get_image_height(png, info);
  if (std::uint64_t{out.width} * out.height > static_cast<std::uint64_t>(kMaxBmpPixels)) {
    out.tooLarge = true;
    png_error(png, "too large");
  }
  const int colourType = png_get_color_type(png, info);
  out.alpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  // Everything becomes 8-bit RGBA with the values as stored.
  png_set_expand(png);
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  if (!(colourType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != std::size_t{out.width} * 4 || !SizeBuffers(out)) png_error(png, "layout");
  png_read_image(png, out.rows->data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// Where the writer puts its bytes; a failed allocation becomes libpng's error.
void WriteToMemory(png_structp png, png_bytep data, png_size_t count) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  try {
    out->insert(out->end(), data, data + count);
  } catch (const std::bad_alloc&) {
    png_error(png, "out of memory");
  }
}
void NoFlush(png_structp) {}

bool EncodeRows(std::uint32_t width, std::uint32_t height, bool alpha, png_bytep* rows, int level,
                std::vector<std::uint8_t>& out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Quiet);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, WriteToMemory, NoFlush);
  png_set_compression_level(png, level < 0 ? -1 : level);
  png_set_IHDR(png, info, width, height, 8, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool PictureRgba::Translucent() const {
  for (std::size_t i = 0; i < Alpha.Pixels.size(); i += 3)
    if (Alpha.Pixels[i] != 255) return true;
  return false;
}

PictureRgba DecodePng(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> pixels;
  std::vector<png_bytep> rows;
  DecodedRgba decoded;
  decoded.pixels = &pixels;
  decoded.rows = &rows;
  if (!DecodeRgba(data, size, decoded)) throw platform::PictureError(kPngNotValid);
  PictureRgba out;
  const int width = static_cast<int>(decoded.width), height = static_cast<int>(decoded.height);
  out.Colour = Picture24(width, height);
  if (decoded.alpha) out.Alpha = Picture24(width, height);
  const std::size_t count = std::size_t{decoded.width} * decoded.height;
  for (std::size_t i = 0; i < count; ++i) {
    std::copy_n(&pixels[4 * i], 3, &out.Colour.Pixels[3 * i]);
    if (decoded.alpha) std::fill_n(&out.Alpha.Pixels[3 * i], 3, pixels[4 * i + 3]);
  }
  return out;
}

PictureRgba ReadPngFile(const std::string& path) {
  // A file larger than any picture the reader takes could come from is refused
  // before it is read: even at the best compression zlib reaches about 1000 to 1.
  const std::vector<std::uint8_t> bytes = ReadPictureBytes(path, kMaxBmpPixels * 4, BeyondLimit::kRefuse, kPngNotValid);
  return DecodePng(bytes.data(), bytes.size());
}

std::vector<std::uint8_t> EncodePng(const Picture24& colour, const Picture24* alpha, int level) {
  const std::size_t channels = alpha ? 4 : 3;
  const std::size_t count = static_cast<std::size_t>(colour.Width) * static_cast<std::size_t>(colour.Height);
  std::vector<std::uint8_t> pixels;
  if (alpha) {
    pixels.resize(count * 4);
    for (std::size_t i = 0; i < count; ++i) {
      std::copy_n(&colour.Pixels[3 * i], 3, &pixels[4 * i]);
      pixels[4 * i + 3] = alpha->Pixels[3 * i];
    }
  }
  const std::uint8_t* base = alpha ? pixels.data() : colour.Pixels.data();
  std::vector<png_bytep> rows(static_cast<std::size_t>(colour.Height));
  for (std::size_t y = 0; y < rows.size(); ++y)
    rows[y] = const_cast<png_bytep>(base + y * static_cast<std::size_t>(colour.Width) * channels);
  std::vector<std::uint8_t> out;
  // libpng refuses a picture without pixels; such a picture has no PNG.
  if (!EncodeRows(static_cast<std::uint32_t>(colour.Width), static_cast<std::uint32_t>(colour.Height), alpha != nullptr,
                  rows.data(), level, out))
    throw platform::PictureError("Cannot write a PNG image of " + std::to_string(colour.Width) + " x " +
                                 std::to_string(colour.Height) + " pixels");
  return out;
}

void WritePngFile(const std::string& path, const Picture24& colour, const Picture24* alpha) {
  const std::vector<std::uint8_t> bytes = EncodePng(colour, alpha);
  platform::File file(path, platform::OpenMode::kCreate);
  file.Write(bytes.data(), bytes.size());
  file.Close();
}

}  // namespace pictorn
