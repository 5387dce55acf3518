// Speed button groups, strict integer conversion, error dispatch, the Qt dialogs and the
// cursor table.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <array>
#include <functional>
#include <stdexcept>

#include "platform/controls/dialogs.h"
#include "platform/controls/errors.h"
#include "platform/controls/repaint_pacer.h"
#include "platform/controls/speed_button.h"
#include "platform/system/cursors.h"
#include "support/scripted_dialogs.h"

namespace {
// Counts the paints a widget receives.
class CountedPaints : public QWidget {
 public:
  using QWidget::QWidget;
  // Showing the window also causes paints, so a test sets this to 0 just before the step it
  // measures.
  int paints = 0;
  int value = 0;         // what the widget shows
  int paintedValue = 0;  // what its last paint showed

 protected:
  void paintEvent(QPaintEvent*) override {
    ++paints;
    // Copying the value tells a paint of the latest change from a paint of an earlier one, which
    // the count alone can't do.
    paintedValue = value;
  }
};

// A change after a pause is painted at once; a burst of changes is painted about once per
// screen frame, and its last change is painted.
TEST(RepaintPacer, PaintsAtOnceAfterAPauseAndAtMostOncePerFrameInABurst) {
  QWidget window;
  window.resize(200, 100);
  auto* child = new CountedPaints(&window);
  child->setGeometry(10, 10, 50, 50);
  // The pacer is given the window, while the paints are counted on its child, so the test covers
  // updates that come from a descendant.
  new RepaintPacer(&window);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // Lets the paints from showing the window pass and gives the pause after which the next change
  // must be painted at once.
  QTest::qWait(50);

  child->paints = 0;
  child->update();
  // A single pass of the event loop has to be enough: a paint put off to a later timer would leave
  // the count at 0 here.
  QCoreApplication::processEvents();
  EXPECT_EQ(child->paints, 1) << "a change after a pause";

  QTest::qWait(50);
  child->paints = 0;
  constexpr int kChanges = 200;
  QElapsedTimer burst;
  burst.start();
  // Each change gets its own pass of the event loop. Qt merges update() calls made within one
  // pass, so without the passes the count would stay low even with no pacing.
  for (int i = 1; i <= kChanges; ++i) {
    child->value = i;
    child->update();
    QCoreApplication::processEvents();
  }
  // The + 2 covers the rounding down and the paint at the start of the burst. A burst of 10 ms
  // allows 10 / 4 + 2 = 4 paints.
  const qint64 frames = burst.elapsed() / 4 + 2;  // 4 ms: the fastest screen taken (240 Hz)
  EXPECT_LE(child->paints, frames);
  // The frame bound proves little on a slow machine: a burst of 1000 ms would allow 252 paints,
  // more than the 200 changes. This second bound still demands that paints were merged.
  EXPECT_LT(child->paints, kChanges / 2);
  // The paint of the last change may still be pending when the loop ends, so the event loop runs
  // on until 200 has been shown, for two seconds at most.
  EXPECT_TRUE(QTest::qWaitFor([&] { return child->paintedValue == kChanges; }, 2000))
      << "the burst's last change was not painted";
}

// Runs one sequence of steps over five buttons and checks all of them after each step, so each row
// of the table builds on the state the rows before it left.
TEST(SpeedButtonGroup, FollowsTheGroupRules) {
  QWidget box;
  QWidget elsewhere;
  SpeedButton a(&box), b(&box), c(&box), ungrouped(&box), outsider(&elsewhere);
  // The outsider shares the group index but has another parent. It stays down through all the
  // steps, so a group is the index and the parent together.
  for (SpeedButton* s : {&a, &b, &c, &outsider}) s->SetGroupIndex(1);
  std::array<SpeedButton*, 5> buttons = {&a, &b, &c, &ungrouped, &outsider};
  std::array<int, 5> clicks{};
  for (std::size_t i = 0; i < buttons.size(); ++i)
    QObject::connect(buttons[i], &SpeedButton::Click, [&clicks, i] { ++clicks[i]; });
  box.show();
  elsewhere.show();

  struct Step {
    const char* what;
    std::function<void()> action;
    // In the order of the buttons array: a, b, c, ungrouped, outsider.
    std::array<bool, 5> down;
    // Running totals since the start, not the clicks of this step: b reaches 2 with its second
    // press and stays there.
    std::array<int, 5> clicks;
  };
  const auto click = [](SpeedButton& s) { return [&s] { QTest::mouseClick(&s, Qt::LeftButton); }; };
  // SetDown changes the state without raising Click, so the totals stand still in the rows that
  // set a button from code. Pressing the button that is down leaves its group with none down.
  const Step steps[] = {
      {"outsider down from code",
       [&] { outsider.SetDown(true); },
       {0, 0, 0, 0, 1},
       {0, 0, 0, 0, 0}},
      {"press a", click(a), {1, 0, 0, 0, 1}, {1, 0, 0, 0, 0}},
      {"press b releases a silently", click(b), {0, 1, 0, 0, 1}, {1, 1, 0, 0, 0}},
      {"click down b releases it", click(b), {0, 0, 0, 0, 1}, {1, 2, 0, 0, 0}},
      {"c down from code", [&] { c.SetDown(true); }, {0, 0, 1, 0, 1}, {1, 2, 0, 0, 0}},
      {"a down from code releases c", [&] { a.SetDown(true); }, {1, 0, 0, 0, 1}, {1, 2, 0, 0, 0}},
      {"ungrouped springs back", click(ungrouped), {1, 0, 0, 0, 1}, {1, 2, 0, 1, 0}},
  };
  for (const Step& s : steps) {
    s.action();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      EXPECT_EQ(buttons[i]->Down(), s.down[i]) << s.what << ", button " << i;
      EXPECT_EQ(clicks[i], s.clicks[i]) << s.what << ", button " << i;
    }
  }
}

