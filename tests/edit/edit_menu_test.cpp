// The Edit menu's clipboard and selection items driven through the shown window: each command
// is one undo step that Undo takes back and Redo puts back exactly (pixels, layers, placement,
// the picture's size), the items follow the clipboard and the selection, and Paste as New Image
// asks about unsaved work first.
#include <QAccessible>
#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTreeWidget>
#include <functional>
#include <vector>

#include "support/form_fixture.h"
#include "support/magick_read_back.h"

namespace {
// The defaulted comparison takes in every member, the bitmap pixel for pixel, so one EXPECT_EQ
// covers a whole layer. What is not copied here, such as a layer's opacity or lock, can change
// without the comparison noticing.
struct LayerState {
  QString name;
  QRect place;
  double rotate;
  bool visible;
  QImage pixels;
  bool operator==(const LayerState&) const = default;
};

// The layers stand in stack order, background first, so a changed order alone makes two states
// differ. The picture's size needs no member: it is the size of the first layer's pixels.
struct DocumentState {
  std::vector<LayerState> layers;
  int current;
  bool operator==(const DocumentState&) const = default;
};

DocumentState StateOf(const LayerStack& layers) {
  DocumentState state{{}, layers.LayersCurrent()};
  for (int i = 0; i < layers.LayersCount(); ++i) {
    const Layer& l = layers[i];
    state.layers.push_back(
        {l.Name, QRect(l.PosX, l.PosY, l.Width, l.Height), l.Rotate, l.Visible, l.Image.ToImage()});
  }
  return state;
}

// Alpha is x + y, so the value expected at a point can be worked out: (130, 10) gives 140. At 120
// x 90 and 150 x 60 the largest sum is 208, so it does not wrap.
QImage Gradient(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgba(x * 3, y * 5, 77, (x + y) % 256));
  }
  return image;
}

// The clipboard takes ownership of the QMimeData, so it is made with new and not deleted here.
void PutPng(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  auto* data = new QMimeData;
  data->setData("image/png", bytes);
  QGuiApplication::clipboard()->setMimeData(data);
}
}  // namespace

class EditMenuTest : public FormTest {
 protected:
  // The undo test calls this again for each case. The clipboard belongs to the application, not to
  // the window, so it is cleared here: an image left by one case would keep Paste enabled in the
  // next.
  void SetUp() override {
    FormTest::SetUp();
    QGuiApplication::clipboard()->clear();
    // Pixels of their own in both layers, and a size that a paste can exceed.
    LayerStack& layers = view().Layers();
    // Layer 1 gets the gradient mirrored left to right, so a command on the wrong layer shows. Its
    // alpha is (119 - 30) + 20 = 109 at (30, 20) and 99 at (59, 39), so the checks for 0 after Cut
    // and Delete cannot pass on untouched pixels.
    for (int i = 0; i < 2; ++i) {
      layers[i].Image = Bitmap::FromImage(Gradient(120, 90).mirrored(i == 1, false));
      layers[i].Width = 120;
      layers[i].Height = 90;
    }
    view().Update();
  }
  DocumentState State() { return StateOf(view().Layers()); }
};

