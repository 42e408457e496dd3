// The application's icon, drawn in code: a small tiled texture.
#pragma once

#include <QIcon>

namespace pictorn {
QIcon PictornIcon();
}
