// pictorn-cli list FILE: the index of a dictionary, one tab-separated line a texture.
#include <ostream>

#include "pictorn/cli/cli.h"
#include "pictorn/cli/dictionary_choice.h"
#include "pictorn/dictionary/txd_reader.h"

namespace pictorn::cli {
namespace {

int List(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Arguments a;
  if (!Parse(args, {"--entry"}, a) || a.positional.size() != 1) {
    err << "usage: pictorn-cli list FILE [--entry NAME]\n";
    return 2;
  }
  TDictionary dictionary;
  if (!OpenDictionary(a.positional[0], a.entry, dictionary, err)) return 1;
  for (std::size_t i = 0; i < dictionary.Textures.size(); ++i) {
    const TTexture& t = dictionary.Textures[i];
    out << i << '\t' << t.Name << '\t' << KindText(t.Kind) << '\t' << t.Width << '\t' << t.Height << '\t'
        << t.RasterOffset << '\n';
  }
  out.flush();
  return 0;
}

const CliCommandRegistration kList{{
    "list",
    "list FILE [--entry NAME]",
    "      Prints the index of the dictionary FILE, one line a texture, tab-separated:\n"
    "      index (from 0), name, kind (\"Palette (8bit)\", \"16bit\", \"32bit\" or \"Unknown\"),\n"
    "      width, height and the raster block's byte position in FILE, in decimal.\n"
    "      FILE may be an .img archive: --entry NAME chooses its dictionary (the first one\n"
    "      without it), and the positions are those inside the archive.\n",
    List,
}};

}  // namespace
}  // namespace pictorn::cli
