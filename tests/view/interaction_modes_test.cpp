// The five interaction modes chosen from either menu: the marks of both menus, and what each
// mode sets in the view and the tool buttons. The view's layer interactions as the user meets
// them in the window: a chosen tool keeps the pointer, drawing on a turned layer lands under
// the pointer.
#include <QAction>
#include <QLineEdit>
#include <QTest>
#include <optional>
#include <vector>

#include "platform/controls/speed_button.h"
#include "platform/imageview/layer_grips.h"
#include "platform/system/cursors.h"
#include "support/form_fixture.h"

namespace {
// Drives the form through its two mode menus, its tool buttons and simulated mouse input, then
// reads back what the view, the buttons and the layers hold. DropDown and PopUp list the five
// modes in one shared order, so a single index names a mode in both menus and can be compared with
// what Marked returns. The first tests look at the state a mode writes; the later ones drag or
// click over the view to see what that state does to layer 1 and its pixels.
class InteractionModesTest : public FormTest {
 protected:
  // The position in this list is the number in Case::mode, so the order has to match PopUp: index
  // 3 is SelectPanZoom1 here and PanZoom1 there.
  std::vector<QAction*> DropDown() {
    TForm1& f = form();
    return {f.SelectNone1, f.SelectRectangle1, f.SelectLayers1, f.SelectPanZoom1, f.SelectRotate1};
  }
  std::vector<QAction*> PopUp() {
    TForm1& f = form();
    return {f.None1, f.Rectangle2, f.Layers1, f.PanZoom1, f.Rotate1};
  }
  // The index of the one marked mode item of a menu; -1 when none is, -2 when several are.
  static int Marked(const std::vector<QAction*>& items) {
    int marked = -1;
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
      if (!items[static_cast<std::size_t>(i)]->isChecked()) continue;
      // A first mark stores its index, a second gives -2, and further ones keep -2 since it is no
      // longer -1. Marks at 1 and 3 give 1, then -2.
      marked = marked == -1 ? i : -2;
    }
    return marked;
  }
  // A selection made with the mouse, the view's interaction sets left as they were.
  void MakeSelection() {
    ImageView& v = view();
    const unsigned general = v.MouseInteractGeneral;
    // The drag needs the select interaction whatever ran before; in the table test the previous
    // case can leave this set at kUnchanged or at miZoom | miScroll.
    v.MouseInteractGeneral = miSelect;
    Press(ScreenOf(5, 5));
    MoveTo(ScreenOf(40, 30));
    Release(ScreenOf(40, 30));
    v.MouseInteractGeneral = general;
    // A failed ASSERT returns from this helper at once, so the general set is restored before it.
    ASSERT_FALSE(v.Selection().isEmpty());
  }
};

// Written into both interaction sets before a mode runs and also used as the expected value, so
// "not written" is checked by the same comparison as a written value.
constexpr unsigned kUnchanged = 0xFFFFu;

