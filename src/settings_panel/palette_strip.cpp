/*
 * Lays out a row of swatches and turns mouse presses on them into colour signals. Each cell
 * forwards its events to the strip, which remembers the cell and time of the last press and the
 * pen colour from before it. doubleClicked uses that memory to undo what the preceding clicks did
 * to the pen. The user colours live only in the swatches themselves.
 */
#include "settings_panel/palette_strip.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>

#include "platform/controls/swatch.h"

namespace {
// The position here is the cell index. A list shorter than kStandard would still compile and leave
// the remaining entries zero.
constexpr std::array<TColor, PaletteStrip::kStandard> kStandardColors = {
    clBlack,  clMaroon, clGreen, clOlive,  clNavy, clPurple,  clTeal, clGray,
    clSilver, clRed,    clLime,  clYellow, clBlue, clFuchsia, clAqua, clWhite};
constexpr int kGap = 1;
}  // namespace

// One swatch of the strip, which tells the strip of its clicks.
class PaletteCell : public Swatch {
 public:
  PaletteCell(PaletteStrip& strip, int index) : Swatch(&strip), strip_(strip), index_(index) {}

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    strip_.clicked(index_, event->button(), event->timestamp());
    // Accepting the event keeps Qt from passing it on to the strip.
    event->accept();
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) strip_.doubleClicked(index_, event->timestamp());
    event->accept();
  }

 private:
  PaletteStrip& strip_;
  int index_;
};

// penColor is called at click time, not here, so whatever it captures must outlive the strip.
PaletteStrip::PaletteStrip(std::function<TColor()> penColor, QWidget* parent)
    : QWidget(parent), pen_color_(std::move(penColor)) {
  setAccessibleName("Palette");
  for (int i = 0; i < kStandard + kUser; ++i) {
    auto* cell = new PaletteCell(*this, i);
    cell->setGeometry(i * (kCell + kGap), 0, kCell, kCell);
    const bool user = i >= kStandard;
    cell->SetBrushColor(user ? clWhite : kStandardColors[static_cast<std::size_t>(i)]);
    cell->setAccessibleName(user ? QString("User color %1").arg(i - kStandard + 1)
                                 : QString("Standard color %1").arg(i + 1));
    cell->setToolTip(user ? "Left click: pen color. Right click: brush color. Double click: "
                            "store the pen color here"
                          : "Left click: pen color. Right click: brush color");
    cells_[static_cast<std::size_t>(i)] = cell;
  }
  // The gap after the last cell is taken off: 28 * 17 - 1 = 475 pixels.
  setFixedSize((kStandard + kUser) * (kCell + kGap) - kGap, kCell);
}

PaletteStrip::UserColors PaletteStrip::Users() const {
  UserColors colors{};
  for (int i = 0; i < kUser; ++i)
    colors[static_cast<std::size_t>(i)] = Cell(kStandard + i)->BrushColor();
  return colors;
}

void PaletteStrip::SetUsers(const UserColors& colors) {
  for (int i = 0; i < kUser; ++i)
    Cell(kStandard + i)->SetBrushColor(colors[static_cast<std::size_t>(i)]);
}

void PaletteStrip::clicked(int index, Qt::MouseButton button, std::uint64_t timestamp) {
  const TColor color = Cell(index)->BrushColor();
  // The clicks of a double click give the slot's colour to the pen; the double click then
  // stores and gives back the pen colour from before its first click.
  const bool secondOfPair = followsPress(index, timestamp);
  // These two must be updated after followsPress; earlier, a press would be compared with itself
  // and always match.
  last_press_index_ = index;
  last_press_time_ = timestamp;
  // Read before the signal below, whose receiver may change the pen at once.
  if (button == Qt::LeftButton && !secondOfPair) pen_before_click_ = pen_color_();
  if (button == Qt::LeftButton) emit PenColorChosen(color);
  if (button == Qt::RightButton) emit BrushColorChosen(color);
}

// The initial index -1 matches no cell. A timestamp older than the last press wraps to a huge
// unsigned difference and so gives false.
bool PaletteStrip::followsPress(int index, std::uint64_t timestamp) const {
  const auto interval =
      static_cast<std::uint64_t>(QGuiApplication::styleHints()->mouseDoubleClickInterval());
  return index == last_press_index_ && timestamp - last_press_time_ <= interval;
}

void PaletteStrip::doubleClicked(int index, std::uint64_t timestamp) {
  if (index < kStandard) return;
  // A double click that came without its clicks has not changed the pen.
  const TColor pen = followsPress(index, timestamp) ? pen_before_click_ : pen_color_();
  // With a red pen and a white slot, the first click turns the pen white; here the slot becomes
  // red and the signal gives red back to the pen.
  Cell(index)->SetBrushColor(pen);
  emit PenColorChosen(pen);
}
