// Pictorn: views the textures of GTA3 texture dictionaries.
#include <QApplication>

#include "pictorn/ui/app_icon.h"
#include "pictorn/ui/main_window.h"
#include "pictorn/ui/viewer.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setWindowIcon(pictorn::PictornIcon());
  int result = 0;
  {
    pictorn::TfmMain fmMain;
    fmMain.show();
    result = app.exec();
    pictorn::TfmViewer::DestroyAll();
  }
  return result;
}
