// The pen, brush and fill settings on a shown main window, driven as a user drives them.
#include <QAccessible>
#include <QAccessibleInterface>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include "app/status/color_text.h"
#include "app/status/format_thousands.h"
#include "platform/controls/color_box.h"
#include "platform/controls/radio_group.h"
#include "platform/controls/swatch.h"
#include "platform/controls/up_down.h"
#include "settings_panel/dithered_color.h"
#include "support/form_fixture.h"

namespace {
// One setting's paired controls.
struct Group {
  // Used only to label failures in the traces.
  const char* name;
  // Pointers to members let the three groups be constants although each test has its own form; the
  // fixture's call operator resolves them against the form of the running test.
  QLineEdit* TForm1::*alpha;
  QLineEdit* TForm1::*opacity;
  UpDown* TForm1::*opacityUpDown;
  QSlider* TForm1::*trackBar;
  ColorBox* TForm1::*colorBox;
  Swatch* TForm1::*swatch;
};

const Group kPen{"pen",
                 &TForm1::PenAlpha1,
                 &TForm1::PenOpacity1,
                 &TForm1::UpDown3,
                 &TForm1::TrackBarPenAlpha1,
                 &TForm1::PenColor1,
                 &TForm1::PenShape1};
const Group kBrush{"brush",
                   &TForm1::BrushAlpha1,
                   &TForm1::BrushOpacity1,
                   &TForm1::UpDown5,
                   &TForm1::TrackBarBrushAlpha1,
                   &TForm1::BrushColor1,
                   &TForm1::BrushShape1};
// The fill follows rules of its own in several tests: its opacity edit is rewritten after typing,
// and a newly chosen colour is shown unblended.
const Group kFill{"fill",
                  &TForm1::AlphaFill1,
                  &TForm1::OpacityFill1,
                  &TForm1::UpDown10,
                  &TForm1::TrackBarAlphaFill1,
                  &TForm1::FillColor1,
                  &TForm1::FillColorShape1};

class SettingsPanel : public FormTest {
 protected:
  // Lets a test write (*this)(g.alpha) to get the real control, whatever its type.
  template <class T>
  T* operator()(T* TForm1::*member) {
    return form().*member;
  }
  // Replaces the edit's text by typing, as a user does.
  void Type(QLineEdit* edit, const QString& text) {
    // Deleting first means the handlers see an empty text, and then each digit on its own: typing
    // "128" passes through "", "1", "12" and "128". Tests that need a single change call setText
    // instead.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
  }
};

TEST_F(SettingsPanel, NumberControlsStartAtTheirDesignDefaults) {
  struct Case {
    QLineEdit* TForm1::*edit;
    UpDown* TForm1::*upDown;
    const char* text;
    int min, max, increment;
  };
  const Case cases[] = {
      {&TForm1::PenAlpha1, &TForm1::UpDown2, "255", 0, 255, 1},
      {&TForm1::PenOpacity1, &TForm1::UpDown3, "100", 0, 100, 10},
      {&TForm1::RoundRectRadius1, &TForm1::UpDown1, "5", 0, 100, 1},
      {&TForm1::BrushSize1, &TForm1::UpDown6, "10", 1, 255, 5},
      {&TForm1::BrushAlpha1, &TForm1::UpDown4, "255", 0, 255, 1},
      {&TForm1::BrushOpacity1, &TForm1::UpDown5, "100", 0, 100, 10},
      {&TForm1::FillTolerance1, &TForm1::UpDown7, "15", 0, 255, 1},
      {&TForm1::AlphaFill1, &TForm1::UpDown9, "255", 0, 255, 1},
      {&TForm1::OpacityFill1, &TForm1::UpDown10, "100", 0, 100, 10},
  };
  // Each edit is checked together with its up-down, since a wrong pairing would show up as a
  // position or range that does not fit the text.
  for (const auto& c : cases) {
    QLineEdit* edit = (*this)(c.edit);
    UpDown* upDown = (*this)(c.upDown);
    SCOPED_TRACE(edit->accessibleName().toStdString());
    EXPECT_EQ(edit->text(), c.text);
    EXPECT_EQ(upDown->Position(), QString(c.text).toInt());
    EXPECT_EQ(upDown->Min(), c.min);
    EXPECT_EQ(upDown->Max(), c.max);
    EXPECT_EQ(upDown->Increment(), c.increment);
    int pos = 0;
    // validate() takes its text and cursor position by non-const reference, so both have to be
    // variables.
    QString digits = "12a3";
    EXPECT_EQ(edit->validator()->validate(digits, pos), QValidator::Invalid);
    QString empty;
    // Empty text must be acceptable, otherwise a user could not clear the edit before typing a new
    // number.
    EXPECT_EQ(edit->validator()->validate(empty, pos), QValidator::Acceptable);
  }
  struct TrackCase {
    QSlider* TForm1::*bar;
    int min, max, pageSize, position;
  };
  // TrackBarPenSize1 is the slider of the brush size edit, so its range starts at 1 and its
  // position is 10, like that edit's.
  const TrackCase tracks[] = {
      {&TForm1::TrackBarPenAlpha1, 0, 255, 25, 255},
      {&TForm1::TrackBarBrushAlpha1, 0, 255, 25, 255},
      {&TForm1::TrackBarAlphaFill1, 0, 255, 25, 255},
      {&TForm1::TrackBarRoundRectRadius1, 0, 100, 5, 5},
      {&TForm1::TrackBarPenSize1, 1, 255, 10, 10},
  };
  for (const auto& t : tracks) {
    QSlider* bar = (*this)(t.bar);
    SCOPED_TRACE(bar->accessibleName().toStdString());
    EXPECT_EQ(bar->minimum(), t.min);
    EXPECT_EQ(bar->maximum(), t.max);
    EXPECT_EQ(bar->pageStep(), t.pageSize);
    EXPECT_EQ(bar->value(), t.position);
    // The style sets no tick marks on any of the five sliders.
    EXPECT_EQ(bar->tickPosition(), QSlider::NoTicks);
  }
}

TEST_F(SettingsPanel, ColoursShapeAndOptionsStartAtTheirDesignDefaults) {
  TForm1& f = form();
  // The swatches start at full alpha, so they show the plain colour of their box.
  for (const auto& [box, swatch, color] : {std::tuple{f.PenColor1, f.PenShape1, clBlack},
                                           std::tuple{f.BrushColor1, f.BrushShape1, clWhite},
                                           std::tuple{f.FillColor1, f.FillColorShape1, clWhite}}) {
    EXPECT_EQ(box->Selected(), color);
    EXPECT_EQ(swatch->BrushColor(), color);
  }
  EXPECT_EQ(f.PenShape1->toolTip(), "Dithered pen color");
  EXPECT_EQ(f.BrushShape1->toolTip(), "Dithered brush color");
  EXPECT_EQ(f.FillColorShape1->toolTip(), "Dithered brush color");
  EXPECT_EQ(f.PenType1->title(), "Shape");
  ASSERT_EQ(f.PenType1->Count(), 2);
  EXPECT_EQ(f.PenType1->Item(0)->text(), "Round");
  EXPECT_EQ(f.PenType1->Item(1)->text(), "Square");
  EXPECT_EQ(f.PenType1->ItemIndex(), 0);
  struct CheckCase {
    QCheckBox* box;
    const char* caption;
    const char* hint;
    bool checked;
  };
  const CheckCase checks[] = {
      {f.AntiAlias1, "AntiAlias", "Toggle antialias drawing", true},
      {f.UseGDIPlus1, "Use GDIPlus", "Ise GDIPLus or GDI for drawing", true},
      {f.GetInformationFromBackground1, "Get Information From Background",
       "Display information from background layer or the current layer", false},
      {f.Grid1, "Grid", "Show or hide drawing grid", false},
      {f.CenterImage1, "Center Image", "Center the image", true},
      {f.AlphaChannel1, "Alpha Channel", "Enable or disable alpha channel", true},
  };
  for (const auto& c : checks) {
    EXPECT_EQ(c.box->text(), c.caption);
    EXPECT_EQ(c.box->toolTip(), c.hint);
    // The hint also serves as the accessible description, so a reader that cannot show tool tips
    // gets the same text.
    EXPECT_EQ(c.box->accessibleDescription(), c.hint);
    EXPECT_EQ(c.box->isChecked(), c.checked) << c.caption;
    EXPECT_EQ(c.box->parentWidget(), f.OptionsGroup1) << c.caption;
  }
  EXPECT_EQ(f.Darker1->text(), "Darker");
  EXPECT_EQ(f.Darker1->toolTip(), "Darken the color");
  EXPECT_EQ(f.Lighter1->text(), "Lighter");
  EXPECT_EQ(f.Lighter1->toolTip(), "Lighten the color");
  // Both guard flags must be down once the form is up; a flag left set would make a paired edit
  // ignore the user's first change.
  EXPECT_FALSE(f.AAlphaChanging);
  EXPECT_FALSE(f.AOpacityChanging);
}

TEST_F(SettingsPanel, GroupsStackBelowTheToolButtonsInsideThePage) {
  TForm1& f = form();
  const QGroupBox* groups[] = {f.PenGroup1, f.BrushGroup1, f.FillGroup1, f.OptionsGroup1};
  // Starts from the lower edge of the tool buttons. Each round then moves the mark to the bottom
  // of the group just checked, so the groups must come in this order and may not overlap.
  int top = f.DrawingTools1->geometry().bottom();
  for (const QGroupBox* g : groups) {
    EXPECT_EQ(g->parentWidget(), f.DrawingToolsPage1);
    EXPECT_GT(g->geometry().top(), top) << g->title().toStdString();
    top = g->geometry().bottom();
    // A child's geometry is relative to its direct parent, so deeper descendants cannot be
    // compared with the group's rectangle and are left out.
    for (const QWidget* child : g->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      EXPECT_TRUE(g->rect().contains(child->geometry())) << g->title().toStdString();
  }
  EXPECT_EQ(QStringList({f.PenGroup1->title(), f.BrushGroup1->title(), f.FillGroup1->title(),
                         f.OptionsGroup1->title()}),
            QStringList({"Pen", "Brush", "Fill", "Options"}));
  // After the loop the mark is the bottom of the last group; the page keeps at least 8 pixels
  // below it.
  EXPECT_GE(f.DrawingToolsPage1->minimumHeight(), top + 8);
}

TEST_F(SettingsPanel, ControlsCanBeFoundByTheirAccessibleNames) {
  const char* names[] = {"Pen color",
                         "Pen alpha",
                         "Pen alpha slider",
                         "Pen opacity",
                         "Pen swatch",
                         "Round rectangle radius",
                         "Round rectangle radius slider",
                         "Brush size",
                         "Brush size slider",
                         "Brush color",
                         "Brush alpha",
                         "Brush alpha slider",
                         "Brush opacity",
                         "Brush swatch",
                         "Fill color",
                         "Fill tolerance",
                         "Fill alpha",
                         "Fill alpha slider",
                         "Fill opacity",
                         "Fill swatch"};
  const auto widgets = form().DrawingToolsPage1->findChildren<QWidget*>();
  auto named = [&](const QString& name) {
    // Counts matches instead of searching for one, because a name used twice would make a lookup
    // ambiguous.
    return std::count_if(widgets.begin(), widgets.end(),
                         [&](const QWidget* w) { return w->accessibleName() == name; });
  };
  for (const char* name : names) {
    EXPECT_EQ(named(name), 1) << name;
    // What passes this filter are the nine number edits; each has an up-down whose arrows carry
    // the edit's name plus "up" or "down".
    if (!QString(name).contains("slider") && !QString(name).contains("color") &&
        !QString(name).contains("swatch")) {
      EXPECT_EQ(named(QString(name) + " up"), 1) << name;
      EXPECT_EQ(named(QString(name) + " down"), 1) << name;
    }
  }
  TForm1& f = form();
  // The new alpha also blends the swatch, so the description checked below has to follow the
  // colour shown and not the one chosen.
  f.BrushAlpha1->setText("77");
  QAccessibleInterface* edit = QAccessible::queryAccessibleInterface(f.BrushAlpha1);
  ASSERT_NE(edit, nullptr);
  // The accessible value must be the edit's current text, not the text it was created with.
  EXPECT_EQ(edit->text(QAccessible::Value), "77");
  EXPECT_TRUE(f.BrushShape1->accessibleDescription().startsWith("Dithered brush color"));
  EXPECT_TRUE(
      f.BrushShape1->accessibleDescription().endsWith(ColorToText(f.BrushShape1->BrushColor())));
}

TEST_F(SettingsPanel, TrackBarAt128KeepsEveryPairedControlInStepWithoutReentry) {
  for (const Group& g : {kPen, kBrush, kFill}) {
    SCOPED_TRACE(g.name);
    (*this)(g.colorBox)->SetSelected(clRed);
    // The spies start after the colour is set, and SetSelected raises no Change, so what they
    // count comes from the slider alone.
    QSignalSpy alphaWrites((*this)(g.alpha), &QLineEdit::textChanged);
    QSignalSpy opacityWrites((*this)(g.opacity), &QLineEdit::textChanged);
    QSignalSpy moves((*this)(g.trackBar), &QSlider::valueChanged);
    (*this)(g.trackBar)->setValue(128);
    EXPECT_EQ((*this)(g.alpha)->text(), "128");
    EXPECT_EQ((*this)(g.opacity)->text(), "50");
    EXPECT_EQ((*this)(g.swatch)->BrushColor(), RGBToColor(255, 127, 127));
    // One write each shows that the handlers do not answer one another. Opacity 50 converts back
    // to alpha 127 for the pen and the fill, so an unguarded echo would pull the alpha off the
    // chosen 128.
    EXPECT_EQ(alphaWrites.count(), 1);
    EXPECT_EQ(opacityWrites.count(), 1);
    EXPECT_EQ(moves.count(), 1);
    EXPECT_FALSE(form().AAlphaChanging);
    EXPECT_FALSE(form().AOpacityChanging);
  }
}

// Which flags are still set when a handler moves its track bar: the pen's handlers clear
// theirs right after writing the paired edit, the fill's alpha handler runs inside its
// opacity handler.
TEST_F(SettingsPanel, FlagsHeldWhileTheTrackBarMoves) {
  struct Case {
    Group group;
    bool typeAlpha;  // else the opacity
    bool alphaChanging, opacityChanging;
  };
  const Case cases[] = {
      {kPen, true, false, false},  {kBrush, true, true, false},  {kFill, true, true, false},
      {kPen, false, false, false}, {kBrush, false, false, true}, {kFill, false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.group.name) + (c.typeAlpha ? " alpha" : " opacity"));
    QSlider* bar = (*this)(c.group.trackBar);
    // Groups come up twice, and without this reset the second round might see no change: for the
    // brush, opacity 50 gives alpha 128, where its slider already stands from the alpha case.
    bar->setValue(255);
    std::vector<std::pair<bool, bool>> seen;
    const auto recorder = QObject::connect(bar, &QSlider::valueChanged, [&] {
      // Reads the flags at the very moment the slider moves; by the time setText returns they have
      // been cleared again.
      seen.emplace_back(form().AAlphaChanging, form().AOpacityChanging);
    });
    (*this)(c.typeAlpha ? c.group.alpha : c.group.opacity)->setText(c.typeAlpha ? "128" : "50");
    // The recorder holds a reference to this round's list, so it must be gone before the list is
    // destroyed and the slider moves again.
    QObject::disconnect(recorder);
    // Exactly one move is expected; more would mean that the paired edit had triggered the slider
    // a second time.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], std::make_pair(c.alphaChanging, c.opacityChanging));
  }
}

TEST_F(SettingsPanel, OpacityUpArrowFromZeroStepsTheAlpha) {
  struct Case {
    Group group;
    std::vector<int> alphas;
  };
  // 10 % of 255 is 25.5 and is cut to 25. The brush rounds instead, so its list differs from this
  // one at 10, 50 and 90 %, where it has 26, 128 and 230.
  const std::vector<int> truncated{25, 51, 76, 102, 127, 153, 178, 204, 229, 255};
  const Case cases[] = {
      {kBrush, {26, 51, 76, 102, 128, 153, 178, 204, 230, 255}},
      {kPen, truncated},
      {kFill, truncated},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.group.name);
    (*this)(c.group.colorBox)->SetSelected(clBlack);
    // Typing goes through an empty edit before the 0 arrives, so this also covers the step from no
    // number to zero.
    Type((*this)(c.group.opacity), "0");
    EXPECT_EQ((*this)(c.group.alpha)->text(), "0");
    EXPECT_EQ((*this)(c.group.trackBar)->value(), 0);
    for (std::size_t i = 0; i < c.alphas.size(); ++i) {
      (*this)(c.group.opacityUpDown)->UpButton()->click();
      const int alpha = c.alphas[i];
      // The opacity must stay on the round tens although the alpha was rounded; 25 is 9.8 %, which
      // converts back to 10.
      EXPECT_EQ((*this)(c.group.opacity)->text(), QString::number(10 * (i + 1)));
      EXPECT_EQ((*this)(c.group.alpha)->text(), QString::number(alpha));
      EXPECT_EQ((*this)(c.group.trackBar)->value(), alpha);
      // Over black the blend is 255 - alpha in each channel, so every step of the alpha shows in
      // the swatch.
      EXPECT_EQ((*this)(c.group.swatch)->BrushColor(), DitheredColor(clBlack, alpha));
    }
    EXPECT_FALSE(form().AAlphaChanging);
    EXPECT_FALSE(form().AOpacityChanging);
  }
}

