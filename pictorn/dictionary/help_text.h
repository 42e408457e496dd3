// The texts that pictorn-cli --help prints and Pictorn's ReadMe file holds word for
// word: the kinds of texture the dictionaries hold, the layouts a texture can be written
// in, and the picture files a texture goes out to and comes back from. The cli tests
// compare both with these texts, and the lists with the code's own tables (the kinds'
// texts, the layouts' words, the pictures' extensions), so that none can drift.
#pragma once

namespace pictorn {

// The kinds `list`, the hint and the Info box name, as the list command's usage shows
// them.
inline constexpr const char* kTextureKindsText =
    "        \"Palette (8bit)\"    256 colours, one byte a pixel\n"
    "        \"Palette (4bit)\"    16 colours, one byte a pixel\n"
    "        \"16bit\"             1555, 565, 4444 or 555 pixels\n"
    "        \"32bit\"             8888 or 888 pixels\n"
    "        \"Luminance (8bit)\"  grey levels\n"
    "        \"Luminance + alpha (16bit)\"  grey level and alpha, a byte each\n"
    "        \"Alpha (8bit)\"      alpha alone, no colour: imports only into alpha\n"
    "        \"Luminance + alpha (8bit)\"  four bits each of grey level and alpha\n"
    "        \"Luminance (16bit)\" a 16-bit grey level\n"
    "        \"RGB 332 (8bit)\", \"ARGB 8332 (16bit)\", \"RGB 444 (16bit)\"  few-bit colours\n"
    "        \"DXT1\", \"DXT3\", \"DXT5\"  compressed in 4x4 blocks\n"
    "        \"Unknown\"           not a PC layout, or a Direct3D 9 format not decoded\n"
    "                            (V8U8, L6V5U5, ...): shown black, never written\n";

// The layouts of new textures: each one's word at the start of its line.
inline constexpr const char* kLayoutsText =
    "Texture layouts (the LAYOUT of add and convert, and the window's Add texture and\n"
    "Properties):\n"
    "  pal8   a palette of 256 colours with alpha, one byte a pixel\n"
    "  pal4   a palette of 16 colours with alpha\n"
    "  8888   32 bits a pixel: 8 bits each of red, green, blue and alpha\n"
    "  888    32 bits a pixel, colours only: no alpha\n"
    "  565    16 bits a pixel: 5 bits of red, 6 of green, 5 of blue; no alpha\n"
    "  1555   16 bits a pixel: 1 bit of alpha (opaque or clear), 5 each of the colours\n"
    "  4444   16 bits a pixel: 4 bits each of alpha and the colours\n"
    "  lum8   8-bit grey levels, no alpha\n"
    "  dxt1   DXT1 blocks of 4x4 texels: colours, and clear texels where the picture\n"
    "         has them\n"
    "  dxt3   DXT3 blocks: colours and 4 bits of alpha a texel\n"
    "  dxt5   DXT5 blocks: colours and smooth alpha\n"
    "Without a layout a picture without translucent pixels becomes dxt1, one with them\n"
    "dxt5. Each is written as the dictionary's platform has it: Direct3D 8 (GTA3, Vice\n"
    "City) or Direct3D 9 (San Andreas); a dictionary of another platform takes none.\n";

// What each picture file holds, for the export and the import.
inline constexpr const char* kPictureFilesText =
    "Picture files (the kind by the name's extension, BMP for any other):\n"
    "  .bmp  export: a 24-bit BMP of the colours, or of the alpha channel as grey\n"
    "        levels. Import: 1, 4, 8, 16, 24 and 32-bit BMPs, their grey levels for\n"
    "        the alpha channel.\n"
    "  .png  export: an 8-bit RGBA PNG of the colours and the alpha channel (RGB for a\n"
    "        texture without alpha), or of the alpha channel as grey levels. Import:\n"
    "        any PNG (grey, palette, 16 bits a channel, with or without alpha); its\n"
    "        alpha goes into a texture that holds alpha.\n"
    "  .dds  export: every mipmap level, a DXT1, DXT3 or DXT5 texture's own blocks\n"
    "        byte for byte and any other one as 32-bit A8R8G8B8; always colours and\n"
    "        alpha together. Import: DXT1, DXT3, DXT5 and uncompressed DDS files; one\n"
    "        of the texture's size and format (A8R8G8B8 for 32 bits) with its levels\n"
    "        is written as it is.\n"
    "An import scales a picture of another size to the texture's, and makes the\n"
    "smaller mipmap levels anew from the picture (but for a DDS written as it is).\n";

}  // namespace pictorn
