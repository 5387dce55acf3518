/*
 * Builds exclusive groups on Qt's checked state: a user's click and SetDown share one path that
 * settles the group, and the click then raises Click.
 */
#include "platform/controls/speed_button.h"

SpeedButton::SpeedButton(QWidget* parent) : QToolButton(parent) {
  setCheckable(true);
  setAutoRaise(true);
  setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  connect(this, &QToolButton::clicked, this, &SpeedButton::userClicked);
}

std::vector<SpeedButton*> SpeedButton::groupMates() const {
  std::vector<SpeedButton*> mates;
  // Without a parent there are no siblings to search.
  if (group_ == 0 || !parentWidget()) return mates;
  for (SpeedButton* b :
       parentWidget()->findChildren<SpeedButton*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (b != this && b->group_ == group_) mates.push_back(b);
  }
  return mates;
}

void SpeedButton::SetDown(bool down) {
  if (group_ == 0) down = false;
  setChecked(down);
  // Releasing a button leaves its mates alone, which is how a whole group can be up.
  if (!down) return;
  for (SpeedButton* mate : groupMates()) mate->setChecked(false);
}

// Qt has already toggled the check state; a button outside any group springs back up.
void SpeedButton::userClicked() {
  // Clicking the down button arrives here unchecked, so it is just released. The group is settled
  // before Click, so handlers see the final state.
  SetDown(isChecked());
  emit Click();
}
