#pragma once
// Speed buttons in exclusive groups where all buttons may be up.
//
// Pressing an up button makes it the only down button of its group and releases the others
// without raising their Click; clicking the down button releases it. Click is raised only by
// the user, after Down has changed; SetDown from code raises nothing. A group is formed by
// the buttons of one parent widget with the same GroupIndex; a button of group 0 belongs to
// no group and never stays down.
#include <QToolButton>
#include <vector>

class SpeedButton : public QToolButton {
  Q_OBJECT

 public:
  explicit SpeedButton(QWidget* parent = nullptr);
  bool Down() const { return isChecked(); }
  void SetDown(bool down);  // releases the others of the group when down
  void SetGroupIndex(int group) { group_ = group; }
  int GroupIndex() const { return group_; }

 signals:
  void Click();

 private:
  void userClicked();
  std::vector<SpeedButton*> groupMates() const;
  int group_ = 0;
};
