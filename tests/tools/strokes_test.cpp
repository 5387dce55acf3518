// Strokes that follow the hand: the curve through a drag's points and a stylus's pressure,
// driven through the view as a user drives them.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointingDevice>
#include <QSlider>
#include <QTabletEvent>
#include <QTest>
#include <cmath>
#include <memory>
#include <numbers>

#include "platform/controls/color_box.h"
#include "platform/controls/speed_button.h"
#include "support/form_fixture.h"

namespace {
class StrokeTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    QTest::mouseClick(form().Draw1, Qt::LeftButton);
    form().AntiAlias1->setChecked(false);
    form().BrushColor1->SetSelected(clRed);
  }
  Bitmap& drawing() { return view().Layers()[1].Image; }
  void SetBrushSize(int size) { form().BrushSize1->setText(QString::number(size)); }
  // Whether the point is painted, in the geometry the dabs are drawn in: a dab at pixel
  // (x, y) is the circle about the point (x, y), and pixel (x, y) spans x..x+1, y..y+1.
  bool Painted(double x, double y) {
    return drawing().Alpha(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y))) > 0;
  }
};

struct CircleCase {
  int events;
};

class CircleStrokeTest : public StrokeTest, public ::testing::WithParamInterface<CircleCase> {};

// One drag around a circle: straight segments between the events would cut inside it by
// 1.7 pixels at 24 events and 6.8 at 12; the curve keeps the stroke's centre line on it.
TEST_P(CircleStrokeTest, TheStrokesCentreLineStaysOnTheCircle) {
  constexpr double kRadius = 200;
  constexpr int kBrush = 3;
  const int events = GetParam().events;
  ASSERT_GE(drawing().Width(), 2 * kRadius + 20);
  ASSERT_GE(drawing().Height(), 2 * kRadius + 20);
  const QPointF centre(drawing().Width() / 2, drawing().Height() / 2);
  const auto at = [&](double degrees) {
    const double a = degrees * std::numbers::pi / 180;
    return centre + kRadius * QPointF(std::cos(a), std::sin(a));
  };
  const auto screen = [&](QPointF p) {
    return ScreenOf(int(std::lround(p.x())), int(std::lround(p.y())));
  };
  SetBrushSize(kBrush);
  Press(screen(at(0)));
  for (int i = 1; i <= events; ++i) MoveTo(screen(at(360.0 * i / events)));
  Release(screen(at(0)));

  double worst = 0;
  for (int degree = 0; degree < 360; ++degree) {
    // Where the painted band begins and ends along the ray from the centre.
    double inner = -1;
    double outer = -1;
    for (double r = kRadius - 3 * kBrush - 8; r <= kRadius + 3 * kBrush + 8; r += 0.1) {
      const QPointF p = centre + (at(degree) - centre) * (r / kRadius);
      if (!Painted(p.x(), p.y())) continue;
      if (inner < 0) inner = r;
      outer = r;
    }
    ASSERT_GE(inner, 0) << "nothing painted at " << degree << " degrees";
    worst = std::max(worst, std::abs((inner + outer) / 2 - kRadius));
  }
  EXPECT_LE(worst, 1.5) << events << " events";
}

INSTANTIATE_TEST_SUITE_P(Events, CircleStrokeTest,
                         ::testing::Values(CircleCase{12}, CircleCase{24}));

// The curve needs the point after a segment, so a segment is laid when the next event comes;
// the release lays the last one.
TEST_F(StrokeTest, EachSegmentIsLaidAtTheNextEventAndTheReleaseLaysTheLast) {
  SetBrushSize(4);
  Press(ScreenOf(30, 30));
  MoveTo(ScreenOf(90, 30));
  EXPECT_TRUE(Painted(30, 30));
  EXPECT_FALSE(Painted(60, 30));
  MoveTo(ScreenOf(150, 30));
  for (int x = 30; x <= 90; ++x) ASSERT_TRUE(Painted(x, 30)) << x;
  EXPECT_FALSE(Painted(120, 30));
  Release(ScreenOf(150, 30));
  for (int x = 90; x <= 150; ++x) ASSERT_TRUE(Painted(x, 30)) << x;
  EXPECT_FALSE(Painted(160, 30));
  EXPECT_EQ(view().Proc().UndoCount(), 1);
}