TEST_F(SettingsPanel, FillOpacityIsRewrittenWithoutLeadingZeros) {
  // The fill takes the opacity back from its alpha: 50 % gives 127, and 127 gives 50, so the typed
  // zero disappears.
  form().OpacityFill1->setText("050");
  EXPECT_EQ(form().AlphaFill1->text(), "127");
  EXPECT_EQ(form().OpacityFill1->text(), "50");
  form().BrushOpacity1->setText("050");
  EXPECT_EQ(form().BrushAlpha1->text(), "128");
  // The brush guards its opacity edit while the alpha is being written, so the text stays as
  // typed.
  EXPECT_EQ(form().BrushOpacity1->text(), "050");
}

// A typed opacity too long for an integer stands for the scale's maximum, 100 %.
TEST_F(SettingsPanel, AnOverflowingOpacityMeansFullOpacity) {
  // Only the fill shows "100", as it rewrites its opacity from the alpha; the other two leave the
  // long number standing.
  const std::pair<Group, const char*> cases[] = {
      {kBrush, "99999999999"}, {kPen, "99999999999"}, {kFill, "100"}};
  for (const auto& [g, shownOpacity] : cases) {
    // Each group goes to 50 before the long number. The controls start at full opacity, so without
    // that step the checks for 255 would pass even if the number were ignored.
    SCOPED_TRACE(g.name);
    (*this)(g.colorBox)->SetSelected(clBlack);
    (*this)(g.opacity)->setText("50");
    (*this)(g.opacity)->setText("99999999999");
    EXPECT_EQ((*this)(g.alpha)->text(), "255");
    EXPECT_EQ((*this)(g.opacity)->text(), shownOpacity);
    EXPECT_EQ((*this)(g.trackBar)->value(), 255);
    EXPECT_EQ((*this)(g.swatch)->BrushColor(), clBlack);
  }
  // The overflow is handled as a value and not as an error, so no message may appear.
  EXPECT_EQ(dialogs().Count(), 0);
}

