#include "platform/controls/background_work.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <chrono>
#include <cstdlib>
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

// Shows the cancel button while it lives, a click on it setting *stop.
class CancelOffer {
 public:
  CancelOffer(QAbstractButton* button, std::atomic<bool>* stop) : button_(button) {
    if (!button_) return;
    click_ = QObject::connect(button_, &QAbstractButton::clicked, [stop] { stop->store(true); });
    button_->show();
    button_->raise();
  }
  ~CancelOffer() {
    if (!button_) return;
    button_->hide();
    QObject::disconnect(click_);
  }
  CancelOffer(const CancelOffer&) = delete;
  CancelOffer& operator=(const CancelOffer&) = delete;

 private:
  QAbstractButton* button_;
  QMetaObject::Connection click_;
};

// Which of the work's reports reach the calling thread. Each one wakes that thread, which
// may then take the work's processor for a while: a report is passed on when it is kStep
// past the last one passed on or kInterval after it, so that a short open moves the bar in
// a few steps and a long one every percent; a report of 100 always.
class ReportFilter {
 public:
  bool Passes(int percent) {
    const auto now = std::chrono::steady_clock::now();
    if (percent == last_) return false;
    if (percent < 100 && std::abs(percent - last_) < kStep && now - lastTime_ < kInterval)
      return false;
    last_ = percent;
    lastTime_ = now;
    return true;
  }

 private:
  static constexpr int kStep = 4;
  static constexpr auto kInterval = std::chrono::milliseconds(40);
  int last_ = -1;
  std::chrono::steady_clock::time_point lastTime_;
};

// Runs work on its own thread while this one runs an event loop; with a cancel button, the
// loop takes the window system's input too, which the refusal sorts. The work starts first:
// the button and the refusal are set up while it already runs.
void Run(const std::function<void(const PercentReport& report)>& work,
         const std::function<void(int percent)>& progress, QAbstractButton* cancelButton,
         std::atomic<bool>* stop) {
  QEventLoop loop;
  QObject receiver;  // of this thread: what the worker posts to it runs here, in order
  std::exception_ptr failure;
  std::jthread worker([&] {
    ReportFilter filter;
    const PercentReport report = [&](int percent) {
      if (!progress || !filter.Passes(percent)) return;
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
  const InputRefusal refusal(cancelButton, stop);
  const CancelOffer offer(cancelButton, stop);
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
  Run(work, progress, cancelButton, stop);
  return stop->load();
}
