// The shape routines, called as the pointer handlers call them: the press has recorded the
// start point and a snapshot, each move draws up to the end point.
#include <QCheckBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTest>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/controls/color_box.h"
#include "platform/controls/errors.h"
#include "platform/controls/speed_button.h"
#include "support/form_fixture.h"

namespace {

// Table rows print as their names when a case fails.
template <class Row>
requires requires(const Row& row) {
  row.name;
}
// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// the row types. The constraint keeps it away from types without a name member, which go on
// printing as before.
void PrintTo(const Row& row, std::ostream* os) {
  *os << row.name;
}

constexpr int kSide = 320;
// Pen, brush and the white base are three different colours, so one colour probe tells outline,
// filling and untouched layer apart.
constexpr TColor kPen = clRed;
constexpr TColor kBrush = clBlue;

using ShapeRoutine = void (TForm1::*)();
using Edit = QLineEdit* TForm1::*;

// The state of the tool controls for one drawing. Numbers are held as the texts of their edits, so
// a case can also give an empty or out-of-range one. Designated initializers must name the fields
// in the order declared here.
struct Settings {
  const char* size = "10";
  const char* penAlpha = "255";
  const char* brushAlpha = "255";
  const char* radius = "5";
  bool antialias = true;
  bool gdiPlus = true;
};

struct Probe {
  int x, y;
  int alpha;
  // Left out, only the alpha at the point is compared.
  std::optional<TColor> color = std::nullopt;
};

class ShapesTest : public FormTest {
 protected:
  Bitmap& layer() { return view().IEBitmap(); }

  // The settings handlers are kept out of the way: they would correct the texts under test.
  void SetText(Edit edit, const char* text) {
    QLineEdit* e = form().*edit;
    // Lives to the end of the function, so the edit sends no change signal for the new text.
    const QSignalBlocker blocker(e);
    e->setText(text);
  }

  // Writes every field of the settings, so a second call in one test carries nothing over from the
  // first. Only the four texts are set with signals blocked; the check boxes and colour boxes are
  // not.
  void Apply(const Settings& s) {
    SetText(&TForm1::BrushSize1, s.size);
    SetText(&TForm1::PenAlpha1, s.penAlpha);
    SetText(&TForm1::BrushAlpha1, s.brushAlpha);
    SetText(&TForm1::RoundRectRadius1, s.radius);
    form().AntiAlias1->setChecked(s.antialias);
    form().UseGDIPlus1->setChecked(s.gdiPlus);
    form().PenColor1->SetSelected(kPen);
    form().BrushColor1->SetSelected(kBrush);
  }

  // A white current layer of the given alpha, and the snapshot that the press records.
  void StartDocument(int baseAlpha) {
    // The colour is white even at alpha 0, which is why probes beside a shape can expect clWhite
    // where nothing was drawn.
    layer() = Bitmap(kSide, kSide, qRgba(255, 255, 255, baseAlpha));
    // Comes after the fill, since the snapshot has to hold the blank layer that each preview goes
    // back to. It also adds an undo step per call, which the preview test counts.
    view().Proc().SaveUndo("Draw 1");
    // Cleared last, so a mark found later was set by a step after this call.
    view().Doc().Modified = false;
  }

  // The right and bottom of a QRect are its last column and row, hence the inclusive loops: a
  // rectangle at 200 with a width of 120 is read from 200 to 319.
  bool AnyAlphaIn(const QRect& r) {
    for (int y = r.top(); y <= r.bottom(); ++y) {
      for (int x = r.left(); x <= r.right(); ++x) {
        if (layer().Alpha(x, y) != 0) return true;
      }
    }
    return false;
  }

