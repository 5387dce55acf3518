#include "platform/controls/background_work.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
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

bool IsEscape(const QEvent* event) {
  return event->type() == QEvent::KeyPress &&
         static_cast<const QKeyEvent*>(event)->key() == Qt::Key_Escape;
}

// Refuses user input to every object of the application while it lives. Work that can be
// stopped lets the cancel button take the pointer (the window hands it on to the button, so
// windows pass pointer events) and hears Esc.
class InputRefusal : public QObject {
 public:
  InputRefusal(QAbstractButton* cancelButton, std::atomic<bool>* stop)
      : cancelButton_(cancelButton), stop_(stop) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~InputRefusal() override { QCoreApplication::instance()->removeEventFilter(this); }
  InputRefusal(const InputRefusal&) = delete;
  InputRefusal& operator=(const InputRefusal&) = delete;

 protected:
  bool eventFilter(QObject* target, QEvent* event) override {
    if (!IsUserInput(event->type())) return false;
    if (stop_ && IsEscape(event)) stop_->store(true);
    if (cancelButton_ && IsPointer(event->type()) &&
        (target == cancelButton_ || target->isWindowType()))
      return false;
    event->ignore();  // a refused close keeps the window open, a refused drop takes nothing
    return true;
  }

 private:
  static bool IsPointer(QEvent::Type type) {
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
           type == QEvent::MouseMove || type == QEvent::MouseButtonDblClick;
  }

  QAbstractButton* cancelButton_;
  std::atomic<bool>* stop_;
};

// Runs work on its own thread while this one runs an event loop; with a cancel button, the
// loop takes the window system's input too, which the refusal sorts.
void Run(const std::function<void(const PercentReport& report)>& work,
         const std::function<void(int percent)>& progress, QAbstractButton* cancelButton,
         std::atomic<bool>* stop) {
  QEventLoop loop;
  QObject receiver;  // of this thread: what the worker posts to it runs here, in order
  const InputRefusal refusal(cancelButton, stop);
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
  loop.exec(cancelButton ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
  worker.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace

void RunWhilePainting(const std::function<void(const PercentReport& report)>& work,
                      const std::function<void(int percent)>& progress) {
  Run(work, progress, nullptr, nullptr);
}

bool RunStoppable(const std::function<void(const PercentReport& report)>& work,
                  const std::function<void(int percent)>& progress, QAbstractButton* cancelButton,
                  std::atomic<bool>* stop) {
  const QMetaObject::Connection click =
      QObject::connect(cancelButton, &QAbstractButton::clicked, [stop] { stop->store(true); });
  cancelButton->show();
  cancelButton->raise();
  struct Hide {
    QAbstractButton* button;
    QMetaObject::Connection click;
    ~Hide() {
      button->hide();
      QObject::disconnect(click);
    }
  } hide{cancelButton, click};
  Run(work, progress, cancelButton, stop);
  return stop->load();
}
