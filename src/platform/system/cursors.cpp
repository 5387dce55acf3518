#include "platform/system/cursors.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <map>
#include <optional>

namespace {
// Images rather than QCursor objects are kept, so that nothing holding a platform pixmap
// outlives the application object.
struct CursorImage {
  QImage image;
  int hotX = 0;
  int hotY = 0;
};

std::map<int, CursorImage>& Table() {
  static std::map<int, CursorImage> table;
  return table;
}

int& ScreenCursorNumber() {
  static int number = crDefault;
  return number;
}

std::optional<Qt::CursorShape> StandardShape(int number) {
  switch (number) {
    case crDefault:
    case crArrow:
      return Qt::ArrowCursor;
    case crCross:
      return Qt::CrossCursor;
    case crIBeam:
      return Qt::IBeamCursor;
    case crHourGlass:
      return Qt::WaitCursor;
    case crSizeAll:
      return Qt::SizeAllCursor;
    default:
      return std::nullopt;
  }
}

QImage TransparentImage(int side) {
  QImage image(side, side, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  return image;
}

// Thin lines across the whole cursor, black with a white edge so that they show on any
// colour; the crossing itself is left open so that the pixel under it stays visible.
QImage ThinCrossImage(int side, int centre) {
  QImage image = TransparentImage(side);
  QPainter painter(&image);
  const auto lines = [&](const QColor& colour, int offset) {
    painter.setPen(QPen(colour, 0));
    for (const int d : {-offset, offset}) {
      painter.drawLine(centre + d, 0, centre + d, centre - 2);
      painter.drawLine(centre + d, centre + 2, centre + d, side - 1);
      painter.drawLine(0, centre + d, centre - 2, centre + d);
      painter.drawLine(centre + 2, centre + d, side - 1, centre + d);
    }
  };
  lines(Qt::white, 1);
  lines(Qt::black, 0);
  return image;
}

// A tilted eraser block: pink rubber at the working end (bottom left), a white sleeve.
QImage EraserImage() {
  QImage image = TransparentImage(20);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPolygonF rubber({{1, 14}, {6, 9}, {11, 14}, {6, 19}});
  const QPolygonF sleeve({{6, 9}, {13, 2}, {18, 7}, {11, 14}});
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(QColor(240, 150, 170));
  painter.drawPolygon(rubber);
  painter.setBrush(Qt::white);
  painter.drawPolygon(sleeve);
  return image;
}
}  // namespace

bool RegisterCursor(int number, const QString& imagePath, int hotX, int hotY) {
  const QImage image(imagePath);
  if (image.isNull()) return false;
  Table()[number] = {image, hotX, hotY};
  return true;
}

void RegisterPlatformCursors() {
  constexpr int kCrossSide = 32;
  constexpr int kCrossCentre = 15;
  Table()[crThinCross] = {ThinCrossImage(kCrossSide, kCrossCentre), kCrossCentre, kCrossCentre};
  Table()[crEraser] = {EraserImage(), 2, 15};
}

QCursor CursorFor(int number) {
  if (const auto shape = StandardShape(number)) return QCursor(*shape);
  const auto found = Table().find(number);
  if (found == Table().end()) return QCursor(Qt::ArrowCursor);
  const CursorImage& c = found->second;
  return QCursor(QPixmap::fromImage(c.image), c.hotX, c.hotY);
}

void SetScreenCursor(int number) {
  while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
  ScreenCursorNumber() = number;
  if (number != crDefault) QGuiApplication::setOverrideCursor(CursorFor(number));
}

int ScreenCursor() {
  return ScreenCursorNumber();
}
