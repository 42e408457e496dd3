// The zoom of Pictorn's picture views: the scale of a picture pixel on the screen, in
// fixed steps for the keys and the wheel, or whatever makes a picture fit its area.
#pragma once

#include <QSize>
#include <QString>
#include <algorithm>
#include <cmath>

namespace pictorn {

inline constexpr double kZoomSteps[] = {1.0 / 16, 1.0 / 8, 1.0 / 4, 1.0 / 3, 1.0 / 2, 2.0 / 3, 1,
                                        2,        3,       4,       6,       8,       12,      16};
inline constexpr double kMinZoom = kZoomSteps[0];
inline constexpr double kMaxZoom = kZoomSteps[std::size(kZoomSteps) - 1];

// The first step above zoom (the largest step stays); from a zoom between steps, the
// next one up.
inline double ZoomIn(double zoom) {
  for (double step : kZoomSteps)
    if (step > zoom * 1.0001) return step;
  return kMaxZoom;
}

// The first step below zoom (the smallest stays).
inline double ZoomOut(double zoom) {
  for (auto it = std::rbegin(kZoomSteps); it != std::rend(kZoomSteps); ++it)
    if (*it < zoom * 0.9999) return *it;
  return kMinZoom;
}

// The largest zoom at which the whole picture fits the area, within the steps' range; 1
// for an empty picture or area.
inline double FitZoom(QSize picture, QSize area) {
  if (picture.isEmpty() || area.isEmpty()) return 1;
  const double fit = std::min(double(area.width()) / picture.width(), double(area.height()) / picture.height());
  return std::clamp(fit, kMinZoom, kMaxZoom);
}

// The picture's size on the screen at a zoom (at least one pixel each way when it has
// any).
inline QSize ZoomedSize(QSize picture, double zoom) {
  if (picture.isEmpty()) return {std::max(picture.width(), 0), std::max(picture.height(), 0)};
  return {std::max(1, int(std::floor(picture.width() * zoom + 0.0001))),
          std::max(1, int(std::floor(picture.height() * zoom + 0.0001)))};
}

// "100%", "33%", "1600%": the zoom as the status line shows it.
inline QString ZoomText(double zoom) { return QString::number(std::lround(zoom * 100)) + "%"; }

}  // namespace pictorn
