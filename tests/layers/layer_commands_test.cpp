// Add, delete, merge, hide, lock, synchronise and Clear, driven through the window's controls.
#include <QAction>
#include <QImage>
#include <QLineEdit>
#include <QPaintEvent>
#include <functional>
#include <new>
#include <vector>

#include "app/status/status_panels.h"
#include "layers/layers_fixture.h"
#include "platform/controls/color_box.h"
#include "platform/controls/status_bar.h"
#include "platform/system/cursors.h"

namespace {

// Calls back with the region of every paint of a widget.
class PaintWatch : public QObject {
 public:
  // The filter sits on the target, so each paint event sent to it passes through eventFilter
  // first. The callback is kept by value, but what it captures by reference must outlive the
  // watch, so such variables are declared before it.
  PaintWatch(QWidget* target, std::function<void(const QRegion&)> onPaint)
      : on_paint_(std::move(onPaint)) {
    target->installEventFilter(this);
  }

 protected:
  // Runs before the target handles the event. Returning false lets the event go on to the widget,
  // so watching a paint does not suppress it.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) on_paint_(static_cast<QPaintEvent*>(event)->region());
    return false;
  }

 private:
  std::function<void(const QRegion&)> on_paint_;
};

// The buttons are bit flags, so the Yes/No question is their union, as an int to compare with
// DialogQuestion::Buttons.
constexpr int kYesNo = static_cast<int>(MessageButton::Yes) | static_cast<int>(MessageButton::No);

// The default document has layers 0 and 1, so the first added layer lands at index 2 and becomes
// the current one. Its name carries the same number, and a second add through the other button
// continues with "Layer 3".
TEST_F(LayersTest, AddOnTheDefaultDocumentGivesLayer2AtIndex2) {
  const int width = layers()[0].Width;
  form().AddLayer1->click();
  ASSERT_EQ(layers().LayersCount(), 3);
  EXPECT_EQ(layers().LayersCurrent(), 2);
  const Layer& added = layers()[2];
  EXPECT_EQ(added.Name, "Layer 2");
  EXPECT_TRUE(AllAlpha(added.Image, 0));
  EXPECT_EQ(added.Image.Width(), width);
  EXPECT_EQ(QPoint(added.PosX, added.PosY), QPoint(0, 0));
  EXPECT_EQ(Row(2), RowFor(2, 2));
  ExpectListInStep();
  ExpectLayerButtonsEnabled(true);
  form().AddLayer2->click();
  EXPECT_EQ(layers()[3].Name, "Layer 3");
  EXPECT_EQ(Row(3), RowFor(3, 3));
  ExpectListInStep();
}

// With only the background left, the next layer added takes the drawing layer's name, "Drawing
// Layer 1", instead of a plain "Layer 1".
TEST_F(LayersTest, AddOnABackgroundOnlyDocumentGivesTheDrawingLayer) {
  form().DeleteLayer1->click();
  ASSERT_EQ(layers().LayersCount(), 1);
  ExpectLayerButtonsEnabled(false);
  form().AddLayer2->click();
  ASSERT_EQ(layers().LayersCount(), 2);
  EXPECT_EQ(layers()[1].Name, "Drawing Layer 1");
  EXPECT_EQ(Row(1), RowFor(1, 1));
  ExpectListInStep();
  ExpectLayerButtonsEnabled(true);
}

TEST_F(LayersTest, DeletingTheDrawingLayerAsksNothingAndSelectsTheLastRow) {
  // Leaves one undo step behind, so the delete's own step is expected to be the second.
  RecordedChange(3, 3);
  const std::uint64_t background = layers()[0].Id;
  form().DeleteLayer2->click();
  // The question belongs to the background alone: deleting the drawing layer goes ahead with no
  // dialog.
  EXPECT_EQ(dialogs().Count(), 0);
  ASSERT_EQ(layers().LayersCount(), 1);
  EXPECT_EQ(layers()[0].Id, background);
  ExpectListInStep();
  ExpectLayerButtonsEnabled(false);
  ExpectNewestUndoStep("Delete Layer", 2);
}

TEST_F(LayersTest, DeletingAMiddleLayerKeepsTheRowsOfTheOthers) {
  form().AddLayer1->click();
  // Selects the drawing layer between the background and the new layer. After its delete, "Layer
  // 2" moves down from index 2 to index 1 and keeps its name, both in the stack and in its row.
  ClickRow(1);
  form().DeleteLayer1->click();
  ASSERT_EQ(layers().LayersCount(), 2);
  EXPECT_EQ(layers()[1].Name, "Layer 2");
  EXPECT_EQ(Row(1).value(1), "Layer 2");
  ExpectListInStep();
}

