#include "tools/smooth_stroke.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {
constexpr std::size_t kKept = 4;  // the curve of a segment needs one point each side
constexpr int kMaxFlatteningSteps = 512;

double Distance(QPointF a, QPointF b) {
  return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// p mirrored across the perpendicular bisector of a-b: the stand-in for the missing neighbour
// at a stroke's end, so that the end segment bends like its neighbour (on a circle it lands
// exactly where the missing point would have been).
QPointF MirroredAcrossBisector(QPointF p, QPointF a, QPointF b) {
  const QPointF u = (b - a) / Distance(a, b);
  const QPointF mid = (a + b) / 2;
  const double along = QPointF::dotProduct(p - mid, u);
  return p - 2 * along * u;
}

// The centripetal Catmull-Rom segment from p1 to p2 in Hermite form, s in 0..1.
class Segment {
 public:
  Segment(QPointF p0, QPointF p1, QPointF p2, QPointF p3) : p1_(p1), p2_(p2) {
    const double d01 = std::sqrt(Distance(p0, p1));
    const double d12 = std::sqrt(Distance(p1, p2));
    const double d23 = std::sqrt(Distance(p2, p3));
    m1_ = ((p1 - p0) / d01 - (p2 - p0) / (d01 + d12) + (p2 - p1) / d12) * d12;
    m2_ = ((p2 - p1) / d12 - (p3 - p1) / (d12 + d23) + (p3 - p2) / d23) * d12;
  }
  QPointF At(double s) const {
    const double s2 = s * s;
    const double s3 = s2 * s;
    return (2 * s3 - 3 * s2 + 1) * p1_ + (s3 - 2 * s2 + s) * m1_ + (3 * s2 - 2 * s3) * p2_ +
           (s3 - s2) * m2_;
  }

 private:
  QPointF p1_, p2_, m1_, m2_;
};

QPoint Pixel(QPointF p) {
  return {static_cast<int>(std::lround(p.x())), static_cast<int>(std::lround(p.y()))};
}
}  // namespace

void SmoothStroke::Start(StrokePoint p, Spacing spacing) {
  points_ = {p};
  spacing_ = std::move(spacing);
}

std::vector<StrokeDab> SmoothStroke::Add(StrokePoint p) {
  if (points_.empty() || points_.back().at == p.at) return {};
  points_.push_back(p);
  if (points_.size() > kKept) points_.erase(points_.begin());
  if (points_.size() < 3) return {};
  return segment(points_.size() - 3);
}

std::vector<StrokeDab> SmoothStroke::Finish() {
  std::vector<StrokeDab> dabs;
  if (Pending()) dabs = segment(points_.size() - 2);
  points_.clear();
  return dabs;
}

std::vector<StrokeDab> SmoothStroke::segment(std::size_t from) const {
  const StrokePoint& a = points_[from];
  const StrokePoint& b = points_[from + 1];
  const bool hasBefore = from > 0;
  const bool hasAfter = from + 2 < points_.size();
  std::array<QPointF, 4> control{{{}, a.at, b.at, {}}};
  if (hasBefore) control[0] = points_[from - 1].at;
  if (hasAfter) control[3] = points_[from + 2].at;
  // A stroke of two points has no bend to follow: its one segment is straight.
  if (!hasBefore && !hasAfter) {
    control[0] = 2 * a.at - b.at;
    control[3] = 2 * b.at - a.at;
  } else if (!hasBefore) {
    control[0] = MirroredAcrossBisector(control[3], a.at, b.at);
  } else if (!hasAfter) {
    control[3] = MirroredAcrossBisector(control[0], a.at, b.at);
  }
  const Segment curve(control[0], control[1], control[2], control[3]);

  // The curve flattened finely enough that its polygon is within a small fraction of a pixel,
  // then walked by arc length so that the dabs lie evenly along it.
  const auto steps = static_cast<std::size_t>(
      std::clamp(static_cast<int>(std::ceil(Distance(a.at, b.at))), 4, kMaxFlatteningSteps));
  std::vector<QPointF> polygon(steps + 1);
  std::vector<double> lengthTo(steps + 1, 0.0);
  for (std::size_t k = 0; k <= steps; ++k) {
    polygon[k] = curve.At(static_cast<double>(k) / static_cast<double>(steps));
    if (k > 0) lengthTo[k] = lengthTo[k - 1] + Distance(polygon[k - 1], polygon[k]);
  }
  const double length = lengthTo.back();
  const double spacing = std::max(1.0, spacing_(std::min(a.pressure, b.pressure)));
  const int count = std::max(1, static_cast<int>(std::ceil(length / spacing)));
  std::vector<StrokeDab> dabs;
  dabs.reserve(static_cast<std::size_t>(count));
  std::size_t piece = 1;
  for (int i = 1; i <= count; ++i) {
    const double wanted = length * i / count;
    while (piece < steps && lengthTo[piece] < wanted) ++piece;
    const double pieceLength = lengthTo[piece] - lengthTo[piece - 1];
    const double f = pieceLength > 0 ? (wanted - lengthTo[piece - 1]) / pieceLength : 1.0;
    const QPointF at = polygon[piece - 1] + f * (polygon[piece] - polygon[piece - 1]);
    const double s = (static_cast<double>(piece - 1) + f) / static_cast<double>(steps);
    dabs.push_back({Pixel(at), a.pressure + s * (b.pressure - a.pressure)});
  }
  return dabs;
}
