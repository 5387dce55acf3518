// The pointer handlers and the tool set, driven through the view as a user drives them.
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTreeWidget>

#include "platform/controls/color_box.h"
#include "platform/controls/speed_button.h"
#include "platform/system/cursors.h"
#include "support/form_fixture.h"

namespace {
// Each test chooses a tool by clicking its button, sets its options through the form's edits,
// boxes and track bars, and sends presses, moves and releases to the view. ScreenOf turns image
// coordinates into the view positions those events carry. The results are then read from the
// layer's pixels, the undo list, the buttons, the cursor and the recorded dialogs. Layer 0 is the
// background and layer 1 the drawing layer, which is current at the start. The dab tests differ in
// calling the painting method directly, so that no event handling affects the pixels.
constexpr QRgb kOpaqueRed = 0xFFFF0000;

class PointerTest : public FormTest {
 protected:
  // A click toggles: on a tool that is already down it releases it, so a second call undoes the
  // choice.
  void Choose(SpeedButton* tool) { QTest::mouseClick(tool, Qt::LeftButton); }
  // Stays on layer 1 whichever layer is current, so a test can show that this layer was left
  // alone.
  Bitmap& drawing() { return view().Layers()[1].Image; }
  Processor& proc() { return view().Proc(); }
  // Goes through the edit's text, so the size is read as if it had been typed.
  void SetBrushSize(int size) { form().BrushSize1->setText(QString::number(size)); }
};

TEST_F(PointerTest, StartUpBuildsTheTwoLayerBlankDocument) {
  TForm1& f = form();
  EXPECT_EQ(f.windowTitle(),
            "GDIPlus Drawing With Mouse and Touch Support- " + home() + "/Documents/untitled.png");
  ASSERT_EQ(view().LayersCount(), 2);
  EXPECT_EQ(view().LayersCurrent(), 1);
  const Layer& background = view().Layers()[0];
  EXPECT_EQ(background.Name, "Background");
  EXPECT_EQ(view().Layers()[1].Name, "Drawing Layer 1");
  // The image is 32 pixels smaller than the viewport each way. Later tests rely on this margin to
  // point inside the view but outside the image.
  EXPECT_EQ(background.Image.Width(), view().viewport()->width() - 32);
  EXPECT_EQ(background.Image.Height(), view().viewport()->height() - 32);
  EXPECT_EQ(background.Image.Alpha(0, 0), 0);
  EXPECT_EQ(drawing().Alpha(5, 5), 0);
  EXPECT_EQ(drawing().Width(), background.Image.Width());
  EXPECT_EQ(view().Params().BitsPerSample * view().Params().SamplesPerPixel, 24);
  EXPECT_EQ(view().GetBackgroundStyle(), BackgroundStyle::Chessboard);
  ASSERT_EQ(f.ListView1->topLevelItemCount(), 2);
  EXPECT_EQ(f.ListView1->topLevelItem(0)->text(0), "1");
  EXPECT_EQ(f.ListView1->topLevelItem(0)->text(1), "Background");
  EXPECT_EQ(f.ListView1->topLevelItem(1)->text(0), "2");
  EXPECT_EQ(f.ListView1->topLevelItem(1)->text(1), "Drawing Layer 1");
  // Rows follow the layer indexes while their labels count from one, so current layer 1 is the row
  // labelled 2.
  EXPECT_EQ(f.ListView1->currentItem(), f.ListView1->topLevelItem(1));
  EXPECT_TRUE(f.DeleteLayer2->isEnabled());
  EXPECT_TRUE(f.MergeLayers2->isEnabled());
  EXPECT_FALSE(f.ADrawing);
  for (SpeedButton* b : f.ToolButtons()) EXPECT_FALSE(b->Down()) << b->text().toStdString();
  EXPECT_EQ(view().ViewCursor(), crArrow);
  EXPECT_EQ(proc().UndoCount(), 0);
}

TEST_F(PointerTest, ADragWithDrawSavesOneSnapshotAndJoinsItsDabs) {
  Choose(form().Draw1);
  EXPECT_TRUE(form().ADrawing);
  SetBrushSize(10);
  form().BrushColor1->SetSelected(clRed);
  Press(ScreenOf(30, 30));
  MoveTo(ScreenOf(90, 30));
  MoveTo(ScreenOf(150, 30));
  Release(ScreenOf(150, 30));
  // One press and two moves, but a single snapshot: the whole stroke is undone in one step.
  EXPECT_EQ(proc().UndoCount(), 1);
  EXPECT_EQ(proc().UndoCaptions(0), "Draw 1");
  EXPECT_EQ(form().Undo1->toolTip(), "Draw 1");
  for (int x : {30, 90, 150}) {
    EXPECT_EQ(drawing().Pixel(x, 30), kOpaqueRed) << x;
  }
  // A fast drag still draws one line: half-way between two events the brush went too.
  for (int x = 30; x <= 150; ++x) ASSERT_EQ(drawing().Pixel(x, 30), kOpaqueRed) << x;
  // The size acts as a radius: 10 around row 30 ends by row 40, so row 41 must stay untouched.
  EXPECT_EQ(drawing().Alpha(90, 30 + 11), 0);
  EXPECT_TRUE(view().Doc().Modified);
  EXPECT_TRUE(form().Undo1->isEnabled());
  EXPECT_TRUE(form().Undo2->isEnabled());
}

// Size 1 takes a different path from larger brushes: it uses the pen's colour and alpha, and the
// press and each move add a snapshot of their own.
TEST_F(PointerTest, TheOnePixelBrushSavesAnUncaptionedSnapshotPerEvent) {
  Choose(form().Draw1);
  SetBrushSize(1);
  form().PenColor1->SetSelected(clBlue);
  form().PenAlpha1->setText("300");  // clamped to 255, never wrapped or refused
  Press(ScreenOf(10, 10));
  MoveTo(ScreenOf(11, 10));
  MoveTo(ScreenOf(12, 10));
  EXPECT_EQ(proc().UndoCount(), 3);
  EXPECT_EQ(proc().UndoCaptions(0), "");
  // With an empty caption the tool tip gets its own text, whose number here is one above the three
  // snapshots.
  EXPECT_EQ(form().Undo1->toolTip(), "Paint 4");
  // The top byte FF shows the clamping; 300 wrapped to a byte would give 44, or 2C.
  for (int x : {10, 11, 12}) EXPECT_EQ(drawing().Pixel(x, 10), 0xFF0000FFu) << x;
  EXPECT_EQ(drawing().Alpha(13, 10), 0);
  EXPECT_EQ(view().HighlightedPixel(), QPoint(12, 10));
}

TEST_F(PointerTest, EraseRecordsASnapshotAndClearsAlphaKeepingColours) {
  drawing().Fill(kOpaqueRed);
  Choose(form().Erase1);
  SetBrushSize(5);
  Press(ScreenOf(40, 40));
  EXPECT_EQ(proc().UndoCount(), 1);
  EXPECT_EQ(proc().UndoCaptions(0), "Erase 1");
  EXPECT_EQ(drawing().Alpha(40, 40), 0);
  // Only the red channel is compared: it must still be 255 although the pixel is now fully
  // transparent.
  EXPECT_EQ(qRgb(qRed(drawing().Pixel(40, 40)), 0, 0), qRgb(255, 0, 0));
  // Ten rows below the centre is beyond a size of 5, so the fill's alpha remains.
  EXPECT_EQ(drawing().Alpha(40, 50), 255);
}

TEST_F(PointerTest, OnlyThePrimaryButtonCapturesThePointer) {
  Choose(form().Draw1);
  SetBrushSize(10);
  // A right press with no left drag draws nothing and records nothing, but moves the points.
  Press(ScreenOf(50, 50), Qt::RightButton);
  // StartX holds image coordinates, whereas mx holds the position in the view.
  EXPECT_EQ(form().StartX, 50);
  EXPECT_EQ(form().mx, ScreenOf(50, 50).x());
  EXPECT_EQ(proc().UndoCount(), 0);
  EXPECT_EQ(drawing().Alpha(50, 50), 0);
  Release(ScreenOf(50, 50), Qt::RightButton);
  // During a left drag a right press acts as a press and a right release paints a dab.
  Press(ScreenOf(20, 20));
  // The last argument names the button already held, which is what makes this right press part of
  // the left drag.
  Press(ScreenOf(60, 20), Qt::RightButton, Qt::LeftButton);
  EXPECT_EQ(proc().UndoCount(), 2);
  Release(ScreenOf(100, 20), Qt::RightButton, Qt::LeftButton);
  EXPECT_EQ(proc().UndoCount(), 3);
  EXPECT_EQ(drawing().Alpha(100, 20), 255);
  // Releasing the primary button ends the stroke without a dab.
  Release(ScreenOf(140, 20));
  EXPECT_EQ(proc().UndoCount(), 3);
  EXPECT_EQ(drawing().Alpha(140, 20), 0);
  // A move with no button held draws nothing.
  MoveTo(ScreenOf(140, 60), Qt::NoButton);
  EXPECT_EQ(drawing().Alpha(140, 60), 0);
}

TEST_F(PointerTest, APrimaryReleaseThatWentElsewhereEndsTheCapture) {
  Choose(form().Draw1);
  SetBrushSize(5);
  Press(ScreenOf(20, 20));
  ASSERT_TRUE(view().MouseCapture());
  // The release reached an error box or a menu instead of the view: the next plain move must
  // not go on drawing.
  MoveTo(ScreenOf(80, 20), Qt::NoButton);
  // The capture ends on the move itself, because the event reports no button held.
  EXPECT_FALSE(view().MouseCapture());
  EXPECT_EQ(drawing().Alpha(80, 20), 0);
}

TEST_F(PointerTest, AnUnreadablePenAlphaLeavesTheOnePixelBrushWithoutASnapshot) {
  Choose(form().Draw1);
  SetBrushSize(1);
  form().PenAlpha1->setText("");
  Press(ScreenOf(10, 10));
  EXPECT_EQ(dialogs().LastText(), "'' is not a valid integer value");
  MoveTo(ScreenOf(11, 10));
  // Neither the failed press nor the move after it may leave a snapshot, or Undo would offer a
  // step that changes nothing.
  EXPECT_EQ(proc().UndoCount(), 0);
  EXPECT_EQ(drawing().Alpha(10, 10), 0);
  EXPECT_EQ(drawing().Alpha(11, 10), 0);
}

TEST_F(PointerTest, MovingOutsideTheImageKeepsTheLastPointAndRemovesTheHighlight) {
  Choose(form().Draw1);
  SetBrushSize(1);
  MoveTo(ScreenOf(5, 6), Qt::NoButton);
  EXPECT_EQ(form().LastX, 5);
  EXPECT_EQ(form().LastY, 6);
  EXPECT_EQ(view().HighlightedPixel(), QPoint(5, 6));
  // Columns end at width - 1, so this one lies past the right edge.
  const int outside = view().Layers()[0].Image.Width() + 5;
  MoveTo(ScreenOf(outside, 6), Qt::NoButton);
  EXPECT_EQ(form().LastX, 5);
  // The point (-1, -1) stands for no highlighted pixel.
  EXPECT_EQ(view().HighlightedPixel(), QPoint(-1, -1));
}

TEST_F(PointerTest, AnEmptyBrushSizeNeverRaisesAnErrorDuringMoves) {
  Choose(form().Draw1);
  form().BrushSize1->setText("");
  MoveTo(ScreenOf(5, 5), Qt::NoButton);
  // This move reports the left button as held, yet no press came before it, so it must stay silent
  // too. Only the press below reports the unreadable size.
  MoveTo(ScreenOf(6, 5));
  EXPECT_EQ(dialogs().Count(), 0);
  Press(ScreenOf(7, 5));
  EXPECT_EQ(dialogs().Count(), 1);
  EXPECT_EQ(dialogs().LastText(), "'' is not a valid integer value");
}

TEST_F(PointerTest, ChoosingAndReleasingTheDrawTool) {
  TForm1& f = form();
  Choose(f.Draw1);
  EXPECT_TRUE(f.Draw1->Down());
  EXPECT_TRUE(f.Draw2->isChecked());
  EXPECT_TRUE(f.SelectNone1->isChecked());
  EXPECT_EQ(view().ViewCursor(), crThinCross);
  // With a tool down the view's own mouse actions are off, so a drag draws instead of scrolling.
  EXPECT_EQ(view().MouseInteractGeneral, 0u);
  Choose(f.Draw1);
  EXPECT_FALSE(f.Draw1->Down());
  EXPECT_FALSE(f.ADrawing);
  EXPECT_FALSE(f.Draw2->isChecked());
  EXPECT_TRUE(f.SelectPanZoom1->isChecked());
  EXPECT_EQ(view().ViewCursor(), crSizeAll);
  // Releasing Draw hands the mouse back to the view for zooming and scrolling, and nothing else.
  EXPECT_EQ(view().MouseInteractGeneral, unsigned(miZoom | miScroll));
  EXPECT_TRUE(view().Gestures.Pan);
  EXPECT_FALSE(view().Gestures.LayerRotate);
  // The pop-up mirror presses the button.
  f.Draw2->trigger();
  EXPECT_TRUE(f.Draw1->Down());
  EXPECT_TRUE(f.ADrawing);
}

TEST_F(PointerTest, AnotherToolReleasesEraseButLeavesItsMenuMark) {
  TForm1& f = form();
  Choose(f.Erase1);
  EXPECT_TRUE(f.Erase2->isChecked());
  EXPECT_EQ(view().ViewCursor(), crEraser);
  Choose(f.Line1);
  EXPECT_FALSE(f.Erase1->Down());
  EXPECT_TRUE(f.Line1->Down());
  EXPECT_TRUE(f.Erase2->isChecked());
  EXPECT_FALSE(f.ADrawing);
  EXPECT_EQ(view().ViewCursor(), crDraw);
  Choose(f.Line1);
  // Releasing Line leaves the thin cross, unlike releasing Draw, which brings back crSizeAll.
  EXPECT_EQ(view().ViewCursor(), crThinCross);
  Choose(f.Draw1);
  f.ReleaseToolButtons();
  for (SpeedButton* b : f.ToolButtons()) EXPECT_FALSE(b->Down());
  EXPECT_FALSE(f.ADrawing);
  // ReleaseToolButtons lifts the buttons and clears ADrawing but does not touch the menu marks.
  EXPECT_TRUE(f.Draw2->isChecked());
}

TEST_F(PointerTest, DrawingWithTheBackgroundCurrentPaintsTheBackground) {
  view().SetLayersCurrent(0);
  Choose(form().Draw1);
  SetBrushSize(4);
  Press(ScreenOf(20, 20));
  // Painting follows the current layer rather than a fixed index.
  EXPECT_EQ(view().Layers()[0].Image.Alpha(20, 20), 255);
  EXPECT_EQ(drawing().Alpha(20, 20), 0);
}

struct DabCase {
  const char* name;
  int alpha;
  bool gdiPlus;
  int expectedAlpha;
};

class DabTest : public PointerTest, public ::testing::WithParamInterface<DabCase> {};

// The layer starts opaque, so ordinary blending of alpha 128 over 255 would leave 255. Reading 128
// shows that the dab replaces the alpha, and with brush alpha 0 it clears the pixels.
TEST_P(DabTest, TheAlphaChannelReceivesExactlyTheBrushAlpha) {
  const DabCase c = GetParam();
  drawing().Fill(0xFF000000);
  // Smoothed edges would mix alphas near the rim and spoil the exact comparisons.
  form().AntiAlias1->setChecked(false);
  form().UseGDIPlus1->setChecked(c.gdiPlus);
  form().TrackBarBrushAlpha1->setValue(c.alpha);
  SetBrushSize(10);
  form().DrawBrushDab(50, 50);
  EXPECT_EQ(drawing().Alpha(50, 50), c.expectedAlpha);
  // With centre 50 and size 10, row 41 is nine away and painted; row 39 and column 61 are eleven
  // away and keep 255.
  EXPECT_EQ(drawing().Alpha(50, 41), c.expectedAlpha);
  EXPECT_EQ(drawing().Alpha(50, 39), 255);
  EXPECT_EQ(drawing().Alpha(61, 50), 255);
}

// The names become part of the test names, where GoogleTest accepts only letters, digits and
// underscores, and they must differ.
INSTANTIATE_TEST_SUITE_P(, DabTest,
                         ::testing::Values(DabCase{"half_gdiplus", 128, true, 128},
                                           DabCase{"half_gdi", 128, false, 128},
                                           DabCase{"opaque", 255, true, 255},
                                           DabCase{"clear", 0, true, 0}),
                         [](const auto& dab) { return std::string(dab.param.name); });
}  // namespace

