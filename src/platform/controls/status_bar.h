#pragma once
// A status bar of fixed-width text panels, laid out left to right from x = 0.
//
// The panels keep their widths whatever the window's width: what lies beyond the right edge
// is clipped, and the bar never asks the window to grow to fit them. Each panel is a plain-text
// label whose accessible name is its text, so a screen reader reads what is shown.
#include <QString>
#include <QWidget>
#include <vector>

class QLabel;

class StatusBar : public QWidget {
  Q_OBJECT

 public:
  // One panel per width (logical pixels), in order from the left.
  explicit StatusBar(const std::vector<int>& panelWidths, QWidget* parent = nullptr);

  int PanelCount() const { return static_cast<int>(panels_.size()); }
  int PanelWidth(int index) const;
  // Out-of-range indices are ignored (set) or give an empty text (read).
  void SetPanelText(int index, const QString& text);
  QString PanelText(int index) const;
  // The panel's own widget, for placement checks and accessibility.
  QLabel* Panel(int index) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 private:
  std::vector<QLabel*> panels_;
};
