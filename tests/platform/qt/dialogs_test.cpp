#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeView>
#include <algorithm>
#include <memory>

#include "platform/core/errors.h"
#include "platform/qt/error_report.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/qt/scripted_dialogs.h"
#include "tests/support/temp_folder.h"

using namespace platform;

namespace {

TEST(ScriptedDialogs, AnswersInOrderAndCancelsWhenEmpty) {
  ScriptedDialogs d;
  d.AnswerOpen("/x/a.txd");
  d.AnswerMessage(MsgResult::kYes);
  EXPECT_EQ(dialogs().OpenFile(nullptr, {"Open..", {}, "A|*.a"}), QString("/x/a.txd"));
  EXPECT_FALSE(dialogs().OpenFile(nullptr, {"Open.."}).has_value());
  EXPECT_EQ(dialogs().Show(nullptr, MsgType::kConfirmation, MsgButtons::kYesNo, "Sure?"), MsgResult::kYes);
  EXPECT_EQ(dialogs().Show(nullptr, MsgType::kConfirmation, MsgButtons::kYesNo, "Again?"), MsgResult::kNo);
  ASSERT_EQ(d.shown().size(), 4u);
  EXPECT_EQ(d.shown()[0].file.filter, "A|*.a");
  EXPECT_EQ(d.lastMessage(), "Again?");
}

// A choice is answered from the queue, a cancel or an empty queue answers nothing, and
// the request is kept.
TEST(ScriptedDialogs, ChoicesAnswerInOrderAndRecordTheRequest) {
  ScriptedDialogs d;
  d.AnswerChoice(1);
  d.CancelNext(ScriptedDialogs::Shown::Kind::kChoice);
  const ChoiceRequest request{"Kind", "Which?", {"&One", "&Two"}, 1};
  EXPECT_EQ(dialogs().Choose(nullptr, request), 1);
  EXPECT_FALSE(dialogs().Choose(nullptr, request).has_value());
  EXPECT_FALSE(dialogs().Choose(nullptr, request).has_value());
  ASSERT_EQ(d.shown().size(), 3u);
  EXPECT_EQ(d.shown()[0].kind, ScriptedDialogs::Shown::Kind::kChoice);
  EXPECT_EQ(d.shown()[0].choice.choices, (QStringList{"&One", "&Two"}));
  EXPECT_EQ(d.shown()[0].choice.initial, 1);
}

// The Qt dialog of a choice works by the keyboard alone: it opens on the initial
// choice, each choice is taken by its letter or the arrow keys, Return takes the
// checked one and Escape cancels.
TEST(QtChoiceDialog, KeysTakeAChoiceAndReturnOrEscapeEndsTheDialog) {
  const ChoiceRequest request{"New Archive...", "Which game?", {"&GTA3/VC", "&San Andreas", "&Other"}, 1};
  struct Case {
    const char* what;
    std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
    bool accepted;
    int chosen;
  } cases[] = {
      {"Return at once", {{Qt::Key_Return, Qt::NoModifier}}, true, 1},
      {"a letter", {{Qt::Key_G, Qt::AltModifier}, {Qt::Key_Return, Qt::NoModifier}}, true, 0},
      {"an arrow", {{Qt::Key_Down, Qt::NoModifier}, {Qt::Key_Return, Qt::NoModifier}}, true, 2},
      {"Escape", {{Qt::Key_O, Qt::AltModifier}, {Qt::Key_Escape, Qt::NoModifier}}, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChoiceDialog dialog(nullptr, request);
    EXPECT_EQ(dialog.windowTitle(), "New Archive...");
    EXPECT_EQ(dialog.prompt->text(), "Which game?");
    ASSERT_EQ(dialog.choices.size(), 3);
    EXPECT_EQ(dialog.Chosen(), 1);
    EXPECT_TRUE(dialog.buttons->button(QDialogButtonBox::Ok)->isDefault());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QApplication::processEvents();
    EXPECT_TRUE(dialog.choices[1]->hasFocus());
    for (auto [key, modifiers] : c.keys) {
      QTest::keyClick(QApplication::focusWidget(), key, modifiers);
      // A mnemonic clicks its button the way a mouse would, pressed and then released:
      // the next key comes after the release.
      EXPECT_TRUE(QTest::qWaitFor([&] {
        return std::none_of(dialog.choices.begin(), dialog.choices.end(), [](QRadioButton* b) { return b->isDown(); });
      }));
    }
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), c.accepted ? QDialog::Accepted : QDialog::Rejected);
    EXPECT_EQ(dialog.Chosen(), c.chosen);
  }
}

