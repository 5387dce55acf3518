/*
 * Maker threads claim item numbers from a shared counter while the calling thread takes the
 * results in order. One mutex guards the counters, the made flags, the stop flag and the first
 * failure, and one condition variable wakes both sides. Both callbacks run without the mutex, so
 * makers can work side by side. The caller joins all makers before it rethrows a failure.
 */
#include "platform/system/parallel_in_order.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace {

class InOrder {
 public:
  InOrder(int count, int ahead, const std::function<void(int)>& make,
          const std::function<bool(int)>& take)
      : count_(count),
        ahead_(std::max(1, ahead)),
        made_(static_cast<std::size_t>(count), false),
        make_(make),
        take_(take) {}

  // Items are started in order, never more than `ahead` past the last one taken.
  void Make() {
    for (;;) {
      std::unique_lock lock(mutex_);
      // With ahead_ 2 and taken_ 3, item 4 may start, but item 5 waits until item 3 has been
      // taken.
      changed_.wait(lock, [&] { return stop_ || next_ >= count_ || next_ < taken_ + ahead_; });
      if (stop_ || next_ >= count_) return;
      const int item = next_++;
      lock.unlock();
      try {
        make_(item);
      } catch (...) {
        Fail(std::current_exception());
        return;
      }
      lock.lock();
      // vector<bool> packs its flags into shared words, so even writes for different items need
      // the mutex.
      made_[static_cast<std::size_t>(item)] = true;
      changed_.notify_all();
    }
  }

  // False when take asked to stop or an item failed.
  bool Take() {
    for (int item = 0; item < count_; ++item) {
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return stop_ || made_[static_cast<std::size_t>(item)]; });
        if (stop_) return false;
      }
      bool goOn = false;
      try {
        goOn = take_(item);
      } catch (...) {
        Fail(std::current_exception());
        return false;
      }
      std::lock_guard lock(mutex_);
      taken_ = item + 1;
      // A maker may have failed while take ran: its stop stands.
      stop_ = stop_ || !goOn;
      changed_.notify_all();
      if (stop_) return false;
    }
    return true;
  }

  void RethrowFailure() const {
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  void Fail(std::exception_ptr failure) {
    std::lock_guard lock(mutex_);
    // Only the first failure is kept; later ones from other threads are dropped.
    if (!failure_) failure_ = failure;
    stop_ = true;
    changed_.notify_all();
  }

  const int count_;
  const int ahead_;
  std::vector<bool> made_;
  const std::function<void(int)>& make_;
  const std::function<bool(int)>& take_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int next_ = 0;
  int taken_ = 0;
  bool stop_ = false;
  std::exception_ptr failure_;
};

}  // namespace

int HardwareThreads() {
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

bool ParallelInOrder(int count, int threads, int ahead, const std::function<void(int)>& make,
                     const std::function<bool(int)>& take) {
  if (threads <= 1 || count <= 1) {
    for (int item = 0; item < count; ++item) {
      make(item);
      if (!take(item)) return false;
    }
    return true;
  }
  InOrder work(count, ahead, make, take);
  std::vector<std::thread> makers;
  for (int i = 0; i < std::min(threads, count); ++i) makers.emplace_back([&work] { work.Make(); });
  const bool taken = work.Take();
  // The makers use work by reference, so they must end before this frame does. After a stop each
  // finishes at most its current item, and once all are joined failure_ can be read without the
  // mutex.
  for (std::thread& maker : makers) maker.join();
  work.RethrowFailure();
  return taken;
}