// Once released, a stroke on the transparent drawing layer keeps its tiles packed: a part of
// their memory, the same pixels, and Undo and Redo as exact as before.
TEST_F(StrokeTest, AReleasedStrokeKeepsItsTilesInAPartOfTheirMemory) {
  form().AntiAlias1->setChecked(true);
  SetBrushSize(10);
  const Bitmap blank = drawing();
  Press(ScreenOf(20, 20));
  MoveTo(ScreenOf(120, 70));
  MoveTo(ScreenOf(230, 100));
  MoveTo(ScreenOf(300, 180));
  const std::size_t whileDrawing = drawing().BytesNotSharedWith(blank);
  Release(ScreenOf(300, 180));
  const QImage drawn = drawing().ToImage();
  EXPECT_GT(whileDrawing, 6 * Bitmap::kTileSize * Bitmap::kTileSize * sizeof(QRgb));
  EXPECT_LT(drawing().BytesNotSharedWith(blank), whileDrawing / 4);
  form().Undo1Click();
  EXPECT_EQ(drawing().ToImage(), blank.ToImage());
  form().Redo1Click();
  EXPECT_EQ(drawing().ToImage(), drawn);
}

// ---- Tablet pressure -------------------------------------------------------------------------

class TabletTest : public StrokeTest {
 protected:
  void Tablet(QEvent::Type type, QPoint pos, double pressure, bool eraser = false) {
    QPointingDevice& device = eraser ? *eraser_ : *pen_;
    const bool release = type == QEvent::TabletRelease;
    const Qt::MouseButton button = type == QEvent::TabletMove ? Qt::NoButton : Qt::LeftButton;
    QWidget* target = view().viewport();
    QTabletEvent event(type, &device, QPointF(pos), target->mapToGlobal(QPointF(pos)), pressure, 0,
                       0, 0, 0, 0, Qt::NoModifier, button, release ? Qt::NoButton : Qt::LeftButton);
    QCoreApplication::sendEvent(target, &event);
  }
  void Touch(QPoint bitmapPoint, double pressure, bool eraser = false) {
    Tablet(QEvent::TabletPress, ScreenOf(bitmapPoint.x(), bitmapPoint.y()), pressure, eraser);
    Tablet(QEvent::TabletRelease, ScreenOf(bitmapPoint.x(), bitmapPoint.y()), pressure, eraser);
  }
  // The painted height of the column through the point, and its alpha there.
  int PaintedHeight(QPoint p) {
    int height = 0;
    for (int y = p.y() - 40; y <= p.y() + 40; ++y) height += drawing().Alpha(p.x(), y) > 0;
    return height;
  }

