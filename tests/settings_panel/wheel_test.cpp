// The wheel over the settings panel's controls: it changes a control only while that control
// has the keyboard focus, and otherwise scrolls the panel.
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>
#include <functional>

#include "platform/controls/color_box.h"
#include "support/form_fixture.h"

namespace {
class PanelWheelTest : public FormTest {
 protected:
  // One notch down over the middle of w, as the pointer's wheel sends it.
  static void WheelDown(QWidget* w) {
    const QPointF at = QRectF(w->rect()).center();
    QWheelEvent notch(at, w->mapToGlobal(at), {}, {0, -120}, Qt::NoButton, {}, Qt::NoScrollPhase,
                      false);
    QCoreApplication::sendEvent(w, &notch);
  }
  QScrollBar* PanelBar() { return form().DrawingToolsScroll1->verticalScrollBar(); }
};

TEST_F(PanelWheelTest, TheWheelChangesOnlyAFocusedControlAndElseScrollsThePanel) {
  TForm1& f = form();
  f.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  ASSERT_GT(PanelBar()->maximum(), 0) << "the panel must be taller than its page";
  struct Case {
    const char* name;
    QWidget* control;
    std::function<int()> value;
  };
  const Case cases[] = {
      {"radius slider", f.TrackBarRoundRectRadius1,
       [&] { return f.TrackBarRoundRectRadius1->value(); }},
      {"brush size slider", f.TrackBarPenSize1, [&] { return f.TrackBarPenSize1->value(); }},
      {"pen colour box", f.PenColor1, [&] { return f.PenColor1->currentIndex(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PanelBar()->setValue(0);
    f.Close1->setFocus();
    ASSERT_FALSE(c.control->hasFocus());
    const int value = c.value();
    WheelDown(c.control);
    EXPECT_EQ(c.value(), value);
    EXPECT_FALSE(c.control->hasFocus());
    EXPECT_GT(PanelBar()->value(), 0);

    c.control->setFocus();
    ASSERT_TRUE(c.control->hasFocus());
    const int panelAt = PanelBar()->value();
    WheelDown(c.control);
    EXPECT_NE(c.value(), value);
    EXPECT_EQ(PanelBar()->value(), panelAt);
  }
}
}  // namespace
