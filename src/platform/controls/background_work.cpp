#include "platform/controls/background_work.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <exception>
#include <thread>

namespace {

bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::Gesture:
    case QEvent::NativeGesture:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::Close:
      return true;
    default:
      return false;
  }
}

// Refuses user input to every object of the application while it lives.
class InputRefusal : public QObject {
 public:
  InputRefusal() { QCoreApplication::instance()->installEventFilter(this); }
  ~InputRefusal() override { QCoreApplication::instance()->removeEventFilter(this); }
  InputRefusal(const InputRefusal&) = delete;
  InputRefusal& operator=(const InputRefusal&) = delete;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (!IsUserInput(event->type())) return false;
    event->ignore();  // a refused close keeps the window open, a refused drop takes nothing
    return true;
  }
};

}  // namespace

void RunWhilePainting(const std::function<void(const PercentReport& report)>& work,
                      const std::function<void(int percent)>& progress) {
  QEventLoop loop;
  QObject receiver;  // of this thread: what the worker posts to it runs here, in order
  const InputRefusal refusal;
  std::exception_ptr failure;
  std::thread worker([&] {
    int last = -1;
    const PercentReport report = [&](int percent) {
      if (percent == last || !progress) return;
      last = percent;
      QMetaObject::invokeMethod(
          &receiver, [&progress, percent] { progress(percent); }, Qt::QueuedConnection);
    };
    try {
      work(report);
    } catch (...) {
      failure = std::current_exception();
    }
    // Posted after every report, so that all of them have run when the loop ends.
    QMetaObject::invokeMethod(
        &receiver, [&loop] { loop.quit(); }, Qt::QueuedConnection);
  });
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  worker.join();
  if (failure) std::rethrow_exception(failure);
}
