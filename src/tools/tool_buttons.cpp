// The "Drawing Tools" group box: the tool table's buttons in one exclusive group, each with
// its glyph left of the caption, and the "Soft Shadow" button.
#include <QAction>
#include <QGroupBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include "app/uMain.h"
#include "platform/controls/errors.h"
#include "platform/controls/speed_button.h"
#include "tools/tool_table.h"

namespace {
constexpr int kToolGroup = 1;

// Paints one glyph on a transparent 16 x 16 pixmap. The dark 1.5-pixel pen and the antialiasing
// are set here, so a glyph routine needs to supply only its geometry and, where it fills, its
// brush.
QIcon GlyphIcon(ToolGlyph glyph) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(40, 40, 40), 1.5));
  glyph(p);
  return QIcon(pixmap);
}
}  // namespace

void TForm1::BuildToolButtons(QWidget* page) {
  DrawingTools1 = new QGroupBox("Drawing Tools", page);
  DrawingTools1->setGeometry(3, 106, 491, 169);
  for (const Tool& tool : Tools()) {
    auto* b = new SpeedButton(DrawingTools1);
    b->setText(tool.caption);
    b->setToolTip(tool.hint);
    b->setGeometry(tool.geometry);
    b->setIcon(GlyphIcon(tool.glyph));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->SetGroupIndex(kToolGroup);
    // Fills the TForm1 member that the row points to. ReleaseToolButtons and ChosenTool follow
    // that pointer for the rows they visit, so they need the buttons built first.
    this->*tool.button = b;
    // The handler keeps a reference to the row, not a copy; the rows live in a constant array at
    // namespace scope, so it stays valid.
    connect(b, &SpeedButton::Click, this, Guarded([this, &tool] { ToolButtonClick(tool); }));
  }
  SoftShadow1 = new QPushButton("Soft Shadow", DrawingTools1);
  SoftShadow1->setGeometry(237, 130, 102, 30);
}

void TForm1::ConnectToolMirrors() {
  for (const Tool& tool : Tools()) {
    // In the table only the Draw and Erase rows have a menu twin.
    if (!tool.mirror) continue;
    connect(this->*tool.mirror, &QAction::triggered, this,
            Guarded([this, &tool] { ToolMirrorClick(tool); }));
  }
}