// The texture's form works by the keyboard alone: every field is reached by its label's
// mnemonic (drawn as one, never as a literal '&') and by Tab in the order of the rows;
// Return is OK, after the check, and Escape cancels. A refusal of the check is shown
// and keeps the form open, the focus on the field refused.
TEST(QtTextureForm, KeysReachEveryFieldAndReturnOrEscapeEndsTheForm) {
  TextureFormRequest request;
  request.caption = "Properties";
  request.properties = true;
  request.name = "wall";
  request.mask = "wall_m";
  request.layouts = {"Keep 8888", "DXT1", "DXT5"};
  request.size = "4 x 4";
  request.check = [](const TextureFormAnswer& a) {
    if (a.name == "bad") return QString("No, not bad.");
    return a.mask == "bad" ? QString("No mask of that.") : QString();
  };
  using Keys = std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>;
  struct Case {
    const char* what;
    Keys keys;
    QString typed;  // typed after the keys, into the field with the focus
    bool accepted;
    TextureFormAnswer answer;
  };
  const Case cases[] = {
      {"Return at once", {}, {}, true, {"wall", "wall_m", 0, false}},
      {"the mask by its mnemonic", {{Qt::Key_A, Qt::AltModifier}}, "stone", true, {"wall", "stone", 0, false}},
      {"the layout by its mnemonic",
       {{Qt::Key_L, Qt::AltModifier}, {Qt::Key_Down, Qt::NoModifier}},
       {},
       true,
       {"wall", "wall_m", 1, false}},
      {"the mipmaps by Tab and Space",
       {{Qt::Key_Tab, Qt::NoModifier},
        {Qt::Key_Tab, Qt::NoModifier},
        {Qt::Key_Tab, Qt::NoModifier},
        {Qt::Key_Space, Qt::NoModifier}},
       {},
       true,
       {"wall", "wall_m", 0, true}},
      {"the name typed over", {}, "brick", true, {"brick", "wall_m", 0, false}},
      {"Escape", {{Qt::Key_A, Qt::AltModifier}}, "gone", false, {"wall", "gone", 0, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextureFormDialog form(nullptr, request);
    EXPECT_EQ(form.windowTitle(), "Properties");
    for (const char* label : {"nameLabel", "maskLabel", "layoutLabel"}) {
      auto* l = form.findChild<QLabel*>(label);
      ASSERT_NE(l, nullptr) << label;
      EXPECT_NE(l->buddy(), nullptr) << label;
      EXPECT_EQ(l->text().count('&'), 1) << label;
    }
    EXPECT_EQ(form.size->text(), "4 x 4");
    for (int i = 0; i < form.layout->count(); ++i) EXPECT_FALSE(form.layout->itemText(i).contains('&'));
    EXPECT_TRUE(form.buttons->button(QDialogButtonBox::Ok)->isDefault());
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QApplication::processEvents();
    EXPECT_TRUE(form.name->hasFocus());
    for (auto [key, modifiers] : c.keys) {
      QTest::keyClick(QApplication::focusWidget(), key, modifiers);
      QApplication::processEvents();
    }
    if (!c.typed.isEmpty()) {
      auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
      ASSERT_NE(edit, nullptr);
      edit->selectAll();
      QTest::keyClicks(edit, c.typed);
    }
    QTest::keyClick(QApplication::focusWidget(), c.accepted ? Qt::Key_Return : Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), c.accepted ? QDialog::Accepted : QDialog::Rejected);
    const TextureFormAnswer a = form.Answer();
    EXPECT_EQ(a.name, c.answer.name);
    EXPECT_EQ(a.mask, c.answer.mask);
    EXPECT_EQ(a.layout, c.answer.layout);
    EXPECT_EQ(a.mipmaps, c.answer.mipmaps);
  }
  // A refused answer: the refusal shown, the form still open on its name.
  ScriptedDialogs scripted;
  TextureFormDialog form(nullptr, request);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  form.name->setText("bad");
  QTest::keyClick(form.name, Qt::Key_Return);
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(scripted.lastMessage(), "No, not bad.");
  EXPECT_TRUE(form.name->hasFocus());
  // A refused mask takes the focus itself.
  form.name->setText("good");
  form.mask->setText("bad");
  QTest::keyClick(form.name, Qt::Key_Return);
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(scripted.lastMessage(), "No mask of that.");
  EXPECT_TRUE(form.mask->hasFocus());
  form.mask->setText("fine");
  QTest::keyClick(form.mask, Qt::Key_Return);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.result(), QDialog::Accepted);
  // The add form has neither a mask nor a size.
  request.properties = false;
  TextureFormDialog add(nullptr, request);
  EXPECT_EQ(add.mask, nullptr);
  EXPECT_EQ(add.size, nullptr);
}