// The handler reads Down() while the signal is being delivered, so the test fails if Click is
// raised before the state has switched.
TEST(SpeedButtonGroup, ClickComesAfterDownChanged) {
  QWidget box;
  SpeedButton a(&box);
  a.SetGroupIndex(2);
  bool downDuringClick = false;
  QObject::connect(&a, &SpeedButton::Click, [&] { downDuringClick = a.Down(); });
  box.show();
  QTest::mouseClick(&a, Qt::LeftButton);
  EXPECT_TRUE(downDuringClick);
}

// Sends each text through both conversions: where StrToInt throws, StrToIntDef must return the
// fallback instead. The two ends of the 32-bit range are accepted, and the first value past each
// end is refused.
TEST(StrictIntegers, ConvertOnlyPlainDecimalIntegers) {
  struct Case {
    QString text;
    bool valid;
    int value;
  };
  // The smallest value is written as -2147483647 - 1 because the literal 2147483648 does not fit
  // in an int.
  const Case cases[] = {
      {"0", true, 0},
      {"42", true, 42},
      {"-17", true, -17},
      {"+5", true, 5},
      {"007", true, 7},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, -2147483647 - 1},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"99999999999999999999", false, 0},
      {"", false, 0},
      {" 1", false, 0},
      {"1 ", false, 0},
      {"1a", false, 0},
      {"abc", false, 0},
      {"-", false, 0},
      {"+", false, 0},
      {"--1", false, 0},
      {"0x10", false, 0},
      {"$10", false, 0},
      {"1.5", false, 0},
      {QString::fromUtf8("\xef\xbc\x91"), false, 0},  // a full-width digit one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    // No valid case has the value -99, so a returned fallback can't pass for a converted number.
    EXPECT_EQ(StrToIntDef(c.text, -99), c.valid ? c.value : -99);
    if (c.valid) {
      EXPECT_EQ(StrToInt(c.text), c.value);
      continue;
    }
    // A try block rather than EXPECT_THROW, because the message is checked as well. ADD_FAILURE is
    // reached when nothing was thrown.
    try {
      StrToInt(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const AppError& e) {
      EXPECT_EQ(e.Message(), "'" + c.text + "' is not a valid integer value");
    }
  }
}

TEST(StrictIntegers, RangeCheckRefusesValuesOutside) {
  struct Case {
    long long value;
    bool inside;
  };
  // Both bounds count as inside. The low 32 bits of 1LL << 40 are all zero, so a check that first
  // narrowed the value to an int would see 0 and accept it.
  const Case cases[] = {{0, true},   {255, true},  {128, true},
                        {-1, false}, {256, false}, {1LL << 40, false}};
  for (const Case& c : cases) {
    if (c.inside) {
      EXPECT_NO_THROW(RangeCheck(c.value, 0, 255)) << c.value;
      continue;
    }
    try {
      RangeCheck(c.value, 0, 255);
      ADD_FAILURE() << c.value << " accepted";
    } catch (const AppError& e) {
      EXPECT_EQ(e.Message(), "Range check error");
    }
  }
}

