#pragma once
// A captioned group of radio items, one of which is the item index.
//
// Click is raised after the item index has changed, whether the user chose an item or code
// set ItemIndex; choosing the item that is already selected raises nothing.
#include <QGroupBox>
#include <QStringList>
#include <vector>

class QRadioButton;

class RadioGroup : public QGroupBox {
  Q_OBJECT

 public:
  explicit RadioGroup(const QString& caption, QWidget* parent = nullptr);

  // Replaces the items, laid out top to bottom in columns; no item is selected afterwards.
  void SetItems(const QStringList& items, int columns = 1);
  int Count() const { return static_cast<int>(buttons_.size()); }
  QRadioButton* Item(int index) const { return buttons_.at(static_cast<std::size_t>(index)); }

  int ItemIndex() const { return index_; }
  // Indices outside the items are ignored.
  void SetItemIndex(int index);

 signals:
  void Click();

 private:
  std::vector<QRadioButton*> buttons_;
  int index_ = -1;
};
