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
#include "platform/qt/ansi_text.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/error_report.h"
#include "platform/qt/local_path.h"
#include "platform/qt/menus.h"

namespace pictorn {
namespace {

QAction* AddCommand(QMenu* menu, const QString& name, const QString& caption) {
  QAction* action = menu->addAction(caption);
  action->setObjectName(name);
  return action;
}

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

// The layouts a texture can be given, in the order of the choice, each with its mnemonic.
struct LayoutChoice {
  const char* caption;
  std::optional<TLayout> layout;
};
const LayoutChoice kLayoutChoices[] = {
    {"&Automatic: DXT1, or DXT5 with alpha", std::nullopt},
    {"&Palette, 256 colours (pal8)", TLayout::kPal8},
    {"Palette, 1&6 colours (pal4)", TLayout::kPal4},
    {"&True colour (8888)", TLayout::k8888},
    {"True colour, &no alpha (888)", TLayout::k888},
    {"&Hi colour (565)", TLayout::k565},
    {"Hi colour, &1-bit alpha (1555)", TLayout::k1555},
    {"Hi colour, &4-bit alpha (4444)", TLayout::k4444},
    {"&Luminance (lum8)", TLayout::kLum8},
    {"&DXT1", TLayout::kDxt1},
    {"DXT&3", TLayout::kDxt3},
    {"DXT&5", TLayout::kDxt5},
};

// The layout chosen, the first choice standing for `first` (automatic, or the texture's
// own layout kept); nothing when the user cancelled.
std::optional<std::optional<TLayout>> AskLayout(QWidget* owner, const QString& caption, const QString& prompt,
                                                const QString& first) {
  platform::ChoiceRequest request;
  request.caption = caption;
  request.prompt = prompt;
  for (const LayoutChoice& c : kLayoutChoices) request.choices << QString::fromLatin1(c.caption);
  request.choices[0] = first;
  const std::optional<int> chosen = platform::dialogs().Choose(owner, request);
  if (!chosen || *chosen < 0 || *chosen >= static_cast<int>(std::size(kLayoutChoices))) return std::nullopt;
  return kLayoutChoices[*chosen].layout;
}

bool AskMipmaps(QWidget* owner) {
  return platform::dialogs().Show(owner, platform::MsgType::kConfirmation, platform::MsgButtons::kYesNo,
                                  "Give the texture the full chain of mipmap levels?") == platform::MsgResult::kYes;
}

}  // namespace

void TfmMain::BuildAuthoringMenu() {
  miCommands->addSeparator()->setObjectName("miN4");
  QAction* miNewDictionary = AddCommand(miCommands, "miNewDictionary", "Ne&w dictionary...");
  QAction* miAddTexture = AddCommand(miCommands, "miAddTexture", "Add te&xture...");
  QAction* miDeleteTexture = AddCommand(miCommands, "miDeleteTexture", "Delete textu&re");
  QAction* miRenameTexture = AddCommand(miCommands, "miRenameTexture", "Rena&me texture...");
  QAction* miImportResized = AddCommand(miCommands, "miImportResized", "Import re&sized...");
  QAction* miProperties = AddCommand(miCommands, "miProperties", "&Properties...");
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
  const std::optional<QString> name = platform::dialogs().InputQuery(
      this, {"Add texture", "&Name (at most 31 characters):", QFileInfo(chosen).baseName()});
  if (!name) return;
  const auto layout = AskLayout(this, "Add texture", "&Layout:", QString::fromLatin1(kLayoutChoices[0].caption));
  if (!layout) return;
  TNewTexture what;
  what.Name = platform::QStringToAnsi(*name);
  what.Layout = *layout;
  what.Mipmaps = AskMipmaps(this);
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
  const std::size_t next = static_cast<std::size_t>(index) + 1 < Dictionary.Textures.size()
                               ? static_cast<std::size_t>(index) + 1
                               : static_cast<std::size_t>(std::max(0, index - 1));
  const std::string select = next != static_cast<std::size_t>(index) ? Dictionary.Textures[next].Name : std::string();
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

// The texture's properties: its name (renamed when changed), its layout and mipmaps
// (converted when another layout is chosen); its mask name, size and layout are shown.
void TfmMain::miPropertiesClick() {
  const int index = SelectedTexture();
  if (index < 0) return;
  const TTexture texture = Dictionary.Textures[static_cast<std::size_t>(index)];
  const QString facts = "Mask: " + (texture.Mask.empty() ? QString("(none)") : platform::AnsiToQString(texture.Mask)) +
                        "\nSize: " + QString::number(texture.Width) + " x " + QString::number(texture.Height) +
                        "\nLayout: " + QString::fromStdString(TextureKindText(texture)) + "\n\n&Name:";
  const std::optional<QString> newName =
      platform::dialogs().InputQuery(this, {"Properties", facts, platform::AnsiToQString(texture.Name)});
  if (!newName) return;
  const auto layout =
      AskLayout(this, "Properties", "&Layout:", "&Keep " + QString::fromStdString(KindText(texture.Kind)));
  if (!layout) return;
  const bool mipmaps = *layout ? AskMipmaps(this) : false;
  const std::string name = texture.Name, ansi = platform::QStringToAnsi(*newName);
  Author(
      [&](TDictionaryParts& parts) {
        const int at = FindTextureChunk(parts, name);
        if (ansi != name)
          if (platform::Outcome o = RenameTexture(parts, at, ansi); !o) return o;
        if (*layout) return ConvertTexture(parts, at, **layout, mipmaps);
        return platform::Outcome::Done();
      },
      ansi);
}

}  // namespace pictorn