TEST_F(LayersTest, DeletingTheBackgroundAsksAndYesRemovesIt) {
  const std::uint64_t drawing = layers()[1].Id;
  ClickRow(0);
  // The answer has to be queued before the click, because the question is asked and answered while
  // the click is being handled.
  dialogs().QueueButton(MessageButton::Yes);
  form().DeleteLayer1->click();
  ASSERT_EQ(dialogs().Count(), 1);
  const DialogQuestion& q = dialogs().Questions().front();
  EXPECT_EQ(q.Title, "Delete The Layer");
  EXPECT_EQ(q.Text, "Delete the background image?");
  EXPECT_EQ(q.Icon, MessageIcon::Question);
  EXPECT_EQ(q.Buttons, kYesNo);
  ASSERT_EQ(layers().LayersCount(), 1);
  EXPECT_EQ(layers()[0].Id, drawing);
  EXPECT_EQ(Row(0).value(1), "Drawing Layer 1");
  // The former drawing layer is now at index 0, and its frame is still drawn.
  EXPECT_TRUE(layers()[0].VisibleBox);
  EXPECT_TRUE(view().LayersDrawBox());
  ExpectListInStep();
}

// Undo of the delete that emptied the document brings back the layer and the file the
// document was, with its caption, its status panels and the Save buttons as they were.
TEST_F(LayersTest, UndoAfterDeletingTheLastLayerBringsBackTheDocumentAndItsName) {
  // Leaves only the background, so the next delete is the one that empties the document.
  // Everything saved below is taken after this first delete, as that is the state a single Undo
  // must return to.
  form().DeleteLayer1->click();
  const QString fileName = form().AFileName;
  const QString caption = form().windowTitle();
  const QImage pixels = layers()[0].Image.ToImage();
  const QStringList row = Row(0);
  const bool save = form().Save1->isEnabled();
  QStringList panels;
  for (int panel = kFolderPanel; panel <= kZoomPanel; ++panel)
    panels.append(form().StatusBar1->PanelText(panel));
  // Without a file name to begin with, finding it empty after the delete and back again after Undo
  // would prove nothing.
  ASSERT_FALSE(fileName.isEmpty());
  dialogs().QueueButton(MessageButton::Yes);
  form().DeleteLayer1Click();  // its buttons are disabled with one layer
  ASSERT_TRUE(layers().IsEmpty());
  ASSERT_TRUE(form().AFileName.isEmpty());
  form().Undo1->click();
  ASSERT_EQ(layers().LayersCount(), 1);
  EXPECT_EQ(layers()[0].Image.ToImage(), pixels);
  EXPECT_EQ(form().AFileName, fileName);
  EXPECT_EQ(form().windowTitle(), caption);
  EXPECT_EQ(form().ADocument.Params().FileName, fileName);
  EXPECT_EQ(Row(0).mid(1), row.mid(1));  // renumbered from 0, as after every undo
  ExpectListInStep();
  QStringList panelsNow;
  for (int panel = kFolderPanel; panel <= kZoomPanel; ++panel)
    panelsNow.append(form().StatusBar1->PanelText(panel));
  EXPECT_EQ(panelsNow, panels);
  EXPECT_EQ(form().Save1->isEnabled(), save);
  // Redo empties it again, as the delete did; a second Undo brings it back once more.
  form().Redo3->trigger();
  EXPECT_TRUE(layers().IsEmpty());
  EXPECT_TRUE(form().AFileName.isEmpty());
  EXPECT_EQ(list().topLevelItemCount(), 0);
  for (int panel = kFolderPanel; panel <= kZoomPanel; ++panel)
    EXPECT_EQ(form().StatusBar1->PanelText(panel), "") << panel;
  form().Undo1->click();
  EXPECT_EQ(form().AFileName, fileName);
  EXPECT_EQ(form().windowTitle(), caption);
}