TEST_F(InteractionModesTest, EachModeFromEachMenuMarksBothMenusAndSetsTheView) {
  TForm1& f = form();
  ImageView& v = view();
  // No row of the table names this combination of gestures, so a mode that writes them can be told
  // from one that leaves them alone.
  const ViewGestures before{.Pan = true, .Zoom = false, .LayerRotate = true};
  struct Case {
    int mode;  // index into the menus
    bool popUp;
    unsigned general;
    unsigned layers;
    std::optional<ViewGestures> gestures;  // none: unchanged
    int cursor;
    bool deselects;
    bool releasesDraw;
    bool drawing;  // ADrawing after
    bool frames;   // LayersDrawBox after
  };
  // In the gestures column a bare {} is an empty optional, meaning unchanged, while ViewGestures{}
  // is a value the mode must write. The two rows of a mode agree except for mode 1, where only the
  // pop-up item brings the thin cross.
  const Case cases[] = {
      {0, false, 0, kUnchanged, {}, crThinCross, true, false, true, false},
      {0, true, 0, kUnchanged, {}, crThinCross, true, false, true, false},
      {1, false, miSelect, kUnchanged, {}, crArrow, false, false, true, false},
      {1, true, miSelect, kUnchanged, {}, crThinCross, false, false, true, false},
      {2, false, kUnchanged, mlMoveLayers | mlResizeLayers, ViewGestures{}, crArrow, true, true,
       false, true},
      {2, true, kUnchanged, mlMoveLayers | mlResizeLayers, ViewGestures{}, crArrow, true, true,
       false, true},
      {3, false, miZoom | miScroll, kUnchanged, ViewGestures{.Pan = true, .Zoom = true}, crSizeAll,
       false, true, false, false},
      {3, true, miZoom | miScroll, kUnchanged, ViewGestures{.Pan = true, .Zoom = true}, crSizeAll,
       false, true, false, false},
      {4, false, kUnchanged, mlRotateLayers, ViewGestures{.LayerRotate = true}, crArrow, false,
       false, true, false},
      {4, true, kUnchanged, mlRotateLayers, ViewGestures{.LayerRotate = true}, crArrow, false,
       false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.popUp ? " pop-up" : " drop-down"));
    // The start: another mode marked in both menus, the Draw button down, a selection, and
    // view settings that no mode writes, so that what a mode leaves alone shows.
    const std::size_t other = static_cast<std::size_t>(c.mode + 1) % 5;
    // The index wraps, so for mode 4 the item marked here is (4 + 1) % 5 = 0, never the one about
    // to be triggered.
    DropDown()[other]->setChecked(true);
    PopUp()[other]->setChecked(true);
    // Modes 0, 1 and 4 leave the Draw button down, and a chosen tool would take the drag that
    // MakeSelection needs.
    f.ReleaseToolButtons();
    MakeSelection();
    f.Draw1->SetDown(true);
    f.ADrawing = true;
    v.SetLayersDrawBox(false);
    // These values go in after MakeSelection, which swaps the general set for its drag and sends
    // mouse input through the same view.
    v.MouseInteractGeneral = kUnchanged;
    v.MouseInteractLayers = kUnchanged;
    v.Gestures = before;
    v.SetViewCursor(crArrow);

    (c.popUp ? PopUp() : DropDown())[static_cast<std::size_t>(c.mode)]->trigger();

    EXPECT_EQ(Marked(DropDown()), c.mode);
    EXPECT_EQ(Marked(PopUp()), c.mode);
    EXPECT_EQ(unsigned(v.MouseInteractGeneral), c.general);
    EXPECT_EQ(unsigned(v.MouseInteractLayers), c.layers);
    const ViewGestures g = c.gestures.value_or(before);
    EXPECT_EQ(v.Gestures.Pan, g.Pan);
    EXPECT_EQ(v.Gestures.Zoom, g.Zoom);
    EXPECT_EQ(v.Gestures.LayerRotate, g.LayerRotate);
    EXPECT_EQ(v.ViewCursor(), c.cursor);
    EXPECT_EQ(v.Selection().isEmpty(), c.deselects);
    EXPECT_EQ(f.Draw1->Down(), !c.releasesDraw);
    EXPECT_EQ(f.ADrawing, c.drawing);
    EXPECT_EQ(v.LayersDrawBox(), c.frames);
  }
}

TEST_F(InteractionModesTest, ChoosingTheMarkedItemUnmarksBothMenusAndAppliesTheModeAgain) {
  TForm1& f = form();
  f.SelectRectangle1->trigger();
  ASSERT_TRUE(f.Rectangle2->isChecked());
  // Without a different value here, the miSelect left by the first trigger would satisfy the last
  // check even if the second trigger wrote nothing.
  view().MouseInteractGeneral = miScroll;
  f.SelectRectangle1->trigger();
  EXPECT_EQ(Marked(DropDown()), -1);
  EXPECT_EQ(Marked(PopUp()), -1);
  EXPECT_EQ(unsigned(view().MouseInteractGeneral), unsigned(miSelect));
  // The same from the pop-up menu.
  f.Rotate1->trigger();
  // Both menus were unmarked by the steps above, so the first trigger marks Rotate and this second
  // one takes the mark away.
  f.Rotate1->trigger();
  EXPECT_EQ(Marked(DropDown()), -1);
  EXPECT_EQ(Marked(PopUp()), -1);
  EXPECT_EQ(unsigned(view().MouseInteractLayers), unsigned(mlRotateLayers));
}

TEST_F(InteractionModesTest, PanZoomReleasesTheDrawButtonButNotItsPopUpMark) {
  TForm1& f = form();
  f.Draw2->trigger();
  ASSERT_TRUE(f.Draw1->Down());
  ASSERT_TRUE(f.ADrawing);
  f.PanZoom1->trigger();
  EXPECT_FALSE(f.Draw1->Down());
  EXPECT_FALSE(f.ADrawing);
  // The pop-up mark outlives the tool, so a checked Draw2 does not mean that drawing is on; Draw1
  // and ADrawing tell that.
  EXPECT_TRUE(f.Draw2->isChecked());
  EXPECT_TRUE(view().Gestures.Pan && view().Gestures.Zoom && !view().Gestures.LayerRotate);
  EXPECT_EQ(view().ViewCursor(), crSizeAll);
}

TEST_F(InteractionModesTest, LayersShowsTheFramesAndReleasesEveryToolButton) {
  TForm1& f = form();
  for (SpeedButton* tool : f.ToolButtons()) {
    tool->SetDown(true);
    Layer& current = view().Layers().Current();
    // Both flags are cleared for each tool, so the check below sees them set by this trigger and
    // not by an earlier one.
    current.VisibleBox = current.Selectable = false;
    f.SelectLayers1->trigger();
    // Takes the mark off so that the next trigger marks the item again instead of unmarking it.
    f.SelectLayers1->setChecked(false);
    for (SpeedButton* b : f.ToolButtons()) EXPECT_FALSE(b->Down()) << b->text().toStdString();
    EXPECT_TRUE(current.VisibleBox && current.Selectable);
    EXPECT_TRUE(view().LayersDrawBox());
  }
}