TEST_F(SettingsPanel, LeadingZerosAndClampedAlphasAreWrittenBackThroughTheTrackBar) {
  TForm1& f = form();
  f.BrushAlpha1->setText("0128");
  // The text reads as 128, the slider moves there, and its move writes the plain number back into
  // the edit.
  EXPECT_EQ(f.BrushAlpha1->text(), "128");
  EXPECT_EQ(f.TrackBarBrushAlpha1->value(), 128);
  EXPECT_EQ(f.BrushOpacity1->text(), "50");
  // An empty alpha has no number to pass on, so the opacity and the slider keep their last values.
  f.BrushAlpha1->clear();
  EXPECT_EQ(f.BrushOpacity1->text(), "50");
  EXPECT_EQ(f.TrackBarBrushAlpha1->value(), 128);
}

TEST_F(SettingsPanel, BrushSizeOfOneShowsTheGrid) {
  TForm1& f = form();
  struct Case {
    const char* typed;
    const char* shown;
    int position;
    bool grid;
  };
  // The order matters: sizes of 1 and larger ones alternate, so the grid has to switch both on and
  // off. 0 is raised to 1 and therefore shows the grid too; 300 is lowered to 255.
  const Case cases[] = {{"0", "1", 1, true},
                        {"2", "2", 2, false},
                        {"1", "1", 1, true},
                        {"300", "255", 255, false},
                        {"40", "40", 40, false}};
  for (const auto& c : cases) {
    // Set again for every size, because a size above 1 clears it. The cases "0" and "1" show that
    // neither the emptied edit nor a size of 1 does so.
    view().SetHighlightedPixel(QPoint(3, 4));
    Type(f.BrushSize1, c.typed);
    EXPECT_EQ(f.BrushSize1->text(), c.shown) << c.typed;
    EXPECT_EQ(f.TrackBarPenSize1->value(), c.position) << c.typed;
    EXPECT_EQ(f.Grid1->isChecked(), c.grid) << c.typed;
    // The check box and the view are compared separately, since ticking the box alone would not
    // prove that the grid is drawn.
    EXPECT_EQ(view().DisplayGrid(), c.grid) << c.typed;
    const bool cleared = QString(c.typed).toInt() > 1;
    EXPECT_EQ(view().HighlightedPixel(), cleared ? QPoint(-1, -1) : QPoint(3, 4)) << c.typed;
  }
}

