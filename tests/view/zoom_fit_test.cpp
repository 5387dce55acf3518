// The zoom chain between the view, the track bar, the fit toggle and the status bar; centring,
// the grid, the page change and the hint shown under the pointer.
#include <QAction>
#include <QCheckBox>
#include <QCursor>
#include <QLocale>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolTip>
#include <functional>

#include "app/status/status_panels.h"
#include "platform/controls/status_bar.h"
#include "platform/system/cursors.h"
#include "support/form_fixture.h"

namespace {
class ZoomFitTest : public FormTest {
 protected:
  // A document whose fitted zoom lies just above `zoom`: its width limits the fit.
  double ResizeToFitAt(double zoom) {
    const QSize room = view().maximumViewportSize();
    const int width = static_cast<int>(std::ceil(room.width() * 100.0 / (zoom + 0.3)));
    ResizeDocument(width, width * room.height() / room.width() / 2);
    return view().FittedZoom();
  }
  QString ZoomPanel() { return form().StatusBar1->PanelText(kZoomPanel); }
  static QString Separator() { return QLocale::system().groupSeparator().left(1); }
};

TEST_F(ZoomFitTest, TheZoomSettlesOnTheTrackBarByTheChainsRules) {
  TForm1& f = form();
  struct Case {
    const char* name;
    int barBefore;                     // the track bar is set here first, with Fit1 up
    std::function<double()> document;  // resizes the document; returns its fitted zoom
    std::function<void()> action;
    double zoom;  // the zoom that results; 0: the fitted zoom, fraction kept
    int bar;
    bool barEnabled;
    QString caption;
    QString hint;
    bool autoShrink;
  };
  const auto fit = [&] { QTest::mouseClick(f.Fit1, Qt::LeftButton); };
  const auto fitAt45 = [&] { return ResizeToFitAt(45.0); };
  const auto plain = [&] {
    ResizeDocument(300, 200);
    return 0.0;
  };
  const auto tiny = [&] {
    ResizeDocument(16, 16);
    return view().FittedZoom();
  };
  const auto zoomTo = [&](double zoom) { return [this, zoom] { view().SetZoom(zoom); }; };
  const QString s = Separator();
  const Case cases[] = {
      {"fit to 45.3", 100, fitAt45, fit, 45, 45, false, "45%", "Zoom: 45%", false},
      {"fit onto the bar's place", 45, fitAt45, fit, 0, 45, false, "45%", "Zoom: 45%", true},
      {"release", 100, fitAt45, [&] { fit(), fit(); }, 100, 100, true, "100%", "Zoom: 100%", false},
      {"bar at 0", 100, plain, [&] { f.TrackBar1->setValue(0); }, 100, 0, true, "100%",
       "Zoom: 100%", false},
      {"3500 over 2800", 2800, plain, zoomTo(3500), 3000, 3000, true, "3" + s + "000%",
       "Zoom: 3" + s + "000%", false},
      {"3500 over 3000", 3000, plain, zoomTo(3500), 3500, 3000, true, "3" + s + "500%",
       "Zoom: 3" + s + "000%", false},
      {"16 x 16 fitted", 100, tiny, fit, 3000, 3000, false, "3" + s + "000%",
       "Zoom: 3" + s + "000%", false},
      {"12.5 shows 12", 12, plain, zoomTo(12.5), 12.5, 12, true, "12%", "Zoom: 12%", false},
      {"13.5 shows 14", 14, plain, zoomTo(13.5), 13.5, 14, true, "14%", "Zoom: 14%", false},
      {"thousands", 100, plain, zoomTo(1600), 1600, 1600, true, "1" + s + "600%",
       "Zoom: 1" + s + "600%", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (f.Fit1->isChecked()) fit();
    f.TrackBar1->setValue(c.barBefore);
    const double fitted = c.document();
    c.action();
    if (c.zoom == 0) {
      EXPECT_NE(fitted, std::round(fitted)) << "the case needs a fractional fit";
      EXPECT_DOUBLE_EQ(view().Zoom(), fitted);
    } else {
      EXPECT_DOUBLE_EQ(view().Zoom(), c.zoom);
    }
    EXPECT_EQ(f.TrackBar1->value(), c.bar);
    EXPECT_EQ(f.TrackBar1->isEnabled(), c.barEnabled);
    EXPECT_EQ(f.Fit1->text(), c.caption);
    EXPECT_EQ(f.TrackBar1->toolTip(), c.hint);
    EXPECT_EQ(view().AutoShrink, c.autoShrink);
    // The status bar follows every zoom, also one that leaves the track bar where it was.
    EXPECT_EQ(ZoomPanel(), "Zoom: " + c.caption);
  }
  ASSERT_GT(tiny(), 3000) << "the 16 x 16 case needs a view wider and higher than 480 pixels";
}

TEST_F(ZoomFitTest, AWheelZoomReachesTheTrackBarTheFitCaptionAndTheStatusBar) {
  TForm1& f = form();
  f.SelectPanZoom1->trigger();
  const QPoint pointer = view().viewport()->rect().center();
  QWheelEvent notch(pointer, view().viewport()->mapToGlobal(pointer), {}, {0, 120}, Qt::NoButton,
                    {}, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(view().viewport(), &notch);
  EXPECT_DOUBLE_EQ(view().Zoom(), 125);
  EXPECT_EQ(f.TrackBar1->value(), 125);
  EXPECT_EQ(f.Fit1->text(), "125%");
  EXPECT_EQ(ZoomPanel(), "Zoom: 125%");
}

// The wheel zooms out no further than 1 %, or than the zoom at which the whole document is one
// screen pixel; the readouts show that zoom and one notch in leaves it again.
TEST_F(ZoomFitTest, TheWheelZoomsOutNoFurtherThanTheSmallestZoom) {
  TForm1& f = form();
  f.SelectPanZoom1->trigger();
  struct Case {
    QSize document;
    double smallest;
    const char* caption;
  };
  const Case cases[] = {
      {{640, 480}, 1, "1%"}, {{5000, 3}, 1, "1%"}, {{20, 10}, 5, "5%"}, {{7, 3}, 100.0 / 7, "14%"}};
  const QPoint pointer = view().viewport()->rect().center();
  const auto wheel = [&](int notches) {
    QWheelEvent event(pointer, view().viewport()->mapToGlobal(pointer), {}, {0, 120 * notches},
                      Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view().viewport(), &event);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    view().SetZoom(100);
    ResizeDocument(c.document.width(), c.document.height());
    for (int i = 0; i < 100; ++i) wheel(-1);
    EXPECT_DOUBLE_EQ(view().Zoom(), c.smallest);
    EXPECT_EQ(f.Fit1->text(), c.caption);
    EXPECT_EQ(ZoomPanel(), QString("Zoom: ") + c.caption);
    wheel(1);
    EXPECT_GT(view().Zoom(), c.smallest);
  }
}

// A click in the track bar's groove pages the zoom by 10 and leaves its hint on screen, as do
// the keys; the fit button's own hint shows after a click on it.
TEST_F(ZoomFitTest, AClickInTheGroovePagesByTenAndItsHintStaysOnScreen) {
  TForm1& f = form();
  QCursor::setPos(f.TrackBar1->mapToGlobal(f.TrackBar1->rect().center()));
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return QApplication::widgetAt(QCursor::pos()) == f.TrackBar1; }, 2000));
  QToolTip::hideText();
  const QPoint groove(f.TrackBar1->width() - 6, f.TrackBar1->height() / 2);
  QTest::mouseClick(f.TrackBar1, Qt::LeftButton, {}, groove);
  EXPECT_EQ(f.TrackBar1->value(), 110);
  EXPECT_DOUBLE_EQ(view().Zoom(), 110);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), "Zoom: 110%");
  QTest::keyClick(f.TrackBar1, Qt::Key_PageUp);
  EXPECT_EQ(f.TrackBar1->value(), 120);

  QCursor::setPos(f.Fit1->mapToGlobal(f.Fit1->rect().center()));
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return QApplication::widgetAt(QCursor::pos()) == f.Fit1; }, 2000));
  QTest::mouseClick(f.Fit1, Qt::LeftButton);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), "Zoom or fit the image to the screen");
}

