#include "platform/controls/tarnwick_application.h"

#include <malloc.h>

#include "platform/controls/errors.h"

OneHeap::OneHeap() {
  mallopt(M_ARENA_MAX, 1);
  mallopt(M_TRIM_THRESHOLD, kKeptFreeBytes);
  // A fixed trim threshold also stops glibc from raising the mmap threshold as large blocks
  // are freed; set here to the ceiling glibc would raise it to, so that bands and row buffers
  // of a few megabytes come from the heap and are reused too.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
}

TarnwickApplication::TarnwickApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // The window title must read exactly as designed, so no display name is set.
  setApplicationName("Tarnwick");
  // Ties the windows to the installed desktop entry (its icon and name in the task bar).
  setDesktopFileName("org.vantrel.Tarnwick");
  // Every pointer event is handled on its own: a stroke places one dab per event.
  setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
}

bool TarnwickApplication::notify(QObject* receiver, QEvent* event) {
  bool handled = false;
  RunGuarded([&] { handled = QApplication::notify(receiver, event); });
  return handled;
}
