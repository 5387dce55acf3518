// Items made on several threads and taken in order.
#include "platform/system/parallel_in_order.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace {

// Every item is made once and taken in order after it was made, with never more than `ahead`
// made and not yet taken; one thread or many.
TEST(ParallelInOrder, TakesEveryItemInOrderAndMakesFewAhead) {
  for (const int threads : {1, 2, 7}) {
    SCOPED_TRACE(threads);
    constexpr int kCount = 200;
    constexpr int kAhead = 3;
    std::vector<std::atomic<int>> made(kCount);
    std::atomic<int> taken{0};
    std::mutex mutex;
    int farthest = 0;  // the most items made ahead of the last one taken
    std::vector<int> order;
    const bool done = ParallelInOrder(
        kCount, threads, kAhead,
        [&](int i) {
          made[static_cast<std::size_t>(i)]++;
          std::lock_guard lock(mutex);
          farthest = std::max(farthest, i - taken.load());
        },
        [&](int i) {
          EXPECT_EQ(made[static_cast<std::size_t>(i)].load(), 1);
          order.push_back(i);
          taken = i + 1;
          return true;
        });
    EXPECT_TRUE(done);
    ASSERT_EQ(order.size(), static_cast<std::size_t>(kCount));
    for (int i = 0; i < kCount; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
    EXPECT_LT(farthest, kAhead);
  }
}

// Take refusing an item stops the work; a failing make is rethrown and its item never taken.
TEST(ParallelInOrder, StopsWhenTakeRefusesAndRethrowsWhatMakeThrows) {
  for (const int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    std::atomic<int> last{-1};
    const bool done = ParallelInOrder(
        1000, threads, 2, [&](int i) { last = std::max(last.load(), i); },
        [](int i) { return i < 10; });
    EXPECT_FALSE(done);
    EXPECT_LT(last.load(), 10 + 2 + threads);

    std::vector<int> takenItems;
    std::mutex mutex;
    EXPECT_THROW(ParallelInOrder(
                     50, threads, 4,
                     [](int i) {
                       if (i == 5) throw std::runtime_error("no");
                     },
                     [&](int i) {
                       std::lock_guard lock(mutex);
                       takenItems.push_back(i);
                       return true;
                     }),
                 std::runtime_error);
    for (const int i : takenItems) EXPECT_LT(i, 5);
  }
}

}  // namespace
