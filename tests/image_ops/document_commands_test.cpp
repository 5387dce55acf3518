// The Image menu's commands and the layer edits through the window's controls: each changes
// the document as it should, is one undo step under its caption, Undo gives back exactly the
// document before it and Redo exactly the one after it (pixels, layers, placement, canvas).
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <functional>

#include "image_ops/canvas_size_dialog.h"
#include "image_ops/image_menu.h"
#include "image_ops/resize_image_dialog.h"
#include "layers/layer_edits_panel.h"
#include "layers/layers_fixture.h"
#include "support/magick_read_back.h"

// Declared ahead because the functions in Case take the fixture by reference, while the fixture is
// defined after Case.
class DocumentCommandsTest;

namespace {
// The place is kept apart from the bitmap because a layer can be shown at another size than its
// pixels have. A step that restored one but not the other fails the comparison.
struct LayerState {
  QString name;
  QRect place;
  double rotate, opacity;
  QImage image;
  bool operator==(const LayerState&) const = default;
};

// Layers are held bottom first. Canvas and Background read the front one, so a state needs at
// least one layer before they are called.
struct DocumentState {
  std::vector<LayerState> layers;
  int current;
  bool operator==(const DocumentState&) const = default;
  QSize Canvas() const { return layers.front().image.size(); }
  const QImage& Background() const { return layers.front().image; }
};

// Lets a failed comparison print places, bitmap sizes and opacities. Two states that print alike
// differ in pixels, rotation or a fraction the output rounds off.
void PrintTo(const DocumentState& s, std::ostream* os) {
  *os << s.layers.size() << " layers, current " << s.current << ":";
  for (const LayerState& l : s.layers)
    *os << " [" << l.name.toStdString() << " " << l.place.x() << "," << l.place.y() << " "
        << l.place.width() << "x" << l.place.height() << " bitmap " << l.image.width() << "x"
        << l.image.height() << " opacity " << l.opacity << "]";
}

// A pattern in which every pixel differs from its neighbours, so any misplaced pixel shows.
QImage Pattern(int width, int height, int alpha) {
  // Red is x * 6 and green y * 8. Up to 40 x 30 they reach 234 and 232 without wrapping, so the
  // two together identify the pixel's position.
  QImage image(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgba(x * 6, y * 8, (x * y) % 256, alpha));
  return image;
}

// A command and its check, apart from the undo and redo checks that the loop makes for all of
// them. The check gets both snapshots, so it can state its result relative to the document before.
struct Case {
  const char* name;
  const char* caption;  // of the undo step
  int startRow;         // the row selected before the command
  std::function<void(DocumentCommandsTest&)> run;
  std::function<void(const DocumentState& before, const DocumentState& after)> check;
};
}  // namespace

// The members are public, and ClickRow is made public too, because the functions in the case
// tables call them from outside the class.
class DocumentCommandsTest : public LayersTest {
 public:
  using LayersTest::ClickRow;

  void SetUp() override {
    LayersTest::SetUp();
    BuildDocument();
  }

  // A 40 x 30 background, a 12 x 8 layer at (5, 3) and a 6 x 6 layer at (30, 20) on top, the
  // middle one current; no undo history.
  void BuildDocument() {
    // After Clear the bottom layer is still there, which is why add fills index 0 without adding a
    // layer. The calls have to go from the bottom up, since l[index] must exist when it is filled.
    LayerStack& l = layers();
    l.Clear();
    const auto add = [&](int index, const QString& name, const QImage& pixels, const QRect& at) {
      if (index > 0) l.LayersAdd(clWhite);
      l[index].Name = name;
      l[index].Image = Bitmap::FromImage(pixels);
      SetPlace(l[index], at);
    };
    add(0, "Background", Pattern(40, 30, 255), QRect(0, 0, 40, 30));
    add(1, "Drawing Layer 1", Pattern(12, 8, 160), QRect(5, 3, 12, 8));
    // Mirrored and with an alpha of its own, so that this layer's pixels cannot be mistaken for
    // those of the others when the order changes.
    add(2, "Top", Pattern(6, 6, 90).mirrored(true, false), QRect(30, 20, 6, 6));
    l.SetLayersCurrent(1);
    // The history is emptied after the building, so that a count of 1 later means the command's
    // single step. The refresh then brings the window's controls in line with the new layers.
    proc().ClearAllUndo();
    form().RefreshAfterChange();
  }

