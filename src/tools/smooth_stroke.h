#pragma once
// The path of a brush or eraser stroke: a centripetal Catmull-Rom curve through the pointer's
// points, so that a fast circle comes out round and not as a polygon, with dabs laid along it
// at the spacing of the straight stroke rule (a quarter of the size, at least one pixel).
//
// A curve segment needs the point after its end, so each segment is laid one point late: the
// newest segment waits for the next point or for Finish, which the release calls. Points are
// in the current layer's bitmap pixels; pressure is the stylus's, 0..1 (1 for a mouse).
#include <QPoint>
#include <QPointF>
#include <functional>
#include <vector>

struct StrokePoint {
  QPointF at;
  double pressure = 1.0;
};

// One dab of a stroke: its pixel and the pressure at that place of the path.
struct StrokeDab {
  QPoint centre;
  double pressure = 1.0;
};

class SmoothStroke {
 public:
  // Distance between dabs for a pressure, in pixels.
  using Spacing = std::function<double(double pressure)>;

  // The press: the stroke begins at p (the caller lays its dab).
  void Start(StrokePoint p, Spacing spacing);
  // A new pointer point: the dabs of the segment before it (none while the stroke has only its
  // first two points). A point where the last one was is left out.
  std::vector<StrokeDab> Add(StrokePoint p);
  // The release: the dabs of the segment that was waiting; the stroke is then over.
  std::vector<StrokeDab> Finish();
  bool Pending() const { return points_.size() >= 2; }
  bool Active() const { return !points_.empty(); }

 private:
  // Dabs from points_[from] to points_[from + 1], its start left out (laid before).
  std::vector<StrokeDab> segment(std::size_t from) const;

  std::vector<StrokePoint> points_;  // the last four at most
  Spacing spacing_;
};