TEST_F(LayersTest, DeletingTheBackgroundAnsweredNoKeepsAndRenamesNothing) {
  // Puts exactly one step in the history. The count of 1 at the end then shows that the refused
  // delete recorded none.
  RecordedChange(2, 2);
  ClickRow(0);
  const QStringList rows[] = {Row(0), Row(1)};
  dialogs().QueueButton(MessageButton::No);
  form().DeleteLayer2->click();
  EXPECT_EQ(dialogs().Count(), 1);
  ASSERT_EQ(layers().LayersCount(), 2);
  EXPECT_EQ(layers()[0].Name, "Background");
  EXPECT_EQ(Row(0), rows[0]);
  EXPECT_EQ(Row(1), rows[1]);
  // The last row is selected afterwards, whatever the answer.
  EXPECT_EQ(layers().LayersCurrent(), 1);
  ExpectListInStep();
  EXPECT_EQ(proc().UndoCount(), 1);
}

TEST_F(LayersTest, DeletingTheLastLayerEmptiesTheDocument) {
  form().DeleteLayer1->click();
  // The grid is switched on first so that finding it off after the delete shows that emptying the
  // document turned it off.
  form().Grid1->setChecked(true);
  dialogs().QueueButton(MessageButton::Yes);
  form().DeleteLayer1Click();
  EXPECT_EQ(list().topLevelItemCount(), 0);
  EXPECT_TRUE(layers().IsEmpty());
  EXPECT_TRUE(form().AFileName.isEmpty());
  EXPECT_FALSE(view().DisplayGrid());
  for (int panel = kFolderPanel; panel <= kZoomPanel; ++panel)
    EXPECT_EQ(form().StatusBar1->PanelText(panel), "") << panel;
  ExpectLayerButtonsEnabled(false);

  // Every command finds nothing to act on, and the view takes the pointer without harm.
  form().AddLayer1Click();
  form().HideLayer1Click();
  form().Clear1Click();
  form().DeleteLayer1Click();
  // Setting both states in turn runs the handler for each change, since a button reports a toggle
  // only when its state really changes. The synchronise controls below are driven the same way.
  form().LockLayer1->setChecked(true);
  form().LockLayer1->setChecked(false);
  form().Sync1->setChecked(true);
  form().SyncLayers1->setChecked(false);
  form().SyncLayers1->setChecked(true);
  EXPECT_TRUE(layers().IsEmpty());
  EXPECT_EQ(list().topLevelItemCount(), 0);
  form().MergeLayers1Click();
  EXPECT_EQ(dialogs().LastText(), "Can not merge layers.  There is only one layer.");
  // Counted after the merge, the one command here that does put up a message. The tools tried
  // below must not add to this number.
  const int asked = dialogs().Count();
  for (SpeedButton* tool : form().ToolButtons()) {
    // A tool that is already down is not clicked again. Every tool then gets a full press, move
    // and release over the empty view.
    if (!tool->Down()) QTest::mouseClick(tool, Qt::LeftButton);
    Press(QPoint(10, 10));
    MoveTo(QPoint(20, 20));
    Release(QPoint(20, 20));
    EXPECT_TRUE(layers().IsEmpty()) << tool->text().toStdString();
  }
  EXPECT_EQ(dialogs().Count(), asked);
}

TEST_F(LayersTest, MergingOneLayerWarnsAndChangesNothing) {
  form().DeleteLayer1->click();
  const QStringList row = Row(0);
  // The version is compared at the end, so even a change that left the row looking the same would
  // be noticed.
  const std::uint64_t version = view().Doc().Version();
  // The buttons are disabled with one layer; the command itself still refuses.
  EXPECT_FALSE(form().MergeLayers2->isEnabled());
  form().MergeLayers1Click();
  ASSERT_EQ(dialogs().Count(), 1);
  const DialogQuestion& q = dialogs().Questions().front();
  EXPECT_EQ(q.Title, "Warning");
  EXPECT_EQ(q.Text, "Can not merge layers.  There is only one layer.");
  EXPECT_EQ(q.Icon, MessageIcon::Warning);
  EXPECT_EQ(q.Buttons, static_cast<int>(MessageButton::Ok));
  EXPECT_EQ(list().topLevelItemCount(), 1);
  EXPECT_EQ(Row(0), row);
  EXPECT_EQ(view().Doc().Version(), version);
}

class MergeTest : public LayersTest {
 protected:
  // The two near colours differ in red only: 0xC8 is 200 and 0xC9 is 201, with green and blue at
  // 10 in both.
  static constexpr QRgb kCorner = 0xFFC80A0Au;
  static constexpr QRgb kNearCorner = 0xFFC90A0Au;  // within tolerance 1 of the corner colour
  static constexpr QRgb kBlue = 0xFF0000FFu;

