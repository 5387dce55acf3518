// The Colors drop-down's four conversions, through the shown window.
#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <ostream>

#include "platform/system/cursors.h"
#include "support/form_fixture.h"
#include "support/image_samples.h"

namespace {

using Item = QAction* TForm1::*;

// One conversion with the state it must leave behind. The depth is bitsPerSample times
// samplesPerPixel, so 8 x 4 is 32 and 4 x 1 is 4; deselects tells whether the selection is gone
// afterwards.
struct Depth {
  const char* name;
  Item item;
  const char* caption;
  int bitsPerSample;
  int samplesPerPixel;
  BackgroundStyle style;
  TColor background;
  bool deselects;
  int maxColors;  // 0: the colours are not reduced
};

// Google Test finds this by argument-dependent lookup, so it has to stay in the namespace of
// Depth. Failures then name the case instead of dumping its bytes.
void PrintTo(const Depth& d, std::ostream* os) {
  *os << d.name;
}

// The order is the menu's: the drop-down test compares the action at index i with row i.
const Depth kDepths[] = {
    {"32", &TForm1::ConvertTo32Bit1, "Convert To 32-Bit", 8, 4, BackgroundStyle::Chessboard,
     clBtnFace, false, 0},
    {"24", &TForm1::ConvertTo24Bit1, "Convert To 24-Bit", 8, 3, BackgroundStyle::Solid, clWhite,
     true, 0},
    {"8", &TForm1::ConvertTo8Bit1, "Convert To 8-Bit", 8, 1, BackgroundStyle::Solid, clWindow,
     false, 256},
    {"4", &TForm1::ConvertTo4Bit1, "Convert To 4-Bit", 4, 1, BackgroundStyle::Solid, clWhite, true,
     16},
};

class ColorDepthTest : public FormTest {
 protected:
  Layer& drawing() { return view().Layers()[1]; }
  void Run(Item item) { (form().*item)->trigger(); }

