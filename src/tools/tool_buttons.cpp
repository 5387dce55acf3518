// The "Drawing Tools" group box: thirteen speed buttons in one exclusive group, each with a
// 16 x 16 glyph drawn here, and the "Soft Shadow" button.
#include <QGroupBox>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <functional>

#include "app/uMain.h"
#include "platform/controls/errors.h"
#include "platform/controls/speed_button.h"

namespace {
constexpr int kToolGroup = 1;

using GlyphPainter = std::function<void(QPainter&)>;

QIcon Glyph(const GlyphPainter& paint) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(40, 40, 40), 1.5));
  paint(p);
  return QIcon(pixmap);
}

void Brush(QPainter& p) {
  p.setBrush(QColor(30, 90, 200));
  p.drawEllipse(QRectF(3, 3, 10, 10));
}
void Line(QPainter& p) {
  p.drawLine(QPointF(2, 14), QPointF(14, 2));
}
void Eraser(QPainter& p) {
  p.setBrush(QColor(240, 140, 160));
  p.drawPolygon(QPolygonF({{2, 11}, {8, 4}, {14, 9}, {9, 15}}));
}
void Bucket(QPainter& p, const QColor& paint) {
  p.setBrush(paint);
  p.drawPolygon(QPolygonF({{3, 7}, {9, 2}, {14, 8}, {8, 14}}));
  p.drawEllipse(QRectF(12, 11, 3, 4));
}
void Rect(QPainter& p, bool filled) {
  if (filled) p.setBrush(QColor(30, 90, 200));
  p.drawRect(QRectF(2.5, 4.5, 11, 8));
}
void RoundRect(QPainter& p, bool filled) {
  if (filled) p.setBrush(QColor(30, 90, 200));
  p.drawRoundedRect(QRectF(2.5, 4.5, 11, 8), 3, 3);
}
void EllipseGlyph(QPainter& p, bool filled) {
  if (filled) p.setBrush(QColor(30, 90, 200));
  p.drawEllipse(QRectF(1.5, 3.5, 13, 9));
}
void Pipette(QPainter& p, const QColor& tip) {
  p.drawLine(QPointF(3, 13), QPointF(10, 6));
  p.setBrush(tip);
  p.drawEllipse(QRectF(9, 2, 5, 5));
}

struct ToolButtonDesign {
  SpeedButton* TForm1::*button;
  const char* caption;
  const char* hint;
  QRect geometry;
  GlyphPainter glyph;
  void (TForm1::*click)();
};
}  // namespace

void TForm1::BuildToolButtons(QWidget* page) {
  DrawingTools1 = new QGroupBox("Drawing Tools", page);
  DrawingTools1->setGeometry(3, 106, 491, 169);
  const QColor blue(30, 90, 200);
  const ToolButtonDesign designs[] = {
      {&TForm1::Draw1, "Draw", "Draw with a brush", {10, 22, 74, 30}, Brush, &TForm1::Draw1Click},
      {&TForm1::Line1, "Line", "Draw a line", {90, 22, 68, 30}, Line, &TForm1::Line1Click},
      {&TForm1::Erase1, "Erase", "", {164, 22, 82, 30}, Eraser, &TForm1::Erase1Click},
      {&TForm1::Fill1,
       "Fill Color",
       "Cast brush color and brush alpha",
       {252, 22, 109, 30},
       [blue](QPainter& p) { Bucket(p, blue); },
       &TForm1::Fill1Click},
      {&TForm1::FillAlpha1,
       "Fill Alpha",
       "Cast brush alpha",
       {367, 22, 109, 30},
       [](QPainter& p) { Bucket(p, QColor(200, 200, 200, 120)); },
       &TForm1::FillAlpha1Click},
      {&TForm1::Rectangle1,
       "Rectangle",
       "Draw a rectangle",
       {10, 58, 112, 30},
       [](QPainter& p) { Rect(p, false); },
       &TForm1::Rectangle1Click},
      {&TForm1::FilledRectangle1,
       "Filled Rectangle",
       "Draw a filled rectangle",
       {128, 58, 154, 30},
       [](QPainter& p) { Rect(p, true); },
       &TForm1::FilledRectangle1Click},
      {&TForm1::PickColor1,
       "Pick Color",
       "Pick a brush color",
       {288, 58, 114, 30},
       [blue](QPainter& p) { Pipette(p, blue); },
       &TForm1::PickColor1Click},
      {&TForm1::RoundRectangle1,
       "Round Rectangle",
       "Draw a round rectangle",
       {10, 94, 157, 30},
       [](QPainter& p) { RoundRect(p, false); },
       &TForm1::RoundRectangle1Click},
      {&TForm1::FilledRoundRectangle1,
       "Filled Round Rectangle",
       "Draw a filled round rectangle",
       {173, 94, 202, 30},
       [](QPainter& p) { RoundRect(p, true); },
       &TForm1::FilledRoundRectangle1Click},
      {&TForm1::Ellipse1,
       "Ellipse",
       "Draw an ellipse",
       {10, 130, 88, 30},
       [](QPainter& p) { EllipseGlyph(p, false); },
       &TForm1::Ellipse1Click},
      {&TForm1::FilledEllipse1,
       "Filled Ellipse",
       "Draw a filled ellipse",
       {104, 130, 127, 30},
       [](QPainter& p) { EllipseGlyph(p, true); },
       &TForm1::FilledEllipse1Click},
      {&TForm1::PickFillColor1,
       "Pick Fill Color",
       "Pick a fill color",
       {345, 130, 131, 30},
       [](QPainter& p) { Pipette(p, QColor(230, 60, 40)); },
       &TForm1::PickFillColor1Click},
  };
  for (const ToolButtonDesign& d : designs) {
    auto* b = new SpeedButton(DrawingTools1);
    b->setText(d.caption);
    b->setToolTip(d.hint);
    b->setGeometry(d.geometry);
    b->setIcon(Glyph(d.glyph));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->SetGroupIndex(kToolGroup);
    this->*d.button = b;
    connect(b, &SpeedButton::Click, this, Guarded([this, click = d.click] { (this->*click)(); }));
  }
  SoftShadow1 = new QPushButton("Soft Shadow", DrawingTools1);
  SoftShadow1->setGeometry(237, 130, 102, 30);
}
