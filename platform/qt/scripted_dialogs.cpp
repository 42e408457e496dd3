/*
 * Plays the user for code that asks questions through dialogs. A dialog call first appends a
 * record to shown_ and then takes its answer from the queue of its kind, so a cancelled dialog
 * leaves a record too. Answers must therefore be queued before the code that asks runs. A progress
 * dialog outlasts its call: its object writes back into its own record, so the ScriptedDialogs
 * must outlive it and shown_ must not be cleared meanwhile.
 */
#include "platform/qt/scripted_dialogs.h"

#include <utility>

namespace platform {
namespace {
// An empty queue and a queued cancel give the same nullopt, so a queued cancel matters where
// further answers stand behind it.
template <typename T>
std::optional<T> Take(std::deque<std::optional<T>>& queue) {
  if (queue.empty()) return std::nullopt;
  // Swapped out rather than moved: GCC 12 takes the move of an engaged optional for a
  // read of uninitialised storage.
  std::optional<T> answer;
  answer.swap(queue.front());
  queue.pop_front();
  return answer;
}
}  // namespace

// The cancel goes behind the answers already queued: after AnswerOpen("a") and CancelNext(kOpen),
// the first OpenFiles gives "a" and the second nullopt.
void ScriptedDialogs::CancelNext(Shown::Kind kind) {
  switch (kind) {
    case Shown::Kind::kOpen: opens_.push_back(std::nullopt); break;
    case Shown::Kind::kSave: saves_.push_back(std::nullopt); break;
    case Shown::Kind::kFolder: folders_.push_back(std::nullopt); break;
    case Shown::Kind::kInput: inputs_.push_back(std::nullopt); break;
    case Shown::Kind::kChoice: choices_.push_back(std::nullopt); break;
    case Shown::Kind::kMessage: messages_.push_back(MsgResult::kNo); break;
    // Not queued: every later ShellOpen fails until SetShellOpenResult(true).
    case Shown::Kind::kShellOpen: shellResult_ = false; break;
    // At 0, the first step with a count of 0 or more is already refused.
    case Shown::Kind::kProgress: cancels_.push_back({0, {}}); break;
    case Shown::Kind::kTextureForm: forms_.push_back(std::nullopt); break;
  }
}

std::vector<MessageRequest> ScriptedDialogs::messages() const {
  std::vector<MessageRequest> out;
  for (const Shown& s : shown_)
    if (s.kind == Shown::Kind::kMessage) out.push_back(s.message);
  return out;
}

QString ScriptedDialogs::lastMessage() const {
  for (auto it = shown_.rbegin(); it != shown_.rend(); ++it)
    if (it->kind == Shown::Kind::kMessage) return it->message.text;
  return {};
}

MsgResult ScriptedDialogs::Message(QWidget*, const MessageRequest& request) {
  Record(Shown::Kind::kMessage).message = request;
  MsgResult fallback = request.buttons == MsgButtons::kYesNo ? MsgResult::kNo : MsgResult::kOk;
  if (messages_.empty()) return fallback;
  MsgResult answer = messages_.front();
  messages_.pop_front();
  // The queued answer is used up by an OK box too. With a single kYes queued, an OK box followed
  // by a Yes/No question leaves the question its fallback, kNo.
  if (request.buttons == MsgButtons::kOk) return MsgResult::kOk;
  return answer == MsgResult::kYes ? MsgResult::kYes : MsgResult::kNo;
}

// A request without chosenFilter takes nothing from filters_, so the queued index waits for the
// next dialog that asks.
void ScriptedDialogs::TellFilter(const FileDialogRequest& request) {
  if (!request.chosenFilter) return;
  *request.chosenFilter = 0;
  if (filters_.empty()) return;
  *request.chosenFilter = filters_.front();
  filters_.pop_front();
}

std::optional<QStringList> ScriptedDialogs::OpenFiles(QWidget*, const FileDialogRequest& request) {
  Record(Shown::Kind::kOpen).file = request;
  TellFilter(request);
  return Take(opens_);
}

std::optional<QString> ScriptedDialogs::SaveFile(QWidget*, const FileDialogRequest& request) {
  Record(Shown::Kind::kSave).file = request;
  TellFilter(request);
  return Take(saves_);
}

// Records each step in the record of its dialog; cancelled from the queued step on.
class ScriptedDialogs::ScriptedProgress : public Progress {
 public:
  ScriptedProgress(ScriptedDialogs& owner, std::size_t record, std::optional<Cancel> cancel)
      : owner_(owner), record_(record), cancel_(std::move(cancel)) {}
  bool Step(int done, const QString& text) override {
    owner_.shown_[record_].steps.emplace_back(done, text);
    // Compared with less-than, so that work which skips the exact count is still cancelled: with
    // at 5 and steps 3 and 6, step 6 returns false.
    if (!cancel_ || done < cancel_->at) return true;
    // Emptied before it is called, so the code runs once although later steps come here again.
    if (cancel_->atStep) std::exchange(cancel_->atStep, {})();
    return false;
  }

 private:
  ScriptedDialogs& owner_;
  // An index, not a reference: a dialog shown during the work can make shown_ reallocate.
  std::size_t record_;
  std::optional<Cancel> cancel_;
};

std::unique_ptr<Progress> ScriptedDialogs::ShowProgress(QWidget*, const ProgressRequest& request) {
  Record(Shown::Kind::kProgress).progress = request;
  std::optional<Cancel> cancel;
  if (!cancels_.empty()) {
    cancel = std::move(cancels_.front());
    cancels_.pop_front();
  }
  return std::make_unique<ScriptedProgress>(*this, shown_.size() - 1, std::move(cancel));
}

std::optional<QString> ScriptedDialogs::BrowseForFolder(QWidget*, const FolderRequest& request) {
  Record(Shown::Kind::kFolder).folder = request;
  return Take(folders_);
}

std::optional<QString> ScriptedDialogs::InputQuery(QWidget*, const InputRequest& request) {
  Record(Shown::Kind::kInput).input = request;
  return Take(inputs_);
}

std::optional<int> ScriptedDialogs::Choose(QWidget*, const ChoiceRequest& request) {
  Record(Shown::Kind::kChoice).choice = request;
  return Take(choices_);
}

std::optional<TextureFormAnswer> ScriptedDialogs::TextureForm(QWidget*, const TextureFormRequest& request) {
  // Kept as an index because the check may itself show dialogs, which would append to shown_.
  const std::size_t record = shown_.size();
  Record(Shown::Kind::kTextureForm).form = request;
  for (;;) {
    std::optional<TextureFormAnswer> answer = Take(forms_);
    if (!answer) return std::nullopt;
    const QString refusal = request.check ? request.check(*answer) : QString();
    if (refusal.isEmpty()) return answer;
    shown_[record].refusals << refusal;
  }
}

bool ScriptedDialogs::ShellOpen(const QString& target) {
  Record(Shown::Kind::kShellOpen).target = target;
  return shellResult_;
}

}  // namespace platform
