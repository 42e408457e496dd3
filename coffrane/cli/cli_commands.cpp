// The commands of coffrane-cli that change an archive or search it: add, extract,
// replace, delete, rename, find and rebuild, and those that start one (new) or tell
// what it is (info). Each runs the same archive functions as
// the window. A refusal prints the window's text on stderr and exits 1 with nothing
// changed; where the window would stop part-way on a refusal of its own (a name that
// would leave the folder), the tool checks everything before it starts.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "coffrane/archive/add.h"
#include "coffrane/archive/delete.h"
#include "coffrane/archive/entry_ref.h"
#include "coffrane/archive/extract.h"
#include "coffrane/archive/find.h"
#include "coffrane/archive/new_archive.h"
#include "coffrane/archive/open_archive.h"
#include "coffrane/archive/rebuild.h"
#include "coffrane/archive/rename.h"
#include "coffrane/archive/replace.h"
#include "coffrane/archive/row_text.h"
#include "coffrane/cli/cli.h"
#include "platform/core/ansi_text.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"
#include "platform/core/process.h"

namespace coffrane::cli {
namespace {

int Refuse(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  return 1;
}

// What a command that was done says besides (data it moved, a limit of the game the
// archive passes), on stderr; the exit status stays 0.
void Tell(const CommandResult& result) {
  if (!result.notice.empty()) std::fprintf(stderr, "%s\n", platform::LocalFromAnsi(result.notice).c_str());
}

// A refusal of the archive code, which speaks of names in the archive's encoding.
int RefuseAnsi(const std::string& text) { return Refuse(platform::LocalFromAnsi(text)); }

// Opens the archive; false (with the refusal printed) when its DIR is missing.
bool Open(const std::string& path, TGTA3Archive& archive) {
  platform::RecoveryOutcome recovery;
  const TOpenOutcome opened = LoadArchive(path, archive, &recovery);
  if (const std::string text = RecoveryReport(path, recovery); !text.empty())
    std::fprintf(stderr, "%s\n", text.c_str());
  if (opened) return true;
  Refuse(opened.refusal);
  return false;
}

// A progress line on stderr, drawn only when stderr is a terminal, redrawn when its
// text changes and at most about ten times a second.
class ProgressLine {
 public:
  explicit ProgressLine(const char* what, bool percent)
      : what_(what), percent_(percent), shown_(platform::StandardErrorIsTerminal()) {}
  ~ProgressLine() { Finish(); }
  // Ends the line, so that what follows on stderr starts on a line of its own.
  void Finish() {
    if (drawn_) std::fprintf(stderr, "\n");
    drawn_ = false;
  }
  Progress callback() {
    if (!shown_) return {};
    return [this](int done, int total) { Draw(done, total); };
  }

