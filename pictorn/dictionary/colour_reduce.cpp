#include "pictorn/dictionary/colour_reduce.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include "platform/core/errors.h"

namespace pictorn {
namespace {

// The error manager: the library's standard one with its exit replaced by a jump back
// into RoundTrip, and its messages (warnings) dropped.
struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

void ErrorExit(j_common_ptr cinfo) {
  auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
  std::longjmp(manager->jump, 1);
}

void OutputMessage(j_common_ptr) {}

// A memory destination that grows its buffer with realloc and always knows where it
// is, so the buffer can be freed whatever point a failure stopped the encoding at.
struct MemoryDestination {
  jpeg_destination_mgr pub;
  unsigned char* buffer = nullptr;
  std::size_t capacity = 0;
  std::size_t used = 0;
};

void InitDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
  if (dest->buffer == nullptr) {
    dest->capacity = std::size_t{cinfo->image_width} * cinfo->image_height * 2 + 4096;
    dest->buffer = static_cast<unsigned char*>(std::malloc(dest->capacity));
    if (dest->buffer == nullptr) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
  }
  dest->pub.next_output_byte = dest->buffer;
  dest->pub.free_in_buffer = dest->capacity;
}

boolean EmptyDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
  const std::size_t old = dest->capacity;
  auto* grown = static_cast<unsigned char*>(std::realloc(dest->buffer, old * 2));
  if (grown == nullptr) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 1);
  dest->buffer = grown;
  dest->capacity = old * 2;
  dest->pub.next_output_byte = grown + old;
  dest->pub.free_in_buffer = old;
  return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
  dest->used = dest->capacity - dest->pub.free_in_buffer;
}

// Everything the round trip touches lives here, outside the frame that calls setjmp,
// so nothing needs to survive a jump in a register.
struct RoundTripState {
  jpeg_compress_struct compress;
  jpeg_decompress_struct decompress;
  ErrorManager errors;
  MemoryDestination destination;
  bool compressCreated = false;
  bool decompressCreated = false;
  int errorCode = 0;
};

// Encodes and decodes; returns false after a library error (its code in errorCode).
// Only plain data is used between setjmp and the jump, so no destructor is skipped.
bool RoundTrip(RoundTripState* s, const Picture24* picture, Picture24* result, std::uint8_t* indexRow) {
  std::memset(&s->compress, 0, sizeof(s->compress));
  std::memset(&s->decompress, 0, sizeof(s->decompress));
  s->compress.err = jpeg_std_error(&s->errors.base);
  s->errors.base.error_exit = ErrorExit;
  s->errors.base.output_message = OutputMessage;
  s->decompress.err = &s->errors.base;
  if (setjmp(s->errors.jump)) {
    s->errorCode = s->errors.base.msg_code;
    return false;
  }

  jpeg_create_compress(&s->compress);
  s->compressCreated = true;
  s->destination.pub.init_destination = InitDestination;
  s->destination.pub.empty_output_buffer = EmptyDestination;
  s->destination.pub.term_destination = TermDestination;
  s->compress.dest = &s->destination.pub;
  s->compress.image_width = static_cast<JDIMENSION>(picture->Width);
  s->compress.image_height = static_cast<JDIMENSION>(picture->Height);
  s->compress.input_components = 3;
  s->compress.in_color_space = JCS_RGB;
  jpeg_set_defaults(&s->compress);
  jpeg_set_quality(&s->compress, 100, TRUE);
  jpeg_start_compress(&s->compress, TRUE);
  while (s->compress.next_scanline < s->compress.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(picture->Row(static_cast<int>(s->compress.next_scanline)));
    jpeg_write_scanlines(&s->compress, &row, 1);
  }
  jpeg_finish_compress(&s->compress);
  jpeg_destroy_compress(&s->compress);
  s->compressCreated = false;

  jpeg_create_decompress(&s->decompress);
  s->decompressCreated = true;
  jpeg_mem_src(&s->decompress, s->destination.buffer, static_cast<unsigned long>(s->destination.used));
  jpeg_read_header(&s->decompress, TRUE);
  s->decompress.quantize_colors = TRUE;
  s->decompress.desired_number_of_colors = kReducedColours;
  jpeg_start_decompress(&s->decompress);
  if (s->decompress.output_width != static_cast<JDIMENSION>(picture->Width) ||
      s->decompress.output_height != static_cast<JDIMENSION>(picture->Height) || s->decompress.output_components != 1) {
    ERREXIT(&s->decompress, JERR_NOTIMPL);  // cannot happen at scale 1/1 with the quantiser
  }
  const int colours = s->decompress.actual_number_of_colors;
  JSAMPARRAY map = s->decompress.colormap;
  while (s->decompress.output_scanline < s->decompress.output_height) {
    const int y = static_cast<int>(s->decompress.output_scanline);
    JSAMPROW row = indexRow;
    jpeg_read_scanlines(&s->decompress, &row, 1);
    std::uint8_t* out = result->Row(y);
    for (int x = 0; x < picture->Width; ++x) {
      const int index = indexRow[x] < colours ? indexRow[x] : 0;
      out[3 * x] = map[0][index];
      out[3 * x + 1] = map[1][index];
      out[3 * x + 2] = map[2][index];
    }
  }
  jpeg_finish_decompress(&s->decompress);
  jpeg_destroy_decompress(&s->decompress);
  s->decompressCreated = false;
  return true;
}

}  // namespace

void ConvertTo256Colours(Picture24& picture) {
  // The decoded picture is made beside the given one, which changes only when the whole
  // round trip succeeded.
  RoundTripState state;
  Picture24 result(picture.Width, picture.Height);
  std::vector<std::uint8_t> indexRow(static_cast<std::size_t>(picture.Width > 0 ? picture.Width : 1));
  const bool ok = RoundTrip(&state, &picture, &result, indexRow.data());
  if (state.compressCreated) jpeg_destroy_compress(&state.compress);
  if (state.decompressCreated) jpeg_destroy_decompress(&state.decompress);
  std::free(state.destination.buffer);
  if (!ok) throw platform::JpegError(state.errorCode);
  picture = std::move(result);
}

}  // namespace pictorn
