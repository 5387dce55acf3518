/*
 * Lets the items of a menu measure and paint themselves through a proxy style set on that menu.
 * SetItemHandlers stores a pair of handlers in a property of the item. When the menu is laid out
 * or painted, initStyleOption puts the item into the style option, the style takes it out again,
 * asks HandlersOf for the pair and calls the one it needs. Options without an item go to the base
 * style, apart from the menu's background, which is filled white.
 */
#include "menus/owner_drawn_menu.h"

#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

#include "menus/menu_look.h"

// Lets a QVariant hold the handlers, which is how SetItemHandlers and HandlersOf pass them through
// an item's property.
Q_DECLARE_METATYPE(ItemHandlers)

namespace {
constexpr char kHandlersProperty[] = "tarnwickItemHandlers";
constexpr QSize kCommonItemSize(150, 32);
constexpr QSize kCommonSeparatorSize(150, 15);

ItemHandlers CommonHandlers(const QAction* item) {
  const QSize size = item->isSeparator() ? kCommonSeparatorSize : kCommonItemSize;
  // The size is captured by value because the handler is called after this function has returned.
  MeasureItemHandler measure = [size](QAction*, int& width, int& height) {
    width = size.width();
    height = size.height();
  };
  if (item->isSeparator())
    return {[](QAction*, QPainter& canvas, const QRect& rect, bool) {
              DrawSeparatorItem(canvas, rect);
            },
            measure};
  return {[](QAction* sender, QPainter& canvas, const QRect& rect, bool selected) {
            DrawItemCaption(sender, canvas, rect, selected, true);
          },
          measure};
}

// Hands the size and the painting of every item of an owner-drawn menu to the item's handlers,
// paints the rest of the menu white and leaves out the frame and the margins.
class OwnerDrawStyle final : public QProxyStyle {
 public:
  // A style of the application's kind of its own: the proxy owns and deletes its base.
  OwnerDrawStyle() : QProxyStyle(QApplication::style()->name()) {}

  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    switch (metric) {
      case PM_MenuPanelWidth:
      case PM_MenuHMargin:
      case PM_MenuVMargin:
        return 0;
      default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
  }

  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget) const override {
    const OwnerDrawnMenu* menu = qobject_cast<const OwnerDrawnMenu*>(widget);
    QAction* item = ItemOf(option);
    if (type != CT_MenuItem || !menu || !item)
      return QProxyStyle::sizeFromContents(type, option, size, widget);
    int width = 0;
    int height = 0;
    menu->HandlersOf(item).measure(item, width, height);
    return {width, height};
  }

  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    const OwnerDrawnMenu* menu = qobject_cast<const OwnerDrawnMenu*>(widget);
    if (element == CE_MenuEmptyArea && menu) {
      painter->fillRect(option->rect, Qt::white);
      return;
    }
    // Null unless the option is a menu item's, so the cast to QStyleOptionMenuItem further down
    // holds.
    QAction* item = ItemOf(option);
    if (element != CE_MenuItem || !menu || !item) {
      QProxyStyle::drawControl(element, option, painter, widget);
      return;
    }
    // The handlers change the font and the pen of a painter that goes on to draw the next items;
    // without the restore, those settings would carry over.
    painter->save();
    painter->setFont(static_cast<const QStyleOptionMenuItem*>(option)->font);
    menu->HandlersOf(item).draw(item, *painter, option->rect,
                                option->state.testFlag(State_Selected));
    painter->restore();
  }

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    if (element == PE_PanelMenu && qobject_cast<const OwnerDrawnMenu*>(widget)) {
      painter->fillRect(option->rect, Qt::white);
      return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
  }

 private:
  // The item an option of an owner-drawn menu stands for; null for the menu's other parts.
  static QAction* ItemOf(const QStyleOption* option) {
    const auto* menuItem = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    return menuItem ? qobject_cast<QAction*>(menuItem->styleObject) : nullptr;
  }
};
}  // namespace

OwnerDrawnMenu::OwnerDrawnMenu(QWidget* parent) : QMenu(parent) {
  auto* style = new OwnerDrawStyle;
  // setStyle does not take ownership, so the menu is made the style's parent and deletes it along
  // with itself.
  style->setParent(this);
  setStyle(style);
}

void OwnerDrawnMenu::SetItemHandlers(QAction* item, ItemHandlers handlers) {
  item->setProperty(kHandlersProperty, QVariant::fromValue(std::move(handlers)));
}

ItemHandlers OwnerDrawnMenu::HandlersOf(QAction* item) const {
  const QVariant own = item->property(kHandlersProperty);
  // A property that was never set reads as an invalid variant, which marks an item without
  // handlers of its own.
  if (own.isValid()) return own.value<ItemHandlers>();
  return CommonHandlers(item);
}

void OwnerDrawnMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const {
  // Must come first: the base call fills in the whole option, including styleObject, and would
  // overwrite the item set below.
  QMenu::initStyleOption(option, action);
  // The style only reads the item through this pointer.
  option->styleObject = const_cast<QAction*>(action);
}