  // Sets the shown rectangle and leaves the bitmap alone; a size unlike the bitmap's would scale
  // the layer.
  static void SetPlace(Layer& layer, const QRect& r) {
    layer.PosX = r.x();
    layer.PosY = r.y();
    layer.Width = r.width();
    layer.Height = r.height();
  }

  DocumentState Capture() {
    DocumentState s{{}, layers().LayersCurrent()};
    for (int i = 0; i < layers().LayersCount(); ++i) {
      const Layer& l = layers()[i];
      s.layers.push_back({l.Name, QRect(l.PosX, l.PosY, l.Width, l.Height), l.Rotate, l.Opacity,
                          l.Image.ToImage()});
    }
    return s;
  }

  ImageMenu& image() { return *form().AImageMenu; }
  LayerEditsPanel& edits() { return *form().ALayerEditsPanel; }

  // The Resize Image dialog as the user fills it: the unit, the width typed (the height follows
  // with the ratio kept), the resampling, OK.
  void Resize(bool percent, const QString& width, int resampling) {
    // Queued before the trigger, because the dialog runs modally inside it. The cast is to a
    // reference, so a dialog of another type throws instead of being filled in wrongly.
    dialogs().QueueModal([=](QDialog& shown) {
      auto& d = dynamic_cast<ResizeImageDialog&>(shown);
      if (percent) d.Percent1->click();
      d.Width1->selectAll();
      // Typed key by key, as a user would, and the height is never set: 20 typed for a width of 40
      // has to bring 30 down to 15. The unit is chosen first, so that the number is meant in it.
      QTest::keyClicks(d.Width1, width);
      d.Resampling1->setCurrentIndex(resampling);
      d.accept();
    });
    image().ResizeImage1->trigger();
  }

  // Width and height are taken as text, so that a case can enter something that is not a number.
  // Of the anchors, the cases use 0 for the top left, 4 for the centre and 8 for the bottom right.
  void CanvasSize(const QString& width, const QString& height, int anchor) {
    dialogs().QueueModal([=](QDialog& shown) {
      auto& d = dynamic_cast<CanvasSizeDialog&>(shown);
      d.Width1->setText(width);
      d.Height1->setText(height);
      d.Anchors[static_cast<std::size_t>(anchor)]->click();
      d.accept();
    });
    image().CanvasSize1->trigger();
  }

  // Renames in the list's own editor; endKey closes it, Return to take the name and Escape to drop
  // it. The ASSERT leaves just this function, so a caller carries on after a missing editor.
  void Rename(int row, const QString& name, int endKey) {
    // A double click comes after a click, as the user's does.
    const QPoint at = list().visualItemRect(list().topLevelItem(row)).center();
    QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list().viewport(), Qt::LeftButton, {}, at);
    auto* editor = list().findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, name);
    QTest::keyClick(editor, static_cast<Qt::Key>(endKey));
    QCoreApplication::processEvents();
    // The closed editor goes now, so that the next rename finds only its own.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
};

