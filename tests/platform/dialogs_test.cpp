/*
 * Checks dialog requests and handler errors without a window: a ScriptedDialogs object on the
 * stack answers what goes through dialogs() from queued replies and records each request, and a
 * last test converts pipe-separated filters to Qt's form.
 */
#include <gtest/gtest.h>

#include "platform/core/errors.h"
#include "platform/qt/error_report.h"
#include "platform/qt/scripted_dialogs.h"

using namespace platform;

namespace {

TEST(ScriptedDialogs, AnswersInOrderAndCancelsWhenEmpty) {
  ScriptedDialogs d;
  d.AnswerOpen("/x/a.txd");
  d.AnswerMessage(MsgResult::kYes);
  EXPECT_EQ(dialogs().OpenFile(nullptr, {"Open..", {}, "A|*.a"}), QString("/x/a.txd"));
  // The one queued path is used up, so this request is cancelled, while the queued kYes stays for
  // the message box.
  EXPECT_FALSE(dialogs().OpenFile(nullptr, {"Open.."}).has_value());
  EXPECT_EQ(dialogs().Show(nullptr, MsgType::kConfirmation, MsgButtons::kYesNo, "Sure?"), MsgResult::kYes);
  EXPECT_EQ(dialogs().Show(nullptr, MsgType::kConfirmation, MsgButtons::kYesNo, "Again?"), MsgResult::kNo);
  ASSERT_EQ(d.shown().size(), 4u);
  EXPECT_EQ(d.shown()[0].file.filter, "A|*.a");
  EXPECT_EQ(d.lastMessage(), "Again?");
}

TEST(ErrorReport, StopBoxWithTitleAndFullStop) {
  ScriptedDialogs d;
  SetApplicationTitle("Tool - Maker");
  // RunHandler catches the exception, reports it and returns false.
  bool finished = RunHandler([] {
    throw InOutError(100);
  });
  EXPECT_FALSE(finished);
  auto shown = d.messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].type, MsgType::kStop);
  EXPECT_EQ(shown[0].buttons, MsgButtons::kOk);
  EXPECT_EQ(shown[0].caption, "Tool - Maker");
  EXPECT_EQ(shown[0].text, "Read beyond end of file.");
}

TEST(QtFilter, ConvertsPipeFilters) {
  EXPECT_EQ(QtFilter("GTA3 Archives|*.txd;*.img"), "GTA3 Archives (*.txd *.img)");
  EXPECT_EQ(QtFilter("A|*.a|B|*.b"), "A (*.a);;B (*.b)");
}

}  // namespace
