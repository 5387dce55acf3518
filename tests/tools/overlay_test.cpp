// The brush outline overlay, read back from the view as it is painted on screen.
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QSignalBlocker>
#include <QTest>
#include <algorithm>
#include <optional>

#include "platform/controls/radio_group.h"
#include "platform/controls/speed_button.h"
#include "support/form_fixture.h"
#include "tools/overlay.h"

namespace {
constexpr QPoint kPointer(200, 150);

QFont LabelFont() {
  QFont font("Arial");
  font.setPointSize(12);
  return font;
}

// Where the label's cell lies for the pointer p and the brush size.
QRect LabelCell(const QPoint& p, int size, const QString& text) {
  const QFontMetrics metrics(LabelFont());
  return {p.x() + size + 10, p.y() - (metrics.height() + size), metrics.horizontalAdvance(text),
          metrics.height()};
}

// What the overlay did to the view: the pixels it inverted outside the label's cell, and
// whether it changed any pixel that it did not invert.
struct Inversion {
  QRect bounds;  // of the inverted pixels, inclusive
  int count = 0;
  bool onlyInverted = true;
};

Inversion InvertedOutside(const QImage& before, const QImage& after, const QRect& label) {
  Inversion found;
  for (int y = 0; y < after.height(); ++y) {
    for (int x = 0; x < after.width(); ++x) {
      const QRgb was = before.pixel(x, y) & 0xFFFFFF;
      const QRgb is = after.pixel(x, y) & 0xFFFFFF;
      if (was == is || label.contains(x, y)) continue;
      if (is != (was ^ 0xFFFFFF)) found.onlyInverted = false;
      found.bounds |= QRect(x, y, 1, 1);
      ++found.count;
    }
  }
  return found;
}

// The view without the overlay with text written over it in colour, as the label should look.
QImage WithLabel(const QImage& before, const QRect& cell, const QString& text, TColor colour) {
  QImage expected = before;
  QPainter painter(&expected);
  painter.setFont(LabelFont());
  painter.setPen(ColorToQColor(colour));
  painter.drawText(cell.topLeft() + QPoint(0, painter.fontMetrics().ascent()), text);
  return expected;
}

bool SameIn(const QImage& a, const QImage& b, const QRect& area) {
  return a.copy(area) == b.copy(area);
}

class OverlayTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    view().SetZoom(100);
  }
  void Choose(SpeedButton* tool) { QTest::mouseClick(tool, Qt::LeftButton); }
  void SetBrushSize(int size) { form().BrushSize1->setText(QString::number(size)); }
  void PointAt(const QPoint& p) { MoveTo(p, Qt::NoButton); }
  // The view as it reaches the screen, and as it does without the overlay.
  QImage Shown() {
    return view().viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  QImage WithoutOverlay() {
    const QSignalBlocker quiet(&view());
    return Shown();
  }
  // Waits until the area of the screen shows the overlay (or, with shown false, shows what it
  // shows without it); false when that did not come in time.
  bool ScreenShows(bool shown, const QImage& clean, const QRect& area) {
    return QTest::qWaitFor([&] { return (OnScreen().copy(area) != clean.copy(area)) == shown; },
                           2000);
  }
  // What the view has actually put on the screen.
  QImage OnScreen() {
    QWidget* viewport = view().viewport();
    const QRect area(viewport->mapTo(&form(), QPoint(0, 0)), viewport->size());
    return form()
        .screen()
        ->grabWindow(form().winId(), area.x(), area.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  }
};

struct GeometryCase {
  const char* name;
  bool erase;          // the eraser instead of the brush
  bool lineAfterDraw;  // Line chosen after Draw
  int size;
  double zoom;
  int shape;
  QRect outline;  // inclusive pixel bounds of the outline; empty: no overlay at all
};

const GeometryCase kGeometry[] = {
    {"round, size 10 at 100 %", false, false, 10, 100, 0,
     QRect(QPoint(190, 140), QPoint(209, 159))},
    {"round, size 10 at 250 %", false, false, 10, 250, 0,
     QRect(QPoint(175, 125), QPoint(224, 174))},
    {"square", false, false, 10, 100, 1, QRect(QPoint(190, 140), QPoint(209, 159))},
    {"eraser", true, false, 10, 100, 0, QRect(QPoint(190, 140), QPoint(209, 159))},
    {"size 1", false, false, 1, 100, 0, QRect()},
    {"Line after Draw", false, true, 10, 100, 0, QRect()},
};

TEST_F(OverlayTest, OutlineAndLabelFollowTheToolSizeZoomAndShape) {
  for (const GeometryCase& c : kGeometry) {
    SCOPED_TRACE(c.name);
    form().ReleaseToolButtons();
    Choose(c.erase ? form().Erase1 : form().Draw1);
    if (c.lineAfterDraw) Choose(form().Line1);
    SetBrushSize(c.size);
    form().PenType1->SetItemIndex(c.shape);
    view().SetZoom(c.zoom);
    PointAt(kPointer);
    const QImage before = WithoutOverlay();
    const QImage after = Shown();
    if (c.outline.isEmpty()) {
      EXPECT_EQ(after, before);
      continue;
    }
    const QString text = c.erase ? "Erasing" : "Drawing";
    const QRect cell = LabelCell(kPointer, c.size, text);
    const Inversion outline = InvertedOutside(before, after, cell);
    EXPECT_TRUE(outline.onlyInverted);
    EXPECT_EQ(outline.bounds, c.outline);
    const QRect box = c.outline;
    const bool cornerInverted = after.pixel(box.topLeft()) != before.pixel(box.topLeft());
    EXPECT_EQ(cornerInverted, c.shape == 1);
    // Every pixel of the square's edges, each once.
    const int squareEdges = 2 * box.width() + 2 * box.height() - 4;
    EXPECT_TRUE(c.shape != 1 || outline.count == squareEdges) << outline.count;
    // A blank document shows the light background colour under the pointer: a black label.
    // Where the zoomed outline crosses the label's cell, only the part beyond it is compared.
    const QRect beyond(QPoint(std::max(cell.left(), box.right() + 1), cell.top()),
                       cell.bottomRight());
    EXPECT_TRUE(SameIn(after, WithLabel(before, cell, text, clBlack), beyond));
    EXPECT_NE(after.copy(beyond), before.copy(beyond));
  }
}

// Nothing else repaints the view while the pointer only moves over it: the overlay still
// appears at the pointer and leaves its old place clean.
TEST_F(OverlayTest, TheOverlayReachesTheScreenWhereverThePointerGoes) {
  Choose(form().Draw1);
  SetBrushSize(10);
  const QImage clean = WithoutOverlay();
  PointAt(kPointer);
  const QRect cell = LabelCell(kPointer, 10, "Drawing");
  EXPECT_TRUE(ScreenShows(true, clean, cell));
  const QPoint next = kPointer + QPoint(60, 40);
  PointAt(next);
  const QRect nextCell = LabelCell(next, 10, "Drawing");
  const QRect oldPlace = QRect(QPoint(190, 140), QPoint(209, 159)) | cell;
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        const QImage shown = OnScreen();
        return shown.copy(nextCell) != clean.copy(nextCell) &&
               shown.copy(oldPlace) == clean.copy(oldPlace);
      },
      2000));
}