TEST(ErrorDispatch, GuardedShowsTheErrorAndAbandonsTheRestOfTheHandler) {
  struct Case {
    std::function<void()> fail;
    QString shown;
  };
  const Case cases[] = {{[] { StrToInt("x1"); }, "'x1' is not a valid integer value"},
                        {[] { RangeCheck(300, 0, 255); }, "Range check error"},
                        {[] { throw std::runtime_error("disk full"); }, "disk full"}};
  for (const Case& c : cases) {
    // Replaces the dialogs for one case, so the error is recorded instead of waiting for a user,
    // and the count of questions starts at 0 each time.
    ScriptedDialogsInstaller scripted;
    QLineEdit sender;
    int before = 0;
    int after = 0;
    // The wrapper has to catch what the lambda throws, since Qt does not support exceptions that
    // leave a slot.
    QObject::connect(&sender, &QLineEdit::textChanged, Guarded([&](const QString&) {
      ++before;
      c.fail();
      ++after;
    }));
    // This handler runs after the one that failed and brings the count to 2: an error ends its own
    // handler, not the delivery of the signal.
    QObject::connect(&sender, &QLineEdit::textChanged, Guarded([&] { ++before; }));
    sender.setText("go");
    EXPECT_EQ(before, 2);
    EXPECT_EQ(after, 0);
    // An assertion that stops the test, because the next line reads the first question, which
    // would not exist if no dialog had been asked for.
    ASSERT_EQ(scripted.Dialogs().Count(), 1);
    const DialogQuestion& q = scripted.Dialogs().Questions()[0];
    EXPECT_EQ(q.Kind, DialogKind::Error);
    EXPECT_EQ(q.Title, "Tarnwick");
    EXPECT_EQ(q.Text, c.shown);
  }
}

// An object whose event handler fails as a widget's handler may.
class FailingReceiver : public QObject {
 public:
  bool event(QEvent* e) override {
    // Only the user event fails; the others go on to QObject, which needs them for its own work.
    if (e->type() == QEvent::User) throw AppError("Range check error");
    return QObject::event(e);
  }
};

TEST(ErrorDispatch, TheApplicationShowsWhatAnEventHandlerThrows) {
  ScriptedDialogsInstaller scripted;
  FailingReceiver receiver;
  QEvent event(QEvent::User);
  // sendEvent passes through the application object's notify(), which is where the receiver's
  // exception can be caught. The false result reports the event as not handled.
  EXPECT_FALSE(QCoreApplication::sendEvent(&receiver, &event));
  EXPECT_EQ(scripted.Dialogs().Count(), 1);
  EXPECT_EQ(scripted.Dialogs().LastText(), "Range check error");
  EXPECT_EQ(QCoreApplication::applicationName(), "Tarnwick");
  // With compression off, pointer moves that follow each other quickly arrive one by one instead
  // of being merged.
  EXPECT_FALSE(QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents));
}

TEST(ErrorDispatch, InstallingNothingRestoresTheQtDialogs) {
  auto scripted = std::make_unique<ScriptedDialogs>();
  // The plain pointer serves to compare addresses after the unique_ptr has been moved from.
  Dialogs* installed = scripted.get();
  auto previous = InstallDialogs(std::move(scripted));
  EXPECT_EQ(&TheDialogs(), installed);
  // InstallDialogs hands back the object it replaces. The returned temporary still owns it during
  // the comparison and destroys it at the end of the statement, so from here on the address must
  // not be followed.
  EXPECT_EQ(InstallDialogs(nullptr).get(), installed);
  EXPECT_NE(&TheDialogs(), installed);
  // Puts back the dialogs that were installed before this test, for the tests that run after it.
  InstallDialogs(std::move(previous));
}

// Runs answer on the modal dialog once its event loop runs.
void WhenModal(std::function<void(QDialog&)> answer) {
  // Has to be called before the dialog opens, because a modal call blocks its caller; the timer
  // then fires inside the dialog's own event loop. The lambda copies answer, as WhenModal has
  // returned by then, but what answer captures by reference must outlive the dialog.
  QTimer::singleShot(0, [answer] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QDialog*>(w);
      if (dialog && dialog->isVisible()) return answer(*dialog);
    }
  });
}

TEST(QtDialogs, MessageBoxesShowPlainTextAndReturnTheButton) {
  QString text;
  // Starts from a value the test does not expect, so the check below fails if the callback never
  // ran.
  Qt::TextFormat format = Qt::AutoText;
  WhenModal([&](QDialog& d) {
    auto& box = static_cast<QMessageBox&>(d);
    text = box.text();
    format = box.textFormat();
    box.button(QMessageBox::No)->click();
  });
  const MessageButton answer = TheDialogs().Message(
      nullptr, "Tarnwick", "<b>a&b</b>", MessageIcon::Question,
      static_cast<int>(MessageButton::Yes) | static_cast<int>(MessageButton::No));
  EXPECT_EQ(answer, MessageButton::No);
  EXPECT_EQ(text, "<b>a&b</b>");
  EXPECT_EQ(format, Qt::PlainText);
}

