/*
 * Holds the rows of the drawing tools in one constant array and hands them out as a span, so a
 * pointer or reference to a row stays valid while the program runs. Each row ties a button member
 * of TForm1 to its look, its cursor and the routines run on choosing, pressing, moving and
 * releasing. Two builders fill in the rows of shape tools and of tools that act at a point; the
 * brush and the eraser, which have menu twins and routines of their own, are written out in full.
 * The glyph routines draw with the pen their caller has set.
 */
#include "tools/tool_table.h"

#include <QPainter>
#include <QPainterPath>

#include "app/uMain.h"
#include "platform/system/cursors.h"
#include "tools/tool_actions.h"

namespace {

const QColor kBlue(30, 90, 200);

void BrushGlyph(QPainter& p) {
  p.setBrush(kBlue);
  p.drawEllipse(QRectF(3, 3, 10, 10));
}
void LineGlyph(QPainter& p) {
  p.drawLine(QPointF(2, 14), QPointF(14, 2));
}
void EraserGlyph(QPainter& p) {
  p.setBrush(QColor(240, 140, 160));
  p.drawPolygon(QPolygonF({{2, 11}, {8, 4}, {14, 9}, {9, 15}}));
}
// The body and the drop beside it share one paint, which is all that differs between the two fill
// glyphs.
void Bucket(QPainter& p, const QColor& paint) {
  p.setBrush(paint);
  p.drawPolygon(QPolygonF({{3, 7}, {9, 2}, {14, 8}, {8, 14}}));
  p.drawEllipse(QRectF(12, 11, 3, 4));
}
void FillGlyph(QPainter& p) {
  Bucket(p, kBlue);
}
// An alpha of 120 out of 255 leaves the bucket translucent, so the button's background shows
// through it.
void FillAlphaGlyph(QPainter& p) {
  Bucket(p, QColor(200, 200, 200, 120));
}
// The edges fall on half coordinates (2.5 to 13.5 across, 4.5 to 12.5 down), so the pen's centre
// line runs through the middle of the pixels. The round rectangle and the ellipse are placed in
// the same way.
void RectangleGlyph(QPainter& p) {
  p.drawRect(QRectF(2.5, 4.5, 11, 8));
}
void RoundRectangleGlyph(QPainter& p) {
  p.drawRoundedRect(QRectF(2.5, 4.5, 11, 8), 3, 3);
}
void EllipseGlyph(QPainter& p) {
  p.drawEllipse(QRectF(1.5, 3.5, 13, 9));
}
// The filled forms of the outline glyphs.
template <ToolGlyph Outline>
void Filled(QPainter& p) {
  // Works only for an outline glyph that sets no brush itself, since its own brush would replace
  // this one. Each instance is a plain function and so fits the ToolGlyph pointer in a row.
  p.setBrush(kBlue);
  Outline(p);
}
// The tube is drawn first: its upper end at (10, 6) lies inside the tip's circle, which then
// covers it.
void Pipette(QPainter& p, const QColor& tip) {
  p.drawLine(QPointF(3, 13), QPointF(10, 6));
  p.setBrush(tip);
  p.drawEllipse(QRectF(9, 2, 5, 5));
}
void PickColorGlyph(QPainter& p) {
  Pipette(p, kBlue);
}
void PickFillColorGlyph(QPainter& p) {
  Pipette(p, QColor(230, 60, 40));
}
// A size in pixels, not points, keeps the letter within the 16-pixel square at whatever resolution
// the screen has.
void TextGlyph(QPainter& p) {
  QFont font("DejaVu Sans");
  font.setPixelSize(14);
  font.setBold(true);
  p.setFont(font);
  p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, "T");
}

using namespace tool_actions;

// A shape tool: recorded at the press, redrawn over that snapshot on every move.
constexpr Tool ShapeTool(SpeedButton* TForm1::*button, const char* caption, const char* hint,
                         QRect geometry, ToolGlyph glyph, int cursor, const char* undoWord,
                         void (TForm1::*shape)(), bool drawsOnPress = false) {
  // The values follow the member order of Tool, so a new member there must be placed here too. The
  // first null is the mirror, the second the release: nothing is left to do then, as the moves
  // have already drawn the shape. The point routine keeps its null default.
  return {button,   nullptr,     caption,    hint,      geometry, glyph, cursor,
          undoWord, OtherChosen, ShapePress, ShapeMove, nullptr,  shape, drawsOnPress};
}

