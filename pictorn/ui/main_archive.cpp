// Dictionaries inside archives: listing an archive's dictionaries from its directory (the
// DIR file of a GTA3/VC archive, the header of a San Andreas one) and reading the chosen
// one in place in the IMG.
#include <QListWidget>
#include <QPainter>

#include "pictorn/dictionary/archive_dir.h"
#include "pictorn/dictionary/txd_reader.h"
#include "pictorn/ui/main_window.h"
#include "platform/qt/ansi_text.h"
#include "platform/qt/error_report.h"
#include "platform/qt/local_path.h"

namespace pictorn {

void TfmMain::LoadIMGFile(const QString& path) {
  lbDictionaries->clear();
  Dictionary.FromArchive = true;
  // On a file system whose names are case-sensitive the DIR is found whatever the case
  // of its name; it keeps the name it has on disk. Without one, DIRFile is the made name.
  // A San Andreas archive has none: its directory is the IMG's header.
  const TArchiveLookup found = FindArchive(platform::LocalPath(path));
  ArcInfo.Kind = found.Kind;
  ArcInfo.IMGFile = found.Paths.IMG();
  ArcInfo.DIRFile = found.Paths.DIR();
  ArcInfo.Paths = found.Paths;
  if (!found) {
    Error(platform::FromLocalPath(found.refusal));
    return;
  }
  if (!platform::IdentityOf(ArcInfo.IMGFile, ArcInfo.IMGIdentity)) ArcInfo.IMGIdentity = {};
  platform::NameFailures(platform::FromLocalPath(found.DirectoryFile()),
                         [this, &found] { ArcInfo.Entries = ReadArchiveEntries(found); });
  ArcInfo.EntryCount = static_cast<std::int32_t>(ArcInfo.Entries.size());
  QStringList items;
  for (std::size_t i = 0; i < ArcInfo.Entries.size(); ++i) {
    const std::string& name = ArcInfo.Entries[i].Name;
    if (IsDictionaryEntry(ArcInfo.Entries[i]))
      items << platform::AnsiToQString(DictionaryItemText(name, static_cast<int>(i)));
  }
  lbDictionaries->addItems(items);
  if (lbDictionaries->count() > 0) {
    SelectRow(lbDictionaries, 0);
    lbDictionariesClick();
  }
}

void TfmMain::ResetArchiveListing() {
  ArcInfo.EntryCount = 0;
  ArcInfo.Entries.clear();
  DictionaryPlace = {};
}

void TfmMain::lbDictionariesClick() {
  if (!Dictionary.FromArchive) return;
  const QListWidgetItem* item = lbDictionaries->currentItem();
  if (!item || !item->isSelected()) return;
  const std::optional<int> index = ItemEntryIndex(platform::QStringToAnsi(item->text()));
  if (!index || static_cast<std::size_t>(*index) >= ArcInfo.Entries.size()) return;
  const TArcFileInfo& entry = ArcInfo.Entries[static_cast<std::size_t>(*index)];
  SetDictionaryEntry(Dictionary, entry);
  DictionaryPlace = PlaceOf(ArcInfo, *index);
  ReadDict();
}

void TfmMain::lbDictionariesDrawItem(QPainter* Canvas, int Index, const QRect& Rect, QStyle::State) {
  const QListWidgetItem* item = lbDictionaries->item(Index);
  QString text = item ? item->text() : QString();
  const qsizetype marker = text.indexOf(kDictMarker);
  if (marker >= 0) text.truncate(marker);
  DrawListRow(Canvas, Rect, text);
}

}  // namespace pictorn
