// fmViewer: a floating tool window that shows one decoded texture (or its alpha
// channel) at its own size. Each Draw command makes a new, independent viewer; closing
// one hides it and a 100 ms timer then destroys it.
#pragma once

#include <QTimer>
#include <QWidget>

#include "pictorn/dictionary/dictionary.h"
#include "pictorn/dictionary/picture.h"

namespace pictorn {

class TfmViewer : public QWidget {
  Q_OBJECT
 public:
  // The distance between the corners of viewers drawn one after the other.
  static constexpr int kCascadeStep = 24;

  // owner: the main window, above which the viewer stays and with which it is destroyed.
  explicit TfmViewer(QWidget* owner = nullptr);
  ~TfmViewer() override;

  // Sets the caption and client size, places the window and decodes texture Index of
  // Dictionary (the main window's open one) into ViewBitmap (the alpha view when Alpha). The client area is the
  // texture's size, widened where the texture is narrower than the caption's texture
  // name and view, beside the picture in black. The first viewer shown is centred on the
  // screen; each one drawn while others are shown lies a cascade step further down and
  // to the right, starting over at the centre where the screen ends.
  void DrawTex(const TDictionary& Dictionary, int Index, bool Alpha);
  // The smallest client width that shows the start of a caption, up to " - Pictorn".
  static int CaptionWidth(const QString& caption);

  const Picture24& ViewBitmap() const { return viewBitmap_; }
  QTimer* tmrDestroy;

  // The viewers that exist now, oldest first; DestroyAll frees them (at program end).
  static const QList<TfmViewer*>& Viewers();
  static void DestroyAll();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void FormCreate();
  void FormClose();
  void FormPaint();
  void tmrDestroyTimer();
  void Cascade();

  Picture24 viewBitmap_;
  int place_ = 0;  // in the cascade of shown viewers
};

}  // namespace pictorn