// A tool that acts once at the pressed point.
constexpr Tool PointTool(SpeedButton* TForm1::*button, const char* caption, const char* hint,
                         QRect geometry, ToolGlyph glyph, int cursor, const char* undoWord,
                         ToolAction press, void (TForm1::*atPoint)(int, int)) {
  // In the member order of Tool, the nulls are the mirror, the move, the release and the shape;
  // the routine for the point comes last, after drawsOnPress.
  return {button,      nullptr, caption, hint,    geometry, glyph, cursor, undoWord,
          OtherChosen, press,   nullptr, nullptr, nullptr,  false, atPoint};
}

// The order here is the order in which the buttons are created and searched. Geometry is x, y,
// width, height: rows are 36 pixels apart and neighbours leave a gap of 6, so Draw ends at 10 + 74
// = 84 and Line starts at 90. On the last row the space between Filled Ellipse, ending at 231, and
// Pick Fill Color, starting at 345, belongs to the "Soft Shadow" button that BuildToolButtons
// places at 237. Text has no point routine, because TextPress is its whole action.
const Tool kTools[] = {
    {&TForm1::Draw1,
     &TForm1::Draw2,
     "Draw",
     "Draw with a brush",
     {10, 22, 74, 30},
     BrushGlyph,
     crThinCross,
     "Draw ",
     BrushChosen,
     BrushPress,
     BrushMove,
     BrushRelease},
    ShapeTool(&TForm1::Line1, "Line", "Draw a line", {90, 22, 68, 30}, LineGlyph, crDraw,
              "Draw Line ", &TForm1::DrawLineShape),
    {&TForm1::Erase1,
     &TForm1::Erase2,
     "Erase",
     "",
     {164, 22, 82, 30},
     EraserGlyph,
     crEraser,
     "Erase ",
     EraserChosen,
     EraserPress,
     EraserMove,
     nullptr},
    PointTool(&TForm1::Fill1, "Fill Color", "Cast brush color and brush alpha", {252, 22, 109, 30},
              FillGlyph, crPaintPot, "Fill ", FillPress, &TForm1::FillColorAt),
    PointTool(&TForm1::FillAlpha1, "Fill Alpha", "Cast brush alpha", {367, 22, 109, 30},
              FillAlphaGlyph, crPaintPot, "Fill Alpha", FillPress, &TForm1::FillAlphaAt),
    ShapeTool(&TForm1::Rectangle1, "Rectangle", "Draw a rectangle", {10, 58, 112, 30},
              RectangleGlyph, crDraw, "Draw Rectangle ", &TForm1::DrawRectangleShape, true),
    ShapeTool(&TForm1::FilledRectangle1, "Filled Rectangle", "Draw a filled rectangle",
              {128, 58, 154, 30}, Filled<RectangleGlyph>, crDraw, "Draw Filled Rectangle ",
              &TForm1::DrawFilledRectangleShape),
    PointTool(&TForm1::PickColor1, "Pick Color", "Pick a brush color", {288, 58, 114, 30},
              PickColorGlyph, crPickColor, nullptr, PickPress, &TForm1::PickBrushColorAt),
    ShapeTool(&TForm1::RoundRectangle1, "Round Rectangle", "Draw a round rectangle",
              {10, 94, 157, 30}, RoundRectangleGlyph, kKeepCursor, "Draw Round Rectangle ",
              &TForm1::DrawRoundRectangleShape),
    ShapeTool(&TForm1::FilledRoundRectangle1, "Filled Round Rectangle",
              "Draw a filled round rectangle", {173, 94, 202, 30}, Filled<RoundRectangleGlyph>,
              crDraw, "Draw Filled Round Rectangle ", &TForm1::DrawFilledRoundRectangleShape),
    ShapeTool(&TForm1::Ellipse1, "Ellipse", "Draw an ellipse", {10, 130, 88, 30}, EllipseGlyph,
              kKeepCursor, "Draw Ellipse ", &TForm1::DrawEllipseShape),
    ShapeTool(&TForm1::FilledEllipse1, "Filled Ellipse", "Draw a filled ellipse",
              {104, 130, 127, 30}, Filled<EllipseGlyph>, crDraw, "Draw Filled Ellipse ",
              &TForm1::DrawFilledEllipseShape),
    PointTool(&TForm1::PickFillColor1, "Pick Fill Color", "Pick a fill color", {345, 130, 131, 30},
              PickFillColorGlyph, crPickColor, nullptr, PickPress, &TForm1::PickFillColorAt),
    PointTool(&TForm1::Text1, "Text", "Write text", {408, 58, 68, 30}, TextGlyph, crIBeam, "Text ",
              TextPress, nullptr),
};

}  // namespace

std::span<const Tool> Tools() {
  return kTools;
}