namespace {
TEST_F(PointerTest, TheOnePixelBrushJoinsAFastDragWithALine) {
  Choose(form().Draw1);
  SetBrushSize(1);
  form().PenColor1->SetSelected(clBlue);
  Press(ScreenOf(10, 10));
  MoveTo(ScreenOf(40, 25));
  EXPECT_EQ(proc().UndoCount(), 2);
  for (int x = 10; x <= 40; ++x) {
    // The line climbs 15 rows over 30 columns. At x = 25 its true height is 17.5; the formula
    // gives 10 + 16 / 2 = 18, and the check also accepts 17, so either rounding passes.
    const int y = 10 + (x - 10 + 1) / 2;  // the line's pixel in each column
    EXPECT_TRUE(drawing().Alpha(x, y) == 255 || drawing().Alpha(x, y - 1) == 255) << x;
  }
  EXPECT_EQ(drawing().Alpha(25, 25), 0);
}

// Any size the edit accepts paints without overflow: the largest covers the whole layer. (With
// the size track bar at its end, a typed size beyond it stays in the edit.)
TEST_F(PointerTest, TheLargestBrushSizePaintsTheWholeLayer) {
  Choose(form().Draw1);
  // Puts the track bar at its end first, so that the larger size typed next is not replaced by the
  // bar's value.
  form().BrushSize1->setText(QString::number(form().TrackBarPenSize1->maximum()));
  form().BrushSize1->setText("2147483647");
  // Guards the test's premise: had the edit been rewritten, a smaller brush would be tested.
  ASSERT_EQ(form().BrushSize1->text(), "2147483647");
  Press(ScreenOf(20, 20));
  const Bitmap& layer = drawing();
  for (const QPoint corner : {QPoint(0, 0), QPoint(layer.Width() - 1, layer.Height() - 1)})
    EXPECT_EQ(layer.Alpha(corner.x(), corner.y()), 255) << corner.x() << "," << corner.y();
}

// A shape that cannot be drawn says so once per drag and leaves nothing to undo.
TEST_F(PointerTest, AShapeThatCannotDrawReportsOnceAndRecordsNothing) {
  Choose(form().Ellipse1);
  form().PenAlpha1->setText("");
  Press(ScreenOf(20, 20));
  // Three moves follow the failed press, so an error raised per event would give more than the one
  // expected below.
  for (int x : {30, 40, 50}) MoveTo(ScreenOf(x, 40));
  Release(ScreenOf(50, 40));
  const auto errors = dialogs().Asked(DialogKind::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].Text, "'' is not a valid integer value");
  EXPECT_EQ(proc().UndoCount(), 0);
  EXPECT_FALSE(form().Undo1->isEnabled());
  EXPECT_EQ(drawing().Alpha(30, 40), 0);
}
}  // namespace

