// Pictorn: views the textures of GTA3 texture dictionaries.
#include <QApplication>

#include "pictorn/ui/app_icon.h"
#include "pictorn/ui/main_window.h"
#include "pictorn/ui/viewer.h"
#include "platform/core/version.h"

int main(int argc, char** argv) {
  // Answered before QApplication is constructed, so --help and --version need no display.
  if (platform::AnswerInfoArguments(argc, argv, "pictorn",
                                    "usage: pictorn [FILE.txd | ARCHIVE.img]\n"
                                    "Opens the texture dictionary, or the archive's dictionaries, when given.\n"
                                    "--help shows this text, --version the version.\n"))
    return 0;
  QApplication app(argc, argv);
  app.setWindowIcon(pictorn::PictornIcon());
  int result = 0;
  {
    // The inner scope destroys the main window while app still exists, as widgets need it.
    pictorn::TfmMain fmMain;
    fmMain.show();
    result = app.exec();
    // Runs after the event loop ends but before fmMain is destroyed.
    pictorn::TfmViewer::DestroyAll();
  }
  return result;
}