  // Stands for one pointer move. It takes no snapshot, so a second call without StartDocument in
  // between acts as a further move of the same drag. An exception from the routine passes through
  // to the caller.
  void Drag(ShapeRoutine routine, QPoint from, QPoint to) {
    form().StartX = from.x();
    form().StartY = from.y();
    form().LastX = to.x();
    form().LastY = to.y();
    (form().*routine)();
  }
};

struct ShapeCase {
  const char* name;
  ShapeRoutine routine;
  QPoint from, to;
  Settings settings;
  // The alpha under the shape decides what a translucent outline leaves. With pen alpha 128, the
  // outline cases expect 128 * 128 / 255 = 64 over a clear layer, and 64 + 255 * 127 / 255 = 191
  // over an opaque one. The filled shapes and the line expect the set alpha itself, whatever lies
  // below.
  int baseAlpha;
  std::vector<Probe> probes;
};

class ShapeGeometryTest : public ShapesTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(ShapeGeometryTest, DrawsTheShapeInColourAndAlpha) {
  const ShapeCase& c = GetParam();
  StartDocument(c.baseAlpha);
  Apply(c.settings);
  Drag(c.routine, c.from, c.to);
  for (const Probe& p : c.probes) {
    // A failed probe does not end the test, so one run reports all the wrong points of a shape.
    EXPECT_EQ(layer().Alpha(p.x, p.y), p.alpha) << "alpha at " << p.x << ", " << p.y;
    if (p.color) {
      EXPECT_EQ(QRgbToColor(layer().Pixel(p.x, p.y)), *p.color)
          << "colour at " << p.x << ", " << p.y;
    }
  }
  EXPECT_TRUE(view().Doc().Modified);
}

// W = 10 unless said: a drag from 100 to 200 gives the box 90..210 (outline 85..95 and
// 205..215), the other way round the box 110..190.
const ShapeCase kShapeCases[] = {
    {"RectangleTowardsLowerRight",
     &TForm1::DrawRectangleShape,
     {100, 100},
     {200, 200},
     {},
     0,
     {{90, 150, 255, kPen},
      {150, 90, 255, kPen},
      {86, 86, 255, kPen},
      {213, 150, 255, kPen},
      {150, 213, 255, kPen},
      {150, 150, 0, clWhite},
      {100, 150, 0, clWhite},
      {200, 150, 0, clWhite},
      {82, 150, 0, clWhite},
      {218, 150, 0, clWhite}}},
    {"RectangleTowardsUpperLeft",
     &TForm1::DrawRectangleShape,
     {200, 200},
     {100, 100},
     {},
     0,
     {{110, 150, 255, kPen},
      {106, 106, 255, kPen},
      {193, 150, 255, kPen},
      {150, 150, 0, clWhite},
      {120, 150, 0, clWhite},
      {100, 150, 0, clWhite},
      {200, 150, 0, clWhite}}},
    {"RectangleClippedAtTheBitmapEdge",
     &TForm1::DrawRectangleShape,
     {100, 100},
     {1000, 1000},
     {},
     0,
     {{90, 150, 255, kPen}, {150, 90, 255, kPen}, {kSide - 1, 150, 0, clWhite}}},
    {"OutlineAtHalfPenAlphaOverTransparent",
     &TForm1::DrawRectangleShape,
     {100, 100},
     {200, 200},
     {.penAlpha = "128"},
     0,
     {{90, 150, 64}, {150, 150, 0}}},
    {"OutlineAtHalfPenAlphaOverOpaque",
     &TForm1::DrawRectangleShape,
     {100, 100},
     {200, 200},
     {.penAlpha = "128"},
     255,
     {{90, 150, 191}, {150, 150, 255}}},
    {"FilledRectangleWritesBothAlphasExactly",
     &TForm1::DrawFilledRectangleShape,
     {100, 100},
     {200, 200},
     {.penAlpha = "128", .brushAlpha = "200"},
     0,
     {{90, 150, 128}, {86, 86, 128}, {150, 150, 200}, {80, 150, 0}}},
    {"FilledRectangleColours",
     &TForm1::DrawFilledRectangleShape,
     {100, 100},
     {200, 200},
     {},
     0,
     {{90, 150, 255, kPen}, {150, 150, 255, kBrush}, {80, 150, 0, clWhite}}},
    {"EllipseOutlineReadsNoBrushSettings",
     &TForm1::DrawEllipseShape,
     {100, 100},
     {200, 200},
     {.brushAlpha = ""},
     0,
     {{90, 150, 255, kPen},
      {150, 90, 255, kPen},
      {150, 209, 255, kPen},
      {150, 150, 0, clWhite},
      {92, 92, 0, clWhite}}},
    {"EllipseOutlineAtHalfPenAlphaOverOpaque",
     &TForm1::DrawEllipseShape,
     {100, 100},
     {200, 200},
     {.penAlpha = "128"},
     255,
     {{90, 150, 191}, {150, 150, 255}}},
    {"FilledEllipse",
     &TForm1::DrawFilledEllipseShape,
     {100, 100},
     {200, 200},
     {.penAlpha = "100", .brushAlpha = "200"},
     255,
     {{90, 150, 100}, {150, 150, 200}, {92, 92, 255}}},
    // W = 2: the box is 98..202; a radius of 40 makes quarter ellipses centred 20 in.
    {"FilledRoundRectangleWithSquareCorners",
     &TForm1::DrawFilledRoundRectangleShape,
     {100, 100},
     {200, 200},
     {.size = "2", .radius = "0"},
     0,
     {{98, 98, 255, kPen}, {150, 150, 255, kBrush}, {95, 150, 0, clWhite}}},
    {"FilledRoundRectangleWithQuarterEllipseCorners",
     &TForm1::DrawFilledRoundRectangleShape,
     {100, 100},
     {200, 200},
     {.size = "2", .radius = "40"},
     0,
     {{101, 101, 0, clWhite}, {106, 106, 255}, {150, 98, 255, kPen}, {150, 150, 255, kBrush}}},
    {"RoundRectangleOutline",
     &TForm1::DrawRoundRectangleShape,
     {100, 100},
     {200, 200},
     {.size = "2", .radius = "40"},
     0,
     {{150, 98, 255, kPen}, {98, 150, 255, kPen}, {101, 101, 0, clWhite}, {150, 150, 0}}},
    {"LineIsOpaqueInColourAndExactInAlphaWhateverTheSettings",
     &TForm1::DrawLineShape,
     {50, 60},
     {250, 60},
     {.penAlpha = "100", .antialias = false, .gdiPlus = false},
     255,
     {{150, 60, 100, kPen}, {150, 75, 255, clWhite}}},
};

// The row's name becomes the end of the test's name, so it must be unique within the table and
// made of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(, ShapeGeometryTest, ::testing::ValuesIn(kShapeCases),
                         [](const auto& row) { return std::string(row.param.name); });

