// Coffrane: the IMG/DIR archive editor.
#include <QApplication>

#include "coffrane/ui/main_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  TfmMain fmMain(QApplication::arguments());
  fmMain.StartShowing();
  return app.exec();
}
