// What the window tests do with Pictorn's main window: show it, run a menu's enabling
// rule, read a list's rows, a texture's pixels and the hint of the selected texture.
#pragma once

#include <gtest/gtest.h>

#include <QListWidget>
#include <QMenu>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTest>
#include <cstddef>
#include <memory>

#include "pictorn/dictionary/decode.h"
#include "pictorn/dictionary/txd_reader.h"
#include "pictorn/ui/main_window.h"

namespace pictorn::test {

// Makes the main window with the command line args into window, shows it and waits until
// it is on the screen.
inline TfmMain& ShowMainWindow(std::unique_ptr<TfmMain>& window, const QStringList& args) {
  window = std::make_unique<TfmMain>(args);
  window->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  return *window;
}

// Runs a menu's enabling rule the way the user does: by opening it.
inline void OpenAndCloseMenu(const TfmMain& window, QMenu* menu) {
  menu->popup(window.mapToGlobal(QPoint(20, 20)));
  menu->hide();
}

// The texts of a list's rows, from the top.
inline QStringList Rows(const QListWidget* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
  return out;
}

// Texture index of the open dictionary, decoded as the viewer draws it (its alpha
// channel when alpha).
inline Picture24 DecodedTexture(const TfmMain& window, std::size_t index, bool alpha) {
  Picture24 p;
  DecodeTexture(window.Dictionary.FileName, window.Dictionary.Textures.at(index), alpha, p);
  return p;
}

// The hint of the selected texture: its description, then the details of its layout.
inline QString SelectedTextureHint(const TfmMain& window, const QString& description) {
  const int index = window.SelectedTexture();
  if (index < 0) return description;
  return description + "\n" +
         QString::fromStdString(TextureDetails(window.Dictionary.Textures[static_cast<std::size_t>(index)]));
}

}  // namespace pictorn::test
