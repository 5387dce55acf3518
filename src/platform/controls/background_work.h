#pragma once
// Long work off the GUI thread, with the windows kept painted meanwhile.
#include <atomic>
#include <functional>

class QAbstractButton;

// How the work tells its progress, 0 to 100, from its own thread.
using PercentReport = std::function<void(int percent)>;

// Runs work on a thread of its own while the calling (GUI) thread waits in an event loop that
// paints the windows but takes no user input: the window system's input waits until the work
// is done, and input, close requests and drops that reach a window meanwhile are refused, so
// that nothing can change what the work reads. The work's reports reach progress on the
// calling thread, in order, before this returns: not every one, but enough to move a bar
// smoothly, and always a report of 100. An exception thrown by work is rethrown here.
void RunWhilePainting(const std::function<void(const PercentReport& report)>& work,
                      const std::function<void(int percent)>& progress);

// The same for work the user may stop: Esc, or a click on cancelButton (shown while the work
// runs), sets *stop, which the work reads on its own thread to end early. Every other input is
// refused as above. True when the user stopped the work, at whatever point it then was.
bool RunStoppable(const std::function<void(const PercentReport& report)>& work,
                  const std::function<void(int percent)>& progress, QAbstractButton* cancelButton,
                  std::atomic<bool>* stop);