  // Three 40 x 30 layers at 32 bits: an opaque background of the corner colour, a blue frame
  // on layer 1 enclosing a square of near-corner colour, and on layer 2 a patch of the
  // corner colour inside the frame and a near-corner stripe along the top, which the corner's
  // area reaches.
  void MakeThreeLayers() {
    Layer& background = layers()[0];
    background.Image = Bitmap(40, 30, kCorner);
    // A layer's shown size is held apart from its bitmap's size, so replacing the bitmap means
    // setting Width and Height as well.
    background.Width = 40;
    background.Height = 30;
    layers()[1].Image = Bitmap(40, 30, 0x00000000u);
    layers()[1].Width = 40;
    layers()[1].Height = 30;
    Bitmap& frame = layers()[1].Image;
    frame.FillRect(QRect(10, 5, 20, 20), kBlue);
    // The blue frame covers x 10 to 29 and y 5 to 24; this square covers x 12 to 27 and y 7 to 22.
    // That leaves a closed blue border 2 pixels wide, which keeps the corner's area from spreading
    // into the square.
    frame.FillRect(QRect(12, 7, 16, 16), kNearCorner);
    form().AddLayer1->click();
    // Layer 2 exists only after the click above, so its bitmap can be fetched no earlier.
    Bitmap& top = layers()[2].Image;
    // Covers x 14 to 17 and y 9 to 12, wholly inside the near-corner square, so it has no
    // connection with the corner's area outside the frame.
    top.FillRect(QRect(14, 9, 4, 4), kCorner);
    top.FillRect(QRect(0, 0, 40, 2), kNearCorner);
    // 8 bits in each of 4 samples make the 32-bit document, in which the merged result can keep
    // alpha.
    view().Params().BitsPerSample = 8;
    view().Params().SamplesPerPixel = 4;
  }
};

TEST_F(MergeTest, ThreeLayersAt32BitsMergeIntoTheBackgroundWithTheCornerColourKeyedOut) {
  MakeThreeLayers();
  // Puts the window into drawing mode first, so the checks after the merge show that merging
  // leaves that mode.
  QTest::mouseClick(form().Draw1, Qt::LeftButton);
  ASSERT_TRUE(form().ADrawing);
  RecordedChange(38, 15);
  form().MergeLayers1->click();
  ASSERT_EQ(layers().LayersCount(), 1);
  const Bitmap& merged = layers()[0].Image;
  struct Expected {
    QPoint at;
    QRgb pixel;
  };
  // The exact corner colour is keyed out wherever it lies, even at (15, 10) inside the frame. A
  // colour within tolerance goes only where it touches the corner's area, so (1, 1) is cleared and
  // (20, 20) is kept. Keying out clears only the alpha: 0xFFC80A0A becomes 0x00C80A0A.
  const Expected expected[] = {
      {{39, 29}, kCorner & 0x00FFFFFFu},    // the corner's own area
      {{15, 10}, kCorner & 0x00FFFFFFu},    // the corner colour inside the frame
      {{1, 1}, kNearCorner & 0x00FFFFFFu},  // near the corner colour, touching its area
      {{20, 20}, kNearCorner},              // near the corner colour, enclosed: kept
      {{10, 5}, kBlue},                     // the frame
  };
  for (const Expected& e : expected)
    EXPECT_EQ(merged.Pixel(e.at.x(), e.at.y()), e.pixel) << e.at.x() << "," << e.at.y();
  EXPECT_EQ(layers()[0].Name, "Background");
  EXPECT_EQ(list().topLevelItemCount(), 1);
  EXPECT_EQ(Row(0), (QStringList{"1", "Background", "40", "30"}));
  ExpectListInStep();
  EXPECT_FALSE(form().ADrawing);
  EXPECT_FALSE(form().Erase1->Down());
  EXPECT_EQ(view().ViewCursor(), crThinCross);
  EXPECT_TRUE(view().EnableAlphaChannel());
  ExpectLayerButtonsEnabled(false);
  // The third step, after the added layer in MakeThreeLayers and the recorded change.
  ExpectNewestUndoStep("Merge Layers", 3);
}

