/*
 * Turns exceptions into stop boxes and adds to their text the subject they concern. NameFailures
 * passes whatever its work throws to RethrowNamed, which raises it again, named where needed.
 * RunHandler, at the outer edge, catches what arrives and shows it through ShowErrorReport under
 * the stored title.
 */
#include "platform/qt/error_report.h"

#include "platform/core/errors.h"
#include "platform/qt/dialogs.h"

namespace platform {

namespace {
// Kept apart from Qt's application display name, which Qt appends to window captions.
QString& Title() {
  static QString title;
  return title;
}
}  // namespace

void SetApplicationTitle(const QString& title) { Title() = title; }

QString ApplicationTitle() { return Title(); }

void ShowErrorReport(const std::exception& error, QWidget* owner) {
  QString text = QString::fromStdString(ErrorReportText(error.what()));
  dialogs().Message(owner, MessageRequest{MsgType::kStop, MsgButtons::kOk, text, ApplicationTitle()});
}

void RethrowNamed(const QString& subject) {
  try {
    // Needs an exception in flight, else the program terminates. One that no handler below
    // matches, such as std::bad_alloc, leaves unchanged.
    throw;
  } catch (const NamedFailure&) {
    // Caught ahead of its base AppError, so the innermost subject stays the only one added.
    throw;
  } catch (const InOutError& e) {
    // A file error that says more than its code's text was named where it happened.
    if (e.what() != InOutErrorText(e.code())) throw;
    const std::string named = subject.toStdString();
    if (named.empty()) throw;
    throw NamedFailure(std::string(e.what()) + " (" + named + ")");
  } catch (const AppError& e) {
    const std::string text = e.what();
    const std::string named = subject.toStdString();
    if (named.empty() || text.find(named) != std::string::npos) throw;
    throw NamedFailure(text + " (" + named + ")");
  }
}

void NameFailures(const QString& subject, const std::function<void()>& work) {
  try {
    work();
  } catch (...) {
    RethrowNamed(subject);
  }
}

QString EntrySubject(const QString& name) { return QStringLiteral("entry '") + name + "'"; }

bool RunHandler(const std::function<void()>& handler, QWidget* owner) {
  try {
    handler();
    return true;
  } catch (const std::bad_alloc&) {
    // std::bad_alloc derives from std::exception, so its handler must come first to give this
    // fixed text.
    ShowErrorReport(std::runtime_error("Out of memory"), owner);
  } catch (const std::exception& e) {
    ShowErrorReport(e, owner);
  }
  return false;
}

}  // namespace platform
