// Our own BMP reader and writer. The reader takes the common Windows and OS/2 forms
// (1, 4 and 8-bit palette, 16-bit with or without bit fields, 24-bit, 32-bit with or
// without bit fields; bottom-up and top-down; the 12, 40, 52, 56, 108 and 124-byte
// headers) and refuses everything else, and every truncated or inconsistent file, with
// "Bitmap image is not valid". Every size is checked against the bytes the file holds,
// and against fixed limits, before anything is allocated. The writer produces the
// standard uncompressed bottom-up 24-bit file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pictorn/dictionary/picture.h"

namespace platform {
class File;
}

namespace pictorn {

inline constexpr char kBitmapNotValid[] = "Bitmap image is not valid";

// Limits of the reader: the largest width or height (that of the largest texture), and
// the largest number of pixels, of a picture it builds (3 bytes a pixel in memory).
inline constexpr std::int64_t kMaxBmpDimension = 65535;
inline constexpr std::int64_t kMaxBmpPixels = std::int64_t{1} << 26;

// Decodes a whole BMP file held in memory. Throws platform::PictureError
// ("Bitmap image is not valid") for anything it does not accept.
Picture24 DecodeBmp(const std::uint8_t* data, std::size_t size);

// Reads a BMP file. A file that cannot be opened gives "Cannot open file PATH"; one that
// is not a valid BMP "Bitmap image is not valid" (both platform::PictureError).
Picture24 ReadBmpFile(const std::string& path);

// Opens a picture file for reading, as every picture reader does: a file that cannot be
// opened gives "Cannot open file PATH" (platform::PictureError).
void OpenPictureFile(platform::File& file, const std::string& path);

// What a picture reader does with the bytes of a file beyond the most it could need.
enum class BeyondLimit {
  kIgnore,  // never read: the reader stops short of them
  kRefuse,  // such a file is not valid and is refused before anything is read
};

// The bytes of a picture file opened as above, up to `limit` of them. A file larger than
// that is cut there or refused, as `beyond` says; one shorter when read than its size
// said (it shrank meanwhile) is damaged. Both refusals are platform::PictureError with
// the reader's own `notValid` message.
std::vector<std::uint8_t> ReadPictureBytes(const std::string& path, std::int64_t limit, BeyondLimit beyond,
                                           const char* notValid);

// The bytes of a standard uncompressed 24-bit BMP file of the picture (bottom-up rows,
// each padded to a multiple of 4 bytes, 40-byte header).
std::vector<std::uint8_t> EncodeBmp24(const Picture24& picture);

// Writes EncodeBmp24 of the picture to path, creating or replacing the file.
void WriteBmpFile(const std::string& path, const Picture24& picture);

}  // namespace pictorn
