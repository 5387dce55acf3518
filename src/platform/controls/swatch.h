#pragma once
// A colour swatch: a square filled with one colour inside a 1-pixel black outline.
//
// Its accessible description is its hint (tool tip) followed by its colour as the installed
// colour namer writes it, so that a screen reader can read the colour out.
#include <QString>
#include <QWidget>

#include "platform/imaging/color.h"

class Swatch : public QWidget {
  Q_OBJECT

 public:
  using ColorNamer = QString (*)(TColor color);

  explicit Swatch(QWidget* parent = nullptr);
  TColor BrushColor() const { return color_; }
  void SetBrushColor(TColor color);

  // How every swatch names its colour; the default writes "$" and eight hexadecimal digits.
  static void SetColorNamer(ColorNamer namer);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void updateDescription();
  TColor color_ = clWhite;
};

// "$" and the eight hexadecimal digits of the colour value, as in "$000080FF".
QString ColorHexText(TColor color);
