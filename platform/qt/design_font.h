// The font of the small fixed-size windows (options dialogs, about boxes): their
// controls are placed for a font about 11 pixels high, smaller than the desktop's usual
// one, so their texts fit the places they were given.
#pragma once

#include <QFont>

namespace platform {

QFont DesignFont();

}  // namespace platform