 private:
  void Draw(int done, int total) {
    const auto now = std::chrono::steady_clock::now();
    if (drawn_ && done != total && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    drawn_ = true;
    if (percent_)
      std::fprintf(stderr, "\r%s %d/%d (%d%%)", what_, done, total, HalfEvenPercent(done, total));
    else
      std::fprintf(stderr, "\r%s %d/%d", what_, done, total);
    std::fflush(stderr);
  }

  const char* what_;
  bool percent_;
  bool shown_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point last_{};
};

// The entry an ENTRY argument names, or −1 with the refusal printed.
int Entry(const TGTA3Archive& archive, const std::string& ref) {
  // Names on the command line are in the user's locale, the archive's in Windows-1252.
  const EntryLookup found = ResolveEntry(archive, platform::AnsiFromLocal(ref));
  if (!found) RefuseAnsi(found.refusal);
  return found.index;
}

// The entries args[first] onward name, in order; false at the first that names none,
// with its refusal printed.
bool Entries(const TGTA3Archive& archive, const Args& args, std::size_t first, std::vector<int>& indexes) {
  for (std::size_t i = first; i < args.size(); ++i) {
    const int index = Entry(archive, args[i]);
    if (index < 0) return false;
    indexes.push_back(index);
  }
  return true;
}

}  // namespace

int RunAdd(const Args& args) {
  if (args.size() < 2) return Usage("add");
  TGTA3Archive archive;
  if (!Open(args[0], archive)) return 1;
  // Every file must be there before anything is written.
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (!platform::FileExists(args[i]) || platform::DirectoryExists(args[i]))
      return Refuse(args[i] + ": " + platform::InOutErrorText(platform::io::kFileNotFound));
  }
  const Args files(args.begin() + 1, args.end());
  const std::vector<TAddedName> names = AddedNames(archive, files);
  ProgressLine line("Adding...", false);
  const CommandResult result = AddFiles(archive, files, line.callback());
  line.Finish();
  if (!result) return Refuse(result.refusal);
  // Every name that is not the file's own is told, above all a cut that made two equal.
  for (const TAddedName& n : names)
    if (n.changed()) std::fprintf(stderr, "%s\n", NameChangeText(n).c_str());
  Tell(result);
  return 0;
}

int RunExtract(const Args& args) {
  if (args.size() < 2) return Usage("extract");
  TGTA3Archive archive;
  if (!Open(args[0], archive)) return 1;
  std::string folder = args[1];
  if (!platform::DirectoryExists(folder)) return Refuse(folder + ": not a folder");
  if (folder.back() != '/') folder += '/';
  std::vector<int> indexes;
  if (args.size() == 2) {
    for (std::size_t i = 0; i < archive.Entries.size(); ++i) indexes.push_back(static_cast<int>(i));
  } else if (!Entries(archive, args, 2, indexes)) {
    return 1;
  }
  for (int index : indexes) {
    const std::string name = ExtractedFileName(archive.Entries[static_cast<std::size_t>(index)]);
    if (!IsSafeFileName(name))
      return Refuse("#" + std::to_string(index) + " '" + name +
                    "': " + platform::InOutErrorText(platform::io::kPathNotFound));
  }
  ProgressLine line("Extracting...", true);
  const CommandResult result = ExtractEntries(archive, indexes, folder, line.callback());
  line.Finish();
  return result ? 0 : Refuse(result.refusal);
}

int RunReplace(const Args& args) {
  if (args.size() != 3) return Usage("replace");
  TGTA3Archive archive;
  if (!Open(args[0], archive)) return 1;
  const int index = Entry(archive, args[1]);
  if (index < 0) return 1;
  const CommandResult result = ReplaceEntry(archive, index, args[2]);
  return result ? 0 : RefuseAnsi(result.refusal);
}

int RunDelete(const Args& args) {
  if (args.size() < 2) return Usage("delete");
  TGTA3Archive archive;
  if (!Open(args[0], archive)) return 1;
  std::vector<int> indexes;
  if (!Entries(archive, args, 1, indexes)) return 1;
  ProgressLine line("Deleting...", false);
  const CommandResult result = DeleteEntries(archive, indexes, line.callback());
  line.Finish();
  return result ? 0 : Refuse(result.refusal);
}

int RunRename(const Args& args) {
  if (args.size() != 3) return Usage("rename");
  TGTA3Archive archive;
  if (!Open(args[0], archive)) return 1;
  const int index = Entry(archive, args[1]);
  if (index < 0) return 1;
  const CommandResult result = RenameEntry(archive, index, platform::AnsiFromLocal(args[2]));
  return result ? 0 : RefuseAnsi(result.refusal);
}

int RunFind(const Args& args) {
  if (args.size() != 2) return Usage("find");
  TGTA3Archive archive;
  if (!Open(args[0], archive)) return 1;
  const std::vector<int> hits = FindAll(archive, platform::AnsiFromLocal(args[1]));
  if (hits.empty()) return Refuse("No matches found.");
  std::string out;
  for (int index : hits) AppendListLine(out, RowText(index, archive.Entries[static_cast<std::size_t>(index)]));
  return WriteOut(out) ? 0 : 1;
}

int RunRebuild(const Args& args) {
  if (args.size() != 1) return Usage("rebuild");
  TGTA3Archive archive;
  if (!Open(args[0], archive)) return 1;
  std::srand(static_cast<unsigned>(std::time(nullptr)) ^ static_cast<unsigned>(platform::ProcessId()));
  ProgressLine line("Rebuilding...", true);
  const CommandResult result = DoRebuildArchive(archive, RandomTempNumber(), line.callback());
  line.Finish();
  if (!result) return Refuse(result.refusal);
  Tell(result);
  return 0;
}

int RunNew(const Args& args) {
  std::string path, kind;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--kind" && i + 1 < args.size() && kind.empty()) {
      kind = args[++i];
    } else if (path.empty() && !args[i].empty() && args[i][0] != '-') {
      path = args[i];
    } else {
      return Usage("new");
    }
  }
  if (path.empty() || (kind != "gta3" && kind != "sa")) return Usage("new");
  const CommandResult result = CreateArchive(path, kind == "sa" ? TArchiveKind::kSA : TArchiveKind::kGTA3);
  return result ? 0 : Refuse(result.refusal);
}

int RunInfo(const Args& args) {
  if (args.size() != 1) return Usage("info");
  TGTA3Archive archive;
  if (!Open(args[0], archive)) return 1;
  std::string out = "Kind: " + ArchiveKindName(archive.Kind) + "\n";
  out += "Entries: " + std::to_string(archive.Entries.size()) + "\n";
  out += "IMG: " + archive.IMGFile + " (" + std::to_string(archive.IMGLength) + " bytes)\n";
  out += "DIR: " + (archive.Kind == TArchiveKind::kSA ? std::string("in the IMG's header") : archive.DIRFile) + "\n";
  return WriteOut(out) ? 0 : 1;
}

}  // namespace coffrane::cli
