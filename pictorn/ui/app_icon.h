// The application's icon (MAINICON), from the program's built-in resources.
#pragma once

#include <QIcon>

namespace pictorn {
QIcon PictornIcon();
}