TEST_F(SettingsPanel, EmptiedEditsFallBack) {
  TForm1& f = form();
  // The tolerance falls back to the value it started with.
  f.FillTolerance1->clear();
  EXPECT_EQ(f.FillTolerance1->text(), "15");
  // The radius starts at 5 but falls back to 15. That moves the slider, and the slider's move
  // fills the edit.
  f.RoundRectRadius1->clear();
  EXPECT_EQ(f.RoundRectRadius1->text(), "15");
  EXPECT_EQ(f.TrackBarRoundRectRadius1->value(), 15);
  f.RoundRectRadius1->clear();  // the track bar already stands at 15: nothing writes back
  EXPECT_EQ(f.RoundRectRadius1->text(), "");
  // The digits arrive as 1, 15 and 150; the last one is beyond the slider's range and ends at 100.
  Type(f.RoundRectRadius1, "150");
  EXPECT_EQ(f.RoundRectRadius1->text(), "100");
  EXPECT_EQ(f.TrackBarRoundRectRadius1->value(), 100);
}

TEST_F(SettingsPanel, EnterIsSwallowedByTheNumberEdits) {
  TForm1& f = form();
  for (QLineEdit* edit :
       {f.PenAlpha1, f.PenOpacity1, f.RoundRectRadius1, f.BrushSize1, f.BrushAlpha1,
        f.BrushOpacity1, f.FillTolerance1, f.AlphaFill1, f.OpacityFill1}) {
    // QLineEdit emits returnPressed for the main Return key and the keypad's Enter, so both are
    // sent and neither may get through.
    QSignalSpy returns(edit, &QLineEdit::returnPressed);
    QSignalSpy changes(edit, &QLineEdit::textChanged);
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Enter);
    EXPECT_EQ(returns.count(), 0) << edit->accessibleName().toStdString();
    EXPECT_EQ(changes.count(), 0) << edit->accessibleName().toStdString();
  }
  // The key handler takes the character by reference and can change it, so a digit must come out
  // as it went in.
  QChar other('7');
  f.PenAlpha1KeyPress(other);
  EXPECT_EQ(other, QChar('7'));
}

