/*
 * Lays out labels at fixed positions, without a layout, and gives access to them by index. The
 * other panel methods go through Panel and rely on its null for an index out of range.
 */
#include "platform/controls/status_bar.h"

#include <QFontMetrics>
#include <QLabel>

namespace {
constexpr int kVerticalPadding = 6;
}  // namespace

StatusBar::StatusBar(const std::vector<int>& panelWidths, QWidget* parent) : QWidget(parent) {
  setAccessibleName("Status bar");
  // Ignored: the panels are wider than most windows, and the layout must not widen the
  // window for them.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  const int height = fontMetrics().height() + kVerticalPadding;
  setFixedHeight(height);
  int left = 0;
  for (const int width : panelWidths) {
    auto* panel = new QLabel(this);
    panel->setTextFormat(Qt::PlainText);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setIndent(2);
    // Widths 100 and 50 place the panels at x = 0 and x = 100.
    panel->setGeometry(left, 0, width, height);
    panels_.push_back(panel);
    left += width;
  }
}

QLabel* StatusBar::Panel(int index) const {
  if (index < 0 || index >= PanelCount()) return nullptr;
  return panels_[static_cast<std::size_t>(index)];
}

int StatusBar::PanelWidth(int index) const {
  const QLabel* panel = Panel(index);
  return panel ? panel->width() : 0;
}

void StatusBar::SetPanelText(int index, const QString& text) {
  QLabel* panel = Panel(index);
  // An unchanged text ends here, so frequent updates with the same value cost no label or
  // accessibility change.
  if (!panel || panel->text() == text) return;
  panel->setText(text);
  // Set together with the text, so the two stay equal.
  panel->setAccessibleName(text);
}

QString StatusBar::PanelText(int index) const {
  const QLabel* panel = Panel(index);
  return panel ? panel->text() : QString();
}

QSize StatusBar::sizeHint() const {
  // A width of 0 keeps the panels' total width out of the layout's sums; the height is the one
  // fixed in the constructor.
  return {0, height()};
}

QSize StatusBar::minimumSizeHint() const {
  // Zero here as well, so the window can be made narrower than the panels.
  return {0, height()};
}
