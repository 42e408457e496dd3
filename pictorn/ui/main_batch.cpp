// Commands > Export all and Import all...: every texture of the open dictionary, or of
// each dictionary of the open archive in a sub-folder of its own, to picture files in a
// folder and back, with a progress dialog that can cancel between two textures and a
// summary at the end. With a filter typed they work on the textures it shows (in each
// dictionary of an archive, the textures whose names hold its text), and say so.
#include <QLineEdit>
#include <QStringList>

#include "pictorn/dictionary/export_all.h"
#include "pictorn/dictionary/txd_reader.h"
#include "pictorn/ui/main_window.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"
#include "platform/qt/ansi_text.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/error_report.h"
#include "platform/qt/local_path.h"

namespace pictorn {
namespace {

// One dictionary of the command with the folder of its pictures.
struct Batch {
  TDictionary dictionary;
  TArchivePlace place;
  std::string folder;
  QString title;  // the dictionary's name as the summary gives it
};

// The open dictionary in folder itself, or every dictionary of the open archive in the
// sub-folder DictionaryFolders gives it, each read afresh from the archive; one that
// cannot be read is left out, with its name and the failure in unread.
std::vector<Batch> Batches(const TDictionary& open, const TArchivePlace& openPlace, const TArcInfo& archive,
                           const std::string& folder, QStringList& unread) {
  std::vector<Batch> batches;
  if (!open.FromArchive) {
    batches.push_back({open, openPlace, folder, platform::FromLocalPath(open.Title)});
    return batches;
  }
  for (const TDictionaryFolder& d : DictionaryFolders(archive.Entries)) {
    Batch batch;
    batch.dictionary.FileName = archive.IMGFile;
    batch.dictionary.FromArchive = true;
    SetDictionaryEntry(batch.dictionary, d.Entry);
    batch.title = platform::AnsiToQString(d.Entry.Name);
    try {
      ReadDictionary(batch.dictionary);
    } catch (const platform::AppError& e) {
      unread << batch.title + ": " + platform::FromLocalPath(e.what());
      continue;
    }
    batch.place = PlaceOf(archive, d.Index);
    batch.folder = PathInFolder(folder, d.Folder);
    batches.push_back(std::move(batch));
  }
  return batches;
}

int TextureCount(const std::vector<Batch>& batches, const TextureChoice& chosen) {
  int total = 0;
  for (const Batch& b : batches) total += ChosenCount(b.dictionary, chosen);
  return total;
}

// A texture a command left out, as a line of its summary.
QString SkippedLine(const TSkipped& skipped) {
  return platform::FromLocalPath(skipped.Name) + ": " + platform::FromLocalPath(skipped.Reason);
}

// The lines of a summary, at most a screenful, with a count of those left out.
QString Lines(const QStringList& lines) {
  constexpr int kMost = 20;
  QStringList shown = lines.mid(0, kMost);
  if (lines.size() > kMost) shown << QString("... and %1 more").arg(lines.size() - kMost);
  return shown.join('\n');
}

}  // namespace

TextureChoice TfmMain::FilterChoice() const {
  const QString filter = edFilter->text().trimmed();
  if (filter.isEmpty()) return {};
  return [filter](const TTexture& texture) { return FilterShows(filter, platform::AnsiToQString(texture.Name)); };
}

std::optional<QString> TfmMain::ChooseBatchFolder(platform::FolderRequest& request, const char* kind) {
  request.initialDir = RememberedFolder(kind);
  const std::optional<QString> chosen = platform::dialogs().BrowseForFolder(this, request);
  if (chosen) RememberFolder(kind, *chosen);
  return chosen;
}

void TfmMain::ExportAll(PictureFormat Format) {
  if (lbDictionaries->count() == 0) return;
  if (!DictionaryUnchanged()) return;
  platform::FolderRequest request;
  request.caption = "Export all...";
  request.prompt = Dictionary.FromArchive
                       ? "Choose the folder for the pictures: each dictionary of the archive gets a folder in it."
                       : "Choose the folder for the pictures of every texture.";
  const QString filter = edFilter->text().trimmed();
  const TextureChoice shown = FilterChoice();
  if (shown && !Dictionary.FromArchive)
    request.prompt = "Choose the folder for the pictures of the textures that the filter '" + filter + "' shows.";
  else if (shown)
    request.prompt += "\nOnly the textures that the filter '" + filter + "' shows are exported.";
  const std::optional<QString> chosen = ChooseBatchFolder(request, "LastExportAllDir");
  if (!chosen) return;
  const std::string folder = platform::LocalPath(*chosen);
  QStringList skipped;
  std::vector<Batch> batches = Batches(Dictionary, DictionaryPlace, ArcInfo, folder, skipped);
  int existing = 0;
  for (const Batch& b : batches)
    existing += static_cast<int>(ExistingExports(b.dictionary, b.folder, Format, shown).size());
  if (existing > 0) {
    const QString question =
        QString("%1 of the pictures already exist in '%2'.\nDo you wish to overwrite them?").arg(existing).arg(*chosen);
    if (platform::dialogs().Show(this, platform::MsgType::kConfirmation, platform::MsgButtons::kYesNo, question) !=
        platform::MsgResult::kYes)
      return;
  }
  const int total = TextureCount(batches, shown);
  std::unique_ptr<platform::Progress> progress =
      platform::dialogs().ShowProgress(this, {"Export all...", "Exporting...", total});
  int written = 0, before = 0;
  bool cancelled = false;
  for (const Batch& b : batches) {
    const TExportAllReport report = pictorn::ExportAll(
        b.dictionary, b.folder, Format, false, true,
        [&](int done, int) { return progress->Step(before + done, "Exporting " + b.title + "..."); }, shown);
    written += static_cast<int>(report.Written.size());
    for (const TSkipped& s : report.Skipped) skipped << SkippedLine(s);
    before += ChosenCount(b.dictionary, shown);
    if ((cancelled = report.Cancelled)) break;
  }
  QString text = QString("%1 %2 of %3 textures%4 into '%5'.")
                     .arg(cancelled ? "Cancelled: exported" : "Exported")
                     .arg(written)
                     .arg(total)
                     .arg(shown ? " that the filter '" + filter + "' shows" : QString())
                     .arg(*chosen);
  if (!skipped.isEmpty()) text += "\n\nNot exported:\n" + Lines(skipped);
  progress.reset();  // the summary stands alone
  platform::dialogs().Show(this, platform::MsgType::kInformation, platform::MsgButtons::kOk, text);
}

void TfmMain::ImportAll() {
  if (lbDictionaries->count() == 0) return;
  if (!DictionaryUnchanged()) return;
  platform::FolderRequest request;
  request.caption = "Import all...";
  request.prompt = Dictionary.FromArchive
                       ? "Choose the folder that Export all wrote: each dictionary's pictures in its own folder."
                       : "Choose the folder of the pictures: each one named after its texture.";
  const QString filter = edFilter->text().trimmed();
  const TextureChoice shown = FilterChoice();
  if (shown) request.prompt += "\nOnly the textures that the filter '" + filter + "' shows are imported.";
  const std::optional<QString> chosen = ChooseBatchFolder(request, "LastImportAllDir");
  if (!chosen) return;
  const std::string folder = platform::LocalPath(*chosen);
  QStringList imported, lines;
  std::vector<Batch> batches = Batches(Dictionary, DictionaryPlace, ArcInfo, folder, lines);
  const int total = TextureCount(batches, shown);
  std::unique_ptr<platform::Progress> progress =
      platform::dialogs().ShowProgress(this, {"Import all...", "Importing...", total});
  QString stopped;
  int before = 0;
  for (const Batch& b : batches) {
    if (!platform::DirectoryExists(b.folder)) {
      before += ChosenCount(b.dictionary, shown);
      continue;
    }
    const TImportAllReport report = pictorn::ImportAll(
        b.dictionary, b.folder, false, b.place.Known() ? &b.place : nullptr,
        [&](int done, int) { return progress->Step(before + done, "Importing " + b.title + "..."); }, shown);
    const QString prefix = batches.size() > 1 ? b.title + ": " : QString();
    for (const std::string& name : report.Imported) imported << prefix + platform::AnsiToQString(name);
    for (const TSkipped& s : report.Skipped) lines << prefix + SkippedLine(s);
    for (const std::string& notice : report.Notices) lines << prefix + platform::FromLocalPath(notice);
    before += ChosenCount(b.dictionary, shown);
    if (report.Cancelled) stopped = "Cancelled.";
    if (!report.Failure.empty()) stopped = "Stopped: " + platform::FromLocalPath(report.Failure);
    if (!stopped.isEmpty()) break;
  }
  QString text = shown ? QString("Imported %1 of the %2 textures that the filter '%3' shows.")
                             .arg(imported.size())
                             .arg(total)
                             .arg(filter)
                       : QString("Imported %1 textures.").arg(imported.size());
  if (!stopped.isEmpty()) text = stopped + " " + text + " Every other texture is unchanged.";
  if (!imported.isEmpty()) text += "\n\n" + Lines(imported);
  if (!lines.isEmpty()) text += "\n\nSkipped and notes:\n" + Lines(lines);
  progress.reset();  // the summary stands alone
  platform::dialogs().Show(this,
                           stopped.startsWith("Stopped") ? platform::MsgType::kError : platform::MsgType::kInformation,
                           platform::MsgButtons::kOk, text);
  // The open dictionary's selected texture shows what the file holds now, which this
  // window wrote.
  StampDictionary();
  lbTexturesClick();
}

void TfmMain::miExportAllPngClick() { ExportAll(PictureFormat::kPng); }
void TfmMain::miExportAllDdsClick() { ExportAll(PictureFormat::kDds); }
void TfmMain::miExportAllBmpClick() { ExportAll(PictureFormat::kBmp); }
void TfmMain::miImportAllClick() { ImportAll(); }

}  // namespace pictorn
