// The settings step of start-up (registry, first-run warning, associations), the
// options dialog, help and the about box.
#include "pictorn/ui/main_window.h"

namespace pictorn {

void TfmMain::SettingsStep() {}

void TfmMain::MakeAssoc() {}

void TfmMain::miOptionsClick() {}

void TfmMain::miShowHelpClick() {}

void TfmMain::miAboutClick() {}

}  // namespace pictorn
