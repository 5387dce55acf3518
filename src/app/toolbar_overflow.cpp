#include "app/toolbar_overflow.h"

#include <QAbstractButton>
#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QToolButton>

namespace {
constexpr int kGap = 6;  // between buttons, as the design spaces them
constexpr int kMoreWidth = 30;

// A split button that only opens its menu offers that menu; every other button is clicked.
bool OnlyOpensMenu(const QAbstractButton* button) {
  const auto* tool = qobject_cast<const QToolButton*>(button);
  return tool && tool->menu() && tool->popupMode() == QToolButton::InstantPopup;
}
}  // namespace

ToolbarOverflow::ToolbarOverflow(QWidget* toolbar, std::vector<QAbstractButton*> buttons,
                                 QWidget* trailing)
    : QObject(toolbar),
      toolbar_(toolbar),
      buttons_(std::move(buttons)),
      trailing_margin_(toolbar->width() - trailing->x()),
      more_(new QToolButton(toolbar)),
      menu_(new QMenu(more_)),
      shown_(buttons_.size()) {
  more_->setObjectName(kButtonName);
  more_->setText(QString::fromUtf8("\u00BB"));
  more_->setToolTip("More buttons");
  more_->setAccessibleName("More buttons");
  more_->setPopupMode(QToolButton::InstantPopup);
  more_->setMenu(menu_);
  more_->hide();
  menu_->setToolTipsVisible(true);
  connect(menu_, &QMenu::aboutToShow, this, [this] { fillMenu(); });
  toolbar->installEventFilter(this);
  place();
}

bool ToolbarOverflow::eventFilter(QObject*, QEvent* event) {
  if (event->type() == QEvent::Resize) place();
  return false;
}

void ToolbarOverflow::place() {
  const int room = toolbar_->width() - trailing_margin_ - kGap;
  const auto fits = [](const QAbstractButton* b, int right) {
    return b->geometry().right() < right;
  };
  std::size_t shown = buttons_.size();
  if (!buttons_.empty() && !fits(buttons_.back(), room)) {
    shown = 0;
    while (shown < buttons_.size() && fits(buttons_[shown], room - kMoreWidth - kGap)) ++shown;
  }
  for (std::size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->setVisible(i < shown);
  more_->setGeometry(room - kMoreWidth, buttons_.empty() ? 4 : buttons_.front()->y(), kMoreWidth,
                     buttons_.empty() ? 30 : buttons_.front()->height());
  more_->setVisible(shown < buttons_.size());
  if (shown != shown_) {
    shown_ = shown;
    fillMenu();
  }
}

// Rebuilt when the overflow changes and at every opening, so that each item has its button's
// current caption, hint, shortcut and enabled state. The items also belong to the toolbar, so
// that their shortcuts work while their buttons are hidden.
void ToolbarOverflow::fillMenu() {
  // Taken off the toolbar first, the items are the menu's alone, and clear deletes them.
  for (QAction* item : menu_->actions()) toolbar_->removeAction(item);
  menu_->clear();
  for (std::size_t i = shown_; i < buttons_.size(); ++i) {
    QAbstractButton* button = buttons_[i];
    auto* item = new QAction(button->icon(), button->text(), menu_);
    item->setToolTip(button->toolTip());
    item->setShortcut(button->shortcut());
    item->setEnabled(button->isEnabled());
    if (OnlyOpensMenu(button))
      item->setMenu(static_cast<QToolButton*>(button)->menu());
    else
      connect(item, &QAction::triggered, button, &QAbstractButton::click);
    menu_->addAction(item);
    toolbar_->addAction(item);
  }
}
