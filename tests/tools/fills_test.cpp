// Fill Color, Fill Alpha, Pick Color and Pick Fill Color: the routines the press calls, and
// the press itself for the fills.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QTest>
#include <cstdlib>
#include <ostream>
#include <string>
#include <utility>

#include "platform/controls/color_box.h"
#include "platform/controls/errors.h"
#include "platform/controls/speed_button.h"
#include "platform/controls/swatch.h"
#include "platform/system/cursors.h"
#include "support/form_fixture.h"

namespace {

// Table rows print as their names when a case fails.
template <class Row>
requires requires(const Row& row) {
  row.name;
}
// googletest looks this up by argument-dependent lookup, so it has to stay in the namespace of the
// row structs. The constraint leaves out parameter types without a name member, such as the QPoint
// seeds further down.
void PrintTo(const Row& row, std::ostream* os) {
  *os << row.name;
}

using Edit = QLineEdit* TForm1::*;
using PointRoutine = void (TForm1::*)(int, int);

// 100 in each colour channel leaves room to go 16 up or down without leaving 0..255, so the
// tolerance rows can test both directions.
constexpr QRgb kSeed = qRgba(100, 100, 100, 255);

// Gives the tests below a known starting point: tolerance 15, both alphas 255 and a red fill
// colour. A test then sets just the value it is about, and an expected red or an alpha of 255 that
// it does not explain comes from here.
class FillsTest : public FormTest {
 protected:
  void SetUp() override {
    // The base class creates the window, so this must run before form() is used below.
    FormTest::SetUp();
    SetText(&TForm1::FillTolerance1, "15");
    SetText(&TForm1::AlphaFill1, "255");
    SetText(&TForm1::BrushAlpha1, "255");
    form().FillColor1->SetSelected(clRed);
  }

  // Returned by reference, so a test can assign a whole new bitmap of a handy size. The fill and
  // pick routines called directly take pixel coordinates of that bitmap, not screen positions.
  Bitmap& layer() { return view().IEBitmap(); }

  // The settings handlers are kept out of the way: they would correct the texts under test.
  void SetText(Edit edit, const char* text) {
    QLineEdit* e = form().*edit;
    const QSignalBlocker blocker(e);
    e->setText(text);
  }

