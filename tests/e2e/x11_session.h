#pragma once
// A private X server (Xvfb) with the real program started in it under a fresh HOME, driven
// with xdotool and read back with ImageMagick's import, as a user at a real desktop would.
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

class X11Session {
 public:
  X11Session();
  ~X11Session();

  bool Started() const { return !display_.isEmpty(); }
  // Starts the program with these arguments and waits for its main window; false when it does
  // not appear.
  bool LaunchProgram(const QStringList& arguments = {});
  // The same with another copy of the program (a copy in a folder of the test's own, with
  // files beside it).
  bool LaunchProgramFrom(const QString& binary, const QStringList& arguments = {});
  // Runs a command with DISPLAY set; returns its standard output (trimmed).
  QString Run(const QString& program, const QStringList& args, int* exitCode = nullptr);
  QString Xdotool(const QStringList& args) { return Run("xdotool", args); }
  // The program's window as it is on screen now.
  QImage Grab();
  // Waits until the program ends; returns its exit code, or -1 when it did not end in time.
  int WaitForExit(int milliseconds);
  // The program's visible windows (its main window, open menus and dialogs).
  int VisibleWindowCount();
  bool WaitForWindowCount(int count, int milliseconds = 5000);
  // Waits until the window with the keyboard focus has this title.
  bool WaitForFocus(const QString& title, int milliseconds = 5000);
  // Waits until condition holds, polling; false when it did not hold in time.
  static bool WaitFor(const std::function<bool()>& condition, int milliseconds);

  QString WindowId() const { return window_; }
  qint64 ProgramPid() const { return program_.processId(); }
  QString Home() const { return home_.path(); }

 private:
  QProcess xvfb_;
  QProcess program_;
  QTemporaryDir home_;
  QString display_;
  QString window_;
};
