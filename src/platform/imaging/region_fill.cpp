#include "platform/imaging/region_fill.h"

#include <algorithm>
#include <cstdlib>

#include "platform/imaging/bitmap.h"

namespace {
constexpr int kTile = Bitmap::kTileSize;
}

RegionFill::RegionFill(const Bitmap& bitmap, int seedX, int seedY, int tolerance)
    : bitmap_(bitmap), tolerance_(std::max(0, tolerance)) {
  if (!bitmap.Rect().contains(seedX, seedY)) return;
  const QRgb seed = bitmap.Pixel(seedX, seedY);
  red_ = qRed(seed);
  green_ = qGreen(seed);
  blue_ = qBlue(seed);
  // An explicit stack of row segments still to look at: no recursion, whatever the region.
  pending_.push_back({seedY, seedX, seedX});
  while (!pending_.empty()) {
    const Segment segment = pending_.back();
    pending_.pop_back();
    scan(segment);
  }
}

bool RegionFill::inTolerance(QRgb p) const {
  return std::abs(qRed(p) - red_) <= tolerance_ && std::abs(qGreen(p) - green_) <= tolerance_ &&
         std::abs(qBlue(p) - blue_) <= tolerance_;
}

bool RegionFill::matches(int x, int y) const {
  return inTolerance(*bitmap_.rowAt(x, y, row_));
}

// The leftmost pixel of the matching run that ends at x, x included.
int RegionFill::extendLeft(int x, int y) const {
  while (x > 0) {
    const QRgb* row = bitmap_.rowAt(x - 1, y, row_);
    const int n = (x - 1) % kTile + 1;  // pixels from x - 1 back to the tile's start
    for (int i = 0; i < n; ++i) {
      if (!inTolerance(*(row - i))) return x - i;
    }
    x -= n;
  }
  return 0;
}

// The rightmost pixel of the matching run that starts at x, x included.
int RegionFill::extendRight(int x, int y) const {
  const int width = bitmap_.Width();
  ++x;
  while (x < width) {
    const QRgb* row = bitmap_.rowAt(x, y, row_);
    const int n = std::min(kTile - x % kTile, width - x);
    for (int i = 0; i < n; ++i) {
      if (!inTolerance(row[i])) return x + i - 1;
    }
    x += n;
  }
  return width - 1;
}

int RegionFill::firstMatch(int x1, int x2, int y) const {
  for (int x = x1; x <= x2; ++x) {
    if (matches(x, y)) return x;
  }
  return x2 + 1;
}

// Finds the unvisited matching pixels of row segment.y between segment.x1 and segment.x2,
// takes the whole runs they belong to into the region and queues the rows above and below.
void RegionFill::scan(const Segment& segment) {
  const int y = segment.y;
  std::vector<Run>& runs = rows_[y];
  int x = segment.x1;
  while (x <= segment.x2) {
    auto next = std::lower_bound(runs.begin(), runs.end(), x,
                                 [](const Run& run, int value) { return run.x2 < value; });
    if (next != runs.end() && next->x1 <= x) {
      x = next->x2 + 1;
      continue;
    }
    const int limit = std::min(segment.x2, next != runs.end() ? next->x1 - 1 : segment.x2);
    const int start = firstMatch(x, limit, y);
    if (start > limit) {
      x = limit + 1;
      continue;
    }
    // Runs are maximal, so a run never reaches into another one of its row.
    const Run run{extendLeft(start, y), extendRight(start, y)};
    addRun(y, runs, next, run);
    x = run.x2 + 1;
  }
  if (runs.empty()) rows_.erase(y);
}

void RegionFill::addRun(int y, std::vector<Run>& runs, std::vector<Run>::iterator at, Run run) {
  runs.insert(at, run);
  bounds_ |= QRect(QPoint(run.x1, y), QPoint(run.x2, y));
  if (y > 0) pending_.push_back({y - 1, run.x1, run.x2});
  if (y + 1 < bitmap_.Height()) pending_.push_back({y + 1, run.x1, run.x2});
}

void RegionFill::Apply(Bitmap& bitmap, const std::function<void(QRgb*, int)>& change,
                       bool changesAlpha, const std::function<void(int)>& progress) const {
  if (IsEmpty()) return;
  if (changesAlpha) bitmap.switchAlphaOn();
  int done = 0;
  for (const auto& [y, runs] : rows_) {
    for (const Run& run : runs) {
      for (int x = run.x1; x <= run.x2;) {
        const int n = std::min(kTile - x % kTile, run.x2 + 1 - x);
        change(bitmap.writableRowAt(x, y), n);
        x += n;
      }
    }
    if (progress) progress(++done);
  }
  bitmap.AddDamage(bounds_);
}