namespace {
// What each pointer event refreshes: a press only Save As (and Undo); a move over the image
// Save and Save As from the modified flag and Delete and Merge from the layer count; a move
// outside the image only the Delete buttons, from the current layer.
TEST_F(PointerTest, EachPointerEventRefreshesItsOwnButtons) {
  TForm1& f = form();
  // Forces all six buttons into a known state, so whatever differs after an event was changed by
  // that event.
  const auto set = [&](bool save, bool saveAs, bool del, bool merge) {
    f.Save1->setEnabled(save);
    f.SaveAs1->setEnabled(saveAs);
    f.DeleteLayer1->setEnabled(del);
    f.DeleteLayer2->setEnabled(del);
    f.MergeLayers1->setEnabled(merge);
    f.MergeLayers2->setEnabled(merge);
  };
  const auto expect = [&](bool save, bool saveAs, bool del, bool merge) {
    EXPECT_EQ(f.Save1->isEnabled(), save);
    EXPECT_EQ(f.SaveAs1->isEnabled(), saveAs);
    EXPECT_EQ(f.DeleteLayer1->isEnabled(), del);
    EXPECT_EQ(f.DeleteLayer2->isEnabled(), del);
    EXPECT_EQ(f.MergeLayers1->isEnabled(), merge);
    EXPECT_EQ(f.MergeLayers2->isEnabled(), merge);
  };
  // Set by hand, since the right press and the plain moves below draw nothing that would mark the
  // document as modified.
  view().Doc().Modified = true;
  set(false, false, false, false);
  Press(ScreenOf(5, 5), Qt::RightButton);
  expect(false, true, false, false);
  set(false, false, false, false);
  MoveTo(ScreenOf(6, 5), Qt::NoButton);
  // The modified flag enables Save and Save As, and having two layers enables Delete and Merge.
  expect(true, true, true, true);
  set(false, false, false, false);
  view().SetLayersCurrent(0);
  // Two pixels from the viewport's far corner lies in the margin beyond the image.
  MoveTo(QPoint(view().viewport()->width() - 2, view().viewport()->height() - 2), Qt::NoButton);
  // The background is current, so Delete stays off even though there are two layers.
  expect(false, false, false, false);
  view().SetLayersCurrent(1);
  MoveTo(QPoint(view().viewport()->width() - 2, view().viewport()->height() - 2), Qt::NoButton);
  // All six buttons were off after the previous check, so Delete coming on is due to layer 1 being
  // current. Save stays off despite the modified flag.
  expect(false, false, true, false);
}
}  // namespace