TEST_F(ZoomFitTest, TheTrackBarsHintShowsAtOnceUnderThePointer) {
  TForm1& f = form();
  QCursor::setPos(f.TrackBar1->mapToGlobal(f.TrackBar1->rect().center()));
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return QApplication::widgetAt(QCursor::pos()) == f.TrackBar1; }, 2000));
  f.TrackBar1->setValue(250);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), "Zoom: 250%");
  // Over the image the pointer finds no hint to show.
  QCursor::setPos(view().viewport()->mapToGlobal(view().viewport()->rect().center()));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return QApplication::widgetAt(QCursor::pos()) == view().viewport(); }, 2000));
  f.TrackBar1->setValue(300);
  EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
}

TEST_F(ZoomFitTest, CentringAndTheGridFollowTheirBoxesAtOnce) {
  TForm1& f = form();
  ResizeDocument(50, 40);
  const int centred = view().XBmp2Scr(0);
  EXPECT_GT(centred, 0);
  f.CenterImage1->setChecked(false);
  EXPECT_FALSE(view().Center());
  EXPECT_EQ(view().XBmp2Scr(0), 0);
  f.CenterImage1->setChecked(true);
  EXPECT_EQ(view().XBmp2Scr(0), centred);
  f.Grid1->setChecked(true);
  EXPECT_TRUE(view().DisplayGrid());
  f.Grid1->setChecked(false);
  EXPECT_FALSE(view().DisplayGrid());
}

TEST_F(ZoomFitTest, TheUsersPageSwitchEndsTheLayerInteractionAndMarksNoneInTheDropDownOnly) {
  TForm1& f = form();
  f.Layers1->trigger();
  view().MouseInteractGeneral = miScroll;
  f.ADrawing = true;
  QTabBar* tabs = f.PageControl1->tabBar();
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
  ASSERT_EQ(f.PageControl1->currentIndex(), 1);
  EXPECT_EQ(unsigned(view().MouseInteractLayers), 0u);
  EXPECT_TRUE(f.SelectNone1->isChecked());
  EXPECT_FALSE(f.SelectLayers1->isChecked());
  EXPECT_TRUE(f.Layers1->isChecked());
  EXPECT_FALSE(f.None1->isChecked());
  EXPECT_EQ(view().ViewCursor(), crThinCross);
  EXPECT_FALSE(f.ADrawing);
  EXPECT_EQ(unsigned(view().MouseInteractGeneral), unsigned(miScroll));
}
}  // namespace