// A merge that runs out of memory half-way (its copy of the layers already changed) says so
// and leaves the layers, the current one, their pixels, the list, the undo history and the Save
// buttons as they were.
TEST_F(MergeTest, AFailedMergeLeavesTheDocumentAsItWas) {
  MakeThreeLayers();
  ClickRow(1);
  RecordedChange(3, 3);
  // Brings the Save buttons up to date with the recorded change before the snapshot, which needs
  // Save enabled for the comparison to say anything.
  form().RefreshSaveButtons();
  struct Shown {
    std::vector<std::uint64_t> ids;
    std::vector<QImage> pixels;
    QList<QStringList> rows;
    int current;
    QStringList undo;
    int redo;
    bool save;
    bool saveAs;
    std::uint64_t version;
    // Compares member by member, so one comparison covers the ids, pixels, rows, current layer,
    // history, buttons and version together.
    bool operator==(const Shown&) const = default;
  };
  const auto shown = [&] {
    // The values are matched to the members by position, so their order must follow the struct's.
    // The members given as empty braces are filled by the loops below.
    Shown now{{},
              {},
              {},
              layers().LayersCurrent(),
              {},
              proc().RedoCount(),
              form().Save1->isEnabled(),
              form().SaveAs1->isEnabled(),
              view().Doc().Version()};
    for (int i = 0; i < layers().LayersCount(); ++i) {
      now.ids.push_back(layers()[i].Id);
      now.pixels.push_back(layers()[i].Image.ToImage());
      now.rows.append(Row(i));
    }
    for (int i = 0; i < proc().UndoCount(); ++i) now.undo.append(proc().UndoCaptions(i));
    return now;
  };
  const Shown before = shown();
  ASSERT_TRUE(before.save);
  // Takes the place of the merge step: it really merges the stack it is handed and only then
  // throws. By the time of the failure that stack has already changed, so the document survives
  // only if the window still holds its own layers untouched.
  form().AMergeVisibleLayers = [](LayerStack& copy, bool keepAlpha) {
    copy.LayersMergeVisible(keepAlpha);
    throw std::bad_alloc();
  };
  form().MergeLayers1->click();
  ASSERT_EQ(dialogs().Asked(DialogKind::Error).size(), 1u);
  EXPECT_EQ(dialogs().LastText(),
            "Not enough memory to merge the layers; the document is unchanged.");
  // The snapshot includes the document's version and the undo captions, so neither a changed
  // version nor an extra history entry would pass.
  EXPECT_TRUE(shown() == before);
  ExpectListInStep();
  ExpectLayerButtonsEnabled(true);
}

TEST_F(MergeTest, ACornerThatIsNotOpaqueKeysNothingOut) {
  MakeThreeLayers();
  // The background keeps its colour but loses its alpha, so the bottom corners of the merged image
  // are transparent while the stripe keeps the top ones opaque. The patch at (15, 10) has exactly
  // the same colour and still stays opaque, as no key is taken.
  layers()[0].Image.Fill(kCorner & 0x00FFFFFFu);
  form().MergeLayers1->click();
  EXPECT_EQ(layers()[0].Image.Pixel(15, 10), kCorner);
  EXPECT_EQ(layers()[0].Image.Alpha(39, 29), 0);
}

TEST_F(MergeTest, At24BitsTheResultIsOpaque) {
  // The default document: 24 bits, a transparent background and a half-transparent stroke.
  ASSERT_EQ(view().Params().SamplesPerPixel, 3);
  // The stroke covers x and y from 5 to 14, so the pixel read at (7, 7) is inside it. Only its
  // blue is compared, because red and green depend on what the half-transparent paint is blended
  // with.
  layers()[1].Image.FillRect(QRect(5, 5, 10, 10), qRgba(0, 0, 255, 128));
  form().MergeLayers2->click();
  ASSERT_EQ(layers().LayersCount(), 1);
  const Bitmap& merged = layers()[0].Image;
  EXPECT_FALSE(merged.HasAlphaChannel());
  EXPECT_TRUE(AllAlpha(merged, 255));
  EXPECT_EQ(qBlue(merged.Pixel(7, 7)), 255);
  EXPECT_EQ(Row(0).value(1), "Background");
  ExpectListInStep();
}

