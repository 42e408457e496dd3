// Keeping windows on the screen: a window placed partly off the available area of its
// screen (outside the work area, under a panel, or larger than the screen at a high
// scale factor) is moved, and shrunk when it is larger, so that its title bar and its
// edges can be reached.
#pragma once

#include <QRect>
#include <optional>

class QWidget;

namespace platform {

// The rectangle frame moved, and shrunk to available's size where it is larger, so
// that it lies inside available; unchanged when it already does.
QRect FitInside(const QRect& frame, const QRect& available);

// Moves window (a top-level widget), and shrinks it when it is larger, so that its
// frame lies inside available, by default the available geometry of the window's
// screen. Before the window is first shown its frame is taken as its geometry.
void KeepOnScreen(QWidget* window, std::optional<QRect> available = std::nullopt);

}  // namespace platform