// A form answered by the scripted dialogs runs its check on each answer: a refused one
// is recorded with its refusal and the next answer taken; none left is a cancel.
TEST(ScriptedDialogs, TextureFormAnswersPassTheFormsCheck) {
  ScriptedDialogs d;
  TextureFormRequest request;
  request.check = [](const TextureFormAnswer& a) { return a.name.isEmpty() ? QString("Empty.") : QString(); };
  d.AnswerTextureForm({"", "", 0, false});
  d.AnswerTextureForm({"ok", "", 2, true});
  const std::optional<TextureFormAnswer> answer = dialogs().TextureForm(nullptr, request);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->name, "ok");
  EXPECT_EQ(answer->layout, 2);
  ASSERT_EQ(d.shown().size(), 1u);
  EXPECT_EQ(d.shown()[0].refusals, QStringList{"Empty."});
  d.AnswerTextureForm({"", "", 0, false});
  EXPECT_FALSE(dialogs().TextureForm(nullptr, request).has_value());
  d.CancelNext(ScriptedDialogs::Shown::Kind::kTextureForm);
  d.AnswerTextureForm({"later", "", 0, false});
  EXPECT_FALSE(dialogs().TextureForm(nullptr, request).has_value());
  EXPECT_EQ(dialogs().TextureForm(nullptr, request)->name, "later");
}

// When the desktop takes nothing, the user is told where the file or the site is.
TEST(ScriptedDialogs, ShellOpenOrShowTellsWhereWhenNothingOpensIt) {
  ScriptedDialogs d;
  dialogs().ShellOpenOrShow(nullptr, "/opt/tool/ReadMe.txt");
  EXPECT_TRUE(d.messages().empty());
  d.SetShellOpenResult(false);
  for (const char* target : {"/opt/tool/ReadMe.txt", "https://maker.example/"}) {
    d.clear();
    dialogs().ShellOpenOrShow(nullptr, target);
    ASSERT_EQ(d.messages().size(), 1u);
    EXPECT_EQ(d.messages()[0].type, MsgType::kInformation);
    EXPECT_TRUE(d.messages()[0].text.endsWith(QString("\n\n") + target)) << d.messages()[0].text.toStdString();
  }
}

// A text file goes the same way: shown, or the user is told where it is.
TEST(ScriptedDialogs, OpenTextFileOrShowTellsWhereWhenNothingShowsIt) {
  ScriptedDialogs d;
  for (const bool shown : {true, false}) {
    SCOPED_TRACE(shown);
    d.clear();
    d.SetShellOpenResult(shown);
    dialogs().OpenTextFileOrShow(nullptr, "/opt/tool/ReadMe.txt");
    ASSERT_FALSE(d.shown().empty());
    EXPECT_EQ(d.shown()[0].kind, ScriptedDialogs::Shown::Kind::kShellOpen);
    EXPECT_EQ(d.shown()[0].target, "/opt/tool/ReadMe.txt");
    if (shown) {
      EXPECT_TRUE(d.messages().empty());
    } else {
      ASSERT_EQ(d.messages().size(), 1u);
      EXPECT_EQ(d.messages()[0].type, MsgType::kInformation);
      EXPECT_EQ(d.messages()[0].text, "No program could be started to show the file:\n\n/opt/tool/ReadMe.txt");
    }
  }
}

