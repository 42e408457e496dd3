// Coffrane: the IMG/DIR archive editor.
#include <QApplication>
#include <QIcon>

#include "coffrane/ui/main_window.h"
#include "resources/resources.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  InitCoffraneResources();
  QIcon icon;
  for (int size : {16, 32, 48, 256}) icon.addFile(QString(":/coffrane/MAINICON_%1.png").arg(size));
  QApplication::setWindowIcon(icon);
  TfmMain fmMain(QApplication::arguments());
  fmMain.StartShowing();
  return app.exec();
}
