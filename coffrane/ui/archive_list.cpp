/*
 * Holds the archive's rows as single-byte text and puts them on screen. The model converts a row
 * to a QString only when a view asks for its display text. The delegate sets the painter's colours
 * and font, then leaves the fields and the tool tip's wording to the main window through owner_.
 */
#include "coffrane/ui/archive_list.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include "coffrane/archive/row_text.h"
#include "coffrane/ui/main_window.h"
#include "platform/qt/focus_frame.h"

namespace coffrane {

int TArchiveListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant TArchiveListModel::data(const QModelIndex& index, int role) const {
  // An index outside the rows ends here, because the access to rows_ below has no check of its
  // own.
  if (!index.isValid() || index.row() < 0 || index.row() >= Count() || index.column() != 0) return {};
  const std::string_view row = rows_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole: return AnsiToQString(row);
    // Copies the bytes, so the result stays valid after SetRows replaces rows_.
    case kRowTextRole: return QByteArray(row.data(), static_cast<qsizetype>(row.size()));
    default: return {};
  }
}

Qt::ItemFlags TArchiveListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void TArchiveListModel::SetRows(coffrane::TRowTexts rows) {
  // The rows may change only between these two calls; views then drop their old indexes, selection
  // and current row.
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

void TRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const bool selected = option.state & QStyle::State_Selected;
  // The painter is shared between rows, so this row's pen, brush and font must not carry over.
  painter->save();
  const QPalette::ColorGroup group = (option.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
  painter->setBrush(option.palette.brush(group, selected ? QPalette::Highlight : QPalette::Base));
  painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
  painter->setFont(option.font);
  owner_->lbDisplayDrawItem(*painter, index.row(), option.rect, selected);
  // The current row shows a dotted rectangle whatever the style, which may draw the
  // focus only after a Tab: Ctrl+arrows move the current row without selecting.
  if (option.state & QStyle::State_HasFocus)
    platform::DrawFocusRow(*painter, option.rect,
                           option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
  painter->restore();
}

bool TRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                             const QModelIndex& index) {
  if (event->type() != QEvent::ToolTip) return QStyledItemDelegate::helpEvent(event, view, option, index);
  const QString tip = index.isValid() ? owner_->RowToolTip(index.row()) : QString();
  if (tip.isEmpty()) {
    // Takes away a tip still showing for another row.
    QToolTip::hideText();
    event->ignore();
    return false;
  }
  // Passing the row's rectangle makes the tip vanish once the mouse leaves that row.
  QToolTip::showText(event->globalPos(), tip, view, option.rect);
  return true;
}

QSize TRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  // 300 is the fallback width when the option carries no rectangle.
  return QSize(option.rect.width() > 0 ? option.rect.width() : 300, kRowHeight);
}

}  // namespace coffrane