struct RoutineCase {
  const char* name;
  ShapeRoutine routine;
};

// Each routine goes through the preview test by its row here, and a new one needs a row to be
// covered.
const RoutineCase kRoutines[] = {
    {"Line", &TForm1::DrawLineShape},
    {"Rectangle", &TForm1::DrawRectangleShape},
    {"FilledRectangle", &TForm1::DrawFilledRectangleShape},
    {"RoundRectangle", &TForm1::DrawRoundRectangleShape},
    {"FilledRoundRectangle", &TForm1::DrawFilledRoundRectangleShape},
    {"Ellipse", &TForm1::DrawEllipseShape},
    {"FilledEllipse", &TForm1::DrawFilledEllipseShape},
};

class ShapePreviewTest : public ShapesTest, public ::testing::WithParamInterface<RoutineCase> {};

TEST_P(ShapePreviewTest, ADragThatMovesBackLeavesOnlyTheLatestShape) {
  const ShapeRoutine routine = GetParam().routine;
  StartDocument(0);
  // Below full opacity, so an outline blended over the remains of an earlier preview would come
  // out with a higher alpha instead of looking the same.
  Apply({.penAlpha = "128", .brushAlpha = "200"});
  // Covers 200..319 both ways. By the box rule above, a rectangle dragged to 280 has its outline
  // at 285..295, inside this area, while one dragged to 150 ends at 165, well short of it.
  const QRect farCorner(200, 200, kSide - 200, kSide - 200);
  Drag(routine, {60, 60}, {280, 280});
  ASSERT_TRUE(AnyAlphaIn(farCorner)) << "the first preview reaches the far corner";
  Drag(routine, {60, 60}, {150, 150});
  // Taken now because the next StartDocument replaces the layer.
  const QImage moved = layer().ToImage();
  EXPECT_FALSE(AnyAlphaIn(farCorner));

  // The same final move without an earlier preview, under the settings still in place from above.
  // The two images must match in every pixel, not just in the far corner.
  StartDocument(0);
  Drag(routine, {60, 60}, {150, 150});
  EXPECT_EQ(moved, layer().ToImage());
  // The two steps come from the two StartDocument calls; the three drags add none.
  EXPECT_EQ(view().Proc().UndoCount(), 2) << "previews use the snapshot, never add one";
}

