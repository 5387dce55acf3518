// The View menu and its keys, and Ctrl+wheel: every zoom goes through the view's zoom chain, so
// the track bar, the Fit button's caption and the status bar follow it.
#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>
#include <functional>

#include "app/status/status_panels.h"
#include "platform/controls/status_bar.h"
#include "support/form_fixture.h"
#include "view/interaction_modes.h"
#include "view/view_menu.h"

namespace {
// Sends menu triggers, key sequences and wheel events to the form and checks the resulting zoom
// together with the controls that show it. ExpectReadoutsFollow takes the view's zoom as given and
// compares the track bar, the Fit caption and the status panel with it, so the tests check the
// zoom itself separately. The form accessor is made public because the table's actions are lambdas
// that reach the fixture through a reference.
class ViewMenuTest : public FormTest {
 public:
  using FormTest::form;
  ViewMenu& menu() { return *form().AViewMenu; }
  // A zoom of 41.7 must show as 42 on the bar and "42%" in the caption. QString::number writes no
  // group separator, so this suits zooms below 1000.
  void ExpectReadoutsFollow() {
    const double zoom = view().Zoom();
    EXPECT_EQ(form().TrackBar1->value(), qRound(zoom));
    EXPECT_EQ(form().Fit1->text(), QString::number(qRound(zoom)) + "%");
    EXPECT_EQ(form().StatusBar1->PanelText(kZoomPanel), "Zoom: " + form().Fit1->text());
  }
  void Wheel(const QPoint& at, Qt::KeyboardModifiers modifiers) {
    QWidget* target = view().viewport();
    // An angle delta of 120 is one wheel notch, here in the zoom-in direction.
    QWheelEvent event(QPointF(at), target->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &event);
  }
};
}  // namespace

TEST_F(ViewMenuTest, EachItemAndKeyZoomsThroughTheChain) {
  struct Case {
    const char* name;
    double from;
    bool fitFirst;
    std::function<void(ViewMenuTest&)> act;
    std::function<double(double before)> zoom;  // from the zoom before the action
    bool fitAfter;
  };
  const auto key = [](QKeySequence keys) {
    // The keys are captured by value, since the returned lambda is run long after the parameter is
    // gone.
    return [keys](ViewMenuTest& t) { QTest::keySequence(&t.form(), keys); };
  };
  const auto at = [](double zoom) { return [zoom](double) { return zoom; }; };
  const auto fitted = [this](double) { return view().FittedZoom(); };
  // Steps go to fixed stops and not by a factor: 100 and 120 both lead up to 150, and 1 stays at
  // 1.
  const Case cases[] = {
      {"ZoomInItem", 100, false, [](ViewMenuTest& t) { t.menu().ZoomIn1->trigger(); }, at(150),
       false},
      {"ZoomInCtrlEquals", 100, false, key(QKeySequence(Qt::CTRL | Qt::Key_Equal)), at(150), false},
      {"ZoomInCtrlPlus", 120, false, key(QKeySequence(Qt::CTRL | Qt::Key_Plus)), at(150), false},
      {"ZoomOutCtrlMinus", 100, false, key(QKeySequence(Qt::CTRL | Qt::Key_Minus)), at(67), false},
      {"ZoomOutAtTheBottom", 1, false, key(QKeySequence(Qt::CTRL | Qt::Key_Minus)), at(1), false},
      {"ActualSizeCtrl0", 250, false, key(QKeySequence(Qt::CTRL | Qt::Key_0)), at(100), false},
      {"FitCtrlShift0", 100, false, key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_0)), fitted,
       true},
      // Zooming leaves fit mode and steps from the fitted zoom.
      {"ZoomInFromFit", 100, true, [](ViewMenuTest& t) { t.menu().ZoomIn1->trigger(); },
       &ViewMenu::ZoomStepAbove, false},
      {"ActualSizeFromFit", 100, true, [](ViewMenuTest& t) { t.menu().ActualSize1->trigger(); },
       at(100), false},
  };
  ResizeDocument(2400, 2000);  // fits below 50 %, above 33 %
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case may have ended in fit mode, which has to be left before a start zoom is
    // set.
    if (form().Fit1->isChecked()) form().Fit1->click();
    view().SetZoom(c.from);
    if (c.fitFirst) form().Fit1->click();
    // Read after the optional fit, so the "FromFit" steps are worked out from the fitted zoom and
    // not from c.from.
    const double before = view().Zoom();
    c.act(*this);
    // Half a percent of slack covers a zoom that settles on the track bar's whole percent.
    EXPECT_NEAR(view().Zoom(), c.zoom(before), 0.5);
    EXPECT_EQ(form().Fit1->isChecked(), c.fitAfter);
    EXPECT_EQ(form().TrackBar1->isEnabled(), !c.fitAfter);
    ExpectReadoutsFollow();
  }
}

TEST_F(ViewMenuTest, ShowGridAndTheGridCheckBoxAreOneState) {
  QTest::keySequence(&form(), QKeySequence(Qt::CTRL | Qt::Key_Apostrophe));
  EXPECT_TRUE(form().Grid1->isChecked());
  EXPECT_TRUE(view().DisplayGrid());
  EXPECT_TRUE(menu().ShowGrid1->isChecked());
  // The key changed the state from the menu's side; this click changes it back from the check
  // box's side.
  form().Grid1->click();
  EXPECT_FALSE(menu().ShowGrid1->isChecked());
  EXPECT_FALSE(view().DisplayGrid());
}

TEST_F(ViewMenuTest, CtrlWheelZoomsAboutThePointerInEveryModeThePlainWheelDoesNot) {
  ResizeDocument(2000, 2000);  // scrolls at both zooms, so the point can stay where it is
  const QPoint at(120, 90);
  for (QAction* mode : {form().SelectNone1, form().SelectRectangle1, form().SelectLayers1}) {
    SCOPED_TRACE(mode->text().toStdString());
    mode->trigger();
    // The previous mode's round ended at 125.
    view().SetZoom(100);
    Wheel(at, Qt::NoModifier);  // scrolls, as it did
    EXPECT_EQ(view().Zoom(), 100);
    // Taken after the plain wheel, because that scrolls the document and puts another point under
    // the pointer.
    const QPoint under(view().XScr2Bmp(at.x()), view().YScr2Bmp(at.y()));
    Wheel(at, Qt::ControlModifier);
    EXPECT_EQ(view().Zoom(), 125);  // one notch, settled on the track bar's whole percent
    ExpectReadoutsFollow();
    // The conversions are compared as whole document pixels, so a shift of one is accepted.
    EXPECT_NEAR(view().XScr2Bmp(at.x()), under.x(), 1);
    EXPECT_NEAR(view().YScr2Bmp(at.y()), under.y(), 1);
  }
}
