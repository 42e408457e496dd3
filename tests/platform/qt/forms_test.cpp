// The small dialogs' keys: where the dialog takes the keyboard when it shows.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "platform/qt/forms.h"

namespace {

// Windows shows a tool window without activating it, so the owner would keep the keys
// that a modal dialog waits for. The headless platform activates every window it shows
// except a tooltip, which therefore stands in for it here: the dialog has to ask.
TEST(DialogKeys, TheDialogTakesTheKeyboardAlsoWhereTheSystemShowsItInactive) {
  QWidget owner;
  owner.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
  for (const bool keys : {false, true}) {
    SCOPED_TRACE(keys ? "with the dialog's keys" : "without");
    QDialog dialog(nullptr, Qt::ToolTip);
    auto* box = new QCheckBox("Box", &dialog);
    auto* ok = new QPushButton("Okay", &dialog);
    ok->move(0, 30);
    if (keys) platform::SetUpDialogKeys(&dialog, ok, box);
    bool active = false;
    QTimer::singleShot(200, &dialog, [&] {
      active = dialog.isActiveWindow();
      dialog.reject();
    });
    dialog.exec();
    EXPECT_EQ(active, keys);
  }
}

}  // namespace
