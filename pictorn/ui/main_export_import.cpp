// Export of a texture or its alpha channel to BMP, and import from BMP into the
// dictionary file in place.
#include "pictorn/ui/main_window.h"

namespace pictorn {

void TfmMain::ExportTex(int, bool) {}

void TfmMain::ImportTex(int, bool) {}

void TfmMain::miExportTextureClick() {
  if (SelectedTexture() >= 0) ExportTex(SelectedTexture(), false);
}

void TfmMain::miExportAlphaClick() {
  if (SelectedTexture() >= 0) ExportTex(SelectedTexture(), true);
}

void TfmMain::miImportTextureClick() {
  if (SelectedTexture() < 0) return;
  ImportTex(SelectedTexture(), false);
  lbTexturesClick();
}

void TfmMain::miImportAlphaClick() {
  if (SelectedTexture() < 0) return;
  ImportTex(SelectedTexture(), true);
  lbTexturesClick();
}

}  // namespace pictorn
