// The application's default error report: failures that end an operation are caught
// in one place, at the edge of each event handler, and shown in a stop box whose
// caption is the application title.
#pragma once

#include <QString>
#include <exception>
#include <functional>

#include "platform/core/errors.h"

class QWidget;

namespace platform {

// The application title: the caption of the default error report and of the task bar.
void SetApplicationTitle(const QString& title);
QString ApplicationTitle();

// Shows the default error report for an exception (the message with a full stop added).
void ShowErrorReport(const std::exception& error, QWidget* owner = nullptr);

// Runs one event handler; a failure ends it and is shown in the default error report.
// Returns false when the handler ended by a failure.
bool RunHandler(const std::function<void()>& handler, QWidget* owner = nullptr);

// A failure raised again with the file or entry it happened to named after its text.
class NamedFailure : public AppError {
 public:
  using AppError::AppError;
};

// Runs work; a failure it raises goes on to the report with its subject named, as in
// "Read beyond end of file (/games/gta3/models/generic.txd)", unless its text names it
// already ("Cannot open file ...", a file error that names its file or says what was
// done) or an inner call has named its own subject.
void NameFailures(const QString& subject, const std::function<void()>& work);
// The same inside a catch block: raises the exception being handled again, named.
[[noreturn]] void RethrowNamed(const QString& subject);

// The subject of an archive entry's failure: entry 'name'.
QString EntrySubject(const QString& name);

}  // namespace platform
