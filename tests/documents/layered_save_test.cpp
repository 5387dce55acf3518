// Saving to OpenRaster through the window keeps the layers and the undo history; opening it
// builds the layers as stored with a drawing layer on top.
#include <QPushButton>
#include <QTreeWidget>

#include "platform/io/format_registry.h"
#include "platform/io/image_io.h"
#include "support/form_fixture.h"

namespace {

// Builds a three-layer document in the form, saves it through the file dialog and then checks the
// view, the file on disk and the undo history. An OpenRaster save leaves layers and history as
// they are, while a PNG save flattens the document as an undoable step. The dialogs take queued
// answers, so each file name has to be queued before the click that asks for it.
class LayeredSaveTest : public FormTest {
 protected:
  QString Path(const QString& name) const { return home() + "/" + name; }

  // Background, "Hidden" (hidden, over all of it) and "Offset" (smaller, placed off the
  // origin, opacity 50 %), with one undo entry recorded before the last change.
  void MakeThreeLayers() {
    LayerStack& layers = view().Layers();
    layers[0].Image.Fill(qRgb(10, 20, 30));
    // The flag is cleared so that the reopening test can tell whether it survives the file.
    layers[0].Image.SetHasAlphaChannel(false);
    Layer& hidden = layers[1];
    hidden.Name = "Hidden";
    hidden.Image.Fill(qRgba(200, 0, 0, 255));
    hidden.Visible = false;
    // LayersAdd gives the index of the new layer. The hidden layer is finished before this call,
    // so its reference is not used after the stack has grown.
    Layer& offset = layers[layers.LayersAdd(clBlack)];
    offset.Name = "Offset";
    offset.Image = Bitmap(30, 20, qRgba(0, 200, 0, 100));
    offset.Width = 30;
    offset.Height = 20;
    offset.PosX = 40;
    offset.PosY = 25;
    offset.Opacity = 0.5;
    form().WriteLayerRow(2, 3);
    // The entry must come before the pixel change: undoing it brings (3, 4) back to the fill
    // colour (0, 200, 0, 100).
    form().RecordUndo("Draw");
    offset.Image.SetPixel(3, 4, qRgba(1, 2, 3, 4));
  }
};

TEST_F(LayeredSaveTest, SaveAsOpenRasterKeepsTheLayersAndTheUndoHistory) {
  MakeThreeLayers();
  const int undo = view().Proc().UndoCount();
  ASSERT_GT(undo, 0);
  dialogs().QueueFileName(Path("layers.ora"));
  form().SaveAs1Click();
  ASSERT_TRUE(QFileInfo(Path("layers.ora")).isFile());
  EXPECT_EQ(view().LayersCount(), 3) << "nothing was flattened";
  EXPECT_EQ(form().ListView1->topLevelItemCount(), 3);
  EXPECT_EQ(view().Proc().UndoCount(), undo);
  EXPECT_FALSE(form().HasUnsavedChanges());
  EXPECT_FALSE(form().Save1->isEnabled());
  // Undo still takes back the last change, and Save writes the layers again.
  form().Undo1Click();
  EXPECT_EQ(view().Layers()[2].Image.Pixel(3, 4), qRgba(0, 200, 0, 100));
  form().Save1Click();
  EXPECT_EQ(view().LayersCount(), 3);
  // Reading the file directly shows what was written, apart from the window's state. It holds the
  // three saved layers; the extra drawing layer appears only when the form opens the file.
  const LoadResult saved = ImageIO::Load(Path("layers.ora"), false);
  ASSERT_TRUE(saved.Ok) << saved.Error.toStdString();
  ASSERT_EQ(saved.Layers.size(), 3u);
  EXPECT_EQ(saved.Layers[2].Image.Pixel(3, 4), qRgba(0, 200, 0, 100));
}

TEST_F(LayeredSaveTest, OpeningTheFileBuildsItsLayersWithADrawingLayerOnTop) {
  MakeThreeLayers();
  dialogs().QueueFileName(Path("layers.ora"));
  form().SaveAs1Click();
  dialogs().QueueFileName(Path("layers.ora"));
  form().Open1Click();
  const LayerStack& layers = view().Layers();
  ASSERT_EQ(layers.LayersCount(), 4);
  EXPECT_EQ(layers[0].Name, "Background");
  EXPECT_EQ(layers[0].Image.Pixel(5, 5), qRgb(10, 20, 30));
  EXPECT_FALSE(layers[0].Image.HasAlphaChannel());
  EXPECT_EQ(layers[1].Name, "Hidden");
  EXPECT_FALSE(layers[1].Visible);
  EXPECT_EQ(layers[2].Name, "Offset");
  EXPECT_EQ(QRect(layers[2].PosX, layers[2].PosY, layers[2].Width, layers[2].Height),
            QRect(40, 25, 30, 20));
  EXPECT_DOUBLE_EQ(layers[2].Opacity, 0.5);
  // The colour values are tiny next to an alpha of 4. Multiplied by that alpha in 8 bits they
  // would round to 0, so this pixel shows that colours are stored unmultiplied.
  EXPECT_EQ(layers[2].Image.Pixel(3, 4), qRgba(1, 2, 3, 4));
  // Three layers come from the file, so the added one is the fourth. It is current, as large as
  // the background and clear at its corner.
  EXPECT_EQ(layers[3].Name, "Drawing Layer 4");
  EXPECT_EQ(layers.LayersCurrent(), 3);
  EXPECT_EQ(layers[3].Image.Rect(), layers[0].Image.Rect());
  EXPECT_EQ(layers[3].Image.Alpha(0, 0), 0);
  EXPECT_EQ(view().Params().FileType, formats::kOra);
  EXPECT_EQ(form().ListView1->topLevelItemCount(), 4);
  EXPECT_FALSE(form().HasUnsavedChanges());
  // Opening starts a new history; the entry recorded while building the layers is gone.
  EXPECT_EQ(view().Proc().UndoCount(), 0);
}

TEST_F(LayeredSaveTest, SavingAPngFlattensAsOneUndoStepThatGivesTheLayersBack) {
  MakeThreeLayers();
  const int entries = view().Proc().UndoCount();
  dialogs().QueueFileName(Path("flat.png"));
  form().SaveAs1Click();
  EXPECT_EQ(view().LayersCount(), 1);
  EXPECT_EQ(view().Proc().UndoCount(), entries + 1);
  EXPECT_EQ(view().Proc().UndoCaptions(0), "Flatten");
  EXPECT_FALSE(form().Save1->isEnabled());
  form().Undo1Click();
  // After the undo the view has three layers again while the file holds the flat image, so the
  // document must count as changed and Save must be enabled.
  EXPECT_EQ(view().LayersCount(), 3);
  EXPECT_TRUE(form().HasUnsavedChanges());
  EXPECT_TRUE(form().Save1->isEnabled());
  EXPECT_TRUE(view().Doc().Modified);
}

}  // namespace
