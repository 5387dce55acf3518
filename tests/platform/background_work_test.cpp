// Work off the GUI thread: what its reports bring to the calling thread, what its failure
// does there; and the heap that keeps what an open frees for the next one.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/controls/background_work.h"
#include "platform/controls/tarnwick_application.h"

namespace {

struct ReportCase {
  const char* name;
  int first;    // the first percent reported
  int repeats;  // how often the work reports each percent (a band of a file each time)
};

// However the work reports, the caller sees rising values on its own thread, enough of them
// to move a bar, and the last is the whole.
TEST(BackgroundWorkTest, ReportsReachTheCallerRisingAndEndWithTheWhole) {
  const ReportCase cases[] = {{"each percent once", 0, 1},
                              {"each percent for many bands", 0, 7},
                              {"the whole just past the last value passed on", 1, 1}};
  for (const ReportCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> seen;
    bool onCaller = true;
    RunWhilePainting(
        [&](const PercentReport& report) {
          for (int percent = c.first; percent <= 100; ++percent)
            for (int i = 0; i < c.repeats; ++i) report(percent);
        },
        [&](int percent) {
          onCaller = onCaller && QThread::currentThread() == QCoreApplication::instance()->thread();
          seen.push_back(percent);
        });
    EXPECT_TRUE(onCaller);
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << "no value twice";
    EXPECT_EQ(seen.back(), 100);
    EXPECT_GE(std::count_if(seen.begin(), seen.end(), [](int p) { return p > 0 && p < 100; }), 3);
  }
}

TEST(BackgroundWorkTest, WhatTheWorkThrowsIsThrownToTheCaller) {
  EXPECT_THROW(RunWhilePainting(
                   [](const PercentReport& report) {
                     report(50);
                     throw std::runtime_error("the disk is full");
                   },
                   [](int) {}),
               std::runtime_error);
}

long PagesFaultedByThisThread() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_minflt;
}

// A picture's worth of bitmap tiles, each written once.
std::vector<std::unique_ptr<char[]>> Tiles(std::size_t count, std::size_t size) {
  std::vector<std::unique_ptr<char[]>> tiles;
  for (std::size_t i = 0; i < count; ++i) tiles.push_back(std::make_unique<char[]>(size));
  return tiles;
}

// The next picture takes the pages the last one freed instead of faulting new ones in. The
// picture is larger than glibc's own largest trim threshold, which would hand it back.
TEST(OneHeapTest, APictureFreedLeavesItsPagesForTheNext) {
  const OneHeap heap;
  constexpr std::size_t kTile = 16 * 1024;
  constexpr std::size_t kTiles = 96 * 1024 * 1024 / kTile;
  Tiles(kTiles, kTile);
  const long before = PagesFaultedByThisThread();
  const auto next = Tiles(kTiles, kTile);
  const long pages = static_cast<long>(kTile * kTiles / 4096);
  EXPECT_LT(PagesFaultedByThisThread() - before, pages / 10);
}

}  // namespace
