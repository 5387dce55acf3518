#pragma once
// User steps shared by the end-to-end tests, each waiting for what it causes on screen.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include "x11_session.h"

// Writes a picture of one colour into the session's HOME; returns its path, empty on failure.
inline QString WriteFilledPicture(X11Session& session, const QString& name, QSize size,
                                  QRgb colour) {
  const QString path = QDir(session.Home()).filePath(name);
  QImage picture(size, QImage::Format_ARGB32);
  picture.fill(colour);
  return picture.save(path) ? path : QString();
}

// A copy of the program in a folder of the session's HOME, with `sample` written beside it as
// Eagle.jpg (the picture it shows at start); returns the copy's path.
inline QString ProgramBeside(X11Session& session, const QByteArray& sample) {
  const QString folder = QDir(session.Home()).filePath("program");
  QDir().mkpath(folder);
  const QString binary = folder + "/tarnwick";
  QFile::copy(TARNWICK_BINARY, binary);
  QFile file(folder + "/Eagle.jpg");
  if (file.open(QIODevice::WriteOnly)) file.write(sample);
  return binary;
}

// Chooses Draw through the view's pop-up menu with the keyboard (it is the last item but one,
// and Up from no highlight starts at the last), right-clicking at the window position (x, y).
inline bool ChooseDrawFromPopup(X11Session& session, int x, int y) {
  const int windows = session.VisibleWindowCount();
  session.Xdotool(
      {"mousemove", "--window", session.WindowId(), QString::number(x), QString::number(y)});
  session.Xdotool({"click", "3"});
  if (!session.WaitForWindowCount(windows + 1)) return false;
  for (int i = 0; i < 2; ++i) session.Xdotool({"key", "Up"});
  session.Xdotool({"key", "Return"});
  return session.WaitForWindowCount(windows);
}

// A left-button drag in window coordinates from `from` to `to`, in `steps` moves.
inline void DragInWindow(X11Session& session, QPoint from, QPoint to, int steps) {
  const QString w = session.WindowId();
  session.Xdotool(
      {"mousemove", "--window", w, QString::number(from.x()), QString::number(from.y())});
  session.Xdotool({"mousedown", "1"});
  for (int i = 1; i <= steps; ++i) {
    const QPoint p = from + (to - from) * i / steps;
    session.Xdotool({"mousemove", "--window", w, QString::number(p.x()), QString::number(p.y())});
  }
  session.Xdotool({"mouseup", "1"});
}

// Opens the File menu and presses the item's mnemonic.
inline bool ChooseFromFileMenu(X11Session& session, const QString& mnemonic) {
  session.Xdotool({"windowfocus", "--sync", session.WindowId()});
  const QString caption = session.Xdotool({"getwindowname", session.WindowId()});
  if (!session.WaitForFocus(caption)) return false;
  const int windows = session.VisibleWindowCount();
  session.Xdotool({"key", "alt+f"});
  if (!session.WaitForWindowCount(windows + 1)) return false;
  session.Xdotool({"key", mnemonic});
  return true;
}

// Types into the focused field of the dialog titled title and confirms it.
inline bool AnswerDialog(X11Session& session, const QString& title, const QString& text) {
  if (!session.WaitForFocus(title)) return false;
  if (!text.isEmpty()) {
    session.Xdotool({"key", "ctrl+a"});
    session.Xdotool({"type", "--delay", "5", text});
  }
  session.Xdotool({"key", "Return"});
  return true;
}

// Saves the picture as output through File > Save As, then reads the file back with ImageMagick
// (another decoder than ours) into saved. Call under ASSERT_NO_FATAL_FAILURE.
inline void SaveAsAndReadBack(X11Session& session, const QString& output, QImage* saved) {
  ASSERT_TRUE(ChooseFromFileMenu(session, "a"));
  ASSERT_TRUE(AnswerDialog(session, "Save As", output));
  ASSERT_TRUE(X11Session::WaitFor([&] { return QFileInfo(output).size() > 0; }, 10000))
      << "nothing was written";
  const QString readBack = output + ".ppm";
  int status = -1;
  session.Run("convert", {output, readBack}, &status);
  ASSERT_EQ(status, 0);
  *saved = QImage(readBack);
}
