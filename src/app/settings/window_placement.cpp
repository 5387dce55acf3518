/*
 * Picks a screen for a stored window rectangle by overlap area, then fits the size and lastly the
 * position, since clamping the position needs the final width and height. ScreenAreas puts the
 * primary screen first, and PlaceOnScreens turns that order into its fallback: the first area wins
 * ties and takes windows that overlap nothing. No state is kept between calls, so a change of
 * screens shows up only in a fresh list from ScreenAreas.
 */
#include "app/settings/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace {
// The overlap of the span [start, start + length) with [areaStart, areaStart + areaLength),
// in 64 bits: stored values may be anything an integer holds.
long long SpanOverlap(long long start, long long length, long long areaStart,
                      long long areaLength) {
  const long long from = std::max(start, areaStart);
  const long long to = std::min(start + length, areaStart + areaLength);
  // Spans that are apart give a negative difference. Without the floor at 0, two negative spans
  // would multiply to a positive area in Overlap.
  return std::max(0LL, to - from);
}

long long Overlap(const QPoint& topLeft, const QSize& size, const QRect& area) {
  return SpanOverlap(topLeft.x(), std::max(0, size.width()), area.x(), area.width()) *
         SpanOverlap(topLeft.y(), std::max(0, size.height()), area.y(), area.height());
}

// start moved so that [start, start + length) lies in the area's span, or onto the area's
// start when it is longer than that.
int ClampStart(int start, int length, int areaStart, int areaLength) {
  // The largest start that still fits: an area from 0 of length 1920 and a window of 800 give
  // 1120, so a start of 1500 becomes 1120.
  const long long last = static_cast<long long>(areaStart) + areaLength - length;
  if (last <= areaStart) return areaStart;
  return static_cast<int>(std::clamp<long long>(start, areaStart, last));
}
}  // namespace

QList<QRect> ScreenAreas() {
  QList<QRect> areas;
  QScreen* primary = QGuiApplication::primaryScreen();
  if (primary) areas.append(primary->availableGeometry());
  for (QScreen* screen : QGuiApplication::screens()) {
    if (screen != primary) areas.append(screen->availableGeometry());
  }
  return areas;
}

QSize FitSize(const QSize& size, const QRect& area, const QSize& minimum) {
  const QSize floor = minimum.expandedTo(QSize(1, 1));
  // The minimum is applied last, so it wins over the area when the two conflict.
  return size.boundedTo(area.size()).expandedTo(floor);
}

QRect CentredOn(const QSize& size, const QRect& area) {
  return QRect(QPoint(area.x() + (area.width() - size.width()) / 2,
                      area.y() + (area.height() - size.height()) / 2),
               size);
}

QRect PlaceOnScreens(const QPoint& topLeft, const QSize& size, const QList<QRect>& areas,
                     const QSize& minimum) {
  if (areas.isEmpty()) return QRect(topLeft, size);
  const QRect* best = &areas.front();
  long long bestOverlap = Overlap(topLeft, size, *best);
  for (const QRect& area : areas) {
    const long long overlap = Overlap(topLeft, size, area);
    // Strictly greater, so equal overlaps keep the earlier area.
    if (overlap > bestOverlap) {
      best = &area;
      bestOverlap = overlap;
    }
  }
  const QSize fitted = FitSize(size, *best, minimum);
  return QRect(QPoint(ClampStart(topLeft.x(), fitted.width(), best->x(), best->width()),
                      ClampStart(topLeft.y(), fitted.height(), best->y(), best->height())),
               fitted);
}
