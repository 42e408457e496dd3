// Helpers of the small fixed-size windows (options dialogs, about boxes, the splash).
#pragma once

#include <QFont>
#include <QString>
#include <QWidget>
#include <functional>

class QDialog;
class QLabel;
class QPushButton;

namespace platform {

// Their font: their controls are placed for a font about 11 pixels high, smaller than
// the desktop's usual one, so that their texts fit the places they were given.
QFont DesignFont();

// Centres a top-level window on its screen by its outer size: left = screen width div 2
// - window width div 2, top likewise.
void CentreOnScreen(QWidget* window);

// Creates a control of class T with its caption, names it and puts it at its place in
// its parent.
template <typename T>
T* Place(QWidget* parent, const char* name, const QString& caption, int left, int top, int width, int height) {
  auto* control = new T(caption, parent);
  control->setObjectName(name);
  control->setGeometry(left, top, width, height);
  return control;
}

// A web link of the about boxes: a label with its text centred, blue and underlined,
// with the hand cursor; a click of the left button runs onClick under the error report.
QLabel* PlaceLink(QWidget* parent, const char* name, const QString& text, int left, int top, int width, int height,
                  std::function<void()> onClick);

// The keys of a small dialog as desktop dialogs have them: Return presses the default
// button (or the button that has the focus), Escape cancels, and when the dialog shows
// it becomes the active window, with the focus on first, drawn as keyboard focus. A
// group of radio buttons is one stop of Tab, taken by its checked button; the arrow keys
// move within it. defaultButton and first may be null (a dialog without buttons).
void SetUpDialogKeys(QDialog* dialog, QPushButton* defaultButton, QWidget* first);

}  // namespace platform