INSTANTIATE_TEST_SUITE_P(, ShapePreviewTest, ::testing::ValuesIn(kRoutines),
                         [](const auto& row) { return std::string(row.param.name); });

struct FailureCase {
  const char* name;
  ShapeRoutine routine;
  // The edit whose empty text must make the routine throw. This differs between routines: an empty
  // brush alpha fails the plain rectangle, though the ellipse outline draws with it, and an empty
  // radius fails the round rectangle outline, though the filled one falls back to 4.
  Edit emptied;
};

class ShapeFailureTest : public ShapesTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ShapeFailureTest, AnEmptyEditFailsAfterThePreviewWasRemoved) {
  const FailureCase& c = GetParam();
  StartDocument(0);
  const QImage untouched = layer().ToImage();
  Apply({});
  Drag(c.routine, {60, 60}, {150, 150});
  // Without a visible preview here, the last comparison would hold even if nothing had ever been
  // removed.
  ASSERT_NE(layer().ToImage(), untouched);
  SetText(c.emptied, "");
  EXPECT_THROW(Drag(c.routine, {60, 60}, {200, 200}), AppError);
  // Holds only if the routine puts the snapshot back before it reads the emptied edit, and reads
  // that edit before it draws. Reading first would leave the shape of the previous drag on the
  // layer.
  EXPECT_EQ(layer().ToImage(), untouched);
}

INSTANTIATE_TEST_SUITE_P(
    , ShapeFailureTest,
    ::testing::Values(
        FailureCase{"RectangleSize", &TForm1::DrawRectangleShape, &TForm1::BrushSize1},
        FailureCase{"RectanglePenAlpha", &TForm1::DrawRectangleShape, &TForm1::PenAlpha1},
        FailureCase{"RectangleBrushAlpha", &TForm1::DrawRectangleShape, &TForm1::BrushAlpha1},
        FailureCase{"RoundRectangleRadius", &TForm1::DrawRoundRectangleShape,
                    &TForm1::RoundRectRadius1},
        FailureCase{"FilledRoundRectangleSize", &TForm1::DrawFilledRoundRectangleShape,
                    &TForm1::BrushSize1},
        FailureCase{"EllipsePenAlpha", &TForm1::DrawEllipseShape, &TForm1::PenAlpha1},
        FailureCase{"FilledEllipseBrushAlpha", &TForm1::DrawFilledEllipseShape,
                    &TForm1::BrushAlpha1}),
    [](const auto& row) { return std::string(row.param.name); });

// Two texts that must draw the same: a fallback and its value, or an alpha above the range
// and the top of the range.
struct EquivalentCase {
  const char* name;
  ShapeRoutine routine;
  Edit edit;
  const char* text;
  const char* sameAs;
};

class ShapeEquivalentTextTest : public ShapesTest,
                                public ::testing::WithParamInterface<EquivalentCase> {
 protected:
  // Starts from a new document each time, so the second image is not drawn over the first.
  QImage DrawnWith(const char* text) {
    const EquivalentCase& c = GetParam();
    // A base neither clear nor opaque, so differences in how alpha is blended show in the image.
    StartDocument(90);
    // These values differ from the fallbacks under test: size 6 against 10, radius 30 against 4,
    // alphas 100 and 200 against 255. An edit that kept its old value would therefore not pass for
    // the fallback.
    Apply({.size = "6", .penAlpha = "100", .brushAlpha = "200", .radius = "30"});
    // Must follow Apply, which would overwrite the text.
    SetText(c.edit, text);
    Drag(c.routine, {60, 70}, {200, 150});
    return layer().ToImage();
  }
};

TEST_P(ShapeEquivalentTextTest, DrawsAsTheEquivalentText) {
  const QImage expected = DrawnWith(GetParam().sameAs);
  EXPECT_EQ(DrawnWith(GetParam().text), expected);
}

