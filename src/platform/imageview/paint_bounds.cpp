#include "platform/imageview/paint_bounds.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <limits>

namespace {
// A paint engine that draws nothing and only gathers the device rectangle of every primitive.
// Lines, rectangles and ellipses reach drawPath or drawPolygon through the defaults; text is
// measured from its font's glyph metrics, which costs far less than the default's glyph outlines.
class BoundsEngine final : public QPaintEngine {
 public:
  BoundsEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState&) override {}
  Type type() const override { return QPaintEngine::User; }

  void drawPath(const QPainterPath& path) override { add(path.boundingRect()); }
  void drawPolygon(const QPointF* points, int count, PolygonDrawMode) override {
    add(QPolygonF(QList<QPointF>(points, points + count)).boundingRect());
  }
  void drawTextItem(const QPointF& p, const QTextItem& item) override {
    const QRectF advance(p.x(), p.y() - item.ascent(), item.width(),
                         item.ascent() + item.descent());
    add(advance | QFontMetricsF(item.font()).boundingRect(item.text()).translated(p));
  }
  void drawPixmap(const QRectF& r, const QPixmap&, const QRectF&) override { add(r); }
  void drawImage(const QRectF& r, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {
    add(r);
  }

  QRect Bounds() const { return bounds_; }

 private:
  void add(const QRectF& r) {
    // Half the pen on each side, plus one pixel for antialiasing and rounding.
    const double pen = painter()->pen().style() == Qt::NoPen ? 0.0 : painter()->pen().widthF();
    const double margin = std::max(1.0, pen) / 2.0 + 1.0;
    const QRectF device =
        painter()->combinedTransform().mapRect(r).adjusted(-margin, -margin, margin, margin);
    bounds_ |= device.toAlignedRect();
  }

  QRect bounds_;
};

class BoundsDevice final : public QPaintDevice {
 public:
  QPaintEngine* paintEngine() const override { return &engine_; }
  QRect Bounds() const { return engine_.Bounds(); }

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth:
      case PdmHeight:
        return 1 << 20;
      case PdmWidthMM:
      case PdmHeightMM:
        return (1 << 20) * 254 / 960;
      case PdmDepth:
        return 32;
      case PdmDevicePixelRatio:
        return 1;
      case PdmDevicePixelRatioScaled:
        return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
      case PdmNumColors:
        return std::numeric_limits<int>::max();
      default:
        return 96;  // the dots per inch, logical and physical
    }
  }

 private:
  mutable BoundsEngine engine_;
};
}  // namespace

QRect PaintedBounds(const QPicture& picture) {
  BoundsDevice device;
  {
    QPainter painter(&device);
    painter.drawPicture(0, 0, picture);
  }
  return device.Bounds();
}
