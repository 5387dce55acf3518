// The palette strip through its swatches: clicks give colours to the pen and the brush, a
// double click stores the pen colour in a user slot, and the slots outlive the window.
#include <QGroupBox>
#include <QTest>

#include "platform/controls/color_box.h"
#include "platform/controls/swatch.h"
#include "platform/system/ini_file.h"
#include "settings_panel/palette_strip.h"
#include "support/form_fixture.h"

namespace {
class PaletteTest : public FormTest {
 protected:
  PaletteStrip& strip() { return *form().Palette1; }
  Swatch* Cell(int index) { return strip().Cell(index); }
  // The events of a double click as the window system gives them: two presses close together,
  // the second followed by the double-click event.
  void DoubleClick(QWidget* target) {
    const QPointF at = QPointF(target->rect().center());
    std::uint64_t time = 100000;
    const auto send = [&](QEvent::Type type, Qt::MouseButtons held, std::uint64_t when) {
      QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
      event.setTimestamp(when);
      QCoreApplication::sendEvent(target, &event);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton, time);
    send(QEvent::MouseButtonRelease, Qt::NoButton, time + 60);
    send(QEvent::MouseButtonPress, Qt::LeftButton, time + 150);
    send(QEvent::MouseButtonDblClick, Qt::LeftButton, time + 150);
    send(QEvent::MouseButtonRelease, Qt::NoButton, time + 210);
  }
  QString IniPath() const { return home() + "/.local/state/Vantrel/Tarnwick/Tarnwick.ini"; }
};

TEST_F(PaletteTest, TheStripHoldsTheSixteenStandardColoursThenTwelveUserSlots) {
  const TColor standard[] = {clBlack, clMaroon,  clGreen,  clOlive, clNavy, clPurple,
                             clTeal,  clGray,    clSilver, clRed,   clLime, clYellow,
                             clBlue,  clFuchsia, clAqua,   clWhite};
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(Cell(i)->BrushColor(), standard[i]) << i;
    EXPECT_EQ(Cell(i)->accessibleName(), QString("Standard color %1").arg(i + 1));
  }
  for (int i = 16; i < 28; ++i) {
    EXPECT_EQ(Cell(i)->BrushColor(), clWhite) << i;
    EXPECT_EQ(Cell(i)->accessibleName(), QString("User color %1").arg(i - 15));
    EXPECT_FALSE(Cell(i)->toolTip().isEmpty());
  }
  EXPECT_EQ(form().PaletteGroup1->title(), "Palette");
}

struct ClickCase {
  int cell;
  Qt::MouseButton button;
  TColor pen;
  TColor brush;
};

TEST_F(PaletteTest, ALeftClickSetsThePenColourAndARightClickTheBrushColour) {
  const ClickCase cases[] = {
      {9, Qt::LeftButton, clRed, clWhite},
      {12, Qt::RightButton, clRed, clBlue},
      {0, Qt::RightButton, clRed, clBlack},
      {2, Qt::LeftButton, clGreen, clBlack},
  };
  for (const ClickCase& c : cases) {
    QTest::mouseClick(Cell(c.cell), c.button);
    EXPECT_EQ(form().PenColor1->Selected(), c.pen) << c.cell;
    EXPECT_EQ(form().BrushColor1->Selected(), c.brush) << c.cell;
    // The swatches beside the colour boxes follow, as when the boxes are chosen from.
    EXPECT_EQ(form().PenShape1->BrushColor(), c.pen) << c.cell;
    EXPECT_EQ(form().BrushShape1->BrushColor(), c.brush) << c.cell;
  }
}

// A double click on a user slot stores the pen colour there and leaves the pen as it was; the
// slots are read back by the next window from the settings file.
TEST_F(PaletteTest, ADoubleClickStoresThePenColourInAUserSlotThatTheNextRunKeeps) {
  form().PenColor1->SetSelected(clTeal);
  DoubleClick(Cell(18));
  EXPECT_EQ(Cell(18)->BrushColor(), clTeal);
  EXPECT_EQ(form().PenColor1->Selected(), clTeal);
  // A standard colour is not a slot.
  form().PenColor1->SetSelected(clOlive);
  DoubleClick(Cell(4));
  EXPECT_EQ(Cell(4)->BrushColor(), clNavy);
  EXPECT_EQ(form().PenColor1->Selected(), clNavy);
  // A stored colour is used like any other.
  QTest::mouseClick(Cell(18), Qt::RightButton);
  EXPECT_EQ(form().BrushColor1->Selected(), clTeal);

  CloseForm();
  EXPECT_EQ(IniFile(IniPath()).ReadInteger("Palette", "User3", -1), static_cast<int>(clTeal));
  StartForm();
  EXPECT_EQ(Cell(18)->BrushColor(), clTeal);
  EXPECT_EQ(Cell(17)->BrushColor(), clWhite);
}
}  // namespace
