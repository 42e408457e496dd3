// The kinds of picture file that export and import read and write: BMP (the colours or
// the alpha channel as grey levels), PNG (the colours with the alpha channel in one
// picture) and DDS (the texture's own DXT blocks or 32-bit pixels, with every level).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pictorn {

enum class PictureFormat : std::uint8_t { kBmp, kPng, kDds };

// The kind a file name's extension names (".bmp", ".png" or ".dds", in any letter
// case); nothing for any other name.
std::optional<PictureFormat> PictureFormatOfName(const std::string& path);
// The same, BMP for every other name.
PictureFormat PictureFormatOf(const std::string& path);
// ".bmp", ".png" or ".dds".
std::string PictureExtension(PictureFormat format);
// "bmp", "png" or "dds" as a command line names them; nothing for any other word.
std::optional<PictureFormat> PictureFormatNamed(const std::string& word);

}  // namespace pictorn