// A stroke recorded before a command that changes the layer set still lands in its own layer:
// the command's step comes back first, then the stroke's.
TEST_F(LayersTest, AStrokeBeforeAMergeOrADeleteIsUndoneInItsOwnLayer) {
  // Both commands leave one layer and record one step. The two undos in each round restore the two
  // layers and the unstroked pixels, so the merge starts from the same layers as the delete did.
  for (void (TForm1::*command)() : {&TForm1::DeleteLayer1Click, &TForm1::MergeLayers1Click}) {
    ClickRow(1);
    const QImage unstroked = layers()[1].Image.ToImage();
    RecordedChange(4, 4);
    // The id, and not the index, shows that the layer brought back is the one that was stroked.
    const std::uint64_t stroked = layers()[1].Id;
    (form().*command)();
    ASSERT_EQ(layers().LayersCount(), 1);
    form().Undo3->trigger();
    ASSERT_EQ(layers().LayersCount(), 2);
    EXPECT_EQ(layers()[1].Id, stroked);
    EXPECT_EQ(layers()[1].Image.Pixel(4, 4), 0xFFFF0000u);
    form().Undo3->trigger();
    EXPECT_EQ(layers()[1].Image.ToImage(), unstroked);
    ExpectListInStep();
  }
}

TEST_F(LayersTest, HideTogglesTheSelectedLayerAndTheCaptionFollowsTheButton) {
  ClickRow(0);
  // The document must start without unsaved changes, so that the ones found below can only come
  // from hiding the layer.
  ASSERT_FALSE(form().HasUnsavedChanges());
  const int entries = proc().UndoCount();
  form().HideLayer1->click();
  EXPECT_FALSE(layers()[0].Visible);
  EXPECT_EQ(layers().LayersCurrent(), 0);
  // No step, but a change the Save buttons show, as the unsaved-changes question does.
  EXPECT_EQ(proc().UndoCount(), entries);
  EXPECT_TRUE(form().HasUnsavedChanges());
  EXPECT_TRUE(form().Save1->isEnabled());
  EXPECT_TRUE(form().HideLayer1->Down());
  EXPECT_EQ(form().HideLayer1->text(), "Show Layer");
  // Selecting a visible layer puts the button up, but only a click sets the caption.
  ClickRow(1);
  EXPECT_FALSE(form().HideLayer1->Down());
  EXPECT_EQ(form().HideLayer1->text(), "Show Layer");
  // Back on the hidden layer the button goes down again, without a click on it: its state follows
  // the selected layer's visibility.
  ClickRow(0);
  EXPECT_TRUE(form().HideLayer1->Down());
  form().HideLayer1->click();
  EXPECT_TRUE(layers()[0].Visible);
  EXPECT_FALSE(form().HideLayer1->Down());
  EXPECT_EQ(form().HideLayer1->text(), "Hide Layer");
  ExpectListInStep();
}

TEST_F(LayersTest, AHiddenLayerIsNotShown) {
  layers()[1].Image.FillRect(QRect(0, 0, 30, 30), 0xFFFF0000u);
  view().SetZoom(100);
  view().Update();
  const QPoint at = ScreenOf(10, 10);
  // The point (10, 10) lies inside the 30 by 30 red area, so the pixel is red while the layer
  // shows and must be something else once it is hidden.
  EXPECT_EQ(view().viewport()->grab().toImage().pixel(at), 0xFFFF0000u);
  form().HideLayer1->click();
  EXPECT_NE(view().viewport()->grab().toImage().pixel(at), 0xFFFF0000u);
}

// The parameter is the number of samples per pixel, so saving is tried both without an alpha
// sample (3) and with one (4).
class HiddenSaveTest : public LayersTest, public ::testing::WithParamInterface<int> {};

TEST_P(HiddenSaveTest, AHiddenLayerIsNotSaved) {
  view().Params().SamplesPerPixel = GetParam();
  layers()[0].Image.Fill(0xFF00FF00u);
  layers()[1].Image.FillRect(QRect(0, 0, 10, 10), 0xFFFF0000u);
  form().HideLayer1->click();
  const QString path = home() + "/hidden.png";
  dialogs().QueueFileName(path);
  form().SaveAs1Click();
  const QImage saved(path);
  ASSERT_FALSE(saved.isNull());
  // The point (5, 5) lies under the hidden layer's red square, so green proves the square was left
  // out. The mask drops the alpha byte, so only the colour is compared at either depth.
  EXPECT_EQ(saved.pixel(5, 5) & 0x00FFFFFFu, 0x0000FF00u);
}

INSTANTIATE_TEST_SUITE_P(Depths, HiddenSaveTest, ::testing::Values(3, 4));