// The options go in as 50 and 3 and the script changes both boxes in either case. Ok must write
// 100 and 9 back, while Cancel must drop the changes.
TEST(QtDialogs, SaveOptionsAreEditedOnlyOnOk) {
  struct Case {
    QDialogButtonBox::StandardButton button;
    bool accepted;
    int quality, compression;
  };
  // The script turns both boxes to their maximum before it answers.
  const Case cases[] = {{QDialogButtonBox::Ok, true, 100, 9},
                        {QDialogButtonBox::Cancel, false, 50, 3}};
  for (const Case& c : cases) {
    SaveOptions options{50, 3};
    std::vector<int> shown;
    WhenModal([&](QDialog& d) {
      // The values are collected in the order of the dialog's children, so the quality box has to
      // come before the compression box to give 50, 3.
      for (QSpinBox* box : d.findChildren<QSpinBox*>()) {
        shown.push_back(box->value());
        box->setValue(box->maximum());
      }
      d.findChild<QDialogButtonBox*>()->button(c.button)->click();
    });
    EXPECT_EQ(TheDialogs().SaveOptionsDialog(nullptr, "/tmp/a.jpg", options), c.accepted);
    EXPECT_EQ(shown, (std::vector<int>{50, 3}));
    EXPECT_EQ(options.JpegQuality, c.quality);
    EXPECT_EQ(options.PngCompression, c.compression);
  }
}

TEST(CursorTable, GivesRegisteredImagesAndStandardShapes) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString image = folder.filePath("cursor.png");
  QImage picture(16, 16, QImage::Format_ARGB32);
  picture.fill(Qt::black);
  ASSERT_TRUE(picture.save(image));
  RegisterPlatformCursors();
  ASSERT_TRUE(RegisterCursor(crPaintPot, image, 3, 13));
  ASSERT_TRUE(RegisterCursor(crPickColor, image, 1, 14));
  ASSERT_TRUE(RegisterCursor(crDraw, image, 1, 14));
  // A missing file must be refused and leave the number unregistered; the last case below checks
  // that 77 gives the arrow.
  EXPECT_FALSE(RegisterCursor(77, folder.filePath("none.png"), 0, 0));
  struct Case {
    int number;
    Qt::CursorShape shape;
    QPoint hotSpot;
  };
  const Case cases[] = {
      {crThinCross, Qt::BitmapCursor, {15, 15}},
      {crEraser, Qt::BitmapCursor, {2, 15}},
      {crPaintPot, Qt::BitmapCursor, {3, 13}},
      {crPickColor, Qt::BitmapCursor, {1, 14}},
      {crDraw, Qt::BitmapCursor, {1, 14}},
      {crHourGlass, Qt::WaitCursor, {}},
      {crSizeAll, Qt::SizeAllCursor, {}},
      {crDefault, Qt::ArrowCursor, {}},
      {77, Qt::ArrowCursor, {}},
  };
  for (const Case& c : cases) {
    const QCursor cursor = CursorFor(c.number);
    EXPECT_EQ(cursor.shape(), c.shape) << c.number;
    // A hot spot has a meaning for bitmap cursors alone, so the empty points in the table are not
    // compared.
    if (c.shape == Qt::BitmapCursor) {
      EXPECT_EQ(cursor.hotSpot(), c.hotSpot) << c.number;
    }
  }
  // The cross-hair spans the whole cursor through its hot spot.
  const QImage cross = CursorFor(crThinCross).pixmap().toImage();
  // Probes the top end of column 15 and, below, the right end of row 15, the two lines that meet
  // in the hot spot (15, 15).
  EXPECT_GT(cross.pixelColor(15, 0).alpha(), 0);
  EXPECT_GT(cross.pixelColor(cross.width() - 1, 15).alpha(), 0);
}

TEST(CursorTable, ScreenCursorReplacesAndNeverStacks) {
  SetScreenCursor(crHourGlass);
  SetScreenCursor(crSizeAll);
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::SizeAllCursor);
  EXPECT_EQ(ScreenCursor(), crSizeAll);
  // One restore must empty Qt's stack of override cursors. Had the second SetScreenCursor pushed a
  // new entry, the hourglass would come back here.
  QGuiApplication::restoreOverrideCursor();
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  SetScreenCursor(crHourGlass);
  // The default number must take the override away, not set an arrow as one, or widgets could not
  // show their own cursors.
  SetScreenCursor(crDefault);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(ScreenCursor(), crDefault);
}
}  // namespace