// A failure named by its subject, once, however deep the naming calls are.
TEST(ErrorReport, FailuresNameTheirSubjectOnce) {
  ScriptedDialogs d;
  RunHandler([] { NameFailures("/games/x.txd", [] { NameFailures("entry 'a'", [] { throw InOutError(100); }); }); });
  RunHandler([] { NameFailures("/games/x.bmp", [] { throw PictureError("Cannot open file /games/x.bmp"); }); });
  RunHandler([] { NameFailures("/games/x.txd", [] { throw std::runtime_error("Out of memory"); }); });
  const auto shown = d.messages();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].text, "Read beyond end of file (entry 'a').");
  EXPECT_EQ(shown[1].text, "Cannot open file /games/x.bmp.");
  EXPECT_EQ(shown[2].text, "Out of memory.");
}

TEST(ErrorReport, StopBoxWithTitleAndFullStop) {
  ScriptedDialogs d;
  SetApplicationTitle("Tool - Maker");
  bool finished = RunHandler([] { throw InOutError(100); });
  EXPECT_FALSE(finished);
  auto shown = d.messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].type, MsgType::kStop);
  EXPECT_EQ(shown[0].buttons, MsgButtons::kOk);
  EXPECT_EQ(shown[0].caption, "Tool - Maker");
  EXPECT_EQ(shown[0].text, "Read beyond end of file.");
}

TEST(QtFilter, ConvertsPipeFiltersShowingEachPatternOnce) {
  const std::pair<const char*, const char*> cases[] = {
      {"GTA3 Archives|*.txd;*.img", "GTA3 Archives (*.txd *.img)"},
      {"A|*.a|B|*.b", "A (*.a);;B (*.b)"},
      {"24bit Bitmap (*.bmp)|*.bmp", "24bit Bitmap (*.bmp)"},
      {"Bitmap Image (*.bmp)|*.bmp", "Bitmap Image (*.bmp)"},
      {"GTA3 Archive (*.img)|*.img", "GTA3 Archive (*.img)"},
#ifdef _WIN32
      {"All Files (*.*)|*.*", "All Files (*.*)"},  // the system's dialog takes it as every file
#else
      {"All Files (*.*)|*.*", "All Files (*)"},  // every file, also one without a dot
#endif
      {"Shown (*.x)|*.y", "Shown (*.y)"},  // the list that applies is the one shown
  };
  for (auto [in, out] : cases) EXPECT_EQ(QtFilter(in), out) << in;
}

// The dialogs as Qt shows them: "All Files" lists a file whose name has no dot, and the
// dialog opens wide enough for the name and its details.
TEST(QtFileDialog, AllFilesListsEveryFileAndTheDialogShowsTheDetails) {
  test_support::TempFolder folder;
  const QString dir = QString::fromStdString(folder.path().string());
  for (const char* name : {"README", "gta3.img", "x.bmp"}) {
    QFile file(QString::fromStdString(folder.Path(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  struct Case {
    const char* filter;
    QStringList listed;
  } cases[] = {{"All Files (*.*)|*.*", {"README", "gta3.img", "x.bmp"}}, {"24bit Bitmap (*.bmp)|*.bmp", {"x.bmp"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    FileDialogRequest request;
    request.title = "Add Files...";
    request.filter = c.filter;
    request.initialDir = dir;
    const std::unique_ptr<QFileDialog> dialog = MakeFileDialog(nullptr, request, false);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    EXPECT_EQ(dialog->nameFilters().size(), 1);
    auto* model = dialog->findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    dialog->show();
    const QModelIndex root = model->index(dir);
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->rowCount(root) == c.listed.size(); }, 5000))
        << model->rowCount(root);
    QStringList listed;
    for (int row = 0; row < model->rowCount(root); ++row) listed << model->index(row, 0, root).data().toString();
    listed.sort();
    EXPECT_EQ(listed, c.listed);
    auto* details = dialog->findChild<QTreeView*>("treeView");
    ASSERT_NE(details, nullptr);
    EXPECT_GE(dialog->width(), 700);
    EXPECT_GE(details->viewport()->width(), details->header()->sectionSize(0) + 3 * 60)
        << "the name column and the size, type and date columns fit";
    dialog->reject();
  }
}

}  // namespace
