// The platform controls behind the settings: up-downs, colour boxes, swatches, radio groups.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <optional>

#include "platform/controls/color_box.h"
#include "platform/controls/radio_group.h"
#include "platform/controls/swatch.h"
#include "platform/controls/up_down.h"
#include "support/scripted_dialogs.h"

namespace {
// Drives each platform control on its own, with no main window, and checks both the value it holds
// and the signals it raises. Up-down tests build a parent, an edit and the up-down bound to that
// edit; colour box, swatch and radio group tests create the control directly. Signal spies are
// attached after the set-up calls, so they count just the steps under test. The up-down is
// constructed after the edit has its name and geometry, which the arrow names and position are
// checked against. On teardown the up-down goes first, then the parent deletes the edit.
struct UpDownFixture {
  QWidget parent;
  QLineEdit* edit = new QLineEdit(&parent);
  std::unique_ptr<UpDown> upDown;

  UpDownFixture(int min, int max, int increment, const QString& text) {
    edit->setAccessibleName("Brush opacity");
    edit->setGeometry(10, 10, 40, 22);
    upDown = std::make_unique<UpDown>(edit);
    upDown->SetRange(min, max);
    upDown->SetIncrement(increment);
    edit->setText(text);
  }
};

TEST(SettingsControls, UpDownStepsFromTheEditsText) {
  struct Case {
    QString start;
    int clicks;  // positive: up arrow, negative: down arrow
    QStringList texts;
  };
  // From "95" the first click would reach 105 and stops at 100, and the second stays there. "007"
  // is read as 7, so one step gives 17.
  const Case cases[] = {
      {"0", 3, {"10", "20", "30"}}, {"95", 2, {"100", "100"}},
      {"150", 1, {"100"}},  // a typed value beyond the range is clamped before the step
      {"5", -2, {"0", "0"}},        {"007", 1, {"17"}},
  };
  for (const auto& c : cases) {
    UpDownFixture f(0, 100, 10, c.start);
    QSignalSpy changes(f.edit, &QLineEdit::textChanged);
    QStringList seen;
    for (int i = 0; i < std::abs(c.clicks); ++i) {
      (c.clicks > 0 ? f.upDown->UpButton() : f.upDown->DownButton())->click();
      seen << f.edit->text();
    }
    EXPECT_EQ(seen, c.texts) << c.start.toStdString();
    // A line edit emits textChanged only when its text really differs, so a click at a limit adds
    // no signal. "95" clicked twice shows 100 twice but signals once, which matches the number of
    // distinct texts. This needs a start text that is absent from the expected list.
    EXPECT_EQ(changes.count(), static_cast<int>(QSet<QString>(seen.begin(), seen.end()).size()));
  }
}

TEST(SettingsControls, UpDownKeepsItsPositionWhileTheEditHoldsNoNumber) {
  UpDownFixture f(1, 255, 5, "40");
  EXPECT_EQ(f.upDown->Position(), 40);
  // The position is set in code first, so the value kept after clearing must be this 20 and not
  // the 40 the edit was built with.
  f.upDown->SetPosition(20);
  f.edit->clear();
  EXPECT_EQ(f.upDown->Position(), 20);
  // With an empty edit the step starts from the kept position: 20 + 5 = 25.
  f.upDown->UpButton()->click();
  EXPECT_EQ(f.edit->text(), "25");
  // The key goes to the edit, not to the arrows, and must still step the up-down.
  QTest::keyClick(f.edit, Qt::Key_Down);
  EXPECT_EQ(f.edit->text(), "20");
}

TEST(SettingsControls, UpDownSitsRightOfItsEditWithNamedArrows) {
  UpDownFixture f(0, 100, 10, "100");
  EXPECT_EQ(f.upDown->parentWidget(), &f.parent);
  // QRect::right() is left + width - 1, here 10 + 40 - 1 = 49, so the up-down has to start at 50
  // to touch the edit without overlapping it.
  EXPECT_EQ(f.upDown->geometry().left(), f.edit->geometry().right() + 1);
  EXPECT_EQ(f.upDown->UpButton()->accessibleName(), "Brush opacity up");
  EXPECT_EQ(f.upDown->DownButton()->accessibleName(), "Brush opacity down");
}

TEST(SettingsControls, ColorBoxListsNamedColoursAndSelectsSilently) {
  ColorBox box;
  QSignalSpy changes(&box, &ColorBox::Change);
  EXPECT_EQ(box.Selected(), clBlack);
  EXPECT_EQ(box.maxVisibleItems(), 12);
  EXPECT_EQ(box.itemText(0), "Custom...");
  const std::pair<TColor, QString> named[] = {{clWhite, "White"},
                                              {clMoneyGreen, "Money Green"},
                                              {clBtnFace, "Button Face"},
                                              {clInfoBk, "Info Background"}};
  // System colours such as clBtnFace come back as themselves, not as the RGB value they stand for.
  for (const auto& [color, name] : named) {
    box.SetSelected(color);
    EXPECT_EQ(box.Selected(), color);
    EXPECT_EQ(box.currentText(), name);
  }
  EXPECT_EQ(box.CustomColorCount(), 0);
  // A colour outside the named list becomes a custom entry; selecting it a second time reuses that
  // entry instead of adding another.
  box.SetSelected(RGBToColor(213, 0, 0));
  EXPECT_EQ(box.Selected(), RGBToColor(213, 0, 0));
  EXPECT_EQ(box.CustomColorCount(), 1);
  box.SetSelected(RGBToColor(213, 0, 0));
  EXPECT_EQ(box.CustomColorCount(), 1);
  EXPECT_EQ(changes.count(), 0);
}

TEST(SettingsControls, ColorBoxKeepsABoundedListOfCustomColours) {
  ColorBox box;
  // Three colours more than fit: reds 0, 1 and 2 are pushed out, and reds 3 to kMaxCustomColors +
  // 2 stay.
  for (int i = 0; i < ColorBox::kMaxCustomColors + 3; ++i) box.SetSelected(RGBToColor(i, 1, 2));
  EXPECT_EQ(box.CustomColorCount(), ColorBox::kMaxCustomColors);
  EXPECT_EQ(box.Selected(), RGBToColor(ColorBox::kMaxCustomColors + 2, 1, 2));
  box.SetSelected(RGBToColor(3, 1, 2));  // the oldest kept
  EXPECT_EQ(box.CustomColorCount(), ColorBox::kMaxCustomColors);
  box.SetSelected(RGBToColor(0, 1, 2));  // dropped earlier: added again
  EXPECT_EQ(box.Selected(), RGBToColor(0, 1, 2));
}

TEST(SettingsControls, ColorBoxRaisesChangeForTheUsersChoice) {
  ColorBox box;
  box.SetSelected(clRed);
  QSignalSpy changes(&box, &ColorBox::Change);
  // A key press counts as the user's choice, so it raises Change where SetSelected stays silent.
  // Lime is the entry after Red.
  QTest::keyClick(&box, Qt::Key_Down);
  EXPECT_EQ(changes.count(), 1);
  EXPECT_EQ(box.Selected(), clLime);
}

TEST(SettingsControls, ColorBoxCustomEntryAsksForAColour) {
  struct Case {
    std::optional<TColor> answer;
    TColor selected;
    int changes;
  };
  // An empty answer plays a cancelled dialog: the box returns to red and raises nothing.
  const Case cases[] = {{RGBToColor(1, 2, 3), RGBToColor(1, 2, 3), 1}, {std::nullopt, clRed, 0}};
  for (const auto& c : cases) {
    ScriptedDialogsInstaller installed;
    installed.Dialogs().QueueColor(c.answer);
    ColorBox box;
    box.SetSelected(clRed);
    QSignalSpy changes(&box, &ColorBox::Change);
    // Setting the index in code does not emit activated, so the test emits it by hand to act out a
    // user picking "Custom...".
    box.setCurrentIndex(0);
    emit box.activated(0);
    ASSERT_EQ(installed.Dialogs().Count(), 1);
    EXPECT_EQ(installed.Dialogs().Questions()[0].Kind, DialogKind::Color);
    // The dialog is offered the colour selected before the custom entry was picked, written in
    // hex.
    EXPECT_EQ(installed.Dialogs().LastText(), QString::number(clRed, 16));
    EXPECT_EQ(box.Selected(), c.selected);
    // Whether answered or cancelled, the box must leave the "Custom..." entry, since that entry is
    // a command and not a colour.
    EXPECT_NE(box.currentIndex(), 0);
    EXPECT_EQ(changes.count(), c.changes);
  }
}

QString NamedForTest(TColor color) {
  return color == clRed ? "Red" : "other";
}

TEST(SettingsControls, SwatchDescribesItsColour) {
  Swatch swatch;
  EXPECT_EQ(swatch.size(), QSize(32, 32));
  swatch.setToolTip("Dithered pen color");
  swatch.SetBrushColor(RGBToColor(0x12, 0x34, 0x56));
  EXPECT_EQ(swatch.BrushColor(), RGBToColor(0x12, 0x34, 0x56));
  // TColor keeps red in its lowest byte, so 12, 34, 56 reads as 563412 in hex.
  EXPECT_EQ(swatch.accessibleDescription(), "Dithered pen color: $00563412");
  Swatch::SetColorNamer(&NamedForTest);
  swatch.SetBrushColor(clRed);
  EXPECT_EQ(swatch.accessibleDescription(), "Dithered pen color: Red");
  // The namer is static and shared by the swatches, so it is reset here to keep it out of later
  // tests. Without a namer the text falls back to hex, and without a tool tip the prefix and its
  // colon go too.
  Swatch::SetColorNamer(nullptr);
  swatch.setToolTip("");
  EXPECT_EQ(swatch.accessibleDescription(), "$000000FF");
}

TEST(SettingsControls, SwatchPaintsItsColourInsideABlackOutline) {
  Swatch swatch;
  swatch.SetBrushColor(clBtnFace);
  // grab() renders the widget without showing it. Pixel 31 is the last one of the 32 in each
  // direction.
  const QImage image = swatch.grab().toImage();
  EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::black));
  EXPECT_EQ(image.pixelColor(31, 31), QColor(Qt::black));
  EXPECT_EQ(image.pixelColor(16, 16), QColor(0xF0, 0xF0, 0xF0));
}

TEST(SettingsControls, RadioGroupRaisesClickOnlyWhenTheIndexChanges) {
  RadioGroup group("Shape");
  group.SetItems({"Round", "Square"}, 2);
  QSignalSpy clicks(&group, &RadioGroup::Click);
  // Setting the index in code raises Click as well, unlike the colour box's silent SetSelected.
  group.SetItemIndex(0);
  EXPECT_EQ(clicks.count(), 1);
  group.Item(1)->click();
  EXPECT_EQ(group.ItemIndex(), 1);
  EXPECT_TRUE(group.Item(1)->isChecked());
  EXPECT_FALSE(group.Item(0)->isChecked());
  // Neither a click on the checked button nor index 5 in a group of two changes the index, so the
  // count stays at 2.
  group.Item(1)->click();
  group.SetItemIndex(5);
  EXPECT_EQ(group.ItemIndex(), 1);
  EXPECT_EQ(clicks.count(), 2);
}
}  // namespace