 private:
  static QPointingDevice* Stylus(const char* name, qint64 id, QPointingDevice::PointerType end) {
    return new QPointingDevice(
        name, id, QInputDevice::DeviceType::Stylus, end,
        QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
  }
  std::unique_ptr<QPointingDevice> pen_{Stylus("pen", 1001, QPointingDevice::PointerType::Pen)};
  std::unique_ptr<QPointingDevice> eraser_{
      Stylus("eraser", 1002, QPointingDevice::PointerType::Eraser)};
};

struct PressureCase {
  const char* use;
  double pressure;
  int diameter;  // of a dab of size 20 (its radius)
  int alpha;     // of a dab of alpha 200
};

// At full pressure the brush is as set, at the lightest touch a tenth of it.
TEST_F(TabletTest, PressureScalesTheDabsSizeAndOpacityAsChosen) {
  const PressureCase cases[] = {
      {"Off", 0.0, 40, 200},
      {"Size", 1.0, 40, 200},
      {"Size", 0.5, 22, 200},
      {"Size", 0.0, 4, 200},
      {"Opacity", 0.5, 40, 110},
      {"Opacity", 0.0, 40, 20},
      {"Size and Opacity", 0.5, 22, 110},
      {"Size and Opacity", 0.0, 4, 20},
  };
  EXPECT_EQ(form().BrushPressure1->currentText(), "Size");
  SetBrushSize(20);
  form().TrackBarBrushAlpha1->setValue(200);
  int x = 40;
  for (const PressureCase& c : cases) {
    form().BrushPressure1->setCurrentText(c.use);
    const QPoint at(x, 60);
    Touch(at, c.pressure);
    EXPECT_EQ(PaintedHeight(at), c.diameter) << c.use << " " << c.pressure;
    EXPECT_EQ(drawing().Alpha(at.x(), at.y()), c.alpha) << c.use << " " << c.pressure;
    x += 50;
  }
  // A mouse has no pressure: its dabs are as set, whatever the choice.
  Press(ScreenOf(40, 150));
  Release(ScreenOf(40, 150));
  EXPECT_EQ(PaintedHeight({40, 150}), 40);
  EXPECT_EQ(drawing().Alpha(40, 150), 200);
}

struct MaskCase {
  const char* use;
  int size;
  int alpha;
  double pressure;
  int mouseSize;   // the mouse dab with the same pixels
  int mouseAlpha;  // and the same alpha
};

// A stylus dab has exactly the pixels and alpha of a mouse dab of the scaled size and alpha.
TEST_F(TabletTest, AStylusDabIsTheMouseDabOfTheScaledSizeAndAlpha) {
  const MaskCase cases[] = {
      {"Size", 8, 255, 0.5, 4, 255},    {"Size", 20, 255, 0.0, 2, 255},
      {"Opacity", 6, 200, 0.5, 6, 110}, {"Size and Opacity", 10, 100, 0.25, 3, 33},
      {"Off", 7, 150, 0.0, 7, 150},
  };
  const QRect box(0, 0, 26, 26);
  for (const MaskCase& c : cases) {
    SCOPED_TRACE(c.use);
    form().BrushPressure1->setCurrentText(c.use);
    drawing().Fill(0x00FFFFFF);
    SetBrushSize(c.size);
    form().TrackBarBrushAlpha1->setValue(c.alpha);
    Touch({13, 13}, c.pressure);
    const QImage stylus = drawing().ReadAlphaRegion(box);
    drawing().Fill(0x00FFFFFF);
    SetBrushSize(c.mouseSize);
    form().TrackBarBrushAlpha1->setValue(c.mouseAlpha);
    Press(ScreenOf(13, 13));
    Release(ScreenOf(13, 13));
    const QImage mouse = drawing().ReadAlphaRegion(box);
    EXPECT_EQ(stylus, mouse);
    EXPECT_GT(stylus.pixelColor(13, 13).red(), 0);
  }
}

TEST_F(TabletTest, TheDabsAlongAStrokeFollowThePressureSteps) {
  SetBrushSize(20);
  const QPoint from(40, 100);
  Tablet(QEvent::TabletPress, ScreenOf(from.x(), from.y()), 0.0);
  const double steps[] = {0.25, 0.5, 0.75, 1.0};
  for (int i = 0; i < 4; ++i)
    Tablet(QEvent::TabletMove, ScreenOf(from.x() + 60 * (i + 1), from.y()), steps[i]);
  Tablet(QEvent::TabletRelease, ScreenOf(from.x() + 240, from.y()), 1.0);
  // Each event's point carries its own pressure's size: 2, 7, 11, 16, 20 pixels of radius.
  const int expected[] = {4, 14, 22, 32, 40};
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(PaintedHeight({from.x() + 60 * i, from.y()}), expected[i]) << i;
  // Between two events the size grows steadily.
  for (int x = from.x(); x < from.x() + 240; x += 10)
    EXPECT_LE(PaintedHeight({x, from.y()}), PaintedHeight({x + 10, from.y()}) + 1) << x;
}

TEST_F(TabletTest, TheStylusEraserEndErasesWhateverToolIsChosen) {
  SetBrushSize(10);
  Press(ScreenOf(50, 50));
  MoveTo(ScreenOf(150, 50));
  Release(ScreenOf(150, 50));
  ASSERT_EQ(drawing().Alpha(100, 50), 255);
  const int undoBefore = view().Proc().UndoCount();
  Tablet(QEvent::TabletPress, ScreenOf(80, 50), 1.0, true);
  Tablet(QEvent::TabletMove, ScreenOf(120, 50), 1.0, true);
  Tablet(QEvent::TabletRelease, ScreenOf(120, 50), 1.0, true);
  for (int x = 80; x <= 120; ++x) EXPECT_EQ(drawing().Alpha(x, 50), 0) << x;
  EXPECT_EQ(drawing().Alpha(60, 50), 255);
  EXPECT_EQ(view().Proc().UndoCount(), undoBefore + 1);
  EXPECT_TRUE(form().Draw1->Down());
  // The pen end draws again.
  Touch({100, 50}, 1.0);
  EXPECT_EQ(drawing().Alpha(100, 50), 255);
  // With no tool chosen the eraser end still erases.
  QTest::mouseClick(form().Draw1, Qt::LeftButton);
  ASSERT_EQ(form().ChosenTool(), nullptr);
  Tablet(QEvent::TabletPress, ScreenOf(140, 50), 1.0, true);
  Tablet(QEvent::TabletMove, ScreenOf(146, 60), 1.0, true);
  Tablet(QEvent::TabletRelease, ScreenOf(146, 60), 1.0, true);
  EXPECT_EQ(drawing().Alpha(140, 50), 0);
}
}  // namespace
