// The archive list: a thin model over the row texts and a delegate that draws each
// row's fields through the main window's lbDisplayDrawItem.
#pragma once

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <string>
#include <string_view>
#include <vector>

#include "coffrane/archive/row_text.h"
#include "platform/qt/ansi_text.h"

namespace coffrane {

class TfmMain;

// Single-byte (Windows-1252) text, as names are stored, to a QString and back.
using platform::AnsiToQString;
using platform::QStringToAnsi;

class TArchiveListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  // The row text as stored, a QByteArray of single-byte characters.
  static constexpr int kRowTextRole = Qt::UserRole + 1;

  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // Replaces every row in one reset.
  void SetRows(TRowTexts rows);
  std::string_view Row(int row) const { return rows_[static_cast<std::size_t>(row)]; }
  int Count() const { return static_cast<int>(rows_.size()); }

 private:
  TRowTexts rows_;
};

class TRowDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  static constexpr int kRowHeight = 16;

  TRowDelegate(TfmMain* owner, QObject* parent) : QStyledItemDelegate(parent), owner_(owner) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // The tool tip of a row shows its name in full when the list cuts it.
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;

 private:
  TfmMain* owner_;
};

}  // namespace coffrane