TEST_F(InteractionModesTest, NoneAfterLayersKeepsTheLayerInteractionAndItStillMovesLayers) {
  TForm1& f = form();
  f.Layers1->trigger();
  f.SelectNone1->trigger();
  EXPECT_EQ(unsigned(view().MouseInteractGeneral), 0u);
  // None clears only the general set. The layer set from Layers1 survives, which is why the drag
  // below still moves the layer by (30 - 20, 25 - 20) = (10, 5).
  EXPECT_EQ(unsigned(view().MouseInteractLayers), unsigned(mlMoveLayers | mlResizeLayers));
  const Layer& drawing = view().Layers()[1];
  Press(ScreenOf(20, 20));
  MoveTo(ScreenOf(30, 25));
  Release(ScreenOf(30, 25));
  EXPECT_EQ(QPoint(drawing.PosX, drawing.PosY), QPoint(10, 5));
  EXPECT_TRUE(view().Doc().Modified);
}

TEST_F(InteractionModesTest, ALayerDraggedFarAwayKeepsEightScreenPixelsInsideAtAnyZoom) {
  form().Layers1->trigger();
  const Layer& drawing = view().Layers()[1];
  for (const double zoom : {50.0, 100.0, 200.0}) {
    SCOPED_TRACE(zoom);
    view().SetZoom(zoom);
    ASSERT_EQ(view().Zoom(), zoom);
    const LayerPlace start = PlaceOf(drawing);
    Press(ScreenOf(start.PosX + 40, start.PosY + 40));  // away from the grips
    MoveTo({-20000, -20000});
    Release({-20000, -20000});
    // Eight screen pixels in document pixels: 16 at 50 %, 8 at 100 % and 4 at 200 %. The layer's
    // right and bottom edges must stop there.
    const int kept = static_cast<int>(8 * 100 / zoom);
    EXPECT_EQ(drawing.PosX + drawing.Width, kept);
    EXPECT_EQ(drawing.PosY + drawing.Height, kept);
    EXPECT_EQ(QSize(drawing.Width, drawing.Height), QSize(start.Width, start.Height));
    // Each zoom starts from the same place, so the drag is undone and the place confirmed before
    // the next round.
    form().Undo1Click();
    ASSERT_EQ(PlaceOf(drawing), start);
  }
}

TEST_F(InteractionModesTest, AChosenToolKeepsThePointerFromTheLayerInteraction) {
  TForm1& f = form();
  f.Layers1->trigger();
  // The tool is chosen after Layers1, because that mode releases every tool button.
  QTest::mouseClick(f.Draw1, Qt::LeftButton);
  f.BrushSize1->setText("4");
  const Layer& drawing = view().Layers()[1];
  Press(ScreenOf(20, 20));
  MoveTo(ScreenOf(40, 30));
  Release(ScreenOf(40, 30));
  EXPECT_EQ(QPoint(drawing.PosX, drawing.PosY), QPoint(0, 0));
  EXPECT_GT(drawing.Image.Alpha(40, 30), 0);
}

TEST_F(InteractionModesTest, DrawingOnATurnedAndScaledLayerLandsUnderThePointer) {
  TForm1& f = form();
  Layer& drawing = view().Layers()[1];
  drawing.Rotate = 90;
  // Only the width is halved, so the two axes of the layer have different scales on top of the
  // quarter turn.
  drawing.Width = drawing.Image.Width() / 2;
  view().Update();
  QTest::mouseClick(f.Draw1, Qt::LeftButton);
  f.BrushSize1->setText("1");
  f.PenAlpha1->setText("200");
  const QPoint pointer = ScreenOf(view().Layers()[0].Image.Width() / 2 + 7,
                                  view().Layers()[0].Image.Height() / 2 - 23);
  const QPoint under = view().ConvScr2Bmp(1, pointer);
  ASSERT_TRUE(drawing.Image.Rect().contains(under));
  // Converts each coordinate by itself, which cannot follow a turn, where a bitmap x depends on
  // the screen y. It marks where a stroke would land if the turn were ignored.
  const QPoint oneAxisAtATime(view().ConvXScr2Bmp(1, pointer.x()),
                              view().ConvYScr2Bmp(1, pointer.y()));
  // The two points must differ, or the alpha checks below would demand both 200 and 0 of one
  // pixel.
  ASSERT_NE(under, oneAxisAtATime);
  Press(pointer);
  Release(pointer);
  EXPECT_EQ(drawing.Image.Alpha(under.x(), under.y()), 200);
  EXPECT_EQ(drawing.Image.Alpha(oneAxisAtATime.x(), oneAxisAtATime.y()), 0);
  EXPECT_EQ(QPoint(f.StartX, f.StartY), under);
}
}  // namespace
