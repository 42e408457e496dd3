// The Commands menu's authoring commands: a new dictionary, and adding, deleting,
// renaming, resizing and converting textures. Each asks its questions through the
// program's dialogs (every one usable by keyboard), rewrites the dictionary safely, then
// indexes it again and keeps the selection on the texture worked on.
#include <QFileInfo>
#include <QMenu>

#include <algorithm>
#include <iterator>

#include "pictorn/dictionary/authoring.h"
#include "pictorn/dictionary/txd_reader.h"
#include "pictorn/ui/main_window.h"
#include "platform/core/errors.h"
#include "platform/qt/ansi_fit.h"
#include "platform/qt/ansi_text.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/error_report.h"
#include "platform/qt/local_path.h"
#include "platform/qt/menus.h"

namespace pictorn {
namespace {

const QString kAuthoringPictureFilter = "Pictures (*.bmp;*.png;*.dds)|*.bmp;*.png;*.dds";

// Asks for the picture a texture is made from (BMP, PNG or DDS) and reads it; false when
// the user cancelled. A picture that cannot be read is reported naming its file.
bool AskForPicture(QWidget* owner, const QString& title, QString& chosen, PictureRgba& picture) {
  platform::FileDialogRequest request;
  request.title = title;
  request.filter = kAuthoringPictureFilter;
  request.mustExist = true;
  const std::optional<QString> file = platform::dialogs().OpenFile(owner, request);
  if (!file) return false;
  chosen = *file;
  platform::NameFailures(chosen, [&] { picture = ReadAuthoringPicture(platform::LocalPath(chosen)); });
  return true;
}

// The layouts a texture can be given, in the order of the form's list, after its first
// entry (chosen from the picture, or the texture's own layout kept).
struct LayoutChoice {
  const char* caption;
  TLayout layout;
};
const LayoutChoice kLayoutChoices[] = {
    {"Palette, 256 colours (pal8)", TLayout::kPal8},
    {"Palette, 16 colours (pal4)", TLayout::kPal4},
    {"True colour (8888)", TLayout::k8888},
    {"True colour, no alpha (888)", TLayout::k888},
    {"Hi colour (565)", TLayout::k565},
    {"Hi colour, 1-bit alpha (1555)", TLayout::k1555},
    {"Hi colour, 4-bit alpha (4444)", TLayout::k4444},
    {"Luminance (lum8)", TLayout::kLum8},
    {"DXT1", TLayout::kDxt1},
    {"DXT3", TLayout::kDxt3},
    {"DXT5", TLayout::kDxt5},
};

// The list of the form: first, then every layout.
QStringList LayoutCaptions(const QString& first) {
  QStringList captions{first};
  for (const LayoutChoice& c : kLayoutChoices) captions << QString::fromLatin1(c.caption);
  return captions;
}

// The layout of an entry of the form's list; nothing for the first.
std::optional<TLayout> LayoutOfChoice(int index) {
  if (index < 1 || index > static_cast<int>(std::size(kLayoutChoices))) return std::nullopt;
  return kLayoutChoices[index - 1].layout;
}

// The checks the form makes before the dictionary is rewritten, with the refusals the
// operations give (which check again under the lock): the name, and with mask the mask
// name. self is the texture renamed, -1 for a new one.
QString CheckForm(const TDictionary& dictionary, const platform::TextureFormAnswer& answer, int self, bool withMask) {
  // Names are stored as Windows-1252 text: a character it lacks is refused, not stored
  // as '?'.
  for (const QString* text : {&answer.name, withMask ? &answer.mask : nullptr}) {
    if (!text) continue;
    if (const QString lacking = platform::CharsWithoutAnsi(*text); !lacking.isEmpty())
      return QString("A texture's name cannot hold these characters: %1\n\nTexture names are Windows-1252 text.")
          .arg(lacking);
  }
  std::vector<std::string> names;
  for (const TTexture& t : dictionary.Textures) names.push_back(t.Name);
  platform::Outcome outcome = CheckTextureName(names, platform::QStringToAnsi(answer.name), self);
  if (outcome && withMask) outcome = CheckMaskName(platform::QStringToAnsi(answer.mask));
  return outcome ? QString() : platform::AnsiToQString(outcome.refusal);
}

}  // namespace

void TfmMain::BuildAuthoringMenu() {
  MakeSeparator(miCommands, "miN4");
  QAction* miNewDictionary = MakeAction(miCommands, "miNewDictionary", "Ne&w dictionary...");
  QAction* miAddTexture = MakeAction(miCommands, "miAddTexture", "Add te&xture...");
  QAction* miDeleteTexture = MakeAction(miCommands, "miDeleteTexture", "Delete textu&re");
  QAction* miRenameTexture = MakeAction(miCommands, "miRenameTexture", "Rena&me texture...");
  QAction* miImportResized = MakeAction(miCommands, "miImportResized", "Import re&sized...");
  QAction* miProperties = MakeAction(miCommands, "miProperties", "&Properties...");
  Handle(miNewDictionary, &TfmMain::miNewDictionaryClick);
  Handle(miAddTexture, &TfmMain::miAddTextureClick);
  Handle(miDeleteTexture, &TfmMain::miDeleteTextureClick);
  Handle(miRenameTexture, &TfmMain::miRenameTextureClick);
  Handle(miImportResized, &TfmMain::miImportResizedClick);
  Handle(miProperties, &TfmMain::miPropertiesClick);
}

void TfmMain::Author(const std::function<platform::Outcome(TDictionaryParts&)>& operation, const std::string& select) {
  platform::Outcome outcome;
  const QString file = platform::FromLocalPath(Dictionary.FileName);
  platform::NameFailures(file, [&] {
    outcome = RewriteDictionary(
        Dictionary, Dictionary.FromArchive && DictionaryPlace.Known() ? &DictionaryPlace : nullptr, operation);
  });
  if (!outcome) {
    Error(platform::AnsiToQString(outcome.refusal));
    return;
  }
  // The dictionary is indexed again (in an archive, from a fresh read of its directory:
  // a dictionary that grew has moved), its row and the texture worked on selected.
  if (Dictionary.FromArchive) {
    const int row = lbDictionaries->currentRow();
    LoadIMGFile(platform::FromLocalPath(ArcInfo.IMGFile));
    if (row > 0 && row < lbDictionaries->count()) {
      SelectRow(lbDictionaries, row);
      lbDictionariesClick();
    }
  } else {
    ReadDict();
  }
  for (std::size_t i = 0; i < Dictionary.Textures.size(); ++i)
    if (Dictionary.Textures[i].Name == select) {
      SelectRow(lbTextures, static_cast<int>(i));
      lbTexturesClick();
      break;
    }
}

void TfmMain::miNewDictionaryClick() {
  platform::ChoiceRequest game;
  game.caption = "New dictionary";
  game.prompt = "The game the dictionary is for:";
  game.choices = {"&GTA3", "&Vice City", "&San Andreas"};
  const std::optional<int> chosen = platform::dialogs().Choose(this, game);
  if (!chosen) return;
  platform::FileDialogRequest request;
  request.title = "New dictionary...";
  request.filter = "Texture dictionary (*.txd)|*.txd";
  request.defaultExt = "txd";
  const std::optional<QString> path = platform::dialogs().SaveFile(this, request);
  if (!path) return;
  const TGame games[] = {TGame::kGta3, TGame::kViceCity, TGame::kSanAndreas};
  platform::NameFailures(*path,
                         [&] { CreateDictionary(platform::LocalPath(*path), games[std::clamp(*chosen, 0, 2)]); });
  LoadFile(*path);
}

void TfmMain::miAddTextureClick() {
  if (Dictionary.FileName.empty()) return;
  QString chosen;
  PictureRgba picture;
  if (!AskForPicture(this, "Add texture...", chosen, picture)) return;
  platform::TextureFormRequest request;
  request.caption = "Add texture";
  request.name = QFileInfo(chosen).baseName();
  request.layouts = LayoutCaptions("Chosen from the picture: DXT1, or DXT5 with alpha");
  const TDictionary& dictionary = Dictionary;
  request.check = [&dictionary](const platform::TextureFormAnswer& a) { return CheckForm(dictionary, a, -1, false); };
  const std::optional<platform::TextureFormAnswer> answer = platform::dialogs().TextureForm(this, request);
  if (!answer) return;
  TNewTexture what;
  what.Name = platform::QStringToAnsi(answer->name);
  what.Layout = LayoutOfChoice(answer->layout);
  what.Mipmaps = answer->mipmaps;
  Author([&](TDictionaryParts& parts) { return AddTexture(parts, picture, what); }, what.Name);
}

void TfmMain::miDeleteTextureClick() {
  const int index = SelectedTexture();
  if (index < 0) return;
  const std::string name = Dictionary.Textures[static_cast<std::size_t>(index)].Name;
  if (platform::dialogs().Show(this, platform::MsgType::kConfirmation, platform::MsgButtons::kYesNo,
                               "Delete the texture " + platform::AnsiToQString(name) + "?") !=
      platform::MsgResult::kYes)
    return;
  // The selection goes to the texture after it, or the one before when it was the last.
  const auto at = static_cast<std::size_t>(index);
  std::string select;
  if (at + 1 < Dictionary.Textures.size())
    select = Dictionary.Textures[at + 1].Name;
  else if (at > 0)
    select = Dictionary.Textures[at - 1].Name;
  Author([&](TDictionaryParts& parts) { return DeleteTexture(parts, FindTextureChunk(parts, name)); }, select);
}

void TfmMain::miRenameTextureClick() {
  const int index = SelectedTexture();
  if (index < 0) return;
  const std::string name = Dictionary.Textures[static_cast<std::size_t>(index)].Name;
  const std::optional<QString> newName =
      platform::dialogs().InputQuery(this, {"Rename texture", "&New name:", platform::AnsiToQString(name)});
  if (!newName) return;
  const std::string ansi = platform::QStringToAnsi(*newName);
  Author([&](TDictionaryParts& parts) { return RenameTexture(parts, FindTextureChunk(parts, name), ansi); }, ansi);
}

void TfmMain::miImportResizedClick() {
  const int index = SelectedTexture();
  if (index < 0) return;
  const std::string name = Dictionary.Textures[static_cast<std::size_t>(index)].Name;
  QString chosen;
  PictureRgba picture;
  if (!AskForPicture(this, "Import resized...", chosen, picture)) return;
  Author([&](TDictionaryParts& parts) { return ResizeTexture(parts, FindTextureChunk(parts, name), picture); }, name);
}

// The texture's properties on one form: its name, mask name, layout and mipmaps, changed
// in one rewrite; its size is shown, changed only with a picture (Import resized).
void TfmMain::miPropertiesClick() {
  const int index = SelectedTexture();
  if (index < 0) return;
  const TTexture texture = Dictionary.Textures[static_cast<std::size_t>(index)];
  platform::TextureFormRequest request;
  request.caption = "Properties";
  request.properties = true;
  request.name = platform::AnsiToQString(texture.Name);
  request.mask = platform::AnsiToQString(texture.Mask);
  request.layouts = LayoutCaptions("Keep " + QString::fromStdString(TextureKindText(texture)));
  request.mipmaps = texture.MipLevels > 1;
  request.size = QString::number(texture.Width) + " x " + QString::number(texture.Height);
  const TDictionary& dictionary = Dictionary;
  request.check = [&dictionary, index](const platform::TextureFormAnswer& a) {
    return CheckForm(dictionary, a, index, true);
  };
  const std::optional<platform::TextureFormAnswer> answer = platform::dialogs().TextureForm(this, request);
  if (!answer) return;
  TTextureChanges changes;
  changes.Name = platform::QStringToAnsi(answer->name);
  changes.Mask = platform::QStringToAnsi(answer->mask);
  changes.Layout = LayoutOfChoice(answer->layout);
  changes.Mipmaps = answer->mipmaps;
  // A form left as it was opened changes nothing: the file is not rewritten.
  if (changes.Name == texture.Name && *changes.Mask == texture.Mask && !changes.Layout &&
      *changes.Mipmaps == (texture.MipLevels > 1))
    return;
  const std::string name = texture.Name;
  Author([&](TDictionaryParts& parts) { return ChangeTexture(parts, FindTextureChunk(parts, name), changes); },
         changes.Name);
}

}  // namespace pictorn
