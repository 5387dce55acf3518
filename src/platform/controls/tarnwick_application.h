#pragma once
// The application object: its name, its event settings, and the catch for what a widget event
// handler throws (shown in the standard error box, see errors.h).
#include <QApplication>

// One heap for every thread, set before QApplication starts any thread, that keeps what is
// freed for the next allocation instead of handing it back to the system. Opens and saves
// allocate on worker threads; memory freed into a worker's own heap, or freed at the top of
// the one heap, went back to the system at once, and the next open faulted every page of its
// picture in again: nearly half the open of a large photo, and more on a worker thread, whose
// processor gets those pages from the system's shared free lists rather than from its own.
struct OneHeap {
  // Up to this much freed memory stays in the heap, enough for the picture of a large photo;
  // more is handed back whole.
  static constexpr int kKeptFreeBytes = 512 * 1024 * 1024;
  OneHeap();
};

class TarnwickApplication : private OneHeap, public QApplication {
 public:
  TarnwickApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};