  // The drawing layer takes a photograph; the background keeps the blank document's pixels.
  void PhotographOnTheDrawingLayer() {
    const QImage hopper(QStringLiteral(TARNWICK_TESTDATA "/misc/hopper.png"));
    ASSERT_FALSE(hopper.isNull());
    // A smoothly scaled photograph has far more colours than 256, so the reductions have real work
    // to do.
    drawing().Image =
        Bitmap::FromImage(hopper.scaled(200, 150, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    drawing().Image.SetAlpha(1, 1, 100);  // an alpha channel, as a drawing layer has
  }

  // A rectangle chosen with the view's own selection.
  void Select() {
    // The mode is set just for this drag and put back to 0, so that later mouse input does not
    // select.
    view().MouseInteractGeneral = miSelect;
    Press(ScreenOf(3, 3));
    MoveTo(ScreenOf(12, 9));
    Release(ScreenOf(12, 9));
    view().MouseInteractGeneral = 0;
  }
};

TEST_F(ColorDepthTest, TheColorsDropDownHoldsTheFourItems) {
  ASSERT_EQ(form().Colors2->menu(), form().PopupMenuColors1);
  const QList<QAction*> items = form().PopupMenuColors1->actions();
  ASSERT_EQ(items.size(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(items[i], form().*kDepths[i].item);
    EXPECT_EQ(items[i]->text(), kDepths[i].caption);
    EXPECT_FALSE(items[i]->isCheckable());
  }
}

// A fixture of its own, so that its tests run once per row of kDepths while those on
// ColorDepthTest run once.
class EveryDepth : public ColorDepthTest, public ::testing::WithParamInterface<Depth> {};

TEST_P(EveryDepth, SetsTheDepthAndTheViewAndChangesOnlyTheCurrentLayer) {
  const Depth& d = GetParam();
  PhotographOnTheDrawingLayer();
  // A translucent patch on the background: a conversion that also flattened or reduced this layer
  // would alter it and fail the comparison with the copy taken next.
  view().Layers()[0].Image.FillRect(QRect(0, 0, 20, 20), qRgba(1, 2, 3, 40));
  const QImage background = view().Layers()[0].Image.ToImage();
  Select();
  ASSERT_FALSE(view().Selection().isEmpty());
  // Cleared after the setup, so that the flag seen at the end comes from the conversion.
  view().Doc().Modified = false;
  form().RecordUndo("Draw ");
  const int entries = view().Proc().UndoCount();
  form().SetUndoEnabled(false);  // the conversion sets it from the processor again
  std::vector<int> cursors;
  // Notes the cursor at the moment a long step ends. It must still be the hourglass then, and the
  // default again once the command has returned.
  QObject::connect(&view(), &ImageView::FinishWork, [&] { cursors.push_back(ScreenCursor()); });

  Run(d.item);

  EXPECT_EQ(view().Params().BitsPerSample, d.bitsPerSample);
  EXPECT_EQ(view().Params().SamplesPerPixel, d.samplesPerPixel);
  EXPECT_EQ(view().GetBackgroundStyle(), d.style);
  EXPECT_EQ(view().Background(), d.background);
  EXPECT_EQ(view().Selection().isEmpty(), d.deselects);
  EXPECT_TRUE(view().Doc().Modified);
  EXPECT_TRUE(form().Save1->isEnabled());
  EXPECT_EQ(view().Proc().UndoCount(), entries + 1);
  EXPECT_TRUE(form().Undo1->isEnabled());
  EXPECT_EQ(view().Layers()[0].Image.ToImage(), background);
  if (d.maxColors > 0) {
    EXPECT_LE(ColorsOf(drawing().Image).size(), static_cast<std::size_t>(d.maxColors));
    // The lower bound catches a reduction that throws away too much: 256 allowed colours must
    // leave more than 128, and 16 more than 8.
    EXPECT_GT(ColorsOf(drawing().Image).size(), static_cast<std::size_t>(d.maxColors) / 2);
  }
  EXPECT_EQ(drawing().Image.HasAlphaChannel(), d.bitsPerSample * d.samplesPerPixel == 32);
  ASSERT_FALSE(cursors.empty()) << "the long steps report their end";
  for (int c : cursors) EXPECT_EQ(c, crHourGlass);
  EXPECT_EQ(ScreenCursor(), crDefault);
}

TEST_P(EveryDepth, IsOneUndoStepCaptionedWithItsMenuItem) {
  ASSERT_FALSE(view().Proc().CanUndo());
  Run(GetParam().item);
  EXPECT_TRUE(form().Undo1->isEnabled());
  EXPECT_TRUE(form().Undo2->isEnabled());
  EXPECT_EQ(view().Proc().UndoCount(), 1);
  EXPECT_EQ(view().Proc().UndoCaptions(0), (form().*GetParam().item)->text());
}

INSTANTIATE_TEST_SUITE_P(ColorDepth, EveryDepth, ::testing::ValuesIn(kDepths));

// The bottom-left colour becomes transparent wherever it is, islands far from the corner
// included; a colour one level off stays; alpha that was there stays.
TEST_F(ColorDepthTest, ThirtyTwoBitMakesTheBottomLeftColourTransparentEverywhere) {
  // The bottom-left pixel, (0, 29), is white and so sets the colour to clear.
  Bitmap image(40, 30, 0xFFFFFFFFu);
  ASSERT_FALSE(image.HasAlphaChannel());
  image.FillRect(QRect(5, 5, 20, 10), 0xFF204080u);
  // The blue rectangle cuts this island off from the corner, so a fill spreading from there would
  // miss it.
  image.FillRect(QRect(10, 8, 3, 3), 0xFFFFFFFFu);   // a white island inside the blue
  image.FillRect(QRect(30, 2, 4, 4), 0xFFFEFFFFu);   // near-white
  image.FillRect(QRect(30, 20, 4, 4), 0xFFFFFFFEu);  // near-white
  drawing().Image = image;

  Run(&TForm1::ConvertTo32Bit1);

  const Bitmap& after = drawing().Image;
  ASSERT_TRUE(after.HasAlphaChannel());
  for (int y = 0; y < after.Height(); ++y) {
    for (int x = 0; x < after.Width(); ++x) {
      const QRgb before = image.Pixel(x, y);
      // The expected alpha follows from the colour alone. The colour bits stay under alpha 0, so
      // white becomes 0x00FFFFFF and not 0.
      const int alpha = (before & 0x00FFFFFFu) == 0x00FFFFFFu ? 0 : 255;
      ASSERT_EQ(after.Pixel(x, y), (before & 0x00FFFFFFu) | (QRgb(alpha) << 24)) << x << "," << y;
    }
  }
}

TEST_F(ColorDepthTest, TwentyFourBitShowsTheColoursStoredUnderTransparentAreas) {
  view().Layers()[0].Image.Fill(0xFFFF0000u);
  // Green at alpha 0 over red: the view shows red until the conversion drops the alpha, then the
  // stored green. The blue patch at alpha 128 must likewise become full blue, not a mix with what
  // lies below.
  drawing().Image.Fill(qRgba(0, 255, 0, 0));
  drawing().Image.FillRect(QRect(0, 0, 4, 4), qRgba(0, 0, 255, 128));
  view().Update();
  const auto shown = [&](int x, int y) {
    const QImage shot = view().viewport()->grab().toImage();
    // Alpha is forced to 255, so the comparison rests on the colour shown.
    return shot.pixel(ScreenOf(x, y)) | 0xFF000000u;
  };
  ASSERT_EQ(shown(10, 10), 0xFFFF0000u);

  Run(&TForm1::ConvertTo24Bit1);

  EXPECT_FALSE(drawing().Image.HasAlphaChannel());
  EXPECT_EQ(drawing().Image.Pixel(10, 10), 0xFF00FF00u);
  EXPECT_EQ(drawing().Image.Pixel(1, 1), 0xFF0000FFu);
  EXPECT_EQ(shown(10, 10), 0xFF00FF00u);
  EXPECT_EQ(shown(1, 1), 0xFF0000FFu);
}

// Without pixels there is no bottom-left colour: the conversion leaves everything as it was.
TEST_F(ColorDepthTest, ThirtyTwoBitOfAnImageWithoutRowsDoesNothing) {
  // A default Bitmap has no rows, so there is no bottom-left pixel to read. Parameters, background
  // style, colour and Modified are noted first, to show that the command leaves before touching
  // them.
  drawing().Image = Bitmap();
  view().Doc().Modified = false;
  const IOParams before = view().Params();
  const BackgroundStyle style = view().GetBackgroundStyle();
  const TColor background = view().Background();
  const std::size_t questions = dialogs().Questions().size();

  Run(&TForm1::ConvertTo32Bit1);

  EXPECT_TRUE(drawing().Image.IsEmpty());
  EXPECT_EQ(view().Params().BitsPerSample, before.BitsPerSample);
  EXPECT_EQ(view().Params().SamplesPerPixel, before.SamplesPerPixel);
  EXPECT_EQ(view().GetBackgroundStyle(), style);
  EXPECT_EQ(view().Background(), background);
  EXPECT_FALSE(view().Doc().Modified);
  EXPECT_EQ(dialogs().Questions().size(), questions) << "no error is shown";
  EXPECT_EQ(ScreenCursor(), crDefault);
}

}  // namespace