TEST_F(OverlayTest, TheOverlayGoesWhenThePointerLeavesTheViewAndComesBackWithIt) {
  Choose(form().Draw1);
  SetBrushSize(10);
  const QImage clean = WithoutOverlay();
  PointAt(kPointer);
  const QRect cell = LabelCell(kPointer, 10, "Drawing");
  ASSERT_TRUE(ScreenShows(true, clean, cell));
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(view().viewport(), &leave);
  EXPECT_TRUE(ScreenShows(false, clean, cell));
  PointAt(kPointer);
  EXPECT_TRUE(ScreenShows(true, clean, cell));
}

// The label reads against the drawing layer where it is not transparent, else the background.
TEST_F(OverlayTest, TheLabelContrastsWithThePixelUnderThePointer) {
  struct Case {
    const char* name;
    std::optional<QRgb> drawing;     // the drawing layer's pixel under the pointer
    std::optional<QRgb> background;  // the background's
    bool mergeFirst;                 // only the background is left
    TColor label;
  };
  const Case cases[] = {
      {"opaque dark drawing", 0xFF202020, 0xFFFFFFFF, false, clWhite},
      {"transparent drawing over a dark background", 0x00FFFFFF, 0xFF101010, false, clWhite},
      {"transparent drawing over a light background", 0x00000000, 0xFFE0E0E0, false, clBlack},
      {"opaque light drawing over a dark background", 0xFFF0F0F0, 0xFF000000, false, clBlack},
      {"no drawing layer, dark background", std::nullopt, 0xFF000000, true, clWhite},
  };
  Choose(form().Draw1);
  SetBrushSize(10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.mergeFirst) view().LayersRemove(1);
    const int layer = view().LayersCurrent();
    const int bx = view().ConvXScr2Bmp(layer, kPointer.x());
    const int by = view().ConvYScr2Bmp(layer, kPointer.y());
    if (c.drawing) view().Layers()[1].Image.SetPixel(bx, by, *c.drawing);
    if (c.background) view().Layers()[0].Image.SetPixel(bx, by, *c.background);
    view().Update();
    PointAt(kPointer);
    const QImage before = WithoutOverlay();
    const QRect cell = LabelCell(kPointer, 10, "Drawing");
    EXPECT_TRUE(SameIn(Shown(), WithLabel(before, cell, "Drawing", c.label), cell));
  }
}

