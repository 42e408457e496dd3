// Where the keyboard goes in a list that draws its own rows: a frame round the list
// while it holds the focus, and a dotted rectangle round its current row.
#pragma once

class QAbstractItemView;
class QPainter;
class QStyleOptionViewItem;

namespace platform {

// Gives the list a frame in the selection colour, two pixels wide, drawn over its edge
// while it holds the keyboard focus and hidden otherwise. It takes no mouse input.
void ShowFocusFrame(QAbstractItemView* list);

// Draws the focus rectangle round a row when the row is the list's current one and
// the list holds the focus (State_HasFocus), in the row's text colour, one pixel inside
// the row so that neighbouring rows do not cover it.
void DrawFocusRow(QPainter* painter, const QStyleOptionViewItem& option);

}  // namespace platform
