// pictorn-cli list FILE: the index of a dictionary, one tab-separated line a texture.
#include <ostream>
#include <string>

#include "pictorn/cli/cli.h"
#include "pictorn/cli/dictionary_choice.h"
#include "pictorn/dictionary/decode.h"
#include "pictorn/dictionary/help_text.h"
#include "pictorn/dictionary/txd_reader.h"
#include "platform/core/ansi_text.h"

namespace pictorn::cli {
namespace {

// Exit code 2 means wrong usage and 1 a choice OpenDictionary refused with its own message; read
// errors pass through as exceptions.
int List(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Arguments a;
  if (!Parse(args, {"--entry"}, a) || a.positional.size() != 1) {
    err << "usage: pictorn-cli list FILE [--entry NAME]\n";
    return 2;
  }
  TDictionary dictionary;
  if (!OpenDictionary(a.positional[0], a.entry, dictionary, err)) return 1;
  for (std::size_t i = 0; i < dictionary.Textures.size(); ++i) {
    // A reference to the stored texture, not a copy: FindClearTexels returns nothing used here, so
    // what it finds must reach TextureKindText through t, and it has to run first.
    TTexture& t = dictionary.Textures[i];
    // Clear texels of a DXT1 texture flagged opaque show only in its blocks.
    FindClearTexels(dictionary.FileName, t);
    // AppendEscaped adds to the string it is given, so each texture starts with an empty one.
    // Escaping control characters also keeps a tab inside a name from adding a column.
    std::string name;
    platform::LocaleText::User().AppendEscaped(name, t.Name);
    out << i << '\t' << name << '\t' << TextureKindText(t) << '\t' << t.Width << '\t' << t.Height << '\t'
        << t.RasterOffset << '\n';
  }
  out.flush();
  return 0;
}

// The usage text is repeated in List's own usage message, so a new option has to be added in both
// and in the list given to Parse. The std::string around kTextureKindsText lets + join it to the
// literals on either side.
const CliCommandRegistration kList{{
    "list",
    "list FILE [--entry NAME]",
    "      Prints the index of the dictionary FILE, one line a texture, tab-separated:\n"
    "      index (from 0), name (in the user's locale; control characters, \\ and\n"
    "      characters the locale lacks as \\xHH of their Windows-1252 byte), kind, width, height\n"
    "      and the raster block's byte position in FILE (the first byte after the\n"
    "      record's descriptor), in decimal. The kinds:\n" +
        std::string(kTextureKindsText) +
        "      A texture with mipmaps says how many levels it has: \"DXT1 (9 mipmap levels)\";\n"
        "      a DXT1 texture flagged opaque whose blocks hold clear texels says so:\n"
        "      \"DXT1 (1-bit alpha in blocks)\".\n"
        "      FILE may be an .img archive: --entry NAME chooses its dictionary (the first one\n"
        "      without it), and the positions are those inside the archive.\n",
    List,
}};

}  // namespace
}  // namespace pictorn::cli
