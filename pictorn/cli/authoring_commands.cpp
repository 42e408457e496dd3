// pictorn-cli new, add, delete, rename and convert: the operations that rewrite a
// dictionary whole rather than change pixels in place. Each command reads the dictionary
// (a .txd file, or with --entry NAME a dictionary inside an IMG archive), and the
// rewrite then reads it again under the lock of its folder and writes it safely. A
// refusal writes nothing.
#include <ostream>
#include <string>

#include "pictorn/cli/cli.h"
#include "pictorn/cli/dictionary_choice.h"
#include "pictorn/dictionary/authoring.h"
#include "platform/core/ansi_text.h"
#include "platform/core/file.h"

namespace pictorn::cli {
namespace {

// Rewrites the dictionary FILE (with --entry, inside its archive) with operation, which
// is given the index of TEXTURE in it; 1 after a message when the texture is not there or
// the operation refuses.
int Rewrite(const Arguments& a, const std::string* texture, std::ostream& err,
            const std::function<platform::Outcome(TDictionaryParts&, int)>& operation) {
  // This first read settles which file, entry and texture are meant, so a wrong one ends the
  // command before any rewrite begins. The operation never works on this copy, but on the parts
  // RewriteDictionary hands it. Exceptions are not caught here: they pass up to RunCli, which
  // prints them and returns 1.
  TDictionary dictionary;
  TArchivePlace place;
  if (!OpenDictionary(a.positional[0], a.entry, dictionary, err, &place)) return 1;
  std::string name;
  if (texture) {
    const int index = FindTexture(dictionary, *texture);
    if (index < 0) {
      err << "No texture " << *texture << " in " << dictionary.Title << "\n";
      return 1;
    }
    // The name is carried into the rewrite, not the index, because an index found in this read may
    // point at another texture in the parts. With "#2" the third texture's name is taken here, and
    // the rewrite then searches for that name.
    name = dictionary.Textures[static_cast<std::size_t>(index)].Name;
  }
  // A null place says that the dictionary is a file of its own; a known one says which archive
  // record it belongs to.
  const platform::Outcome outcome =
      RewriteDictionary(dictionary, place.Known() ? &place : nullptr, [&](TDictionaryParts& parts) {
        // A command without a texture, such as add, gets -1 here, and its operation ignores the
        // index. With a texture, -1 means that the name found above is no longer among the parts,
        // so the operation is not run at all.
        const int index = texture ? FindTextureChunk(parts, name) : -1;
        if (texture && index < 0)
          return platform::Outcome::Refused("The dictionary has changed on disk since it was opened.");
        return operation(parts, index);
      });
  if (!outcome) {
    // Refusal texts are held in the ANSI code page, while the console takes the local encoding.
    err << platform::LocalFromAnsi(outcome.refusal) << "\n";
    return 1;
  }
  return 0;
}

// The layout of --layout, or nothing after a message when it names none.
bool LayoutOption(const Arguments& a, std::optional<TLayout>& layout, std::ostream& err) {
  // A missing option counts as success and leaves layout empty, so the caller decides what that
  // means: Add passes the empty value on to AddTexture, whereas Convert has already demanded the
  // option.
  const auto it = a.values.find("--layout");
  if (it == a.values.end()) return true;
  layout = LayoutNamed(it->second);
  if (!layout) err << "Unknown layout '" << it->second << "' (one of " << LayoutWords() << ")\n";
  return layout.has_value();
}

int New(const std::vector<std::string>& args, std::ostream&, std::ostream& err) {
  Arguments a;
  std::optional<TGame> game;
  // game stays empty when parsing fails, when --game is missing and when its word is unknown, so
  // the one test below answers all three with the usage.
  if (Parse(args, {"--game", "--force"}, a) && a.values.count("--game")) game = GameNamed(a.values.at("--game"));
  if (a.positional.size() != 1 || !game) {
    err << "usage: pictorn-cli new FILE --game gta3|vc|sa [--force]\n";
    return 2;
  }
  const std::string& path = a.positional[0];
  // Existence is tested before CreateDictionary is called, so without --force an existing file is
  // left as it was.
  if (platform::FileExists(path) && !a.force) {
    err << "'" << platform::ExtractFileName(path) << "' already exists (add --force to replace it)\n";
    return 1;
  }
  CreateDictionary(path, *game);
  return 0;
}

int Add(const std::vector<std::string>& args, std::ostream&, std::ostream& err) {
  Arguments a;
  const std::string usage =
      "usage: pictorn-cli add FILE PICTURE --name NAME [--layout " + LayoutWords() + "] [--mipmaps] [--entry NAME]\n";
  if (!Parse(args, {"--name", "--layout", "--mipmaps", "--entry"}, a) || a.positional.size() != 2 ||
      !a.values.count("--name")) {
    err << usage;
    return 2;
  }
  TNewTexture what;
  // Names in a dictionary are ANSI bytes, so the argument is converted before anything compares or
  // stores it.
  what.Name = platform::AnsiFromLocal(a.values.at("--name"));
  what.Mipmaps = a.Has("--mipmaps");
  // An unknown layout is a mistake in the command line, hence exit code 2, and it is found before
  // the picture or the dictionary is opened.
  if (!LayoutOption(a, what.Layout, err)) return 2;
  // The picture is read before Rewrite starts, so one that cannot be read throws while the
  // dictionary is still unopened.
  const PictureRgba picture = ReadAuthoringPicture(a.positional[1]);
  return Rewrite(a, nullptr, err, [&](TDictionaryParts& parts, int) { return AddTexture(parts, picture, what); });
}

int Delete(const std::vector<std::string>& args, std::ostream&, std::ostream& err) {
  Arguments a;
  if (!Parse(args, {"--entry"}, a) || a.positional.size() != 2) {
    err << "usage: pictorn-cli delete FILE TEXTURE [--entry NAME]\n";
    return 2;
  }
  // TEXTURE goes in by address because a null pointer is how Rewrite is told that no texture is
  // needed.
  return Rewrite(a, &a.positional[1], err,
                 [](TDictionaryParts& parts, int index) { return DeleteTexture(parts, index); });
}

int Rename(const std::vector<std::string>& args, std::ostream&, std::ostream& err) {
  Arguments a;
  if (!Parse(args, {"--mask", "--entry"}, a) || a.positional.size() != 3) {
    err << "usage: pictorn-cli rename FILE TEXTURE NEWNAME [--mask MASK] [--entry NAME]\n";
    return 2;
  }
  const std::string newName = platform::AnsiFromLocal(a.positional[2]);
  // Three cases must stay apart: no value (the mask name follows the rename), an empty string (the
  // mask name is cleared) and a text (it becomes the mask name). An empty string alone could not
  // tell the first two apart.
  std::optional<std::string> mask;
  if (const auto it = a.values.find("--mask"); it != a.values.end()) mask = platform::AnsiFromLocal(it->second);
  return Rewrite(a, &a.positional[1], err,
                 [&](TDictionaryParts& parts, int index) { return RenameTexture(parts, index, newName, mask); });
}

int Convert(const std::vector<std::string>& args, std::ostream&, std::ostream& err) {
  Arguments a;
  const std::string usage = "usage: pictorn-cli convert FILE TEXTURE --layout " + LayoutWords() +
                            " [--mipmaps|--no-mipmaps] [--entry NAME]\n";
  // Both mipmap switches together contradict each other and are answered with the usage; neither
  // would win by its place on the line.
  if (!Parse(args, {"--layout", "--mipmaps", "--no-mipmaps", "--entry"}, a) || a.positional.size() != 2 ||
      !a.values.count("--layout") || (a.Has("--mipmaps") && a.Has("--no-mipmaps"))) {
    err << usage;
    return 2;
  }
  std::optional<TLayout> layout;
  if (!LayoutOption(a, layout, err)) return 2;
  // Left empty when neither switch is given, which lets ConvertTexture go by the mipmaps the
  // texture already has.
  std::optional<bool> mipmaps;
  if (a.Has("--mipmaps")) mipmaps = true;
  if (a.Has("--no-mipmaps")) mipmaps = false;
  // layout can be dereferenced here: the usage check requires --layout, and LayoutOption has
  // returned for a word it does not know.
  return Rewrite(a, &a.positional[1], err,
                 [&](TDictionaryParts& parts, int index) { return ConvertTexture(parts, index, *layout, mipmaps); });
}

}  // namespace

// The import that gives the texture the picture's size (import --resize).
int ImportResized(const Arguments& a, std::ostream& err) {
  // The caller must have parsed the arguments and made sure of three positional ones, FILE,
  // TEXTURE and PICTURE; they are indexed here without a check.
  const PictureRgba picture = ReadAuthoringPicture(a.positional[2]);
  return Rewrite(a, &a.positional[1], err,
                 [&](TDictionaryParts& parts, int index) { return ResizeTexture(parts, index, picture); });
}

namespace {

// Being constexpr, this text exists before the registrations below are constructed at program
// start, which append it to their descriptions.
constexpr char kEntryText[] =
    "      FILE may be an .img archive: --entry NAME chooses its dictionary (the first one\n"
    "      without it); the dictionary is rewritten in its entry when it still fits in\n"
    "      the entry's sectors, and else moved to the end of the archive, its record\n"
    "      pointing there. A refusal writes nothing.\n";

// Constructing this object is what makes the command known: its constructor adds the name, usage,
// description and function to the list RunCli searches. Nothing else refers to the object.
const CliCommandRegistration kNew{{
    "new",
    "new FILE --game gta3|vc|sa [--force]",
    "      Writes an empty dictionary for the game: GTA3 and Vice City textures are\n"
    "      Direct3D 8 records, San Andreas ones Direct3D 9 records. An existing FILE is\n"
    "      replaced only with --force.\n",
    New,
}};

// The adjacent literals are joined first, and the shared text is then added as a std::string,
// since two character arrays cannot be added with +.
const CliCommandRegistration kAdd{{
    "add",
    "add FILE PICTURE --name NAME [--layout LAYOUT] [--mipmaps] [--entry NAME]",
    "      Adds a texture NAME (at most 31 bytes, not another texture's name in any letter\n"
    "      case) made from the picture (BMP, PNG or DDS by its extension; a DDS gives its\n"
    "      first level), in LAYOUT: pal8, pal4, 8888, 888, 565, 1555, 4444, lum8, dxt1,\n"
    "      dxt3 or dxt5 (by default dxt1 for a picture without translucent pixels, dxt5\n"
    "      for one with them), on the dictionary's platform. --mipmaps adds the full\n"
    "      chain of smaller levels down to 1 x 1, each the 2 x 2 average of the one above.\n"
    "      A picture's sides are at most 4096.\n" +
        std::string(kEntryText),
    Add,
}};

const CliCommandRegistration kDelete{{
    "delete",
    "delete FILE TEXTURE [--entry NAME]",
    "      Removes TEXTURE (a name, or #N for the index from 0); every other texture keeps\n"
    "      its bytes.\n" +
        std::string(kEntryText),
    Delete,
}};

const CliCommandRegistration kRename{{
    "rename",
    "rename FILE TEXTURE NEWNAME [--mask MASK] [--entry NAME]",
    "      Renames TEXTURE to NEWNAME (at most 31 bytes, not another texture's name; the\n"
    "      same name to change only the mask). --mask gives the mask name (at most 31\n"
    "      bytes; \"\" for none); without it a mask name that starts with the old name\n"
    "      takes the new one in its place.\n" +
        std::string(kEntryText),
    Rename,
}};

const CliCommandRegistration kConvert{{
    "convert",
    "convert FILE TEXTURE --layout LAYOUT [--mipmaps|--no-mipmaps] [--entry NAME]",
    "      Decodes TEXTURE and encodes it again in LAYOUT (as add names them), with the\n"
    "      full chain of mipmap levels (--mipmaps), one level (--no-mipmaps), or, without\n"
    "      either, mipmaps when it had them. Its name, mask name and extension data stay.\n" +
        std::string(kEntryText),
    Convert,
}};

}  // namespace
}  // namespace pictorn::cli
