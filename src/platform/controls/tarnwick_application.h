#pragma once
// The application object: its name, its event settings, and the catch for what a widget event
// handler throws (shown in the standard error box, see errors.h).
#include <QApplication>

// One heap for every thread, set before QApplication starts any thread: opens and saves
// allocate on worker threads, and memory freed into a worker's own heap goes back to the
// system at once, to be faulted in again by the next open (a tenth of the open of a large
// photo); freed into the one heap, the next open reuses it.
struct OneHeap {
  OneHeap();
};

class TarnwickApplication : private OneHeap, public QApplication {
 public:
  TarnwickApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};