// On a turned drawing layer the pixel under the pointer is found through the turn: the label
// reads against it, not against the pixel the unturned axes would name.
TEST_F(OverlayTest, OnATurnedLayerTheLabelReadsThePixelUnderThePointer) {
  Choose(form().Draw1);
  SetBrushSize(10);
  Layer& drawing = view().Layers()[1];
  drawing.Image.Fill(0xFFF0F0F0);
  drawing.Rotate = 90;
  view().Update();
  const QPoint under = view().ConvScr2Bmp(1, kPointer);
  const QPoint unturned(view().ConvXScr2Bmp(1, kPointer.x()), view().ConvYScr2Bmp(1, kPointer.y()));
  ASSERT_NE(under, unturned);
  ASSERT_TRUE(drawing.Image.Rect().contains(under));
  drawing.Image.SetPixel(under.x(), under.y(), 0xFF101010);
  view().Update();
  PointAt(kPointer);
  const QImage before = WithoutOverlay();
  const QRect cell = LabelCell(kPointer, 10, "Drawing");
  EXPECT_TRUE(SameIn(Shown(), WithLabel(before, cell, "Drawing", clWhite), cell));
}

TEST_F(OverlayTest, APointerOutsideEveryBitmapGetsABlackLabel) {
  Choose(form().Draw1);
  SetBrushSize(10);
  view().Layers()[0].Image.Fill(0xFF000000);
  view().Update();
  // Below the document's bottom-left corner, in the view's margin.
  const QPoint outside(4, view().viewport()->height() - 4);
  ASSERT_GT(view().YScr2Bmp(outside.y(), false), view().Layers()[0].Image.Height() - 1);
  PointAt(outside);
  const QImage before = WithoutOverlay();
  const QRect cell = LabelCell(outside, 10, "Drawing");
  EXPECT_TRUE(SameIn(Shown(), WithLabel(before, cell, "Drawing", clBlack), cell));
}

TEST_F(OverlayTest, AnUnreadableSizeDrawsNothingAndRaisesNothing) {
  Choose(form().Draw1);
  PointAt(kPointer);
  for (const char* text : {"", "99999999999999"}) {
    SCOPED_TRACE(text);
    form().BrushSize1->setText(text);
    const int errors = int(dialogs().Asked(DialogKind::Error).size());
    EXPECT_EQ(Shown(), WithoutOverlay());
    EXPECT_EQ(int(dialogs().Asked(DialogKind::Error).size()), errors);
  }
}

TEST_F(OverlayTest, AHugeSizeAtTheLargestZoomStaysOffTheView) {
  Choose(form().Draw1);
  form().BrushSize1->setText("2000000000");
  view().SetZoom(ImageView::kMaxZoom);
  PointAt(kPointer);
  const QImage before = WithoutOverlay();
  EXPECT_EQ(Shown(), before);
}

TEST(ContrastTextColor, WhiteBelowTheMiddleLuminanceBlackFromIt) {
  const struct {
    TColor color;
    TColor expected;
  } cases[] = {
      {AlphaGrey(127), clWhite},  // luminance 32512
      {AlphaGrey(128), clBlack},  // 32768
      {clBlack, clWhite},
      {clWhite, clBlack},
      {RGBToColor(255, 100, 0), clBlack},  // 34635: red is the low byte
      {RGBToColor(0, 100, 255), clWhite},  // 22395
      {clLime, clBlack},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ContrastTextColor(c.color), c.expected) << std::hex << c.color;
  }
}
}  // namespace