INSTANTIATE_TEST_SUITE_P(
    , ShapeEquivalentTextTest,
    ::testing::Values(
        EquivalentCase{"LineSizeFallback", &TForm1::DrawLineShape, &TForm1::BrushSize1, "", "10"},
        EquivalentCase{"LinePenAlphaFallback", &TForm1::DrawLineShape, &TForm1::PenAlpha1, "",
                       "255"},
        EquivalentCase{"LineBrushAlphaFallback", &TForm1::DrawLineShape, &TForm1::BrushAlpha1, "",
                       "255"},
        EquivalentCase{"FilledRoundRectangleRadiusFallback", &TForm1::DrawFilledRoundRectangleShape,
                       &TForm1::RoundRectRadius1, "", "4"},
        EquivalentCase{"LinePenAlphaClamped", &TForm1::DrawLineShape, &TForm1::PenAlpha1, "300",
                       "255"},
        EquivalentCase{"OutlinePenAlphaClamped", &TForm1::DrawRectangleShape, &TForm1::PenAlpha1,
                       "300", "255"},
        EquivalentCase{"FilledPenAlphaClamped", &TForm1::DrawFilledEllipseShape, &TForm1::PenAlpha1,
                       "300", "255"},
        EquivalentCase{"FilledBrushAlphaClamped", &TForm1::DrawFilledRectangleShape,
                       &TForm1::BrushAlpha1, "300", "255"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(ShapesTest, TheLineIsAntialiasedWhateverTheSettingsAndClearsTheFullMark) {
  StartDocument(0);
  Apply({.size = "3"});
  // The line slopes, 80 down over 230 across, so its edges cut through pixels. As the pen alpha is
  // 255, partial alpha can come only from those edges.
  Drag(&TForm1::DrawLineShape, {20, 30}, {250, 110});
  const QImage withSettings = layer().ToImage();
  bool partial = false;
  for (int x = 0; x < kSide; ++x) {
    // The remainder is zero for alpha 0 and 255 and nonzero for 1 to 254, so one test finds a
    // partly covered pixel.
    for (int y = 0; y < kSide; ++y) partial = partial || layer().Alpha(x, y) % 255 != 0;
  }
  EXPECT_TRUE(partial) << "no antialiased edge pixel";

  StartDocument(0);
  // Set after StartDocument, which assigns a new bitmap, and before the drag that has to clear it.
  layer().SetFull(true);
  Apply({.size = "3", .antialias = false, .gdiPlus = false});
  Drag(&TForm1::DrawLineShape, {20, 30}, {250, 110});
  EXPECT_EQ(layer().ToImage(), withSettings);
  EXPECT_FALSE(layer().Full());
}

TEST_F(ShapesTest, ARectangleDragThroughTheViewLeavesTheShapeOfTheLastMoveButOne) {
  QTest::mouseClick(form().Rectangle1, Qt::LeftButton);
  Apply({});
  // A reference, so the checks below read the layer as it is after each step.
  Bitmap& drawing = view().Layers()[1].Image;
  Press(ScreenOf(40, 40));
  MoveTo(ScreenOf(120, 100));
  MoveTo(ScreenOf(90, 80));
  Release(ScreenOf(90, 80));
  EXPECT_EQ(view().Proc().UndoCount(), 1);
  EXPECT_EQ(view().Proc().UndoCaptions(0), "Draw Rectangle 1");
  // The box belongs to the move to (120, 100): 40 - 10 = 30 and 120 + 10 = 130. The final move to
  // (90, 80) would have put the right edge at 100.
  EXPECT_EQ(drawing.Alpha(30, 70), 255) << "left edge of the box 30..130";
  EXPECT_EQ(drawing.Alpha(130, 70), 255) << "right edge of the box 30..130";
  const QImage dragged = drawing.ToImage();

  form().RestoreShapePreview(&view());
  // Shows that the dragged shape is gone, so the comparison below is with a newly drawn one.
  EXPECT_EQ(drawing.Alpha(30, 70), 0);
  // Called directly with the end point of the first move, the routine must give the same pixels as
  // the whole drag through the view.
  Drag(&TForm1::DrawRectangleShape, {40, 40}, {120, 100});
  EXPECT_EQ(drawing.ToImage(), dragged);
}

}  // namespace
