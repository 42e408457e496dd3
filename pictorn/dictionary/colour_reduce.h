// Reduction of a 24-bit picture to at most 236 colours through libjpeg: the picture is
// encoded as a baseline JPEG at quality 100 with the library's defaults, in memory, and
// the stream is decoded with the two-pass colour quantiser (236 colours, Floyd-Steinberg
// dithering). Every pixel may change. A library error raises platform::JpegError with
// the library's message code; the library never ends the program.
#pragma once

#include "pictorn/dictionary/picture.h"

namespace pictorn {

inline constexpr int kReducedColours = 236;

// Changes the picture in place; its size stays.
void ConvertTo256Colours(Picture24& picture);

}  // namespace pictorn
