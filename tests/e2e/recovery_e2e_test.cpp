// The real program killed after a drawing: its recovery file survives, and the next start
// offers it; Yes brings the strokes back.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFileInfo>
#include <QLineF>

#include "e2e_steps.h"

namespace {

const QPoint kFrom(150, 250);
const QPoint kTo(400, 330);
// Pixels farther than this from the line between kFrom and kTo are left out of every comparison,
// so changes elsewhere in the window do not count.
constexpr int kBrushRadius = 10;

// LaunchProgramFrom removes XDG_STATE_HOME and sets HOME, which is why the path is looked up under
// the session's own home. A folder that does not exist yet gives an empty list.
QStringList RecoveryFiles(const X11Session& x) {
  return QDir(x.Home() + "/.local/state/Vantrel/Tarnwick/recovery").entryList({"*.ora"});
}

void Stroke(X11Session& x) {
  const QString w = x.WindowId();
  x.Xdotool({"mousemove", "--window", w, QString::number(kFrom.x()), QString::number(kFrom.y())});
  x.Xdotool({"mousedown", "1"});
  for (int i = 1; i <= 20; ++i) {
    // Multiplying before dividing keeps rounding from piling up: the step (250, 80) / 20 would
    // round 12.5, while i = 10 gives (275, 290) and i = 20 lands exactly on kTo.
    const QPoint p = kFrom + (kTo - kFrom) * i / 20;
    x.Xdotool({"mousemove", "--window", w, QString::number(p.x()), QString::number(p.y())});
  }
  x.Xdotool({"mouseup", "1"});
  x.Xdotool({"mousemove", "--window", w, "600", "600"});
}

// The window pixels under the stroke that it changed.
std::vector<QPoint> StrokePixels(const QImage& before, const QImage& after) {
  std::vector<QPoint> changed;
  const QLineF line(kFrom, kTo);
  for (int y = kFrom.y() - kBrushRadius; y <= kTo.y() + kBrushRadius; ++y) {
    for (int x = kFrom.x() - kBrushRadius; x <= kTo.x() + kBrushRadius; ++x) {
      const QPointF d = line.p2() - line.p1();
      // t is the place along the line nearest to the pixel, held to 0..1 so that the ends are
      // round. For (150, 240) it comes out below 0 and becomes 0; the distance to kFrom is then
      // 10, which still counts.
      const double t = std::clamp(
          QPointF::dotProduct(QPointF(x, y) - line.p1(), d) / QPointF::dotProduct(d, d), 0.0, 1.0);
      if (QLineF(QPointF(x, y), line.p1() + t * d).length() > kBrushRadius) continue;
      if (before.pixel(x, y) != after.pixel(x, y)) changed.push_back({x, y});
    }
  }
  return changed;
}

}  // namespace

TEST(RecoveryEndToEnd, AfterSigkillTheNextStartBringsTheStrokesBack) {
  // A short quiet time for the program started here, so that its first write comes a second
  // after the stroke.
  qputenv("TARNWICK_RECOVERY_DELAY_MS", "1000");
  // The variable has to be set before LaunchProgram, which copies this process's environment for
  // the program.
  X11Session x;
  ASSERT_TRUE(x.Started()) << "Xvfb did not start";
  ASSERT_TRUE(x.LaunchProgram()) << "the main window did not appear";
  x.Xdotool({"windowfocus", "--sync", x.WindowId()});
  ASSERT_TRUE(ChooseDrawFromPopup(x, 600, 600));
  const QImage before = x.Grab();
  Stroke(x);
  QImage drawn;
  ASSERT_TRUE(X11Session::WaitFor(
      [&] {
        drawn = x.Grab();
        return StrokePixels(before, drawn).size() > 500;
      },
      5000))
      << "the stroke did not show";
  ASSERT_TRUE(X11Session::WaitFor([&] { return !RecoveryFiles(x).isEmpty(); }, 30000))
      << "no recovery file was written";

  const QString pid = x.Xdotool({"getwindowpid", x.WindowId()});
  ASSERT_FALSE(pid.isEmpty());
  ASSERT_EQ(::kill(pid.toInt(), SIGKILL), 0);
  // A killed program yields -1 here, so the result says nothing; the wait is needed because the
  // same QProcess must have ended before it can start again.
  x.WaitForExit(10000);
  ASSERT_EQ(RecoveryFiles(x).size(), 1) << "the crash took the recovery file with it";

  // The same session keeps its home folder, so this start finds the file the first one left.
  // WindowId() now names the new window.
  ASSERT_TRUE(x.LaunchProgram()) << "the main window did not appear again";
  ASSERT_TRUE(x.WaitForFocus("Tarnwick", 10000)) << "the recovery question was not asked";
  x.Xdotool({"key", "alt+y"});
  ASSERT_TRUE(X11Session::WaitFor(
      [&] {
        return x.Xdotool({"getwindowname", x.WindowId()}).endsWith("Untitled.ora");
      },
      10000))
      << "the recovered picture was not opened";
  const std::vector<QPoint> stroke = StrokePixels(before, drawn);
  int back = 0;
  ASSERT_TRUE(X11Session::WaitFor(
      [&] {
        const QImage recovered = x.Grab();
        // Each poll counts afresh. With 1000 stroke pixels, more than 950 must match the first
        // run's grab.
        back = 0;
        for (const QPoint& p : stroke) back += recovered.pixel(p) == drawn.pixel(p);
        return back > static_cast<int>(stroke.size()) * 95 / 100;
      },
      5000))
      << back << " of " << stroke.size() << " stroke pixels are back";

  // The recovered picture is unsaved work: Exit asks; No ends normally, which removes the file.
  ASSERT_TRUE(ChooseFromFileMenu(x, "x"));
  ASSERT_TRUE(x.WaitForFocus("Tarnwick")) << "Exit did not ask about the recovered picture";
  x.Xdotool({"key", "alt+n"});
  EXPECT_EQ(x.WaitForExit(15000), 0);
  EXPECT_TRUE(RecoveryFiles(x).isEmpty());
}
