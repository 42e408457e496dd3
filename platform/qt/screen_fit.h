// Keeping windows on the screen: the part of the screen that windows may take (without
// panels and docks), and the placing of a window inside it, so that a window placed
// partly off it (under a panel, or larger than the screen at a high scale factor) has
// its title bar and its edges where they can be reached.
#pragma once

#include <QMargins>
#include <QRect>
#include <optional>

class QWidget;

namespace platform {

// The available geometry of the window's screen (the primary one before it has one),
// or the area a test set.
QRect AvailableArea(const QWidget* window);
// Makes AvailableArea answer area for every window (nothing: the screens' own again).
void SetAvailableAreaOverride(std::optional<QRect> area);

// Where an outer rectangle goes to lie inside area: moved in as far as it sticks out,
// its top-left corner kept inside when it is larger than the area (the title bar stays
// reachable).
QRect MovedInside(const QRect& outer, const QRect& area);
// The rectangle frame moved, and shrunk to available's size where it is larger, so that
// it lies inside available; unchanged when it already does or available is empty.
QRect FitInside(const QRect& frame, const QRect& available);

// The window's frame (title bar and borders) round its client area. Before a window
// manager has framed the window its frame is not known: then the frame of its owner's
// window, or of the active window, stands for it, as the window manager frames its
// windows alike; for the program's first window, a title bar of the style's height.
QMargins FrameMarginsOf(const QWidget* window);

// Moves a top-level window inside available (by default AvailableArea) by its outer
// frame, and first makes its client area smaller where its frame would not fit (not
// below its minimum size).
void KeepOnScreen(QWidget* window, std::optional<QRect> available = std::nullopt);

}  // namespace platform