TEST_F(LayersTest, ALockedLayerTakesNoDrawingUntilItIsUnlocked) {
  QTest::mouseClick(form().Draw1, Qt::LeftButton);
  form().BrushSize1->setText("6");
  form().LockLayer1->setChecked(true);
  EXPECT_TRUE(layers()[1].Locked);
  const QImage before = layers()[1].Image.ToImage();
  // A whole stroke on the locked layer must change no pixel and record no undo step. The same
  // press after unlocking does paint (20, 20), which shows that the lock alone held it back.
  Press(ScreenOf(20, 20));
  MoveTo(ScreenOf(30, 20));
  Release(ScreenOf(30, 20));
  EXPECT_EQ(layers()[1].Image.ToImage(), before);
  EXPECT_EQ(proc().UndoCount(), 0);
  form().LockLayer1->setChecked(false);
  EXPECT_FALSE(layers()[1].Locked);
  Press(ScreenOf(20, 20));
  Release(ScreenOf(20, 20));
  EXPECT_EQ(layers()[1].Image.Alpha(20, 20), 255);
}

TEST_F(LayersTest, SyncLayersGivesEveryLayerTheBackgroundsPlaceAndSize) {
  // Unticked first so that ticking it later is a real change: setChecked signals nothing when the
  // state stays the same, and the layer would then not be aligned.
  form().SyncLayers1->setChecked(false);
  Layer& drawing = layers()[1];
  drawing.PosX = 30;
  drawing.PosY = 12;
  drawing.Width = 50;
  drawing.Height = 40;
  form().SyncLayers1->setChecked(true);
  const Layer& background = layers()[0];
  EXPECT_EQ(QRect(drawing.PosX, drawing.PosY, drawing.Width, drawing.Height),
            QRect(background.PosX, background.PosY, background.Width, background.Height));
  // The first two columns are the number and the name, so mid(2) leaves the size columns: the list
  // must show the new width and height too.
  EXPECT_EQ(Row(1).mid(2), RowFor(0, 1).mid(2));
  // Unticking aligns nothing.
  drawing.PosX = 7;
  form().SyncLayers1->setChecked(false);
  EXPECT_EQ(drawing.PosX, 7);
}

// Ticking Sync Layers repaints the view, which then shows the layer at its new place and size:
// the layer's move alone asks for no repaint.
TEST_F(LayersTest, SyncLayersShowsTheLayersInTheirNewPlace) {
  form().SyncLayers1->setChecked(false);
  view().SetZoom(100);
  Layer& drawing = layers()[1];
  // The whole bitmap is red but is shown at 10 by 10 from (40, 30), so it covers x 40 to 49 and y
  // 30 to 39 and leaves (5, 5) free until the layers are synchronised.
  drawing.Image.Fill(0xFFFF0000u);
  drawing.PosX = 40;
  drawing.PosY = 30;
  drawing.Width = 10;
  drawing.Height = 10;
  int paints = 0;
  QRegion painted;
  PaintWatch watch(view().viewport(), [&](const QRegion& region) {
    ++paints;
    painted += region;
  });
  view().Update();
  // Waits for the paint that Update asked for, so that it cannot arrive late and be counted as the
  // result of the tick.
  ASSERT_TRUE(QTest::qWaitFor([&] { return paints > 0; }, 2000));
  const QPoint uncovered = ScreenOf(5, 5);
  ASSERT_NE(view().viewport()->grab().toImage().pixel(uncovered), 0xFFFF0000u);
  // Reset only after the grab above, since grabbing renders the widget and sends it a paint event
  // too. For the same reason the checks on paints and region below come before the next grab.
  paints = 0;
  painted = {};
  QTest::mouseClick(form().SyncLayers1, Qt::LeftButton);
  ASSERT_TRUE(form().SyncLayers1->isChecked());
  EXPECT_TRUE(QTest::qWaitFor([&] { return paints > 0; }, 2000)) << "the view was not repainted";
  // The rectangle runs from the uncovered point to (45, 35) inside the layer's old place, so the
  // repaint must take in both where the layer was and where it now shows.
  EXPECT_TRUE(painted.contains(QRect(uncovered, ScreenOf(45, 35))));
  const QImage shown = view().viewport()->grab().toImage();
  EXPECT_EQ(shown.pixel(uncovered), 0xFFFF0000u);
  // The last pixel of the background's extent is red as well, so the layer was stretched to the
  // full size and not merely moved.
  EXPECT_EQ(shown.pixel(ScreenOf(layers()[0].Width - 1, layers()[0].Height - 1)), 0xFFFF0000u);
}