namespace {
QRect PlaceOf(const DocumentState& s, int layer) {
  return s.layers[static_cast<std::size_t>(layer)].place;
}

// After a turn or mirror every layer's bitmap is the old one turned the same way.
auto Oriented(std::function<QImage(const QImage&)> turn, QSize canvas, QRect layer1) {
  // Builds a check out of the expected turn. The bitmaps are compared with what Qt makes of the
  // old ones, while the canvas and the place of layer 1 are given as numbers. All is captured by
  // value, since the check runs long after this call returns.
  return [=](const DocumentState& before, const DocumentState& after) {
    ASSERT_EQ(after.layers.size(), before.layers.size());
    EXPECT_EQ(after.Canvas(), canvas);
    for (std::size_t i = 0; i < before.layers.size(); ++i)
      EXPECT_EQ(after.layers[i].image, turn(before.layers[i].image)) << "layer " << i;
    EXPECT_EQ(PlaceOf(after, 1), layer1);
  };
}

// Positive angles turn clockwise, as y runs downwards in an image; 270 is therefore the quarter
// turn counter-clockwise.
QImage Turned(const QImage& image, int degrees) {
  return image.transformed(QTransform().rotate(degrees));
}

std::vector<QString> Names(const DocumentState& s) {
  std::vector<QString> names;
  for (const LayerState& l : s.layers) names.push_back(l.name);
  return names;
}

// The places follow from layer 1 at (5, 3), 12 x 8, on 40 x 30. Clockwise, x becomes 30 - 3 - 8 =
// 19 and y becomes 5; counter-clockwise, x becomes 3 and y becomes 40 - 5 - 12 = 23. The half turn
// gives (23, 19), and each flip changes one of the two. A quarter turn also swaps width and
// height.
const Case kCases[] = {
    {"RotateClockwise", "Rotate 90° Clockwise", 1,
     [](DocumentCommandsTest& t) { t.image().RotateClockwise1->trigger(); },
     Oriented([](const QImage& i) { return Turned(i, 90); }, QSize(30, 40), QRect(19, 5, 8, 12))},
    {"RotateCounterClockwise", "Rotate 90° Counter-Clockwise", 1,
     [](DocumentCommandsTest& t) { t.image().RotateCounterClockwise1->trigger(); },
     Oriented([](const QImage& i) { return Turned(i, 270); }, QSize(30, 40), QRect(3, 23, 8, 12))},
    {"Rotate180", "Rotate 180°", 1,
     [](DocumentCommandsTest& t) { t.image().Rotate1801->trigger(); },
     Oriented([](const QImage& i) { return i.mirrored(true, true); }, QSize(40, 30),
              QRect(23, 19, 12, 8))},
    {"FlipHorizontal", "Flip Horizontal", 1,
     [](DocumentCommandsTest& t) { t.image().FlipHorizontal1->trigger(); },
     Oriented([](const QImage& i) { return i.mirrored(true, false); }, QSize(40, 30),
              QRect(23, 3, 12, 8))},
    {"FlipVertical", "Flip Vertical", 1,
     [](DocumentCommandsTest& t) { t.image().FlipVertical1->trigger(); },
     Oriented([](const QImage& i) { return i.mirrored(false, true); }, QSize(40, 30),
              QRect(5, 19, 12, 8))},
    {"ResizeHalfLanczos", "Resize Image", 1,
     [](DocumentCommandsTest& t) { t.Resize(false, "20", 0); },
     [](const DocumentState&, const DocumentState& after) {
       EXPECT_EQ(after.Canvas(), QSize(20, 15));  // the height kept the ratio
       // Half of (5, 3) is (2.5, 1.5), and both are expected as 2: a half goes to the even
       // neighbour.
       EXPECT_EQ(PlaceOf(after, 1), QRect(2, 2, 6, 4));
       EXPECT_EQ(after.layers[1].image.size(), QSize(6, 4));
       EXPECT_EQ(PlaceOf(after, 2), QRect(15, 10, 3, 3));
     }},
    {"ResizeDoubleNearest", "Resize Image", 1,
     [](DocumentCommandsTest& t) { t.Resize(true, "200", 1); },
     [](const DocumentState& before, const DocumentState& after) {
       // An ASSERT, because the loop below reads pixels up to (79, 59) and needs them to exist.
       ASSERT_EQ(after.Canvas(), QSize(80, 60));
       // Nearest repeats each pixel exactly, two by two.
       for (int y = 0; y < 60; ++y)
         for (int x = 0; x < 80; ++x)
           ASSERT_EQ(after.Background().pixel(x, y), before.Background().pixel(x / 2, y / 2))
               << x << "," << y;
       EXPECT_EQ(PlaceOf(after, 1), QRect(10, 6, 24, 16));
     }},
    {"CanvasLargerAtTopLeft", "Canvas Size", 1,
     [](DocumentCommandsTest& t) { t.CanvasSize("50", "35", 0); },
     [](const DocumentState& before, const DocumentState& after) {
       EXPECT_EQ(after.Canvas(), QSize(50, 35));
       EXPECT_EQ(after.Background().copy(0, 0, 40, 30), before.Background());
       EXPECT_EQ(qAlpha(after.Background().pixel(45, 32)), 0);  // the new area is transparent
       EXPECT_EQ(PlaceOf(after, 1), PlaceOf(before, 1));
     }},
    {"CanvasSmallerAtBottomRight", "Canvas Size", 1,
     [](DocumentCommandsTest& t) { t.CanvasSize("30", "20", 8); },
     [](const DocumentState& before, const DocumentState& after) {
       // Anchored at the bottom right, the canvas loses 10 columns on the left and 10 rows at the
       // top. The upper layers move by (-10, -10) and keep their size, even where they now stick
       // out: (5, 3) becomes (-5, -7).
       EXPECT_EQ(after.Background(), before.Background().copy(10, 10, 30, 20));
       EXPECT_EQ(PlaceOf(after, 1), QRect(-5, -7, 12, 8));
       EXPECT_EQ(PlaceOf(after, 2), QRect(20, 10, 6, 6));
     }},
    {"CanvasLargerAtCentre", "Canvas Size", 1,
     [](DocumentCommandsTest& t) { t.CanvasSize("44", "36", 4); },
     [](const DocumentState& before, const DocumentState& after) {
       // The added space is split evenly: (44 - 40) / 2 = 2 on the left and (36 - 30) / 2 = 3
       // above, so the layer goes from (5, 3) to (7, 6).
       EXPECT_EQ(after.Background().copy(2, 3, 40, 30), before.Background());
       EXPECT_EQ(PlaceOf(after, 1), QRect(7, 6, 12, 8));
     }},
    {"DuplicateLayer", "Duplicate Layer", 1,
     [](DocumentCommandsTest& t) { t.edits().DuplicateLayer1->click(); },
     [](const DocumentState& before, const DocumentState& after) {
       // The copy goes directly above its source, below Top, and becomes current.
       EXPECT_EQ(Names(after), (std::vector<QString>{"Background", "Drawing Layer 1",
                                                     "Drawing Layer 1 Copy", "Top"}));
       EXPECT_EQ(after.layers[2].image, before.layers[1].image);
       EXPECT_EQ(PlaceOf(after, 2), PlaceOf(before, 1));
       EXPECT_EQ(after.current, 2);
     }},
    {"MoveLayerUp", "Move Layer Up", 1,
     [](DocumentCommandsTest& t) { t.edits().MoveLayerUp1->click(); },
     [](const DocumentState& before, const DocumentState& after) {
       // The layer changes places with the one above it, and the current index goes along from 1
       // to 2, so the same layer stays current.
       EXPECT_EQ(Names(after), (std::vector<QString>{"Background", "Top", "Drawing Layer 1"}));
       EXPECT_EQ(after.layers[2], before.layers[1]);
       EXPECT_EQ(after.current, 2);
     }},
    {"MoveLayerDown", "Move Layer Down", 2,
     [](DocumentCommandsTest& t) { t.edits().MoveLayerDown1->click(); },
     [](const DocumentState& before, const DocumentState& after) {
       EXPECT_EQ(Names(after), (std::vector<QString>{"Background", "Top", "Drawing Layer 1"}));
       EXPECT_EQ(after.layers[1], before.layers[2]);
       EXPECT_EQ(after.current, 1);
     }},
    {"MergeDown", "Merge Down", 1, [](DocumentCommandsTest& t) { t.edits().MergeDown1->click(); },
     [](const DocumentState& before, const DocumentState& after) {
       // Pixel (6, 4) lies under the merged layer and must change; (20, 20) lies under neither
       // upper layer and must not. Top stays a layer of its own, and the background that took the
       // pixels becomes current.
       EXPECT_EQ(Names(after), (std::vector<QString>{"Background", "Top"}));
       EXPECT_NE(after.Background().pixel(6, 4), before.Background().pixel(6, 4));
       EXPECT_EQ(after.Background().pixel(20, 20), before.Background().pixel(20, 20));
       EXPECT_EQ(after.current, 0);
     }},
    {"RenameLayer", "Rename Layer", 1,
     [](DocumentCommandsTest& t) { t.Rename(1, "Sky & Sea", Qt::Key_Return); },
     [](const DocumentState&, const DocumentState& after) {
       // The ampersand must survive as typed, although Qt reads it as a shortcut mark in menu and
       // button texts.
       EXPECT_EQ(after.layers[1].name, "Sky & Sea");
     }},
    {"LayerOpacity", "Layer Opacity", 1,
     [](DocumentCommandsTest& t) { t.edits().LayerOpacity1->setValue(40); },
     [](const DocumentState&, const DocumentState& after) {
       EXPECT_DOUBLE_EQ(after.layers[1].opacity, 0.4);
     }},
};
}  // namespace

