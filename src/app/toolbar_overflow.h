#pragma once
// The toolbar's buttons stand at their design places, left to right. When the toolbar is too
// narrow for all of them beside its trailing button (Exit, kept at the right edge), those that
// would reach past the room left hide, and a "»" button at the toolbar's end offers them as
// menu items in the same order, with their captions, hints and shortcuts. They come back as
// soon as there is room again.
#include <QObject>
#include <vector>

class QAbstractButton;
class QMenu;
class QToolButton;
class QWidget;

class ToolbarOverflow : public QObject {
 public:
  // The buttons are children of toolbar, in their order; trailing keeps its distance from the
  // toolbar's right edge as the toolbar's current width gives it.
  ToolbarOverflow(QWidget* toolbar, std::vector<QAbstractButton*> buttons, QWidget* trailing);

  static constexpr char kButtonName[] = "ToolbarOverflowButton";

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void place();
  void fillMenu();

  QWidget* toolbar_;
  std::vector<QAbstractButton*> buttons_;
  int trailing_margin_;  // from the trailing button's left edge to the toolbar's right edge
  QToolButton* more_;
  QMenu* menu_;
  std::size_t shown_;  // the first buttons_[0 .. shown_) stand on the toolbar
};