TEST_F(SettingsPanel, ChoosingAColourUpdatesItsSwatch) {
  TForm1& f = form();
  struct Case {
    Group group;
    const char* alpha;
    TColor shown;  // after choosing red (from maroon, one entry up)
  };
  const Case cases[] = {
      {kPen, "255", clRed},   {kPen, "128", RGBToColor(255, 127, 127)},
      {kBrush, "255", clRed}, {kBrush, "128", RGBToColor(255, 127, 127)},
      {kFill, "128", clRed},  // the fill swatch shows the plain colour
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.group.name) + " " + c.alpha);
    ColorBox* box = (*this)(c.group.colorBox);
    // Set before the colour is chosen, so that the swatch has to combine this alpha with the new
    // colour.
    Type((*this)(c.group.alpha), c.alpha);
    // SetSelected raises no Change, so the swatch is updated only by the two key presses that
    // follow, which go through Silver to Red.
    box->SetSelected(clGray);  // the entry before Silver, Red
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Down);
    ASSERT_EQ(box->Selected(), clRed);
    EXPECT_EQ((*this)(c.group.swatch)->BrushColor(), c.shown);
  }
  // The fill swatch blends once its alpha changes. It stood at 128 from the last case, and 127
  // makes sure that there is a change.
  Type(f.AlphaFill1, "127");
  EXPECT_EQ(f.FillColorShape1->BrushColor(), DitheredColor(clRed, 127));
}