TEST_F(DocumentCommandsTest, EachCommandIsOneStepThatUndoAndRedoGiveBackExactly) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BuildDocument();
    // The row is chosen before the snapshot, because the current layer is part of the state:
    // chosen later, it would count as a change made by the command.
    ClickRow(c.startRow);
    const DocumentState before = Capture();
    c.run(*this);
    const DocumentState after = Capture();
    // Guards the comparisons below, which a command without effect would pass.
    EXPECT_NE(after, before);
    c.check(before, after);
    EXPECT_EQ(proc().UndoCount(), 1);
    EXPECT_EQ(form().Undo1->toolTip(), QString("Undo ") + c.caption);
    ExpectListInStep();
    form().Undo1->click();
    EXPECT_EQ(Capture(), before);
    ExpectListInStep();
    // The control shows whole percents, hence the rounding. It has to follow Undo as well, or it
    // would go on showing the opacity that was taken back.
    EXPECT_EQ(edits().LayerOpacity1->value(), qRound(layers().Current().Opacity * 100));
    form().Redo2->trigger();
    EXPECT_EQ(Capture(), after);
    ExpectListInStep();
  }
}

TEST_F(DocumentCommandsTest, SizesBeyondTheLimitOrNotNumbersAreRefusedAndChangeNothing) {
  struct Refusal {
    const char* name;
    std::function<void(DocumentCommandsTest&)> run;
    const char* message;
  };
  const Refusal refusals[] = {
      {"CanvasSideOverTheLimit", [](DocumentCommandsTest& t) { t.CanvasSize("40000", "10", 4); },
       "cannot be made"},
      {"CanvasNotANumber", [](DocumentCommandsTest& t) { t.CanvasSize("4x", "10", 4); },
       "'4x' is not a valid integer value"},
      // 20,000 x 15,000 pixels: each side within the limit, the whole above 256 megapixels.
      {"ResizeOverTheArea", [](DocumentCommandsTest& t) { t.Resize(false, "20000", 0); },
       "cannot be made"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    // Built anew for each case, so that one which wrongly changes the document does not spoil the
    // next.
    BuildDocument();
    const DocumentState before = Capture();
    const int asked = dialogs().Count();
    r.run(*this);
    // An ASSERT, because the lines after it read the last dialog and would otherwise look at the
    // wrong one.
    ASSERT_EQ(dialogs().Count(), asked + 2);  // the dialog, then the error over it
    EXPECT_EQ(dialogs().Questions().back().Kind, DialogKind::Error);
    EXPECT_TRUE(dialogs().LastText().contains(r.message)) << dialogs().LastText().toStdString();
    EXPECT_EQ(Capture(), before);
    EXPECT_EQ(proc().UndoCount(), 0);
  }
}

// A layered file keeps the names: a rename alone is a change to save (Save enabled, the
// question before the document goes), and its Undo takes the document back to the saved one.
TEST_F(DocumentCommandsTest, ARenameAloneIsAChangeToSaveAndItsUndoIsNot) {
  BuildDocument();
  // Sets the point that Undo must find its way back to; Save is checked to be off first, so that
  // the rename is what turns it on.
  form().MarkSaved();
  ASSERT_FALSE(form().Save1->isEnabled());
  Rename(1, "Sky", Qt::Key_Return);
  ASSERT_EQ(layers()[1].Name, "Sky");
  EXPECT_TRUE(form().Save1->isEnabled());
  EXPECT_TRUE(form().SaveAs1->isEnabled());
  dialogs().QueueButton(MessageButton::Cancel);
  EXPECT_FALSE(form().QuerySaveChanges());
  ASSERT_EQ(dialogs().Count(), 1);
  EXPECT_TRUE(dialogs().LastText().startsWith("Save changes to "));
  form().Undo1->click();
  EXPECT_EQ(layers()[1].Name, "Drawing Layer 1");
  EXPECT_FALSE(form().Save1->isEnabled());
  // Back at the saved document it returns true without asking, so the count of dialogs stays at 1.
  EXPECT_TRUE(form().QuerySaveChanges());
  EXPECT_EQ(dialogs().Count(), 1);
}

TEST_F(DocumentCommandsTest, RenamingRefusesAnEmptyNameAndEscapeKeepsTheOld) {
  // Blanks alone count as no name, so the name is refused and the old one stays.
  Rename(1, "   ", Qt::Key_Return);
  ASSERT_FALSE(dialogs().Asked(DialogKind::Error).empty());
  EXPECT_EQ(dialogs().LastText(), "A layer needs a name.");
  Rename(1, "Sky", Qt::Key_Escape);
  EXPECT_EQ(layers()[1].Name, "Drawing Layer 1");
  EXPECT_EQ(Row(1).value(1), "Drawing Layer 1");
  EXPECT_EQ(proc().UndoCount(), 0);
  // Still the one from the blank name: Escape closes the editor without an error of its own.
  EXPECT_EQ(dialogs().Asked(DialogKind::Error).size(), 1u);
}

TEST_F(DocumentCommandsTest, ATurnedPictureWithALayerAtPartOpacityIsSavedAsShown) {
  // An opaque blue layer at 40 % over the background, then the whole turned clockwise.
  layers()[1].Image.Fill(qRgba(0, 0, 255, 255));
  ClickRow(1);
  edits().LayerOpacity1->setValue(40);
  image().RotateClockwise1->trigger();
  const QString path = home() + "/turned.png";
  dialogs().QueueFileName(path);
  form().SaveAs1Click();
  const QImage saved = ReadBackWithImageMagick(path);
  ASSERT_EQ(saved.size(), QSize(30, 40));
  // Background pixel (8, 5) lies under the layer: after the turn it is at (30 - 1 - 5, 8).
  const QRgb under = Pattern(40, 30, 255).pixel(8, 5);
  const QRgb shown = saved.pixel(24, 8);
  // The background pixel (8, 5) is red 48 and blue 40. Under blue at 40 % it should read 48 * 0.6
  // = 28.8 and 40 * 0.6 + 102 = 126; the tolerance of 1 leaves room for rounding to whole levels.
  EXPECT_NEAR(qRed(shown), qRed(under) * 0.6, 1.0);
  EXPECT_NEAR(qBlue(shown), qBlue(under) * 0.6 + 255 * 0.4, 1.0);
  EXPECT_EQ(qAlpha(shown), 255);
  // Outside the layer the background shows as it was, turned.
  EXPECT_EQ(saved.pixel(0, 39), Pattern(40, 30, 255).pixel(39, 29));
}
