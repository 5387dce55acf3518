#pragma once
// Work split into numbered items that can be made independently but must be taken in order
// (bands of an image compressed on every core and written one after another).
#include <functional>

// The threads a computation may use: the machine's cores, at least one.
int HardwareThreads();

// Runs make(i) for every i in [0, count) on up to `threads` threads, and take(i) on the calling
// thread in the order of i, each once its make(i) has returned; at most `ahead` items (at least
// one) are made and not yet taken, which bounds the memory their results hold. With one thread
// everything runs on the calling thread, one item after the other. take returning false stops
// the work: no further item is started, and the result is false. An exception from make or
// take is rethrown here once every started make has returned.
bool ParallelInOrder(int count, int threads, int ahead, const std::function<void(int)>& make,
                     const std::function<bool(int)>& take);
