// Every texture of a dictionary at once: export to one picture file per texture in a
// folder, and import of every picture in a folder whose name is a texture's. The file
// names are made from the texture names so that they are safe on both systems and
// unique in any letter case, and the import makes the same names to map the files back.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "pictorn/dictionary/archive_dir.h"
#include "pictorn/dictionary/dictionary.h"
#include "pictorn/dictionary/picture_file.h"

namespace pictorn {

struct TArchivePlace;

// A file name's stem made from a name in Windows-1252 (a texture's, an archive entry's):
// the name in the user's locale with each character that is not safe in a file name on
// Windows or POSIX replaced by '_' (the separators / and \, the characters < > : " | ? *,
// control characters, and a character the locale lacks), a trailing dot or space
// replaced likewise, and '_' put in front of a device name of Windows (CON, PRN, AUX,
// NUL, COM1 to COM9, LPT1 to LPT9, in any letter case, with or without an extension).
// An empty name gives "_".
std::string SafeFileStem(const std::string& ansiName);

// The stems of a list of names: SafeFileStem of each, unique in any letter case. The
// first name of a stem keeps it; each later one takes the stem with "~2", "~3"... after
// it, the first that no name of the list has or takes. Letter case is that of
// Windows-1252 (accented letters included), as file systems that ignore case have it. The same list gives the same
// stems, so an import that makes them again finds each file's texture.
std::vector<std::string> UniqueFileStems(const std::vector<std::string>& ansiNames);

// Called before each texture with the textures done and the total; false cancels what
// is left.
using BatchProgress = std::function<bool(int done, int total)>;

// Which textures of a dictionary a command over all of them works on (a filter's); an
// empty one chooses every texture. The file names stay those of the whole dictionary, so
// that a texture's picture has one name whichever textures are chosen.
using TextureChoice = std::function<bool(const TTexture&)>;

// One texture (or file) left out, and why, both in the user's locale.
struct TSkipped {
  std::string Name;  // the texture's name, or the file's
  std::string Reason;
};

struct TExportAllReport {
  std::vector<std::string> Written;   // the files written, in the textures' order
  std::vector<TSkipped> Skipped;      // textures that cannot be exported
  std::vector<std::string> Existing;  // files in the way (nothing was written then)
  bool Cancelled = false;
};

// Writes one picture file per texture of the dictionary into folder (made when missing),
// named by UniqueFileStems of the texture names and the format's extension, as
// ExportTexture writes it (alpha: the alpha channels of BMP and PNG). Without force,
// nothing is written when any of those files exists already: they are listed in
// Existing. Textures that cannot be exported are listed in Skipped. File failures raise
// as ExportTexture does; the files written before stay. With a choice, only the chosen
// textures are exported (and counted by the progress).
TExportAllReport ExportAll(const TDictionary& dictionary, const std::string& folder, PictureFormat format, bool alpha,
                           bool force, const BatchProgress& progress = {}, const TextureChoice& chosen = {});

// The files ExportAll would write that exist already (of the chosen textures).
std::vector<std::string> ExistingExports(const TDictionary& dictionary, const std::string& folder, PictureFormat format,
                                         const TextureChoice& chosen = {});

// How many textures of the dictionary the choice chooses.
int ChosenCount(const TDictionary& dictionary, const TextureChoice& chosen);

struct TImportAllReport {
  std::vector<std::string> Imported;  // texture names (Windows-1252), in the textures' order
  std::vector<TSkipped> Skipped;      // files left out, by file name
  std::vector<std::string> Notices;   // "NAME: what the import did", in the user's locale
  bool Cancelled = false;
  // The error that stopped the import (in the user's locale); the textures of Imported
  // are new, all others old.
  std::string Failure;
};

// Imports every picture file of folder (.bmp, .png or .dds in any letter case) whose
// stem is a texture's UniqueFileStems stem, in any letter case (of Windows-1252), as ImportTexture
// imports it (alpha: into the alpha channels), in the textures' order. Files of other
// kinds or of no texture's name, and textures with more than one picture, are left out
// and listed, as are pictures the reader refuses and imports refused (their refusal is
// the reason). A failure of the dictionary's file stops the import where it happens,
// with its text in Failure; each texture is written whole or not at all, so every
// texture is then old or new, and Imported says which are new. Sub-folders are not
// looked at. With a choice, the pictures of textures it does not choose are left alone
// without a word (the files of no texture's name are still listed).
TImportAllReport ImportAll(const TDictionary& dictionary, const std::string& folder, bool alpha,
                           const TArchivePlace* place = nullptr, const BatchProgress& progress = {},
                           const TextureChoice& chosen = {});

// The dictionaries of an archive with the sub-folders export-all puts them in: every
// entry named *.txd, in the DIR's order, with UniqueFileStems of the entry names
// without their ".txd".
struct TDictionaryFolder {
  int Index = 0;  // the entry's index in the DIR
  TArcFileInfo Entry;
  std::string Folder;  // the sub-folder's name
};
std::vector<TDictionaryFolder> DictionaryFolders(const std::vector<TArcFileInfo>& entries);

// The path of name inside folder.
std::string PathInFolder(const std::string& folder, const std::string& name);

// The report's lines as the tools print them, in the user's locale: what was imported,
// then each file left out with its reason, each notice, and the end of a cancelled or
// stopped import.
std::vector<std::string> ReportLines(const TImportAllReport& report);

}  // namespace pictorn
