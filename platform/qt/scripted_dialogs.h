// Dialogs for headless tests: each question is answered from a queue the test filled,
// and every request is recorded so the test can check what the user would have seen.
// A question with no queued answer is answered as the user closing it: OK for a
// message, No for a Yes/No question, Cancel for every dialog.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

#include "platform/qt/dialogs.h"

namespace platform {

class ScriptedDialogs : public Dialogs {
 public:
  struct Shown {
    enum class Kind { kMessage, kOpen, kSave, kFolder, kInput, kChoice, kShellOpen, kProgress, kTextureForm } kind;
    MessageRequest message;
    FileDialogRequest file;
    FolderRequest folder;
    InputRequest input;
    ChoiceRequest choice;
    TextureFormRequest form;
    QStringList refusals;  // for kTextureForm: the refusals of its check, in order
    QString target;        // for kShellOpen
    ProgressRequest progress;
    std::vector<std::pair<int, QString>> steps;  // for kProgress: each step's done and text
  };

  ScriptedDialogs() { SetDialogs(this); }
  ~ScriptedDialogs() override { SetDialogs(nullptr); }

  // Answers, used in order of the questions of their kind.
  void AnswerMessage(MsgResult result) { messages_.push_back(result); }
  void AnswerOpen(QStringList files) { opens_.push_back(std::move(files)); }
  void AnswerOpen(const QString& file) { opens_.push_back(QStringList{file}); }
  void AnswerSave(const QString& file) { saves_.push_back(file); }
  void AnswerFolder(const QString& folder) { folders_.push_back(folder); }
  void AnswerInput(const QString& text) { inputs_.push_back(text); }
  void AnswerChoice(int index) { choices_.push_back(index); }
  // An answer of a texture's form, as the user pressing OK with these fields. The form's
  // check runs on it; an answer it refuses is recorded with its refusal and the next
  // queued answer is taken, as the user correcting the fields (none left: cancelled).
  void AnswerTextureForm(TextureFormAnswer answer) { forms_.push_back(std::move(answer)); }
  void CancelNext(Shown::Kind kind);  // queue a cancel for the next dialog of this kind
  void SetShellOpenResult(bool ok) { shellResult_ = ok; }
  // The filter index the next file dialog that asks for it reports as chosen (0 when none is queued).
  void ChooseFilter(int index) { filters_.push_back(index); }
  // The next progress dialog is cancelled at its step of this done count (its Step
  // returns false from then on); a test may also run code at that step, as the user
  // pressing Cancel, or another program acting, while the work goes on.
  void CancelProgressAt(int done, std::function<void()> atStep = {}) { cancels_.push_back({done, std::move(atStep)}); }

  const std::vector<Shown>& shown() const { return shown_; }
  std::vector<MessageRequest> messages() const;
  // Text of the last message box, or empty when none was shown.
  QString lastMessage() const;
  void clear() { shown_.clear(); }

  MsgResult Message(QWidget* owner, const MessageRequest& request) override;
  std::optional<QStringList> OpenFiles(QWidget* owner, const FileDialogRequest& request) override;
  std::optional<QString> SaveFile(QWidget* owner, const FileDialogRequest& request) override;
  std::optional<QString> BrowseForFolder(QWidget* owner, const FolderRequest& request) override;
  std::optional<QString> InputQuery(QWidget* owner, const InputRequest& request) override;
  std::optional<int> Choose(QWidget* owner, const ChoiceRequest& request) override;
  std::optional<TextureFormAnswer> TextureForm(QWidget* owner, const TextureFormRequest& request) override;
  bool ShellOpen(const QString& target) override;
  std::unique_ptr<Progress> ShowProgress(QWidget* owner, const ProgressRequest& request) override;

 private:
  struct Cancel {
    int at;
    std::function<void()> atStep;
  };
  class ScriptedProgress;
  void TellFilter(const FileDialogRequest& request);

  // A new record of what was shown, kept in order.
  Shown& Record(Shown::Kind kind) { return shown_.emplace_back(Shown{kind}); }

  std::deque<MsgResult> messages_;
  std::deque<std::optional<QStringList>> opens_;
  std::deque<std::optional<QString>> saves_, folders_, inputs_;
  std::deque<std::optional<int>> choices_;
  std::deque<std::optional<TextureFormAnswer>> forms_;
  std::vector<Shown> shown_;
  bool shellResult_ = true;
  std::deque<int> filters_;
  std::deque<Cancel> cancels_;
};

}  // namespace platform
