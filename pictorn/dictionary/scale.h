// Exact area-average scaling of a 24-bit picture: each target pixel is the average of
// the source area that falls on it, every source pixel weighted by the part of it that
// the target pixel covers. Integer arithmetic throughout, so the result is the same on
// every machine.
#pragma once

#include "pictorn/dictionary/picture.h"

namespace pictorn {

// The whole picture stretched onto exactly width × height pixels, each axis by its own
// factor. A picture with no pixels gives a black target.
Picture24 ScalePicture(const Picture24& source, int width, int height);

}  // namespace pictorn