// The loop calls SetUp and TearDown itself around each case. Google Test calls them around the
// whole body too, so SetUp runs twice before the first case and TearDown twice after the last;
// both have to bear that.
TEST_F(EditMenuTest, EachCommandIsOneStepThatUndoTakesBackAndRedoPutsBack) {
  struct Case {
    const char* what;
    // A pointer to member, resolved against form() inside the loop, because the table is filled
    // before the loop's own SetUp runs.
    QAction* TForm1::*item;
    std::function<void()> prepare;
    QString caption;
    std::function<void()> check;  // of the state after the command
  };
  // Spans x 20 to 59 and y 10 to 39: (30, 20) lies inside it and (59, 39) is its last pixel, which
  // catches an area cut one short.
  const QRect selection(20, 10, 40, 30);
  const auto select = [this, selection] { view().Select(selection); };
  const Case cases[] = {
      {"Cut", &TForm1::Cut1, select, "Cut",
       [this] { EXPECT_EQ(view().Layers()[1].Image.Alpha(30, 20), 0); }},
      {"Delete", &TForm1::Delete1, select, "Delete",
       [this] { EXPECT_EQ(view().Layers()[1].Image.Alpha(59, 39), 0); }},
      {"Paste of a copy", &TForm1::Paste1,
       [this, select] {
         select();
         form().Copy1->trigger();
       },
       "Paste",
       [this, selection] {
         const Layer& pasted = view().Layers()[2];
         EXPECT_EQ(QRect(pasted.PosX, pasted.PosY, pasted.Width, pasted.Height), selection);
         // The document rectangle serves as bitmap area as well, which holds for a layer at (0, 0)
         // shown at its own size.
         EXPECT_EQ(pasted.Image.ToImage(), view().Layers()[1].Image.ReadRegion(selection));
         EXPECT_EQ(form().ListView1->currentItem()->text(1), "Pasted Layer 2");
       }},
      {"Paste larger, enlarged", &TForm1::Paste1,
       [this] {
         // Wider than the picture (150 over 120) but lower (60 under 90): one side is enough to
         // raise the question, and enlarging takes the larger of each side, 150 x 90.
         PutPng(Gradient(150, 60));
         dialogs().QueueButton(MessageButton::Yes);
       },
       "Paste", [this] { EXPECT_EQ(view().Layers()[0].Image.Rect(), QRect(0, 0, 150, 90)); }},
      {"Paste larger, as it is", &TForm1::Paste1,
       [this] {
         PutPng(Gradient(150, 60));
         dialogs().QueueButton(MessageButton::No);
       },
       "Paste",
       [this] {
         EXPECT_EQ(view().Layers()[0].Image.Rect(), QRect(0, 0, 120, 90));
         EXPECT_EQ(view().Layers()[2].Image.ToImage(), Gradient(150, 60));
       }},
      {"Crop to Selection", &TForm1::CropToSelection1, select, "Crop to Selection",
       [this] {
         EXPECT_EQ(view().Layers()[0].Image.Rect(), QRect(0, 0, 40, 30));
         EXPECT_EQ(view().Layers()[1].Image.Rect(), QRect(0, 0, 40, 30));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    c.prepare();
    // Taken after prepare, so what a case sets up, such as the copy before a paste, is not counted
    // as the command's change.
    const DocumentState before = State();
    QAction* item = form().*c.item;
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    const DocumentState after = State();
    // Without a real change the comparisons after Undo and Redo would hold for a command that did
    // nothing.
    EXPECT_NE(after, before);
    c.check();
    EXPECT_EQ(view().Proc().UndoCount(), 1);
    EXPECT_EQ(view().Proc().UndoCaptions(0), c.caption);
    EXPECT_TRUE(form().Save1->isEnabled());
    form().Undo2->trigger();
    EXPECT_EQ(State(), before);
    EXPECT_EQ(form().ListView1->topLevelItemCount(), view().LayersCount());
    form().Redo2->trigger();
    EXPECT_EQ(State(), after);
    TearDown();
  }
}

TEST_F(EditMenuTest, TheItemsFollowTheClipboardAndTheSelectionAndSayWhatTheyDo) {
  TForm1& f = form();
  EXPECT_FALSE(f.Paste1->isEnabled());
  EXPECT_FALSE(f.PasteAsNewImage1->isEnabled());
  EXPECT_FALSE(f.Delete1->isEnabled());
  EXPECT_FALSE(f.CropToSelection1->isEnabled());
  f.Copy1->trigger();
  EXPECT_TRUE(f.Paste1->isEnabled());
  EXPECT_TRUE(f.PasteAsNewImage1->isEnabled());
  // Text replaces the copied image, and Paste has to go grey from the clipboard's change alone,
  // with no command run in between.
  QGuiApplication::clipboard()->setText("words");
  EXPECT_FALSE(f.Paste1->isEnabled());
  f.SelectAll1->trigger();
  EXPECT_EQ(view().Selection(), QRect(0, 0, 120, 90));
  EXPECT_TRUE(f.Delete1->isEnabled());
  EXPECT_TRUE(f.CropToSelection1->isEnabled());
  f.Deselect1->trigger();
  EXPECT_FALSE(f.CropToSelection1->isEnabled());
  EXPECT_EQ(view().Proc().UndoCount(), 0);

  struct Item {
    QAction* action;
    const char* name;
    QKeySequence keys;
  };
  const Item items[] = {
      {f.Cut1, "Cut", QKeySequence("Ctrl+X")},
      {f.Copy1, "Copy", QKeySequence("Ctrl+C")},
      {f.CopyMerged1, "Copy Merged", QKeySequence("Ctrl+Shift+C")},
      {f.Paste1, "Paste", QKeySequence("Ctrl+V")},
      {f.PasteAsNewImage1, "Paste as New Image", QKeySequence("Ctrl+Alt+V")},
      {f.SelectAll1, "Select All", QKeySequence("Ctrl+A")},
      {f.Deselect1, "Deselect", QKeySequence("Ctrl+Shift+A")},
      {f.Delete1, "Delete", QKeySequence("Del")},
      {f.CropToSelection1, "Crop to Selection", QKeySequence("Ctrl+Shift+X")},
  };
  // The names are read through the accessibility interface, as a screen reader gets them, and not
  // from the actions.
  QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(f.EditMenu1);
  ASSERT_NE(menu, nullptr);
  QStringList names;
  for (int i = 0; i < menu->childCount(); ++i) names << menu->child(i)->text(QAccessible::Name);
  for (const Item& item : items) {
    SCOPED_TRACE(item.name);
    EXPECT_EQ(QString(item.action->text()).remove('&'), item.name);
    EXPECT_EQ(item.action->shortcut(), item.keys);
    EXPECT_FALSE(item.action->toolTip().isEmpty());
    EXPECT_TRUE(names.contains(item.name));
  }
}

TEST_F(EditMenuTest, PasteAsNewImageAsksAboutUnsavedWorkThenMakesADocumentOfTheImage) {
  view().Select(QRect(0, 0, 10, 10));
  form().Cut1->trigger();  // unsaved work
  PutPng(Gradient(64, 48));
  dialogs().QueueButton(MessageButton::Cancel);
  form().PasteAsNewImage1->trigger();
  ASSERT_EQ(dialogs().Asked(DialogKind::Message).size(), 1u);
  EXPECT_TRUE(dialogs().LastText().startsWith("Save changes to "));
  EXPECT_EQ(view().Layers()[0].Image.Rect(), QRect(0, 0, 120, 90));

  dialogs().QueueButton(MessageButton::No);
  form().PasteAsNewImage1->trigger();
  const LayerStack& layers = view().Layers();
  EXPECT_EQ(layers[0].Image.ToImage(), Gradient(64, 48));
  ASSERT_EQ(layers.LayersCount(), 2);
  EXPECT_EQ(layers[1].Image.Rect(), QRect(0, 0, 64, 48));
  EXPECT_EQ(layers[1].Image.Alpha(5, 5), 0);
  EXPECT_TRUE(form().AFileName.endsWith("/Documents/Untitled.png"));
  EXPECT_EQ(view().Params().SamplesPerPixel, 4);
  // The Cut made above was a step of the old document; it must not be left for Undo to apply to
  // the new one.
  EXPECT_EQ(view().Proc().UndoCount(), 0);
}

// Another program sees the enlarged picture: the pasted image where it went, transparency
// where neither the picture nor the paste reaches.
TEST_F(EditMenuTest, AnEnlargedPictureIsSavedAtItsNewSize) {
  PutPng(Gradient(150, 60));
  dialogs().QueueButton(MessageButton::Yes);
  form().Paste1->trigger();
  // Four samples per pixel, so that the saved PNG carries the alpha checked below.
  view().Params().SamplesPerPixel = 4;
  const QString path = home() + "/enlarged.png";
  dialogs().QueueFileName(path);
  form().SaveAs1Click();
  const QImage saved = ReadBackWithImageMagick(path);
  ASSERT_EQ(saved.size(), QSize(150, 90));
  EXPECT_EQ(qAlpha(saved.pixel(140, 80)), 0);
  // Column 130 lies beyond the old width of 120, so nothing is under the paste and its own alpha,
  // 130 + 10, comes through.
  EXPECT_EQ(qAlpha(saved.pixel(130, 10)), 140);
}
