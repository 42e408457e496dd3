// pictorn-cli dicts, export and import: the archive listing, export of a texture to a
// BMP, PNG or DDS picture and import of one into a texture, from a shell. A dictionary inside an IMG archive is
// chosen with --entry NAME (the first dictionary of the archive without it).
#include <algorithm>
#include <ostream>
#include <string>

#include "pictorn/cli/cli.h"
#include "pictorn/cli/dictionary_choice.h"
#include "pictorn/dictionary/archive_dir.h"
#include "pictorn/dictionary/import_guard.h"
#include "pictorn/dictionary/texture_io.h"
#include "pictorn/dictionary/txd_reader.h"
#include "platform/core/ansi_text.h"
#include "platform/core/file.h"

namespace pictorn::cli {
namespace {

constexpr char kDdsAlphaText[] =
    "A DDS file holds the colours and the alpha channel together: export it without --alpha.";

// The index printed is the entry's position in the whole directory, so the numbers may have gaps:
// with dictionaries at entries 0 and 3, the lines start with 0 and 3.
int Dicts(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Arguments a;
  if (!Parse(args, {"--kind"}, a) || a.positional.size() != 1) {
    err << "usage: pictorn-cli dicts ARCHIVE.img [--kind]\n";
    return 2;
  }
  TArchiveLookup found;
  const auto entries = ReadDirectory(a.positional[0], err, &found);
  if (!entries) return 1;
  // The kind goes first, on a line of its own, only when asked for: the lines after it
  // stay as scripts read them.
  if (std::find(args.begin(), args.end(), "--kind") != args.end()) out << ArchiveKindText(found.Kind) << '\n';
  for (std::size_t i = 0; i < entries->size(); ++i)
    if (IsDictionaryEntry((*entries)[i])) {
      // Started afresh for each entry, because AppendEscaped adds to what the string already
      // holds.
      std::string name;
      platform::LocaleText::User().AppendEscaped(name, (*entries)[i].Name);
      out << i << '\t' << name << '\n';
    }
  out.flush();
  return 0;
}

// The texture a command works on; nullptr after a message.
const TTexture* ChooseTexture(const Arguments& a, TDictionary& dictionary, std::ostream& err,
                              TArchivePlace* place = nullptr) {
  // Reads positional[0] and positional[1] without checking the count: Export and Import have both
  // made sure of three positional arguments before they call.
  if (!OpenDictionary(a.positional[0], a.entry, dictionary, err, place)) return nullptr;
  const int index = FindTexture(dictionary, a.positional[1]);
  if (index < 0) {
    err << "No texture " << a.positional[1] << " in " << dictionary.Title << "\n";
    return nullptr;
  }
  // The pointer leads into dictionary.Textures, so it holds only while the caller's dictionary
  // lives and its list of textures is not resized.
  return &dictionary.Textures[static_cast<std::size_t>(index)];
}

// The output stream is left unnamed because a successful export prints nothing; the exit code 0 is
// the whole answer.
int Export(const std::vector<std::string>& args, std::ostream&, std::ostream& err) {
  Arguments a;
  if (!Parse(args, {"--alpha", "--entry", "--force"}, a) || a.positional.size() != 3) {
    err << "usage: pictorn-cli export FILE TEXTURE OUT.bmp|OUT.png|OUT.dds [--alpha] [--entry NAME] [--force]\n";
    return 2;
  }
  // Declared here rather than inside ChooseTexture, because the texture pointer leads into it and
  // is used until the export ends.
  TDictionary dictionary;
  const TTexture* texture = ChooseTexture(a, dictionary, err);
  if (!texture) return 1;
  const std::string& bmp = a.positional[2];
  // Counts as wrong usage, hence 2, although it is found after the dictionary is read: a missing
  // texture is therefore reported before this clash of options.
  if (a.alpha && PictureFormatOf(bmp) == PictureFormat::kDds) {
    err << kDdsAlphaText << "\n";
    return 2;
  }
  // Tested before ExportTexture is called, so without --force a file already there is left as it
  // was. The message gives the name without its folder.
  if (platform::FileExists(bmp) && !a.force) {
    err << "'" << platform::ExtractFileName(bmp) << "' already exists (add --force to overwrite it)\n";
    return 1;
  }
  const TTransferOutcome result = ExportTexture(dictionary.FileName, *texture, a.alpha, bmp);
  if (!result) {
    // The refusal text comes in Windows-1252 and is converted to the user's locale. The messages
    // above repeat the user's own arguments and need no conversion.
    err << platform::LocalFromAnsi(result.refusal) << "\n";
    return 1;
  }
  return 0;
}

int Import(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Arguments a;
  // Parse accepts --alpha and --resize one by one, so their use together has to be ruled out here,
  // before anything is opened.
  if (!Parse(args, {"--alpha", "--entry", "--resize"}, a) || a.positional.size() != 3 ||
      (a.alpha && a.Has("--resize"))) {
    err << "usage: pictorn-cli import FILE TEXTURE IN.bmp|IN.png|IN.dds [--alpha | --resize] [--entry NAME]\n";
    return 2;
  }
  // Branches off before a dictionary is opened here: ImportResized gets just the arguments and the
  // error stream, and its exit code becomes the command's.
  if (a.Has("--resize")) return ImportResized(a, err);
  TDictionary dictionary;
  // OpenDictionary fills this for a dictionary inside an archive and leaves it alone for a plain
  // dictionary file.
  TArchivePlace place;
  const TTexture* texture = ChooseTexture(a, dictionary, err, &place);
  if (!texture) return 1;
  std::string notice;
  TImportRequest request;
  request.BmpPath = a.positional[2];
  request.Alpha = a.alpha;
  // A picture of another size is not a refusal: the callback writes its message and the import can
  // still succeed with exit code 0. It holds err by reference, which is sound because request does
  // not outlive this call.
  request.SizeMismatch = [&err] { err << kSizeMismatchText << "\n"; };
  // A null pointer tells the import that there is no directory entry to check again, as with a
  // plain dictionary file.
  request.Place = place.Known() ? &place : nullptr;
  const TTransferOutcome result = ImportTexture(dictionary, *texture, request, &notice);
  if (!result) {
    err << platform::LocalFromAnsi(result.refusal) << "\n";
    return 1;
  }
  // What was done goes to stdout and refusals go to stderr, so a script can tell them apart. An
  // empty notice prints no blank line.
  if (!notice.empty()) out << notice << "\n";
  return 0;
}

// The three registrations of this file are constructed in the order they are written; the language
// fixes no such order between this file and those of other commands.
const CliCommandRegistration kDicts{{
    "dicts",
    "dicts ARCHIVE.img [--kind]",
    "      Prints the dictionaries of an IMG archive (its entries named *.txd), one line\n"
    "      each, tab-separated: the entry's index in the directory and its name. The\n"
    "      directory is the DIR file beside a GTA3/VC archive, and the header of a San\n"
    "      Andreas one (a file that starts with VER2, whatever its name), which needs no\n"
    "      DIR file. --kind prints the archive's kind first, on a line of its own:\n"
    "      \"GTA3/VC\" or \"San Andreas\".\n",
    Dicts,
}};

// The usage line appears again in Export's usage message, and its options in the list Export gives
// to Parse; a change to one needs the others.
const CliCommandRegistration kExport{{
    "export",
    "export FILE TEXTURE OUT.bmp|OUT.png|OUT.dds [--alpha] [--entry NAME] [--force]",
    "      Writes TEXTURE (a name, or #N for the index from 0) of the dictionary FILE to a\n"
    "      picture file of the kind its extension names (BMP for any other): a 24-bit BMP\n"
    "      of its colours, or of its alpha channel as grey levels with --alpha; an 8-bit\n"
    "      PNG of its colours with its alpha channel in the same picture (RGB for layouts\n"
    "      without alpha; the alpha channel as grey levels with --alpha); or a DDS of\n"
    "      every mipmap level, a DXT texture's own blocks byte for byte and any other\n"
    "      layout as 32-bit A8R8G8B8 pixels (--alpha does not apply).\n"
    "      FILE may be an .img archive: --entry NAME chooses its dictionary (the first one\n"
    "      without it). An existing OUT file is replaced only with --force. Every kind\n"
    "      but \"Unknown\" exports (see list); BMP and PNG hold the first level.\n",
    Export,
}};

// The bar between --alpha and --resize states the rule Import checks itself. An option described
// here but absent from Import's list for Parse would end in the usage message.
const CliCommandRegistration kImport{{
    "import",
    "import FILE TEXTURE IN.bmp|IN.png|IN.dds [--alpha | --resize] [--entry NAME]",
    "      Replaces the pixels of TEXTURE in FILE, in place, with the picture (its kind by\n"
    "      its extension, BMP for any other): its colours, keeping the alpha channel, or\n"
    "      with --alpha the alpha channel from the picture's grey levels, keeping the\n"
    "      colours. A PNG or DDS with alpha sets the colours and the alpha channel\n"
    "      together where the layout holds alpha (else its alpha is left out, as stdout\n"
    "      says); with --alpha its alpha channel goes into the texture's. A DDS of the\n"
    "      texture's size and format (DXT1, DXT3, DXT5, or A8R8G8B8 for 32 bits) with its\n"
    "      levels is written as it is, without re-encoding. A picture of another size is\n"
    "      scaled to the texture's (a message says so on stderr). Every kind but \"Unknown\"\n"
    "      imports, in its own layout: 8-bit palettes get a rebuilt palette, 4-bit and\n"
    "      mipmapped palettes a new one of at most 16 or 256 colours, 16-bit pixels are\n"
    "      rounded, DXT is compressed, and the smaller levels of a mipmapped texture are\n"
    "      rebuilt from the picture; what was done is said on stdout. --alpha needs a\n"
    "      layout with alpha, and \"Alpha (8bit)\" takes nothing else. A DXT1 texture\n"
    "      whose blocks hold clear texels keeps them clear. A texture whose record\n"
    "      disagrees with its own layout is refused. A refusal writes nothing.\n",
    Import,
}};

}  // namespace
}  // namespace pictorn::cli
