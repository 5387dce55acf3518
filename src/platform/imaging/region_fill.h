#pragma once
// The connected region of a flood fill, found by a scanline fill on the bitmap's tile rows.
//
// The region is the set of pixels 4-connected to the seed whose red, green and blue each differ
// from the seed pixel's by at most the tolerance (alpha does not count). It is kept as sorted
// runs per row, so that the work and the memory follow the region, not the bitmap: a region
// that is one colour over a whole row costs one run for that row.
#include <QRect>
#include <QRgb>
#include <functional>
#include <map>
#include <vector>

#include "platform/imaging/bitmap.h"

class RegionFill {
 public:
  struct Run {
    int x1;  // first pixel
    int x2;  // last pixel
  };

  // A seed outside the bitmap gives an empty region.
  RegionFill(const Bitmap& bitmap, int seedX, int seedY, int tolerance);

  bool IsEmpty() const { return rows_.empty(); }
  QRect Bounds() const { return bounds_; }
  int RowCount() const { return static_cast<int>(rows_.size()); }

  // Calls change on the pixels of the region, a run of one tile row at a time, row by row
  // from the top; progress (when set) gets the number of rows done after each row. With
  // changesAlpha the bitmap's alpha channel is switched on first.
  void Apply(Bitmap& bitmap, const std::function<void(QRgb* pixels, int count)>& change,
             bool changesAlpha, const std::function<void(int rowsDone)>& progress) const;

 private:
  struct Segment {
    int y;
    int x1;
    int x2;
  };

  bool inTolerance(QRgb pixel) const;
  bool matches(int x, int y) const;
  int extendLeft(int x, int y) const;
  int extendRight(int x, int y) const;
  int firstMatch(int x1, int x2, int y) const;  // x2 + 1 when none
  void scan(const Segment& segment);
  void addRun(int y, std::vector<Run>& runs, std::vector<Run>::iterator at, Run run);

  const Bitmap& bitmap_;
  mutable Bitmap::RowBuffer row_;  // the row last read, when its tile is packed
  int tolerance_;
  int red_ = 0;
  int green_ = 0;
  int blue_ = 0;
  std::map<int, std::vector<Run>> rows_;
  std::vector<Segment> pending_;
  QRect bounds_;
};
