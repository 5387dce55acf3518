#pragma once
// The palette strip: a row of the sixteen standard colours and twelve user slots. A left
// click gives its colour to the pen, a right click to the brush; a double click on a user slot
// stores the pen colour there.
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>

#include "platform/imaging/color.h"

class Swatch;

class PaletteStrip : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kStandard = 16;
  static constexpr int kUser = 12;
  static constexpr int kCell = 16;  // a swatch's side, in pixels
  using UserColors = std::array<TColor, kUser>;

  // penColor tells the pen's colour, which a double click stores.
  PaletteStrip(std::function<TColor()> penColor, QWidget* parent);
  UserColors Users() const;
  void SetUsers(const UserColors& colors);
  // The swatch at index: the standard colours first, then the user slots.
  Swatch* Cell(int index) const { return cells_[static_cast<std::size_t>(index)]; }

 signals:
  void PenColorChosen(TColor color);
  void BrushColorChosen(TColor color);

 private:
  friend class PaletteCell;
  // timestamp: the press's, in milliseconds, to tell the second press of a double click.
  void clicked(int index, Qt::MouseButton button, std::uint64_t timestamp);
  void doubleClicked(int index, std::uint64_t timestamp);
  // Whether a press on the cell came within a double click's time before timestamp.
  bool followsPress(int index, std::uint64_t timestamp) const;

  std::function<TColor()> pen_color_;
  TColor pen_before_click_ = clBlack;
  int last_press_index_ = -1;
  std::uint64_t last_press_time_ = 0;
  std::array<Swatch*, kStandard + kUser> cells_{};
};
