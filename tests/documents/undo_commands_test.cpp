// The Undo command and the recording convention, driven through the shown window.
#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "app/status/format_thousands.h"
#include "app/status/status_panels.h"
#include "platform/controls/color_box.h"
#include "platform/controls/speed_button.h"
#include "platform/controls/status_bar.h"
#include "support/form_fixture.h"

namespace {

// Drives the form's undo and redo commands on a document whose layer 0 is the background and layer
// 1 the drawing layer, then checks the pixels, entry captions, button hints, enabled states and
// status panels together. An entry is recorded before the pixels change, so undoing puts back what
// the layer held at that moment. Entry captions are read from the Processor, with index 0 the
// newest, while the hints and enabled states are read from the form's controls.
class UndoTest : public FormTest {
 protected:
  Processor& proc() { return view().Proc(); }
  Bitmap& layer(int index) { return view().Layers()[index].Image; }
  // Undo3 is expected enabled in both states, so it can still be triggered when the stack is
  // empty.
  void ExpectUndoControlsEnabled(bool enabled) {
    EXPECT_EQ(form().Undo1->isEnabled(), enabled);
    EXPECT_EQ(form().Undo2->isEnabled(), enabled);
    EXPECT_TRUE(form().Undo3->isEnabled());
  }
  // A change recorded as an action records it: snapshot first, then the pixels.
  void RecordedChange(const QString& word, int x, int y, QRgb argb) {
    form().RecordUndo(word);
    // The write lands on the current layer, so a test picks the layer with SetLayersCurrent before
    // calling this.
    view().IEBitmap().SetPixel(x, y, argb);
    view().Doc().Modified = true;
    form().SetUndoEnabled(proc().CanUndo());
  }
};

TEST_F(UndoTest, TheShownWindowRefreshesTheUndoControlsOnceTheLoopRuns) {
  EXPECT_EQ(form().Undo1->text(), "Undo ");
  ExpectUndoControlsEnabled(false);
  EXPECT_EQ(form().Undo1->toolTip(), "Undo the last change");
  EXPECT_EQ(form().Undo2->text(), "&Undo");
  EXPECT_EQ(form().Undo2->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
  EXPECT_EQ(form().Undo3->text(), "Undo");
}

// The number is appended directly to the recorded word, so "Draw " gives "Draw 1" and a word
// without a trailing space runs into its number.
TEST_F(UndoTest, CaptionsAndHintsCountUpToTheLimit) {
  for (int n = 1; n <= 99; ++n) {
    form().RecordUndo("Draw ");
    ASSERT_EQ(proc().UndoCaptions(0), QString("Draw %1").arg(n));
    ASSERT_EQ(form().Undo1->toolTip(), QString("Draw %1").arg(n));
  }
  // The hundredth entry pushes out the oldest: 99 remain, and the last index, 98, now holds "Draw
  // 2". The caption goes on numbering to 100, while the hint shows 99, the number of entries kept.
  form().RecordUndo("Fill Alpha");
  EXPECT_EQ(proc().UndoCount(), 99);
  EXPECT_EQ(proc().UndoCaptions(0), "Fill Alpha100");
  EXPECT_EQ(form().Undo1->toolTip(), "Fill Alpha99");
  EXPECT_EQ(proc().UndoCaptions(98), "Draw 2");
}

TEST_F(UndoTest, UndoRestoresColourAndAlphaExactly) {
  Bitmap& drawing = layer(1);
  drawing.SetPixel(1, 1, qRgba(10, 20, 30, 0));  // a colour under alpha 0 must survive too
  drawing.SetPixel(2, 1, qRgba(200, 100, 50, 128));
  drawing.SetPixel(3, 1, qRgba(1, 2, 3, 255));
  const QImage before = drawing.ToImage();
  form().RecordUndo("Draw ");
  // The rectangle covers all three sample pixels and changes both colour and alpha, so each of
  // them has to come from the snapshot.
  drawing.FillRect(QRect(0, 0, 8, 8), qRgba(255, 255, 255, 77));
  form().Undo1Click();
  EXPECT_EQ(drawing.ToImage(), before);
  EXPECT_EQ(drawing.Pixel(1, 1), qRgba(10, 20, 30, 0));
}

TEST_F(UndoTest, UndoRestoresTheLayerItWasRecordedFromWhicheverIsCurrent) {
  const QImage drawingBefore = layer(1).ToImage();
  RecordedChange("Draw ", 4, 4, 0xFFFF0000);
  view().SetLayersCurrent(0);
  // This green pixel is not recorded. It must outlive the undo, which would fail if the snapshot
  // went to the current layer instead of its own.
  layer(0).SetPixel(4, 4, 0xFF00FF00);
  form().Undo1Click();
  EXPECT_EQ(layer(1).ToImage(), drawingBefore);
  EXPECT_EQ(layer(0).Pixel(4, 4), 0xFF00FF00u);
  EXPECT_EQ(proc().UndoCount(), 0);
}

TEST_F(UndoTest, AnEntryWhoseLayerIsGoneIsDroppedAloneAndRestoresNothing) {
  view().SetLayersCurrent(0);
  const QRgb original = layer(0).Pixel(1, 1);
  RecordedChange("Draw ", 1, 1, 0xFF0000FF);
  view().SetLayersCurrent(1);
  RecordedChange("Draw ", 2, 2, 0xFF00FF00);
  // Two entries are now on the stack: "Draw 1" from layer 0 and the newer "Draw 2" from the
  // removed layer. The first undo uses up "Draw 2" without touching a pixel, and the second
  // restores layer 0.
  view().LayersRemove(1);
  const QImage backgroundBefore = layer(0).ToImage();
  form().Undo1Click();
  EXPECT_EQ(layer(0).ToImage(), backgroundBefore);
  ASSERT_EQ(proc().UndoCount(), 1);
  EXPECT_EQ(proc().UndoCaptions(0), "Draw 1");
  EXPECT_EQ(form().Undo1->toolTip(), "Undo Draw 1");
  form().Undo1Click();
  EXPECT_EQ(layer(0).Pixel(1, 1), original);
  EXPECT_EQ(proc().UndoCount(), 0);
}

TEST_F(UndoTest, UndoingEveryEntryClearsTheModifiedFlag) {
  RecordedChange("Draw ", 1, 1, 0xFFFF0000);
  RecordedChange("Draw Line ", 2, 2, 0xFF00FF00);
  view().Doc().Modified = true;  // a change that records nothing, as a colour-depth conversion
  // One of the two entries is left, so the document still counts as modified and the hint names
  // the entry that would be undone next.
  form().Undo1Click();
  EXPECT_TRUE(view().Doc().Modified);
  EXPECT_TRUE(form().Save1->isEnabled());
  EXPECT_TRUE(form().SaveAs1->isEnabled());
  ExpectUndoControlsEnabled(true);
  EXPECT_EQ(form().Undo1->toolTip(), "Undo Draw 1");
  EXPECT_EQ(form().StatusBar1->PanelText(kUndoPanel), "Undo: 1");

  form().Undo1Click();
  EXPECT_FALSE(view().Doc().Modified);
  EXPECT_FALSE(form().Save1->isEnabled());
  EXPECT_FALSE(form().SaveAs1->isEnabled());
  ExpectUndoControlsEnabled(false);
  EXPECT_EQ(form().Undo1->toolTip(), "Undo Draw 1");  // kept with nothing left to name
  // The panel goes blank at zero instead of showing "Undo: 0".
  EXPECT_EQ(form().StatusBar1->PanelText(kUndoPanel), "");
}

TEST_F(UndoTest, UndoOnAnEmptyStackStillResetsTheDocumentState) {
  form().Undo1->setToolTip("Draw 7");
  Layer& drawing = view().Layers()[1];
  // A name is part of the document: this one is in the saved document already.
  drawing.Name = "Sketch";
  form().MarkSaved();
  view().Doc().Modified = true;
  // The size is set behind the form's back, so that the undo has something to reset: 17 x 9 must
  // return to the background's size.
  drawing.Width = 17;
  drawing.Height = 9;
  form().Undo3->trigger();
  EXPECT_FALSE(view().Doc().Modified);
  EXPECT_FALSE(form().Save1->isEnabled());
  EXPECT_EQ(form().Undo1->toolTip(), "Draw 7");
  const Layer& background = view().Layers()[0];
  EXPECT_EQ(drawing.Width, background.Width);
  EXPECT_EQ(drawing.Height, background.Height);
  ASSERT_EQ(form().ListView1->topLevelItemCount(), 2);
  EXPECT_EQ(form().ListView1->topLevelItem(0)->text(0), "0");
  EXPECT_EQ(form().ListView1->topLevelItem(1)->text(0), "1");
  EXPECT_EQ(form().ListView1->topLevelItem(1)->text(1), "Sketch");
  EXPECT_EQ(form().ListView1->topLevelItem(1)->text(2), FormatThousands(background.Width));
}

TEST_F(UndoTest, ARowMissingFromTheLayerListIsNotCreated) {
  // Deleting a tree item also takes it out of the tree, so the list now has one row for two
  // layers. The refresh during an undo must cope with the missing row.
  delete form().ListView1->topLevelItem(1);
  form().Undo1Click();
  EXPECT_EQ(form().ListView1->topLevelItemCount(), 1);
  EXPECT_EQ(form().ListView1->topLevelItem(0)->text(0), "0");
}

TEST_F(UndoTest, CtrlZUndoesABrushStroke) {
  const QImage before = layer(1).ToImage();
  QTest::mouseClick(form().Draw1, Qt::LeftButton);
  form().BrushSize1->setText("10");
  form().BrushColor1->SetSelected(clRed);
  Press(ScreenOf(30, 30));
  MoveTo(ScreenOf(60, 30));
  Release(ScreenOf(60, 30));
  // Without proof that the stroke left a mark, the comparison after the undo would pass even if
  // nothing had been drawn.
  ASSERT_NE(layer(1).ToImage(), before);
  ExpectUndoControlsEnabled(true);
  // Qt delivers a window shortcut only to the active window, so the key press has to wait for
  // activation.
  form().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form()));
  QTest::keyClick(&form(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(layer(1).ToImage(), before);
  // Press, move and release make one entry, so a single undo removes the whole stroke.
  EXPECT_EQ(proc().UndoCount(), 0);
  ExpectUndoControlsEnabled(false);
}

TEST_F(UndoTest, ResetUndoButtonNamesTheNewestEntry) {
  form().RecordUndo("Soft Shadow ");
  // Dropping the trailing space makes the caption differ from the expected "Undo ", which shows
  // that ResetUndoButton sets it again. The hint also changes, from the bare caption to one
  // starting with "Undo ".
  form().Undo1->setText("Undo");
  form().ResetUndoButton();
  EXPECT_EQ(form().Undo1->text(), "Undo ");
  ExpectUndoControlsEnabled(true);
  EXPECT_EQ(form().Undo1->toolTip(), "Undo Soft Shadow 1");
}

}  // namespace

namespace {
// Undo and Redo as the user meets them: strokes drawn with the mouse, the commands through the
// menu items, and after each step the pixels and the status bar's redo panel.
TEST_F(UndoTest, UndoAndRedoStepThroughTheStrokes) {
  QTest::mouseClick(form().Draw1, Qt::LeftButton);
  form().BrushSize1->setText("3");
  enum class Step { DrawA, DrawB, Undo, Redo };
  struct Case {
    Step step;
    bool a, b;  // whether the strokes show afterwards
    const char* redoPanel;
    bool redoEnabled;
  };
  // Each row continues from the state the previous one left, so their order matters. Two undos in
  // a row give "Redo: 2", and one redo brings that down to 1. Drawing B then discards the pending
  // redo, so the final Redo changes nothing.
  const Case cases[] = {
      {Step::DrawA, true, false, "", false},      {Step::DrawB, true, true, "", false},
      {Step::Undo, true, false, "Redo: 1", true}, {Step::Redo, true, true, "", false},
      {Step::Undo, true, false, "Redo: 1", true}, {Step::Undo, false, false, "Redo: 2", true},
      {Step::Redo, true, false, "Redo: 1", true}, {Step::DrawB, true, true, "", false},
      {Step::Redo, true, true, "", false},
  };
  const auto stroke = [&](int y) {
    Press(ScreenOf(10, y));
    MoveTo(ScreenOf(30, y));
    Release(ScreenOf(30, y));
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(++number);
    switch (c.step) {
      case Step::DrawA:
        stroke(10);
        break;
      case Step::DrawB:
        stroke(30);
        break;
      case Step::Undo:
        form().Undo2->trigger();
        break;
      case Step::Redo:
        form().Redo2->trigger();
        break;
    }
    // x = 20 is halfway along a stroke from 10 to 30, and the strokes lie 20 rows apart, so with a
    // brush of 3 each sample sees only its own stroke.
    EXPECT_EQ(layer(1).Alpha(20, 10) == 255, c.a);
    EXPECT_EQ(layer(1).Alpha(20, 30) == 255, c.b);
    EXPECT_EQ(form().StatusBar1->PanelText(kRedoPanel), c.redoPanel);
    EXPECT_EQ(form().Redo2->isEnabled(), c.redoEnabled);
    EXPECT_EQ(form().Redo3->isEnabled(), c.redoEnabled);
  }
}

TEST_F(UndoTest, UndoAfterEraseBringsTheAlphaBack) {
  // The drawing layer is made opaque first, so that the eraser has alpha to remove; the fill
  // itself is not recorded.
  layer(1).Fill(qRgba(0, 200, 0, 255));
  QTest::mouseClick(form().Erase1, Qt::LeftButton);
  form().BrushSize1->setText("6");
  Press(ScreenOf(40, 40));
  Release(ScreenOf(40, 40));
  ASSERT_EQ(layer(1).Alpha(40, 40), 0);
  form().Undo1Click();
  EXPECT_EQ(layer(1).Pixel(40, 40), qRgba(0, 200, 0, 255));
}

TEST_F(UndoTest, EveryPlaceThatEmptiesTheUndoStackEmptiesTheRedoStack) {
  RecordedChange("Draw ", 1, 1, qRgba(1, 2, 3, 255));
  form().Undo1Click();
  // A redo must be pending before the save, or finding none afterwards would prove nothing.
  ASSERT_TRUE(proc().CanRedo());
  dialogs().QueueFileName(home() + "/saved.png");
  form().SaveAs1Click();
  EXPECT_FALSE(proc().CanRedo());
  EXPECT_FALSE(form().Redo2->isEnabled());
}
}  // namespace
