// The settings of the main window: the settings step of start-up, the saving at exit,
// the file association, the options dialog, help, the about box and the splash.
#include "coffrane/ui/main_window.h"

void TfmMain::LoadSettings() {}
void TfmMain::MakeAssoc() {}
void TfmMain::FormDestroy(QObject*) {}
void TfmMain::miOptionsClick(QObject*) {}
void TfmMain::miDoHelpClick(QObject*) {}
void TfmMain::miAboutClick(QObject*) {}
void TfmMain::StartShowing() { show(); }
