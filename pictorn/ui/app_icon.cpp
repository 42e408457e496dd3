/*
 * Initialises the built-in resources, then builds one icon from PNG files of four sizes.
 */
#include "pictorn/ui/app_icon.h"

#include "resources/resources.h"

namespace pictorn {

QIcon PictornIcon() {
  InitPictornResources();
  QIcon icon;
  for (int size : {16, 32, 48, 256}) icon.addFile(QString(":/pictorn/MAINICON_%1.png").arg(size), QSize(size, size));
  return icon;
}

}  // namespace pictorn