TEST_F(LayersTest, SyncPutsLayersAtTheOriginAtTheirBitmapSizeWithoutFrames) {
  Layer& drawing = layers()[1];
  drawing.PosX = 5;
  drawing.PosY = 7;
  // Makes the shown width differ from the bitmap's, so that Sync has a size to restore as well as
  // a position.
  drawing.Width *= 2;
  form().Sync1->setChecked(true);
  for (int i = 0; i < layers().LayersCount(); ++i) {
    const Layer& l = layers()[i];
    EXPECT_FALSE(l.VisibleBox) << i;
    // A bitmap's rectangle starts at (0, 0), so this one comparison checks both the origin and the
    // size.
    EXPECT_EQ(QRect(l.PosX, l.PosY, l.Width, l.Height), l.Image.Rect()) << i;
  }
  EXPECT_EQ(Row(1), RowFor(2, 1));
  // Moved while Sync is on, to show that switching it off brings the frames back but leaves
  // positions alone.
  drawing.PosX = 9;
  form().Sync1->setChecked(false);
  for (int i = 0; i < layers().LayersCount(); ++i) EXPECT_TRUE(layers()[i].VisibleBox) << i;
  EXPECT_EQ(drawing.PosX, 9);
}

TEST_F(LayersTest, ClearInTheDefaultDocumentReplacesTheDrawingLayer) {
  RecordedChange(6, 6);
  const std::uint64_t old = layers()[1].Id;
  // Set away from 100 so that the check further down shows Clear resetting the zoom.
  view().SetZoom(50);
  form().Clear1->click();
  ASSERT_EQ(layers().LayersCount(), 2);
  const Layer& drawing = layers()[1];
  // A new id means the layer was replaced by a fresh one, not just wiped, although it has the same
  // name and index.
  EXPECT_NE(drawing.Id, old);
  EXPECT_EQ(drawing.Name, "Drawing Layer 1");
  EXPECT_TRUE(AllAlpha(drawing.Image, 0));
  // The new bitmap is transparent white, not transparent black: the colour stored under zero alpha
  // is part of what is checked.
  EXPECT_EQ(drawing.Image.Pixel(6, 6), qRgba(255, 255, 255, 0));
  EXPECT_EQ(Row(1), RowFor(2, 1));
  ExpectListInStep();
  ExpectNewestUndoStep("Clear", 2);
  EXPECT_EQ(view().Zoom(), 100);
  // The default document starts with 3 samples per pixel, so 32 bits here means that Clear also
  // moved it to 4.
  EXPECT_EQ(view().Params().BitsPerSample * view().Params().SamplesPerPixel, 32);
  EXPECT_EQ(view().ViewCursor(), crArrow);
  EXPECT_EQ(form().windowTitle(), form().CaptionFor(form().AFileName));
}

TEST_F(LayersTest, ClearWithAnotherLayerCurrentAddsALayerAndARow) {
  // With the background current, Clear leaves both existing layers and their rows alone and adds
  // "Drawing Layer 2" at the end, where with the drawing layer current it would replace that
  // layer.
  ClickRow(0);
  const QStringList rows[] = {Row(0), Row(1)};
  form().Clear2->trigger();
  ASSERT_EQ(layers().LayersCount(), 3);
  EXPECT_EQ(layers()[1].Name, "Drawing Layer 1");
  EXPECT_EQ(layers()[2].Name, "Drawing Layer 2");
  EXPECT_EQ(Row(0), rows[0]);
  EXPECT_EQ(Row(1), rows[1]);
  EXPECT_EQ(Row(2), RowFor(3, 2));
  ExpectListInStep();
}

TEST_F(LayersTest, WithoutASelectedRowDeleteHideAndClearDoNothing) {
  // The commands are called directly, and each must return without a question. An unchanged
  // version shows that none of them touched the document.
  const auto unchanged = [&](const char* when) {
    const std::uint64_t version = view().Doc().Version();
    form().DeleteLayer1Click();
    form().HideLayer1Click();
    form().Clear1Click();
    EXPECT_EQ(view().Doc().Version(), version) << when;
    EXPECT_EQ(dialogs().Count(), 0) << when;
  };
  // Clearing the selection leaves the tree's current item as it is, so the commands must go by the
  // selected row and not by the current one.
  list().clearSelection();
  unchanged("nothing selected");
  // A row beyond the layers names none.
  auto* stray = new QTreeWidgetItem(&list());
  list().setCurrentItem(stray);
  unchanged("a stray row");
}

}  // namespace
