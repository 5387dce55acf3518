/*
 * Keeps a row of radio buttons and the selected index together: a click and a call from code both
 * go through SetItemIndex.
 */
#include "platform/controls/radio_group.h"

#include <QGridLayout>
#include <QRadioButton>
#include <algorithm>

RadioGroup::RadioGroup(const QString& caption, QWidget* parent) : QGroupBox(caption, parent) {
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(6, 2, 6, 2);
}

void RadioGroup::SetItems(const QStringList& items, int columns) {
  for (QRadioButton* b : buttons_) delete b;
  buttons_.clear();
  index_ = -1;
  auto* grid = static_cast<QGridLayout*>(layout());
  const int count = static_cast<int>(items.size());
  // Rounds up, taking fewer than one column as one: 5 items in 2 columns give (5 + 1) / 2 = 3
  // rows, so item 3 lands at row 0, column 1. No items give 0 rows, but then the loop that divides
  // by it does not run.
  const int rows = (count + std::max(columns, 1) - 1) / std::max(columns, 1);
  for (int i = 0; i < count; ++i) {
    auto* button = new QRadioButton(items[i], this);
    grid->addWidget(button, i % rows, i / rows);
    connect(button, &QRadioButton::clicked, this, [this, i] { SetItemIndex(i); });
    buttons_.push_back(button);
  }
}

void RadioGroup::SetItemIndex(int index) {
  if (index < 0 || index >= Count()) return;
  // setChecked does not emit clicked, so this cannot call back into SetItemIndex.
  Item(index)->setChecked(true);
  if (index == index_) return;
  index_ = index;
  emit Click();
}
