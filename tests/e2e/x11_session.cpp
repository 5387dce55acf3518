/*
 * Runs a private Xvfb server and the program under test inside it, and reaches both through
 * command-line tools. The constructor obtains the display number, on which launching depends; a
 * launch then finds the window id that grabs and window-relative input use. Waiting is done by
 * polling a condition, mostly around a fresh xdotool call. The home folder lasts as long as the
 * session, so files survive from one launch to the next.
 */
#include "x11_session.h"

#include <QDir>
#include <QThread>

namespace {
constexpr int kStartTimeoutMs = 20000;
const char kCaption[] = "GDIPlus Drawing With Mouse and Touch Support- ";
}  // namespace

X11Session::X11Session() {
  // -displayfd lets the server pick a free display and tell us which; -noreset keeps it
  // serving while a program the test killed was its last client.
  xvfb_.setProgram("Xvfb");
  xvfb_.setArguments(
      {"-displayfd", "1", "-noreset", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"});
  xvfb_.start();
  if (!xvfb_.waitForStarted(kStartTimeoutMs)) return;
  // The server prints the number once it is ready, so output "42" becomes display ":42". On any
  // failure display_ stays empty, which is what Started() tests.
  if (!xvfb_.waitForReadyRead(kStartTimeoutMs)) return;
  const QString number = QString::fromUtf8(xvfb_.readAllStandardOutput()).trimmed();
  if (!number.isEmpty()) display_ = ":" + number;
}

X11Session::~X11Session() {
  // The program goes before its server and before the temporary home is removed with the members.
  if (program_.state() != QProcess::NotRunning) {
    program_.kill();
    program_.waitForFinished(5000);
  }
  xvfb_.terminate();
  if (!xvfb_.waitForFinished(5000)) xvfb_.kill();
}

bool X11Session::WaitFor(const std::function<bool()>& condition, int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  // The condition is tried before the clock is read, so it runs at least once, and a slow
  // condition can overrun the limit.
  while (!condition()) {
    if (timer.elapsed() > milliseconds) return false;
    QThread::msleep(50);
  }
  return true;
}

QString X11Session::Run(const QString& program, const QStringList& args, int* exitCode) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", display_);
  p.setProcessEnvironment(env);
  p.start(program, args);
  p.waitForFinished(30000);
  if (exitCode) *exitCode = p.exitCode();
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

bool X11Session::LaunchProgram(const QStringList& arguments) {
  return LaunchProgramFrom(TARNWICK_BINARY, arguments);
}

bool X11Session::LaunchProgramFrom(const QString& binary, const QStringList& arguments) {
  if (!Started()) return false;
  QDir(home_.path()).mkpath("Documents");
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", display_);
  env.insert("HOME", home_.path());
  env.remove("XDG_STATE_HOME");
  env.remove("XDG_CONFIG_HOME");
  env.insert("QT_QPA_PLATFORM", "xcb");
  program_.setProcessEnvironment(env);
  program_.setProcessChannelMode(QProcess::ForwardedChannels);
  program_.start(binary, arguments);
  if (!program_.waitForStarted(kStartTimeoutMs)) return false;
  return WaitFor(
      [this] {
        // Each poll overwrites window_, so an id from an earlier launch is dropped at the first
        // search. Of several matches, the first line is taken.
        window_ =
            Run("xdotool", {"search", "--onlyvisible", "--name", kCaption}).section('\n', 0, 0);
        return !window_.isEmpty();
      },
      kStartTimeoutMs);
}

QImage X11Session::Grab() {
  const QString file = home_.filePath("grab.png");
  Run("import", {"-window", window_, file});
  // One fixed pixel format lets grabs be compared with each other directly.
  return QImage(file).convertToFormat(QImage::Format_RGB32);
}

int X11Session::WaitForExit(int milliseconds) {
  if (!program_.waitForFinished(milliseconds)) return -1;
  // A crash also gives -1, so 0 means a normal end with exit code 0.
  return program_.exitStatus() == QProcess::NormalExit ? program_.exitCode() : -1;
}

int X11Session::VisibleWindowCount() {
  const QString pid = QString::number(program_.processId());
  const QString ids = Run("xdotool", {"search", "--onlyvisible", "--pid", pid});
  // Run trims the last newline, so three ids hold two newlines and count as 3; empty output needs
  // its own case or it would count as 1.
  return ids.isEmpty() ? 0 : int(ids.count('\n')) + 1;
}

bool X11Session::WaitForWindowCount(int count, int milliseconds) {
  return WaitFor([&] { return VisibleWindowCount() == count; }, milliseconds);
}

bool X11Session::WaitForFocus(const QString& title, int milliseconds) {
  return WaitFor(
      [&] {
        return Run("xdotool", {"getwindowfocus", "getwindowname"}) == title;
      },
      milliseconds);
}
