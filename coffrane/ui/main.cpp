// Coffrane: the IMG/DIR archive editor.
#include <QApplication>
#include <QIcon>

#include "coffrane/ui/main_window.h"
#include "platform/core/version.h"
#include "resources/resources.h"

// Answers --help and --version before QApplication exists, so they need no display. After that the
// order matters: the resources are registered before the icon files are looked up, and the
// application icon is set before the main window is built.
int main(int argc, char** argv) {
  if (platform::AnswerInfoArguments(
          argc, argv, "coffrane",
          "usage: coffrane [ARCHIVE.img]\nOpens the archive when given: a GTA3/VC IMG (with the DIR file beside it) or "
          "a\nSan Andreas one.\n"
          "--help shows this text, --version the version.\n"))
    return 0;
  QApplication app(argc, argv);
  InitCoffraneResources();
  QIcon icon;
  for (int size : {16, 32, 48, 256}) icon.addFile(QString(":/coffrane/MAINICON_%1.png").arg(size));
  QApplication::setWindowIcon(icon);
  coffrane::TfmMain fmMain(QApplication::arguments());
  fmMain.StartShowing();
  return app.exec();
}
