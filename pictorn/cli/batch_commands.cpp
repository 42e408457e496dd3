// pictorn-cli export-all and import-all: every texture of a dictionary, or of every
// dictionary of an IMG archive, to picture files in a folder and back.
#include <algorithm>
#include <ostream>
#include <string>

#include "pictorn/cli/cli.h"
#include "pictorn/cli/dictionary_choice.h"
#include "pictorn/dictionary/export_all.h"
#include "pictorn/dictionary/import_guard.h"
#include "pictorn/dictionary/txd_reader.h"
#include "platform/core/ansi_text.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"

namespace pictorn::cli {
namespace {

// One dictionary of the command with the folder of its pictures.
struct Batch {
  TDictionary dictionary;
  // Stays unknown for a dictionary that is a file of its own; ImportAllCommand then passes a null
  // pointer in its place.
  TArchivePlace place;
  // May name a folder that does not exist: export makes it, and import passes over the batch.
  std::string folder;
};

// The dictionaries a command works on: FILE itself, the dictionary --entry names (its
// pictures in FOLDER itself), or every dictionary of an archive, each in the
// sub-folder DictionaryFolders names. False after a message on err.
bool Batches(const Arguments& a, std::vector<Batch>& out, std::ostream& err) {
  const std::string& file = a.positional[0];
  const std::string& folder = a.positional[1];
  // With --entry, or when FILE is not an archive, there is exactly one batch and FOLDER is used as
  // given. A failure to read it ends the command, unlike in the loop below, where the other
  // dictionaries go on.
  if (!ArchiveKindOf(file) || a.entry) {
    Batch one;
    if (!OpenDictionary(file, a.entry, one.dictionary, err, &one.place)) return false;
    one.folder = folder;
    out.push_back(std::move(one));
    return true;
  }
  // An import that was broken off is recovered before the directory is read, so the entries below
  // describe the archive as the recovery left it. The text is only a notice, and the command
  // continues.
  if (const std::string text = RecoveryText(file, RecoverInterruptedImport(file)); !text.empty()) err << text << "\n";
  // The identity is taken before the directory is read, so it cannot be that of a file put in the
  // archive's place after its entries were read.
  platform::FileIdentity imgIdentity;
  platform::IdentityOf(file, imgIdentity);
  TArchiveLookup found;
  const auto entries = ReadDirectory(file, err, &found);
  if (!entries) return false;
  const TArcInfo info = ArchiveInfoOf(found, *entries, imgIdentity);
  for (const TDictionaryFolder& d : DictionaryFolders(*entries)) {
    Batch batch;
    batch.dictionary.FileName = file;
    SetDictionaryEntry(batch.dictionary, d.Entry);
    // A dictionary that cannot be read is left out; the others are still worked on.
    try {
      ReadDictionary(batch.dictionary);
    } catch (const platform::AppError& e) {
      // Only AppError is passed over; any other exception ends the whole command in RunCli.
      err << "skipped " << platform::LocalFromAnsi(d.Entry.Name) << ": " << e.what() << "\n";
      continue;
    }
    // d.Index comes from the archive's directory rather than from counting batches, so a skipped
    // dictionary does not shift the places of those after it.
    batch.place = PlaceOf(info, d.Index);
    batch.folder = PathInFolder(folder, d.Folder);
    out.push_back(std::move(batch));
  }
  // Also reached when the archive has dictionaries but every one of them was skipped above.
  if (out.empty()) {
    err << "No dictionary in " << file << "\n";
    return false;
  }
  return true;
}

// Takes "--format WORD" out of the arguments; false (after the usage) on a word it does not know.
bool TakeFormat(std::vector<std::string>& args, PictureFormat& format) {
  // The option is removed here because the option lists given to Parse do not include it. When it
  // is absent, format keeps the caller's default.
  const auto at = std::find(args.begin(), args.end(), "--format");
  if (at == args.end()) return true;
  if (at + 1 == args.end()) return false;
  const std::optional<PictureFormat> named = PictureFormatNamed(*(at + 1));
  if (!named) return false;
  format = *named;
  // Word and value go together: FILE FOLDER --format dds becomes FILE FOLDER. The erase
  // invalidates at, so the search below starts afresh.
  args.erase(at, at + 2);
  // A second --format is refused instead of overriding the first: "--format png --format bmp"
  // still holds one after the erase and gives false.
  return std::find(args.begin(), args.end(), "--format") == args.end();
}

int ExportAllCommand(const std::vector<std::string>& given, std::ostream& out, std::ostream& err) {
  std::vector<std::string> args = given;
  PictureFormat format = PictureFormat::kPng;
  Arguments a;
  // TakeFormat has to come first in this condition, as Parse works on the arguments it leaves.
  if (!TakeFormat(args, format) || !Parse(args, {"--alpha", "--entry", "--force"}, a) || a.positional.size() != 2) {
    err << "usage: pictorn-cli export-all FILE FOLDER [--format png|bmp|dds] [--alpha] [--entry NAME] [--force]\n";
    return 2;
  }
  if (a.alpha && format == PictureFormat::kDds) {
    err << "A DDS file holds the colours and the alpha channel together: export it without --alpha.\n";
    return 2;
  }
  std::vector<Batch> batches;
  if (!Batches(a, batches, err)) return 1;
  // All batches are checked before the first one is written, so a clash in the last dictionary of
  // an archive still stops the export with no picture written. The loop goes on after a clash to
  // list every file in the way.
  if (!a.force) {
    bool any = false;
    for (const Batch& b : batches)
      for (const std::string& existing : ExistingExports(b.dictionary, b.folder, format)) {
        err << "'" << existing << "' already exists (add --force to overwrite it)\n";
        any = true;
      }
    if (any) return 1;
  }
  for (const Batch& b : batches) {
    // The last argument is true with or without --force, because the check above has already
    // turned away existing files when it was not given.
    const TExportAllReport report = ExportAll(b.dictionary, b.folder, format, a.alpha, true);
    for (const std::string& file : report.Written) out << file << "\n";
    // A skipped texture is only reported; the exit code stays 0.
    for (const TSkipped& s : report.Skipped) err << "skipped " << s.Name << ": " << s.Reason << "\n";
  }
  return 0;
}

int ImportAllCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Arguments a;
  if (!Parse(args, {"--alpha", "--entry"}, a) || a.positional.size() != 2) {
    err << "usage: pictorn-cli import-all FILE FOLDER [--alpha] [--entry NAME]\n";
    return 2;
  }
  // Tested before Batches, which may recover an interrupted import and so change the archive; a
  // mistyped folder ends the command first.
  if (!platform::DirectoryExists(a.positional[1])) {
    err << "No folder " << a.positional[1] << "\n";
    return 1;
  }
  std::vector<Batch> batches;
  if (!Batches(a, batches, err)) return 1;
  for (const Batch& b : batches) {
    // An archive's dictionary without a sub-folder has no pictures to import, which is no error.
    if (!platform::DirectoryExists(b.folder)) continue;
    const TImportAllReport report = ImportAll(b.dictionary, b.folder, a.alpha, b.place.Known() ? &b.place : nullptr);
    // Lines are marked with the sub-folder only when there are several batches, as in "player/"
    // before each line of player.txd. The count includes batches whose folder is missing.
    const std::string prefix = batches.size() > 1 ? platform::ExtractFileName(b.folder) + "/" : "";
    for (const std::string& line : ReportLines(report)) out << prefix << line << "\n";
    // The lines are printed before this test, so the textures already imported are still listed.
    // Later batches are not started, and imports into earlier ones remain.
    if (!report.Failure.empty()) return 1;
  }
  return 0;
}

const CliCommandRegistration kExportAll{{
    "export-all",
    "export-all FILE FOLDER [--format png|bmp|dds] [--alpha] [--entry NAME] [--force]",
    "      Writes every texture of the dictionary FILE into FOLDER (made when missing), one\n"
    "      picture each as export writes it, PNG unless --format says otherwise; --alpha\n"
    "      writes the alpha channels of BMP and PNG. The files are named after the\n"
    "      textures, made safe for Windows and POSIX (separators, control characters,\n"
    "      device names and trailing dots and spaces replaced) and unique in any letter\n"
    "      case (a later \"wall\" beside \"Wall\" becomes \"wall~2\"). An .img archive puts\n"
    "      each dictionary in a sub-folder of its name without .txd, or with --entry NAME\n"
    "      only that dictionary in FOLDER itself. Nothing is written when a file exists,\n"
    "      unless --force. Prints each file written; textures that do not export are\n"
    "      listed on stderr.\n",
    ExportAllCommand,
}};

const CliCommandRegistration kImportAll{{
    "import-all",
    "import-all FILE FOLDER [--alpha] [--entry NAME]",
    "      Imports, as import does, every picture of FOLDER (.bmp, .png, .dds) whose name\n"
    "      is one export-all gives a texture of FILE, and changes no other texture; an\n"
    "      archive takes each dictionary's sub-folder, or with --entry NAME FOLDER itself.\n"
    "      Prints each texture imported, each file skipped and why (no such texture,\n"
    "      another picture of the same texture, a damaged picture, a refusal), and what\n"
    "      the imports did. Each texture is written whole or not at all: when the\n"
    "      dictionary's file fails, the import stops, the textures printed are new and all\n"
    "      others unchanged, and the exit code is 1.\n",
    ImportAllCommand,
}};

}  // namespace
}  // namespace pictorn::cli
