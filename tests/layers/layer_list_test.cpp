// The "Layers" page as designed, and the list and the current layer kept in step both ways.
#include <QAction>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>

#include "layers/layers_fixture.h"
#include "platform/controls/color_box.h"

namespace {

// Checks the "Layers" page in two parts: how the controls are laid out and labelled, and how the
// layer list follows the current layer. The later tests change the current layer from one side, by
// a row click, an arrow key, an undo or the view's LayerNotify signal, and then read the other
// side back. ExpectListInStep is the shared check: names in layer order, the selected row equal to
// LayersCurrent, and the readout one higher than that index.
TEST_F(LayersTest, TheControlsStandWhereTheyAreDesigned) {
  TForm1& f = form();
  struct Control {
    QWidget* widget;
    QWidget* parent;
    const char* caption;
    const char* hint;
    QRect geometry;
  };
  const Control controls[] = {
      {f.AddLayer1, f.GroupBox6, "Add Layer", "Add a ltransparent layer", {7, 32, 107, 30}},
      {f.AddLayer2, f.Panel2, "Add Layer", "Add a transparent layer", {702, 4, 91, 30}},
      {f.DeleteLayer1, f.GroupBox6, "Delete Layer", "Delete selected layer", {7, 68, 107, 30}},
      {f.DeleteLayer2, f.Panel2, "Delete Layer", "Delete selected layer", {799, 4, 111, 30}},
      {f.MergeLayers1, f.GroupBox6, "Merge Layers", "Merge all layers", {7, 104, 107, 30}},
      {f.MergeLayers2, f.Panel2, "Merge Layers", "Merge all layers", {916, 4, 111, 30}},
      {f.HideLayer1, f.GroupBox6, "Hide Layer", "Hide or show selected layer", {7, 140, 107, 30}},
      {f.SyncLayers1,
       f.GroupBox6,
       "Sync Layers",
       "All layers have the same dimensions and position",
       {7, 184, 113, 17}},
      {f.LockLayer1, f.GroupBox6, "Lock Layer", "Lock/Unlock selected layer", {7, 216, 106, 17}},
      {f.Sync1, f.OptionsGroup1, "Sync", "", {375, 31, 65, 17}},
      {f.Clear1, f.Panel2, "Clear", "Clear drawing layer", {86, 4, 75, 30}},
  };
  for (const Control& c : controls) {
    // Push buttons and check boxes share the table because the cast needs only their common base,
    // which supplies text(). The assert ends the test on a failed cast, before button is
    // dereferenced.
    const auto* button = qobject_cast<QAbstractButton*>(c.widget);
    ASSERT_NE(button, nullptr) << c.caption;
    EXPECT_EQ(c.widget->parentWidget(), c.parent) << c.caption;
    EXPECT_EQ(button->text(), c.caption);
    EXPECT_EQ(c.widget->toolTip(), c.hint) << c.caption;
    // Geometry is relative to the parent widget, so these numbers mean something only together
    // with the parent checked above.
    EXPECT_EQ(c.widget->geometry(), c.geometry) << c.caption;
  }
  EXPECT_EQ(f.Clear2->text(), "Clear");
  EXPECT_EQ(f.GroupBox6->title(), "Layers");
  EXPECT_EQ(f.GroupBox6->geometry(), QRect(3, 0, 523, 390));
  EXPECT_EQ(f.ListView1->parentWidget(), f.GroupBox6);
  EXPECT_EQ(f.ListView1->geometry(), QRect(120, 19, 400, 356));
  const QTreeWidgetItem* header = f.ListView1->headerItem();
  EXPECT_EQ((QStringList{header->text(0), header->text(1), header->text(2), header->text(3)}),
            (QStringList{"Layer", "Name", "Width", "Height"}));
  EXPECT_EQ(f.ListView1->columnWidth(1), 140);
  EXPECT_EQ(f.ListView1->columnWidth(2), 75);
  EXPECT_EQ(f.ListView1->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(f.ListView1->editTriggers(), QAbstractItemView::NoEditTriggers);
  // Design states: the toggle up, Sync Layers ticked, the other two boxes not.
  EXPECT_FALSE(f.HideLayer1->Down());
  EXPECT_TRUE(f.SyncLayers1->isChecked());
  EXPECT_FALSE(f.LockLayer1->isChecked());
  EXPECT_FALSE(f.Sync1->isChecked());
  EXPECT_TRUE(f.AddLayer1->isEnabled());
  EXPECT_TRUE(f.Clear1->isEnabled());
}

// Builds a second form that is never shown, so the states read here are those the constructor
// leaves.
TEST_F(LayersTest, ADesignedWindowStartsWithDeleteDisabled) {
  TForm1 unshown;
  EXPECT_FALSE(unshown.DeleteLayer1->isEnabled());
  EXPECT_FALSE(unshown.DeleteLayer2->isEnabled());
  EXPECT_TRUE(unshown.MergeLayers1->isEnabled());
  EXPECT_TRUE(unshown.MergeLayers2->isEnabled());
}

TEST_F(LayersTest, SelectingARowMakesItsLayerTheOneTheToolsActOn) {
  ExpectListInStep();
  ClickRow(0);
  ExpectListInStep();
  EXPECT_EQ(layers().LayersCurrent(), 0);
  // A fill now goes into the background, not the drawing layer.
  form().FillColor1->SetSelected(clRed);
  QTest::mouseClick(form().Fill1, Qt::LeftButton);
  // Taken after the fill tool is chosen and before the canvas is pressed, so the comparison below
  // covers just the fill itself.
  const QImage drawing = layers()[1].Image.ToImage();
  Press(ScreenOf(5, 5));
  Release(ScreenOf(5, 5));
  // The mask drops the alpha byte, so only the colour is compared: red in the high byte of
  // 0xRRGGBB.
  EXPECT_EQ(layers()[0].Image.Pixel(5, 5) & 0x00FFFFFFu, 0x00FF0000u);
  EXPECT_EQ(layers()[1].Image.ToImage(), drawing);
  ClickRow(1);
  ExpectListInStep();
}

TEST_F(LayersTest, AfterAnUndoTheSelectedRowIsStillTheCurrentLayer) {
  RecordedChange(3, 3);
  ClickRow(0);
  // With nothing selected SelectedRow gives -1, so the check after the undo can pass only if the
  // undo selects a row again.
  list().clearSelection();
  form().Undo1->click();
  // Undo numbers the rows from 0.
  EXPECT_EQ(Row(0), RowFor(0, 0));
  EXPECT_EQ(Row(1), RowFor(1, 1));
  ExpectListInStep();
  EXPECT_EQ(layers().LayersCurrent(), 0);
}

TEST_F(LayersTest, ALayerPickedInTheViewSelectsItsRow) {
  form().AddLayer1->click();
  ASSERT_EQ(layers().LayersCount(), 3);
  emit view().LayerNotify(0);
  EXPECT_EQ(SelectedRow(), 0);
  ExpectListInStep();
  EXPECT_FALSE(form().DeleteLayer1->isEnabled());
  EXPECT_FALSE(form().DeleteLayer2->isEnabled());
  EXPECT_TRUE(form().MergeLayers1->isEnabled());
  // A layer the user resized shows its new size.
  Layer& middle = layers()[1];
  // Writing the fields directly does not go through the list; the LayerNotify below is what has to
  // refresh the row.
  middle.Width = 1234;
  middle.Height = 56;
  emit view().LayerNotify(1);
  ExpectListInStep();
  // mid(2) skips the number and name columns, leaving width and height.
  EXPECT_EQ(Row(1).mid(2), (QStringList{FormatThousands(1234), "56"}));
  EXPECT_TRUE(form().DeleteLayer1->isEnabled());
  EXPECT_TRUE(form().DeleteLayer2->isEnabled());
  // Three layers exist, so the valid indices are 0 to 2; after 7 the selection and the current
  // layer must still agree.
  emit view().LayerNotify(7);  // no such layer
  ExpectListInStep();
}

TEST_F(LayersTest, TheKeyboardMovesTheCurrentLayerWithTheSelection) {
  list().setFocus();
  // Up must lead from row 1, the drawing layer, to row 0, and Down back again.
  QTest::keyClick(&list(), Qt::Key_Up);
  EXPECT_EQ(layers().LayersCurrent(), 0);
  ExpectListInStep();
  QTest::keyClick(&list(), Qt::Key_Down);
  EXPECT_EQ(layers().LayersCurrent(), 1);
  ExpectListInStep();
}

}  // namespace
