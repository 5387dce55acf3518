#pragma once
// A menu whose items draw themselves. Each item has a measure handler, which fixes its size, and
// a draw handler, which paints its whole rectangle; a style installed on the menu asks them for
// every item. An item without handlers of its own gets the menu's default ones, so the look
// holds for whatever items the menu is given. Items lie edge to edge with no frame or margin:
// the left edge of every item is x = 0 of the menu window.
//
// Only the painting is the items' own: the actions keep their texts for keyboard use and for
// screen readers.
#include <QMenu>
#include <functional>
#include <optional>

class QPainter;
class QRect;

// canvas: the painter of the menu window, in its coordinates, with the menu's font; rect: the
// item's rectangle in the window; selected: the item is highlighted by the pointer or the keys.
using DrawItemHandler =
    std::function<void(QAction* sender, QPainter& canvas, const QRect& rect, bool selected)>;
// Sets the item's width and height in pixels.
using MeasureItemHandler = std::function<void(QAction* sender, int& width, int& height)>;

struct ItemHandlers {
  DrawItemHandler draw;
  MeasureItemHandler measure;
};

class OwnerDrawnMenu : public QMenu {
  Q_OBJECT

 public:
  explicit OwnerDrawnMenu(QWidget* parent = nullptr);

  // The handlers travel with the item and go with it.
  static void SetItemHandlers(QAction* item, ItemHandlers handlers);
  // An item without handlers of its own is drawn by its kind: a separator line, or its caption
  // with a bullet while it is checked, at the common sizes.
  ItemHandlers HandlersOf(QAction* item) const;

 protected:
  // Tells the style which item an option describes.
  void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;
};