TEST_F(SettingsPanel, AColourChangeWithAnEmptyAlphaFailsAndKeepsTheSwatch) {
  TForm1& f = form();
  f.BrushAlpha1->clear();
  f.BrushColor1->SetSelected(clGray);
  // The key press raises Change, whose handler needs the alpha as a number and fails on the empty
  // text before it reaches the swatch.
  QTest::keyClick(f.BrushColor1, Qt::Key_Down);
  EXPECT_EQ(f.BrushShape1->BrushColor(), clWhite);
  // The failure reaches the user as a message, with the empty text between the quotes.
  EXPECT_EQ(dialogs().LastText(), "'' is not a valid integer value");
}

TEST_F(SettingsPanel, AFailingHandlerClearsItsFlag) {
  TForm1& f = form();
  struct Case {
    QLineEdit* edit;
    const char* typed;
    Swatch* swatch;
    QSlider* bar;
  };
  // An alpha of 300 is beyond the scale, and an opacity of 200 stands for alpha 510. setText does
  // not consult the validator, so both reach the handlers.
  const Case cases[] = {
      {f.BrushAlpha1, "300", f.BrushShape1, f.TrackBarBrushAlpha1},
      {f.BrushOpacity1, "200", f.BrushShape1, f.TrackBarBrushAlpha1},
      {f.PenAlpha1, "300", f.PenShape1, f.TrackBarPenAlpha1},
      {f.PenOpacity1, "200", f.PenShape1, f.TrackBarPenAlpha1},
      {f.AlphaFill1, "300", f.FillColorShape1, f.TrackBarAlphaFill1},
      {f.OpacityFill1, "200", f.FillColorShape1, f.TrackBarAlphaFill1},
  };
  // Black makes the blend fail, as a channel of 0 at alpha 300 gives -45. White, the default of
  // the brush and the fill, would still fit at 300 and raise no error.
  for (ColorBox* box : {f.PenColor1, f.BrushColor1, f.FillColor1}) box->SetSelected(clBlack);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edit->accessibleName().toStdString());
    // Read from the swatch and not from the box: SetSelected does not update the swatch, so the
    // brush's still shows white at first while its box holds black.
    const TColor before = c.swatch->BrushColor();
    const int errors = dialogs().Count();
    c.edit->setText(c.typed);
    EXPECT_GT(dialogs().Count(), errors);
    EXPECT_EQ(dialogs().LastText(), "Range check error");
    EXPECT_EQ(c.swatch->BrushColor(), before);
    EXPECT_EQ(c.bar->value(), 255);
    // A flag left set by the failed handler would block later updates between the alpha and the
    // opacity, so both must be down despite the error.
    EXPECT_FALSE(f.AAlphaChanging);
    EXPECT_FALSE(f.AOpacityChanging);
  }
}

