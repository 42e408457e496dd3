// pictorn-cli dicts, export and import: the archive listing, export of a texture to BMP
// and import of a BMP into a texture, from a shell. A dictionary inside an IMG archive is
// chosen with --entry NAME (the first dictionary of the archive without it).
#include <algorithm>
#include <optional>
#include <string>
#include <ostream>

#include "pictorn/cli/cli.h"
#include "pictorn/dictionary/archive_dir.h"
#include "pictorn/dictionary/texture_io.h"
#include "pictorn/dictionary/txd_reader.h"
#include "platform/core/file.h"

namespace pictorn::cli {
namespace {

struct Arguments {
  std::vector<std::string> positional;
  bool alpha = false;
  bool force = false;
  std::optional<std::string> entry;
};

// Splits options from positional arguments; false on an option not in allowed.
bool Parse(const std::vector<std::string>& args, const std::vector<std::string>& allowed, Arguments& out) {
  auto isAllowed = [&](const std::string& o) { return std::find(allowed.begin(), allowed.end(), o) != allowed.end(); };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
      if (!isAllowed(a)) return false;
      if (a == "--alpha") {
        out.alpha = true;
      } else if (a == "--force") {
        out.force = true;
      } else if (a == "--entry") {
        if (i + 1 >= args.size()) return false;
        out.entry = args[++i];
      }
    } else {
      out.positional.push_back(a);
    }
  }
  return true;
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Index of the item whose name equals name exactly, else in any letter case; -1 if none.
template <typename Items, typename NameOf>
int FindByName(const Items& items, const std::string& name, NameOf nameOf) {
  for (std::size_t i = 0; i < items.size(); ++i)
    if (nameOf(items[i]) == name) return static_cast<int>(i);
  for (std::size_t i = 0; i < items.size(); ++i)
    if (Lower(nameOf(items[i])) == Lower(name)) return static_cast<int>(i);
  return -1;
}

// The archive's directory, or nothing (with the window's message) when its DIR is missing.
std::optional<std::vector<TArcFileInfo>> ReadDirectory(const std::string& archive, std::ostream& err) {
  const std::optional<std::string> dir = FindDirFile(archive);
  if (!dir) {
    err << "Unable to find DIR file!\n\n" << MakeDirPath(archive) << "\n";
    return std::nullopt;
  }
  return ReadArcEntries(*dir);
}

// Reads the dictionary FILE (inside the archive FILE when it is an .img); false after a
// message on err.
bool OpenDictionary(const std::string& file, const std::optional<std::string>& entryName, TDictionary& dictionary,
                    std::ostream& err) {
  if (!IsArchivePath(file)) {
    if (entryName) {
      err << "--entry chooses a dictionary inside an .img archive; " << file << " is read as a dictionary\n";
      return false;
    }
    SetDictionaryFile(dictionary, file);
    ReadDictionary(dictionary);
    return true;
  }
  const auto entries = ReadDirectory(file, err);
  if (!entries) return false;
  std::vector<const TArcFileInfo*> dictionaries;
  for (const TArcFileInfo& e : *entries)
    if (IsDictionaryName(e.Name)) dictionaries.push_back(&e);
  int chosen = -1;
  if (entryName) {
    chosen = FindByName(dictionaries, *entryName, [](const TArcFileInfo* e) { return e->Name; });
    if (chosen < 0) {
      err << "No dictionary named " << *entryName << " in " << file << "\n";
      return false;
    }
  } else {
    if (dictionaries.empty()) {
      err << "No dictionary in " << file << "\n";
      return false;
    }
    chosen = 0;
  }
  const TArcFileInfo& entry = *dictionaries[static_cast<std::size_t>(chosen)];
  dictionary.FileName = file;
  dictionary.BaseOffset = entry.BytePosition();
  dictionary.Title = platform::ExtractFileName(file) + "/" + entry.Name;
  dictionary.FromArchive = true;
  ReadDictionary(dictionary);
  return true;
}

// TEXTURE: "#N" (the index from 0, as list prints it) or a name.
int FindTexture(const TDictionary& dictionary, const std::string& spec) {
  if (spec.size() > 1 && spec[0] == '#' && spec.find_first_not_of("0123456789", 1) == std::string::npos) {
    const unsigned long long index = std::stoull(spec.substr(1));
    if (index < dictionary.Textures.size()) return static_cast<int>(index);
  }
  return FindByName(dictionary.Textures, spec, [](const TTexture& t) { return t.Name; });
}

int Dicts(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Arguments a;
  if (!Parse(args, {}, a) || a.positional.size() != 1) {
    err << "usage: pictorn-cli dicts ARCHIVE.img\n";
    return 2;
  }
  const auto entries = ReadDirectory(a.positional[0], err);
  if (!entries) return 1;
  for (std::size_t i = 0; i < entries->size(); ++i)
    if (IsDictionaryName((*entries)[i].Name)) out << i << '\t' << (*entries)[i].Name << '\n';
  out.flush();
  return 0;
}

// The texture a command works on; nullptr after a message.
const TTexture* ChooseTexture(const Arguments& a, TDictionary& dictionary, std::ostream& err) {
  if (!OpenDictionary(a.positional[0], a.entry, dictionary, err)) return nullptr;
  const int index = FindTexture(dictionary, a.positional[1]);
  if (index < 0) {
    err << "No texture " << a.positional[1] << " in " << dictionary.Title << "\n";
    return nullptr;
  }
  return &dictionary.Textures[static_cast<std::size_t>(index)];
}

int Export(const std::vector<std::string>& args, std::ostream&, std::ostream& err) {
  Arguments a;
  if (!Parse(args, {"--alpha", "--entry", "--force"}, a) || a.positional.size() != 3) {
    err << "usage: pictorn-cli export FILE TEXTURE OUT.bmp [--alpha] [--entry NAME] [--force]\n";
    return 2;
  }
  TDictionary dictionary;
  const TTexture* texture = ChooseTexture(a, dictionary, err);
  if (!texture) return 1;
  const std::string& bmp = a.positional[2];
  if (platform::FileExists(bmp) && !a.force) {
    err << "'" << platform::ExtractFileName(bmp) << "' already exists (add --force to overwrite it)\n";
    return 1;
  }
  const TransferResult result = ExportTexture(dictionary.FileName, *texture, a.alpha, bmp);
  if (result != TransferResult::kDone) {
    err << RefusalText(result) << "\n";
    return 1;
  }
  return 0;
}

int Import(const std::vector<std::string>& args, std::ostream&, std::ostream& err) {
  Arguments a;
  if (!Parse(args, {"--alpha", "--entry"}, a) || a.positional.size() != 3) {
    err << "usage: pictorn-cli import FILE TEXTURE IN.bmp [--alpha] [--entry NAME]\n";
    return 2;
  }
  TDictionary dictionary;
  const TTexture* texture = ChooseTexture(a, dictionary, err);
  if (!texture) return 1;
  const TransferResult result = ImportTexture(dictionary.FileName, *texture, a.positional[2], a.alpha,
                                              [&err] { err << kSizeMismatchText << "\n"; });
  if (result != TransferResult::kDone) {
    err << RefusalText(result) << "\n";
    return 1;
  }
  return 0;
}

const CliCommandRegistration kDicts{{
    "dicts",
    "dicts ARCHIVE.img",
    "      Prints the dictionaries of an IMG archive (the entries of its DIR file named\n"
    "      *.txd), one line each, tab-separated: the entry's index in the DIR and its name.\n",
    Dicts,
}};

const CliCommandRegistration kExport{{
    "export",
    "export FILE TEXTURE OUT.bmp [--alpha] [--entry NAME] [--force]",
    "      Writes TEXTURE (a name, or #N for the index from 0) of the dictionary FILE to a\n"
    "      24-bit BMP file: its colours, or its alpha channel as grey levels with --alpha.\n"
    "      FILE may be an .img archive: --entry NAME chooses its dictionary (the first one\n"
    "      without it). An existing OUT.bmp is replaced only with --force. 8-bit and 32-bit\n"
    "      textures only.\n",
    Export,
}};

const CliCommandRegistration kImport{{
    "import",
    "import FILE TEXTURE IN.bmp [--alpha] [--entry NAME]",
    "      Replaces the pixels of TEXTURE in FILE, in place, with the BMP picture: its\n"
    "      colours, keeping the alpha channel, or with --alpha the alpha channel from the\n"
    "      picture's grey levels, keeping the colours. A picture of another size is scaled\n"
    "      to the texture's (a message says so on stderr). 8-bit textures get a rebuilt\n"
    "      palette; a refusal writes nothing.\n",
    Import,
}};

}  // namespace
}  // namespace pictorn::cli
