// The keyboard focus of a list drawn the same way under every style: a dotted
// rectangle just inside the current row, and a frame in the highlight colour around the
// list while it holds the focus. Styles that draw the focus only after a Tab (or not at
// all) would leave the current row that Ctrl+arrows move invisible.
#pragma once

#include <QColor>
#include <QRect>

class QAbstractScrollArea;
class QPainter;
class QStyleOptionViewItem;

namespace platform {

// The width of the frame that ShowFocusFrame draws.
inline constexpr int kFocusFrameWidth = 2;

// Draws the dotted focus rectangle of a row just inside rect, in color.
void DrawFocusRow(QPainter& painter, const QRect& rect, const QColor& color);
// The same for the row of a delegate's option when it is the current row of a list that
// holds the focus (State_HasFocus), in the painter's pen colour (the row's text colour).
void DrawFocusRow(QPainter* painter, const QStyleOptionViewItem& option);

// Draws a frame of kFocusFrameWidth in the palette's highlight colour over the edge of
// view while view (or its viewport) has the focus, for as long as view exists.
void ShowFocusFrame(QAbstractScrollArea* view);

}  // namespace platform
