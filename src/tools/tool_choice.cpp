// Choosing and releasing the drawing tools.
#include <QAction>
#include <QGroupBox>

#include "app/uMain.h"
#include "platform/controls/speed_button.h"
#include "platform/imageview/image_view.h"
#include "tools/tool_table.h"

// The button has already changed when this runs, so Down() is the new state. QAction::setChecked
// does not emit triggered, so marking the menu item does not call ToolMirrorClick back.
void TForm1::ToolButtonClick(const Tool& tool) {
  CommitText();
  SpeedButton* button = this->*tool.button;
  if (tool.mirror) (this->*tool.mirror)->setChecked(button->Down());
  tool.chosen(*this, tool, button->Down());
}

// The same path in the other direction: the menu item has marked itself, and its mark is carried
// to the button.
void TForm1::ToolMirrorClick(const Tool& tool) {
  CommitText();
  SpeedButton* button = this->*tool.button;
  button->SetDown((this->*tool.mirror)->isChecked());
  tool.chosen(*this, tool, button->Down());
}

// Null when no button is down.
const Tool* TForm1::ChosenTool() const {
  for (const Tool& tool : Tools()) {
    if ((this->*tool.button)->Down()) return &tool;
  }
  return nullptr;
}

// The stylus's eraser end overrides whatever button is down. Rows carry no id, so the eraser's row
// is found by its button member.
const Tool* TForm1::ActingTool() const {
  if (!ImageEnView1->Pointer().eraser) return ChosenTool();
  for (const Tool& tool : Tools()) {
    if (tool.button == &TForm1::Erase1) return &tool;
  }
  return nullptr;
}

void TForm1::ReleaseToolButtons() {
  for (SpeedButton* b : ToolButtons()) b->SetDown(false);
  ADrawing = false;
}

std::vector<SpeedButton*> TForm1::ToolButtons() const {
  std::vector<SpeedButton*> buttons;
  for (const Tool& tool : Tools()) buttons.push_back(this->*tool.button);
  return buttons;
}

// Looks at direct children only; "Soft Shadow" is a plain push button, fails the cast and is left
// alone.
void TForm1::SetGroupSpeedButtonsDown(QGroupBox* groupBox, bool value) {
  for (QObject* child : groupBox->children()) {
    if (auto* button = qobject_cast<SpeedButton*>(child)) button->SetDown(value);
  }
}
