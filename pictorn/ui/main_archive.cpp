// Dictionaries inside .img archives: listing an archive's dictionaries and reading the
// chosen one in place. Until the archive reader is attached, an archive shows nothing.
#include <QListWidget>
#include <QPainter>

#include "pictorn/ui/main_window.h"

namespace pictorn {

void TfmMain::LoadIMGFile(const QString&) {}

void TfmMain::ResetArchiveListing() {}

void TfmMain::lbDictionariesClick() {}

void TfmMain::lbDictionariesDrawItem(QPainter* Canvas, int Index, const QRect& Rect, QStyle::State) {
  const QListWidgetItem* item = lbDictionaries->item(Index);
  QString text = item ? item->text() : QString();
  const qsizetype marker = text.indexOf(kDictMarker);
  if (marker >= 0) text.truncate(marker);
  DrawListRow(Canvas, Rect, text);
}

}  // namespace pictorn
