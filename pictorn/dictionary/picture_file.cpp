/*
 * Turns picture file names and format words into a PictureFormat and back, lower-casing a path's
 * extension before it reaches the shared word lookup, so file names match in any letter case while
 * a bare word must already be in lower case.
 */
#include "pictorn/dictionary/picture_file.h"

#include "platform/core/file.h"

namespace pictorn {
namespace {

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace

std::optional<PictureFormat> PictureFormatOfName(const std::string& path) {
  const std::string ext = Lower(platform::ExtractFileExt(path));
  // substr(1) would throw on an empty string, so a name without an extension ends here.
  if (ext.empty()) return std::nullopt;
  return PictureFormatNamed(ext.substr(1));
}

PictureFormat PictureFormatOf(const std::string& path) {
  return PictureFormatOfName(path).value_or(PictureFormat::kBmp);
}

std::string PictureExtension(PictureFormat format) {
  switch (format) {
    case PictureFormat::kPng: return ".png";
    case PictureFormat::kDds: return ".dds";
    case PictureFormat::kBmp: break;
  }
  return ".bmp";
}

std::optional<PictureFormat> PictureFormatNamed(const std::string& word) {
  if (word == "bmp") return PictureFormat::kBmp;
  if (word == "png") return PictureFormat::kPng;
  if (word == "dds") return PictureFormat::kDds;
  return std::nullopt;
}

}  // namespace pictorn
