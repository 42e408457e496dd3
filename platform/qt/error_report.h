// The application's default error report: failures that end an operation are caught
// in one place, at the edge of each event handler, and shown in a stop box whose
// caption is the application title.
#pragma once

#include <QString>
#include <exception>
#include <functional>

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

}  // namespace platform
