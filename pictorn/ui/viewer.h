// fmViewer: a floating tool window that shows one decoded texture, its alpha channel, or
// the texture over a checkerboard by its alpha. Each Draw command makes a new,
// independent viewer; closing one (also with Escape) hides it and a 100 ms timer then
// destroys it.
#pragma once

#include <QTimer>
#include <QWidget>

#include "pictorn/dictionary/dictionary.h"
#include "pictorn/dictionary/picture.h"

class QLabel;

namespace pictorn {

class TImage;

// What a viewer or the auto-view panel shows of a texture.
enum class TView { kTexture, kAlpha, kWithAlpha };

// "[Texture]", "[Alpha]", "[Texture with alpha]": the view as captions name it.
QString ViewName(TView view);
// Decodes texture of the file into picture in the view (the composition over the
// checkerboard for kWithAlpha).
void DecodeView(const std::string& fileName, const TTexture& texture, TView view, Picture24& picture);

class TfmViewer : public QWidget {
  Q_OBJECT
 public:
  // The distance between the corners of viewers drawn one after the other.
  static constexpr int kCascadeStep = 24;
  // The narrowest client area, so that the status line can be read beside a small
  // texture; the area beside the picture is a hatch.
  static constexpr int kMinClientWidth = 200;

  // owner: the main window, above which the viewer stays and with which it is destroyed.
  explicit TfmViewer(QWidget* owner = nullptr);
  ~TfmViewer() override;

  // Sets the caption, decodes texture Index of Dictionary (the main window's open one)
  // into the picture in the view, and sizes and places the window. The client area is
  // the picture at 1:1 above the status line (name, view, size and zoom); a picture
  // larger than the screen's available area opens zoomed to fit it. The first viewer
  // shown is centred on the screen; each one drawn while others are shown lies a cascade
  // step further down and to the right, starting over at the centre where the screen
  // ends; every one lies inside the available area.
  void DrawTex(const TDictionary& Dictionary, int Index, TView View);
  void DrawTex(const TDictionary& Dictionary, int Index, bool Alpha) {
    DrawTex(Dictionary, Index, Alpha ? TView::kAlpha : TView::kTexture);
  }

  const Picture24& ViewBitmap() const;
  TImage* Image() const { return imgView_; }
  QLabel* StatusLine() const { return lblStatus_; }
  QTimer* tmrDestroy;

  // The viewers that exist now, oldest first; DestroyAll frees them (at program end).
  static const QList<TfmViewer*>& Viewers();
  static void DestroyAll();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void FormCreate();
  void FormClose();
  void tmrDestroyTimer();
  void Cascade();
  // Sizes the client area to the picture at the zoom (within the available area) and
  // writes the status line.
  void FitWindowToZoom();
  void UpdateStatus();
  QString StatusText() const;
  // The width that shows the whole status line.
  int StatusWidth() const;

  TImage* imgView_;
  QLabel* lblStatus_;
  QString name_;
  TView view_ = TView::kTexture;
  int place_ = 0;  // in the cascade of shown viewers
};

}  // namespace pictorn