  // Save As is compared with the document's Modified flag rather than with a fixed value, so the
  // same check serves fills, which set the flag, and picks, which leave it clear.
  void ExpectToolPutAway(SpeedButton* tool) {
    EXPECT_FALSE(tool->Down());
    EXPECT_EQ(view().ViewCursor(), crThinCross);
    EXPECT_EQ(form().SaveAs1->isEnabled(), view().Doc().Modified);
  }
};

struct ToleranceCase {
  const char* name;
  const char* tolerance;
  // Offsets from kSeed's 100 in red, green and blue; joins tells whether a pixel that far off
  // belongs to the filled region.
  int dr, dg, db;
  bool joins;
};

class FillToleranceTest : public FillsTest, public ::testing::WithParamInterface<ToleranceCase> {};

// The left half holds the seed colour, the right half a colour off by (dr, dg, db) with a
// different alpha, which must not matter.
TEST_P(FillToleranceTest, TheRegionTakesNeighboursWithinTheToleranceInEveryChannel) {
  const ToleranceCase& c = GetParam();
  // For the row FifteenEach this is (115, 85, 115) at alpha 40. It differs from the seed by 45 in
  // total and still joins, while 16 in green alone does not, so the tolerance holds for each
  // channel and not for the sum.
  const QRgb other = qRgba(100 + c.dr, 100 + c.dg, 100 + c.db, 40);
  layer() = Bitmap(40, 20, kSeed);
  layer().FillRect(QRect(20, 0, 20, 20), other);
  SetText(&TForm1::FillTolerance1, c.tolerance);
  // 200 differs from both starting alphas, 255 and 40, so a filled pixel cannot be mistaken for an
  // untouched one.
  SetText(&TForm1::AlphaFill1, "200");
  form().Fill1->SetDown(true);
  form().FillColorAt(5, 5);
  const QRgb filled = qRgba(255, 0, 0, 200);
  EXPECT_EQ(layer().Pixel(0, 0), filled);
  EXPECT_EQ(layer().Pixel(19, 19), filled);
  // x = 19 is the last column of the seed's half and x = 20 the first of the other, so these
  // checks sit on both sides of the border as well as at the far corner.
  EXPECT_EQ(layer().Pixel(20, 10), c.joins ? filled : other);
  EXPECT_EQ(layer().Pixel(39, 19), c.joins ? filled : other);
  ExpectToolPutAway(form().Fill1);
  EXPECT_TRUE(view().Doc().Modified);
}

// The last two rows pin down that the colour fill reads an empty tolerance as 15: an offset of 15
// joins and 16 does not. The alpha fill differs here, as it throws on an empty tolerance (see
// AlphaEmptyTolerance).
INSTANTIATE_TEST_SUITE_P(
    , FillToleranceTest,
    ::testing::Values(ToleranceCase{"SameColourAtZero", "0", 0, 0, 0, true},
                      ToleranceCase{"OneOffAtZero", "0", 1, 0, 0, false},
                      ToleranceCase{"FifteenEach", "15", 15, -15, 15, true},
                      ToleranceCase{"SixteenInGreen", "15", 0, 16, 0, false},
                      ToleranceCase{"SixteenBelowInBlue", "15", 0, 0, -16, false},
                      ToleranceCase{"EmptyIsFifteen", "", -15, 15, 0, true},
                      ToleranceCase{"EmptyStopsAtSixteen", "", 16, 0, 0, false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(FillsTest, FillColorWithAlphaZeroRecoloursAndThenClears) {
  layer() = Bitmap(30, 30, 0xFFFFFFFF);
  SetText(&TForm1::AlphaFill1, "0");
  form().FillColorAt(3, 4);
  // The pixels become fully transparent but hold red in their colour channels, so the fill colour
  // is written even when the alpha is 0.
  EXPECT_EQ(layer().Pixel(0, 0), qRgba(255, 0, 0, 0));
  EXPECT_EQ(layer().Pixel(29, 29), qRgba(255, 0, 0, 0));
}

TEST_F(FillsTest, FillAlphaClearsAStrokeAndKeepsItsColour) {
  layer() = Bitmap(40, 20, 0x00FFFFFF);
  layer().FillRect(QRect(10, 8, 20, 4), 0xFF0000FF);
  SetText(&TForm1::AlphaFill1, "0");
  form().FillAlpha1->SetDown(true);
  form().FillAlphaAt(15, 10);
  // The stroke covers x 10 to 29 and y 8 to 11, so these are its first and last pixels. Blue stays
  // under alpha 0, and the white around it, far outside the tolerance, is not joined.
  EXPECT_EQ(layer().Pixel(10, 8), 0x000000FFu);
  EXPECT_EQ(layer().Pixel(29, 11), 0x000000FFu);
  EXPECT_EQ(layer().Pixel(5, 10), 0x00FFFFFFu);
  ExpectToolPutAway(form().FillAlpha1);
  EXPECT_TRUE(view().Doc().Modified);
}

// Corridors five pixels high joined at alternate ends, with single-pixel pillars that the
// region must flow around, and one open pixel that touches the region only diagonally.
enum class Cell { Wall, Open, DiagonalOnly };

constexpr int kMazeWidth = 64;
// Eight corridors of five rows with a one-row wall between neighbours: 6 * 8 = 48, less the wall
// that would follow the last corridor, gives 47.
constexpr int kMazeHeight = 6 * 8 - 1;
constexpr QPoint kDiagonalOnly(21, 2);

// The order of the tests matters: the diagonal cell and the walls around it are cut out of the
// first corridor before the general pattern is applied.
Cell MazeCell(int x, int y) {
  const QPoint d = QPoint(x, y) - kDiagonalOnly;
  if (d == QPoint()) return Cell::DiagonalOnly;
  // Walls in the 3 x 3 block around (21, 2) except at (20, 1), which stays open. The cell thus
  // touches the region at one corner, and a fill that also stepped diagonally would leak into it.
  // Rows 0 and 4 stay open, so the corridor is not blocked.
  if (std::abs(d.x()) <= 1 && std::abs(d.y()) <= 1 && d != QPoint(-1, -1)) return Cell::Wall;
  const int band = y / 6;
  // The gap is at x = 63 below even corridors and at x = 0 below odd ones, which forces the region
  // to run the length of a corridor before it can go down to the next.
  if (y % 6 == 5) return x == (band % 2 == 0 ? kMazeWidth - 1 : 0) ? Cell::Open : Cell::Wall;
  // Pillars stand in the middle row of a corridor at x = 3, 10, 17 and so on, so the region has to
  // split and close again around them.
  return (y % 6 == 2 && x % 7 == 3) ? Cell::Wall : Cell::Open;
}

TEST_F(FillsTest, TheRegionWindsThroughAMazeAndAroundItsPillarsFourConnected) {
  layer() = Bitmap(kMazeWidth, kMazeHeight, 0xFFFFFFFF);
  for (int y = 0; y < kMazeHeight; ++y) {
    for (int x = 0; x < kMazeWidth; ++x) {
      // The diagonal cell is left white like the open ones, so nothing but its position can keep
      // it out of the region.
      if (MazeCell(x, y) == Cell::Wall) layer().SetPixel(x, y, 0xFF000000);
    }
  }
  SetText(&TForm1::FillTolerance1, "0");
  form().FillColorAt(0, 0);
  for (int y = 0; y < kMazeHeight; ++y) {
    for (int x = 0; x < kMazeWidth; ++x) {
      const Cell cell = MazeCell(x, y);
      const QRgb expected = cell == Cell::Wall   ? 0xFF000000
                            : cell == Cell::Open ? 0xFFFF0000
                                                 : 0xFFFFFFFF;
      // An ASSERT stops at the first wrong pixel; a leaking fill could otherwise print thousands
      // of failures for the 64 x 47 cells.
      ASSERT_EQ(layer().Pixel(x, y), expected) << x << ", " << y;
    }
  }
}

TEST_F(FillsTest, AFillOverManyRowsReportsItsProgress) {
  layer() = Bitmap(50, 1000, 0xFFFFFFFF);
  QSignalSpy progress(&view(), &ImageView::Progress);
  QSignalSpy finished(&view(), &ImageView::FinishWork);
  form().FillAlphaAt(0, 0);
  // This must be an ASSERT, because first() and last() below need a signal to have been recorded.
  // The later comparison of the two also requires at least two reports with a rising value.
  ASSERT_FALSE(progress.isEmpty());
  EXPECT_LE(progress.last().at(0).toInt(), 100);
  EXPECT_GT(progress.last().at(0).toInt(), progress.first().at(0).toInt());
  EXPECT_EQ(finished.count(), 1);
}

class FillOutsideTest : public FillsTest, public ::testing::WithParamInterface<QPoint> {};

// The seeds lie one pixel beyond each side of the 30 x 20 bitmap, plus one far away. Such a fill
// still marks the document as modified, although no pixel differs.
TEST_P(FillOutsideTest, ASeedOutsideTheBitmapChangesNoPixelButUsesTheToolUp) {
  const QPoint seed = GetParam();
  const QRgb colour = qRgba(120, 130, 140, 200);
  layer() = Bitmap(30, 20, colour);
  const QImage before = layer().ToImage();
  for (auto [tool, fill] : {std::pair{form().Fill1, &TForm1::FillColorAt},
                            std::pair{form().FillAlpha1, &TForm1::FillAlphaAt}}) {
    // Cleared on each pass, so that the second fill has to set the flag itself.
    view().Doc().Modified = false;
    tool->SetDown(true);
    (form().*fill)(seed.x(), seed.y());
    EXPECT_EQ(layer().ToImage(), before);
    EXPECT_TRUE(view().Doc().Modified);
    ExpectToolPutAway(tool);
  }
}

INSTANTIATE_TEST_SUITE_P(, FillOutsideTest,
                         ::testing::Values(QPoint(-1, 5), QPoint(30, 5), QPoint(5, -1),
                                           QPoint(5, 20), QPoint(-100000, 100000)));

struct FillTextCase {
  const char* name;
  PointRoutine fill;
  // The edit that receives text; the others keep the values from SetUp.
  Edit edit;
  const char* text;
  bool throws;
  QRgb expected;  // the seed pixel afterwards, starting from kSeed at alpha 10
};

class FillTextTest : public FillsTest, public ::testing::WithParamInterface<FillTextCase> {};

TEST_P(FillTextTest, ReadsItsEditsStrictlyAndClampsTheAlpha) {
  const FillTextCase& c = GetParam();
  // The low alpha of 10 shows which half of a colour fill took place: red at alpha 10 means that
  // the colour was written and the alpha was not.
  layer() = Bitmap(10, 10, qRgba(100, 100, 100, 10));
  SetText(c.edit, c.text);
  if (c.throws) {
    EXPECT_THROW((form().*c.fill)(2, 2), AppError);
  } else {
    (form().*c.fill)(2, 2);
  }
  // Checked after a throw as well, since the rows also fix how much was changed before the
  // failure. With an empty tolerance the alpha fill has changed nothing.
  EXPECT_EQ(layer().Pixel(2, 2), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    , FillTextTest,
    ::testing::Values(FillTextCase{"ColorAlphaClamped", &TForm1::FillColorAt, &TForm1::AlphaFill1,
                                   "300", false, qRgba(255, 0, 0, 255)},
                      FillTextCase{"AlphaClamped", &TForm1::FillAlphaAt, &TForm1::AlphaFill1, "300",
                                   false, qRgba(100, 100, 100, 255)},
                      // The colour fill has been made before the alpha text fails.
                      FillTextCase{"ColorEmptyAlpha", &TForm1::FillColorAt, &TForm1::AlphaFill1, "",
                                   true, qRgba(255, 0, 0, 10)},
                      FillTextCase{"AlphaEmptyTolerance", &TForm1::FillAlphaAt,
                                   &TForm1::FillTolerance1, "", true, qRgba(100, 100, 100, 10)}),
    [](const auto& row) { return std::string(row.param.name); });

struct PressCase {
  const char* name;
  SpeedButton* TForm1::*tool;
  const char* caption;
  QRgb expected;  // every pixel of the white transparent layer afterwards
};

class FillPressTest : public FillsTest, public ::testing::WithParamInterface<PressCase> {};

// Goes through the tool button and mouse events on the view, unlike the tests above that call the
// routines directly, so the undo step and the screen cursor are covered too.
TEST_P(FillPressTest, APressFillsOnceRecordsTheStepAndRestoresTheCursor) {
  const PressCase& c = GetParam();
  Bitmap& drawing = view().Layers()[1].Image;
  drawing.Fill(0x00FFFFFF);
  QTest::mouseClick(form().*c.tool, Qt::LeftButton);
  Press(ScreenOf(10, 10));
  Release(ScreenOf(10, 10));
  EXPECT_EQ(drawing.Pixel(0, 0), c.expected);
  EXPECT_EQ(drawing.Pixel(drawing.Width() - 1, drawing.Height() - 1), c.expected);
  EXPECT_EQ(view().Proc().UndoCount(), 1);
  EXPECT_EQ(view().Proc().UndoCaptions(0), c.caption);
  EXPECT_EQ(ScreenCursor(), crDefault);

  // The tool was used up: the next press neither fills nor records.
  form().FillColor1->SetSelected(clBlue);
  // Blue would show up after a second colour fill and 128 after a second alpha fill, so the
  // unchanged pixel below proves that neither ran.
  SetText(&TForm1::AlphaFill1, "128");
  Press(ScreenOf(10, 10));
  EXPECT_EQ(drawing.Pixel(0, 0), c.expected);
  EXPECT_EQ(view().Proc().UndoCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    , FillPressTest,
    ::testing::Values(PressCase{"FillColor", &TForm1::Fill1, "Fill 1", 0xFFFF0000},
                      PressCase{"FillAlpha", &TForm1::FillAlpha1, "Fill Alpha1", 0xFFFFFFFF}),
    [](const auto& row) { return std::string(row.param.name); });

// Called directly, the routine throws on this text; through a press the error ends as one dialog.
// The undo step is there despite the failure, and the pixel has turned red while keeping its alpha
// of 0.
TEST_F(FillsTest, AFailingFillIsReportedAndStillRestoresTheCursor) {
  Bitmap& drawing = view().Layers()[1].Image;
  drawing.Fill(0x00FFFFFF);
  QTest::mouseClick(form().Fill1, Qt::LeftButton);
  SetText(&TForm1::AlphaFill1, "");
  Press(ScreenOf(10, 10));
  EXPECT_EQ(dialogs().Count(), 1);
  EXPECT_EQ(dialogs().LastText(), "'' is not a valid integer value");
  EXPECT_EQ(ScreenCursor(), crDefault);
  EXPECT_EQ(view().Proc().UndoCount(), 1);
  EXPECT_EQ(drawing.Pixel(3, 3), 0x00FF0000u) << "the colour fill was made before the failure";
}

struct PickCase {
  const char* name;
  PointRoutine pick;
  ColorBox* TForm1::*box;
  Swatch* TForm1::*swatch;
  SpeedButton* TForm1::*tool;
  const char* brushAlpha;
  TColor pixel;
  TColor colour;        // taken into the box
  TColor swatchColour;  // shown by the swatch
};

class PickTest : public FillsTest, public ::testing::WithParamInterface<PickCase> {};

TEST_P(PickTest, TakesTheColourAsItLooksAtTheBrushAlpha) {
  const PickCase& c = GetParam();
  form().GetInformationFromBackground1->setChecked(false);
  layer() = Bitmap(10, 10, 0xFFFFFFFF);
  // The pixel's own alpha of 30 must not count: the rows with brush alpha 255 expect its plain
  // colour.
  layer().SetPixel(4, 6, ColorToQRgb(c.pixel, 30));
  SetText(&TForm1::BrushAlpha1, c.brushAlpha);
  SetText(&TForm1::AlphaFill1, "50");  // the fill alpha plays no part
  (form().*c.tool)->SetDown(true);
  form().ADrawing = true;
  view().Doc().Modified = false;
  // Save As starts out enabled although the document is unmodified, so the check at the end passes
  // only if the pick itself brings the button back in line with the flag.
  form().SaveAs1->setEnabled(true);
  (form().*c.pick)(4, 6);
  EXPECT_EQ((form().*c.box)->Selected(), c.colour);
  EXPECT_EQ((form().*c.swatch)->BrushColor(), c.swatchColour);
  EXPECT_FALSE(form().ADrawing);
  EXPECT_FALSE(view().Doc().Modified);
  ExpectToolPutAway(form().*c.tool);
}

// The half-alpha rows fit a blend over white. Black at 128 gives 255 * 127 / 255 = 127 for the
// box. The swatch shows that result blended once more: (127 * 128 + 255 * 127) / 255 is about
// 190.7, expected as 190.
INSTANTIATE_TEST_SUITE_P(
    , PickTest,
    ::testing::Values(PickCase{"BrushBlue", &TForm1::PickBrushColorAt, &TForm1::BrushColor1,
                               &TForm1::BrushShape1, &TForm1::PickColor1, "255", clBlue, clBlue,
                               clBlue},
                      PickCase{"BrushBlackAtHalf", &TForm1::PickBrushColorAt, &TForm1::BrushColor1,
                               &TForm1::BrushShape1, &TForm1::PickColor1, "128", clBlack,
                               RGBToColor(127, 127, 127), RGBToColor(190, 190, 190)},
                      PickCase{"FillBlue", &TForm1::PickFillColorAt, &TForm1::FillColor1,
                               &TForm1::FillColorShape1, &TForm1::PickFillColor1, "255", clBlue,
                               clBlue, clBlue},
                      PickCase{"FillBlackAtHalf", &TForm1::PickFillColorAt, &TForm1::FillColor1,
                               &TForm1::FillColorShape1, &TForm1::PickFillColor1, "128", clBlack,
                               RGBToColor(127, 127, 127), RGBToColor(190, 190, 190)}),
    [](const auto& row) { return std::string(row.param.name); });

struct SampleCase {
  const char* name;
  PointRoutine pick;
  ColorBox* TForm1::*box;
  bool fromBackground;
  TColor expected;
};

class PickSampleTest : public FillsTest, public ::testing::WithParamInterface<SampleCase> {};

TEST_P(PickSampleTest, TheCheckBoxChoosesTheBackgroundOverTheCurrentLayer) {
  const SampleCase& c = GetParam();
  // Layer 1 must be the current one, or the navy pixel set below would not stand for the current
  // layer.
  ASSERT_EQ(view().LayersCurrent(), 1);
  view().Layers()[0].Image.SetPixel(7, 8, ColorToQRgb(clLime));
  // Navy is stored at alpha 0 and still expected as navy, so a fully transparent pixel gives its
  // hidden colour. The brush alpha of 255 from SetUp keeps the blend out of these rows.
  view().Layers()[1].Image.SetPixel(7, 8, ColorToQRgb(clNavy, 0));
  form().GetInformationFromBackground1->setChecked(c.fromBackground);
  (form().*c.pick)(7, 8);
  EXPECT_EQ((form().*c.box)->Selected(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    , PickSampleTest,
    ::testing::Values(SampleCase{"FillFromBackground", &TForm1::PickFillColorAt,
                                 &TForm1::FillColor1, true, clLime},
                      SampleCase{"BrushFromBackground", &TForm1::PickBrushColorAt,
                                 &TForm1::BrushColor1, true, clLime},
                      SampleCase{"BrushFromCurrentLayer", &TForm1::PickBrushColorAt,
                                 &TForm1::BrushColor1, false, clNavy}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(FillsTest, APickOffTheBitmapTakesNoColourButPutsTheToolAway) {
  layer() = Bitmap(10, 10, 0xFF0000FF);
  form().BrushColor1->SetSelected(clYellow);
  // One step beyond each side of the 10 x 10 bitmap. The tool is pressed again on each pass
  // because the previous pick has released it.
  for (const QPoint p : {QPoint(-1, 0), QPoint(10, 0), QPoint(0, -1), QPoint(0, 10)}) {
    form().PickColor1->SetDown(true);
    form().PickBrushColorAt(p.x(), p.y());
    EXPECT_EQ(form().BrushColor1->Selected(), clYellow);
    ExpectToolPutAway(form().PickColor1);
  }
}

// The pick throws before it touches the box, yet drawing mode is ended all the same, so a failed
// pick does not leave ADrawing set.
TEST_F(FillsTest, AnUnreadableBrushAlphaStopsThePickBeforeTheColourIsSet) {
  layer() = Bitmap(10, 10, 0xFF000000);
  form().BrushColor1->SetSelected(clYellow);
  SetText(&TForm1::BrushAlpha1, "");
  form().ADrawing = true;
  EXPECT_THROW(form().PickBrushColorAt(1, 1), AppError);
  EXPECT_EQ(form().BrushColor1->Selected(), clYellow);
  EXPECT_FALSE(form().ADrawing);
}

TEST_F(FillsTest, ABrushAlphaAbove255PicksAsAt255) {
  layer() = Bitmap(10, 10, 0xFF0000FF);
  form().BrushColor1->SetSelected(clYellow);
  SetText(&TForm1::BrushAlpha1, "300");
  form().PickBrushColorAt(1, 1);
  // Plain blue in both box and swatch is what alpha 255 gives; starting from yellow shows that the
  // pick did take a colour.
  EXPECT_EQ(form().BrushColor1->Selected(), clBlue);
  EXPECT_EQ(form().BrushShape1->BrushColor(), clBlue);
}

}  // namespace
