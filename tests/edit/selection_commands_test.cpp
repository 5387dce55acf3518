// Select All, Deselect, Delete and Crop to Selection on a bare document.
#include "edit/selection_commands.h"
#include "edit_fixture.h"

class SelectionCommandsTest : public EditTest {
 protected:
  SelectionCommands commands_{context_};
};

TEST_F(SelectionCommandsTest, SelectAllAndDeselectRecordNothing) {
  commands_.SelectAll();
  EXPECT_EQ(view_.Selection(), QRect(0, 0, 60, 40));
  commands_.Deselect();
  EXPECT_TRUE(view_.Selection().isEmpty());
  EXPECT_TRUE(steps_.empty());
  EXPECT_EQ(refreshes_, 2);
}

// Layer 1 lies at (10, 5): the selection (15, 10, 10, 10) is its bitmap area (5, 5, 10, 10).
TEST_F(SelectionCommandsTest, DeleteMakesOnlyTheSelectedAreaOfTheCurrentLayerTransparent) {
  const QImage before = Current().Image.ToImage();
  commands_.Delete();  // nothing selected: nothing to delete
  EXPECT_EQ(Current().Image.ToImage(), before);
  EXPECT_TRUE(steps_.empty());

  view_.Select(QRect(15, 10, 10, 10));
  commands_.Delete();
  EXPECT_EQ(steps_, std::vector<QString>{"layer Delete"});
  const QImage after = Current().Image.ToImage();
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 30; ++x) {
      const bool deleted = QRect(5, 5, 10, 10).contains(x, y);
      ASSERT_EQ(after.pixel(x, y), deleted ? 0u : before.pixel(x, y)) << x << "," << y;
    }
  }
  EXPECT_EQ(view_.Layers()[0].Image.Pixel(20, 15), kBackground);
}

// A locked upper layer takes no clearing, as it takes no drawing; the background always does.
TEST_F(SelectionCommandsTest, DeleteLeavesALockedUpperLayerAlone) {
  view_.Select(QRect(15, 10, 10, 10));
  Current().Locked = true;
  const QImage before = Current().Image.ToImage();
  commands_.Delete();
  EXPECT_EQ(Current().Image.ToImage(), before);
  EXPECT_TRUE(steps_.empty());

  view_.Layers().SetLayersCurrent(0);
  commands_.Delete();
  EXPECT_EQ(steps_, std::vector<QString>{"layer Delete"});
  EXPECT_NE(view_.Layers()[0].Image.Pixel(20, 15), kBackground);
}

// The selection (5, 0)-(39, 9): the picture and the layer shown as it is keep what lies inside
// it; a scaled layer is only moved; the selection goes.
TEST_F(SelectionCommandsTest, CropToSelectionCutsEveryLayerAndThePicture) {
  Layer& scaled = view_.Layers()[view_.LayersAdd()];
  scaled.Image = Patterned(10, 10);
  scaled.Width = scaled.Height = 20;
  view_.Layers()[0].Image.SetPixel(5, 0, 0xFF010203u);
  const QImage upper = view_.Layers()[1].Image.ToImage();
  view_.Select(QRect(QPoint(5, 0), QPoint(39, 9)));
  SelectionCommands(context_).CropToSelection();
  EXPECT_EQ(steps_, std::vector<QString>{"document Crop to Selection"});
  const LayerStack& layers = view_.Layers();
  EXPECT_EQ(layers[0].Image.Rect(), QRect(0, 0, 35, 10));
  EXPECT_EQ(QSize(layers[0].Width, layers[0].Height), QSize(35, 10));
  EXPECT_EQ(layers[0].Image.Pixel(0, 0), 0xFF010203u);
  const Layer& cut = layers[1];
  EXPECT_EQ(QRect(cut.PosX, cut.PosY, cut.Width, cut.Height), QRect(5, 5, 30, 5));
  EXPECT_EQ(cut.Image.ToImage(), upper.copy(0, 0, 30, 5));
  const Layer& moved = layers[2];
  EXPECT_EQ(QRect(moved.PosX, moved.PosY, moved.Width, moved.Height), QRect(-5, 0, 20, 20));
  EXPECT_EQ(moved.Image.Rect(), QRect(0, 0, 10, 10));
  EXPECT_TRUE(view_.Selection().isEmpty());
}