TEST_F(SettingsPanel, DarkerAndLighterMoveTheBrushColourUnblended) {
  TForm1& f = form();
  f.BrushColor1->SetSelected(clRed);
  // A half alpha separates the two possible results: a blended swatch would show 127 in green and
  // blue, while the buttons must leave the plain colour there.
  Type(f.BrushAlpha1, "128");
  QSignalSpy changes(f.BrushColor1, &ColorBox::Change);
  const TColor darker[] = {RGBToColor(234, 0, 0), RGBToColor(213, 0, 0), RGBToColor(191, 0, 0)};
  for (const TColor expected : darker) {
    QTest::mouseClick(f.Darker1, Qt::LeftButton);
    EXPECT_EQ(f.BrushColor1->Selected(), expected);
    EXPECT_EQ(f.BrushShape1->BrushColor(), expected);
  }
  // One step up from 191 goes from lightness 90 to 100, which is 212.5 and rounds to 213, the
  // colour two clicks earlier.
  QTest::mouseClick(f.Lighter1, Qt::LeftButton);
  EXPECT_EQ(f.BrushColor1->Selected(), RGBToColor(213, 0, 0));
  // Stepping a system colour has to leave a plain RGB colour in the box, because the result no
  // longer follows the system entry.
  f.BrushColor1->SetSelected(clBtnFace);
  QTest::mouseClick(f.Lighter1, Qt::LeftButton);
  EXPECT_FALSE(IsSystemColor(f.BrushColor1->Selected()));
  // The buttons set the box in code, so no Change is raised, and the alpha keeps the value typed
  // at the start.
  EXPECT_EQ(changes.count(), 0);
  EXPECT_EQ(f.BrushAlpha1->text(), "128");
}

}  // namespace
