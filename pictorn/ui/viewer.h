// fmViewer: a floating tool window that shows one decoded texture (or its alpha
// channel) at its own size. Each Draw command makes a new, independent viewer; closing
// one hides it and a 100 ms timer then destroys it.
#pragma once

#include <QTimer>
#include <QWidget>

#include "pictorn/dictionary/picture.h"

namespace pictorn {

class TfmViewer : public QWidget {
  Q_OBJECT
 public:
  TfmViewer();
  ~TfmViewer() override;

  // Sets the caption and client size, centres the window on the screen and decodes
  // texture Index of the open dictionary into ViewBitmap (the alpha view when Alpha).
  void DrawTex(int Index, bool Alpha);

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

  Picture24 viewBitmap_;
};

}  // namespace pictorn
