// pictorn-cli list FILE: the index of a dictionary, one tab-separated line a texture.
#include <ostream>

#include "pictorn/cli/cli.h"
#include "pictorn/dictionary/txd_reader.h"

namespace pictorn::cli {
namespace {

int List(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 1) {
    err << "usage: pictorn-cli list FILE\n";
    return 2;
  }
  TDictionary dictionary;
  SetDictionaryFile(dictionary, args[0]);
  ReadDictionary(dictionary);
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
    "list FILE",
    "      Prints the index of the dictionary FILE, one line a texture, tab-separated:\n"
    "      index (from 0), name, kind (\"Palette (8bit)\", \"16bit\", \"32bit\" or \"Unknown\"),\n"
    "      width, height and the raster block's byte position in FILE, in decimal.\n",
    List,
}};

}  // namespace
}  // namespace pictorn::cli
