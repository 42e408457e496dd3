// Export of a texture or its alpha channel to BMP, PNG or DDS, and import from them into
// the dictionary file in place.
#include <QFileInfo>

#include "pictorn/dictionary/texture_io.h"
#include "pictorn/ui/main_window.h"
#include "pictorn/ui/picture_view.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"
#include "platform/qt/ansi_text.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/error_report.h"
#include "platform/qt/local_path.h"

namespace pictorn {
namespace {

// The file name the dialogs offer: NAME.bmp for the texture, NAME_alpha.bmp for its alpha.
QString SuggestedName(const TTexture& texture, bool alpha) {
  return platform::AnsiToQString(texture.Name) + (alpha ? "_alpha.bmp" : ".bmp");
}

// The picture kinds of the dialogs' filters, in their order.
constexpr PictureFormat kFilterFormats[] = {PictureFormat::kBmp, PictureFormat::kPng, PictureFormat::kDds};
const QString kPictureFilter = "Bitmap (*.bmp)|*.bmp|PNG (*.png)|*.png|DDS (*.dds)|*.dds";

// The kind of a chosen file: the one its extension names, else the filter's.
PictureFormat ChosenFormat(const std::string& path, int filter) {
  if (const std::optional<PictureFormat> named = PictureFormatOfName(path)) return *named;
  return filter >= 0 && filter < 3 ? kFilterFormats[filter] : PictureFormat::kBmp;
}

}  // namespace

void TfmMain::ExportTex(int Index, bool Alpha) {
  // Before the file dialog: the index must still describe the file.
  if (!DictionaryUnchanged()) return;
  const TTexture texture = Dictionary.Textures.at(static_cast<std::size_t>(Index));
  platform::FileDialogRequest request;
  request.title = "Export Texture...";
  request.fileName = SuggestedName(texture, Alpha);
  request.filter = kPictureFilter;
  request.initialDir = RememberedFolder("LastExportDir");
  int filter = 0;
  request.chosenFilter = &filter;
  const std::optional<QString> chosen = platform::dialogs().SaveFile(this, request);
  if (!chosen) return;
  RememberFolder("LastExportDir", QFileInfo(*chosen).absolutePath());
  std::string path = platform::LocalPath(*chosen);
  // A name typed without an extension takes the chosen filter's.
  const PictureFormat format = ChosenFormat(path, filter);
  if (platform::ExtractFileExt(path).empty()) path += PictureExtension(format);
  if (Alpha && format == PictureFormat::kDds) {
    Error("A DDS file holds the colours and the alpha channel together: export the texture into it.");
    return;
  }
  if (platform::FileExists(path)) {
    const QString question = "'" + platform::FromLocalPath(platform::ExtractFileName(path)) +
                             "' already exists.\nDo you wish to overwrite it?";
    if (platform::dialogs().Show(this, platform::MsgType::kConfirmation, platform::MsgButtons::kYesNo, question) !=
        platform::MsgResult::kYes)
      return;
  }
  // A failure names its file already (a raster cut short, the dictionary file).
  const TTransferOutcome result = ExportTexture(Dictionary.FileName, texture, Alpha, path, format);
  if (!result) Error(platform::AnsiToQString(result.refusal));
}

void TfmMain::ImportTex(int Index, bool Alpha) {
  const TTexture texture = Dictionary.Textures.at(static_cast<std::size_t>(Index));
  platform::FileDialogRequest request;
  request.title = "Import Texture...";
  request.fileName = SuggestedName(texture, Alpha);
  request.filter = kPictureFilter;
  request.mustExist = true;
  request.initialDir = RememberedFolder("LastImportDir");
  int filter = 0;
  request.chosenFilter = &filter;
  const std::optional<QString> chosen = platform::dialogs().OpenFile(this, request);
  if (!chosen) return;
  RememberFolder("LastImportDir", QFileInfo(*chosen).absolutePath());
  TTransferOutcome result;
  std::string notice;
  try {
    TImportRequest request;
    request.BmpPath = platform::LocalPath(*chosen);
    request.Format = ChosenFormat(request.BmpPath, filter);
    request.Alpha = Alpha;
    request.SizeMismatch = [this] { Error(kSizeMismatchText); };
    request.Place = Dictionary.FromArchive && DictionaryPlace.Known() ? &DictionaryPlace : nullptr;
    result = ImportTexture(Dictionary, texture, request, &notice);
  } catch (const platform::PictureError&) {
    platform::RethrowNamed(*chosen);  // the picture reader's failures are the picture file's
  } catch (const platform::InOutError&) {
    platform::RethrowNamed(platform::FromLocalPath(Dictionary.FileName));
  }
  // This window's own write leaves the index true.
  if (result.Result != TransferResult::kDictionaryChanged) StampDictionary();
  // The texture no longer lies where the dictionary was indexed: what the file holds
  // there now is another entry's data, not a picture to show.
  dictionaryChanged_ = result.Result == TransferResult::kDictionaryChanged;
  if (!result) {
    Error(platform::AnsiToQString(result.refusal));
  } else if (!notice.empty()) {
    // What an import into a compressed, reduced or mipmapped layout did to the picture.
    platform::dialogs().Show(this, platform::MsgType::kInformation, platform::MsgButtons::kOk,
                             platform::AnsiToQString(notice));
  }
}

void TfmMain::RefreshAfterImport() {
  if (dictionaryChanged_) {
    dictionaryChanged_ = false;
    imgAutoViewer->Picture() = Picture24();
    imgAutoViewer->PictureChanged();
    return;
  }
  lbTexturesClick();
}

void TfmMain::miExportTextureClick() {
  if (SelectedTexture() >= 0) ExportTex(SelectedTexture(), false);
}

void TfmMain::miExportAlphaClick() {
  if (SelectedTexture() >= 0) ExportTex(SelectedTexture(), true);
}

// After the import, whatever its outcome (a cancel and a refusal included), the hint and
// the auto-view are refreshed from the file; a failure ends the handler before. After
// the refusal of a dictionary changed on disk the auto-view is emptied instead. A change
// found before the file dialog ends the command there.
void TfmMain::miImportTextureClick() {
  // Before the file dialog: the index must still describe the file.
  if (SelectedTexture() < 0 || !DictionaryUnchanged()) return;
  ImportTex(SelectedTexture(), false);
  RefreshAfterImport();
}

void TfmMain::miImportAlphaClick() {
  if (SelectedTexture() < 0 || !DictionaryUnchanged()) return;
  ImportTex(SelectedTexture(), true);
  RefreshAfterImport();
}

}  // namespace pictorn
