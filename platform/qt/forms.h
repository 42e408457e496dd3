// Helpers of the small fixed-size windows (options dialogs, about boxes, the splash).
#pragma once

#include <QFont>

class QWidget;

namespace platform {

// Their font: their controls are placed for a font about 11 pixels high, smaller than
// the desktop's usual one, so that their texts fit the places they were given.
QFont DesignFont();

// Centres a top-level window on its screen by its outer size: left = screen width div 2
// - window width div 2, top likewise.
void CentreOnScreen(QWidget* window);

}  // namespace platform
