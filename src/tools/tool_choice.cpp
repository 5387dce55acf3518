// Choosing and releasing the drawing tools.
#include <QAction>
#include <QGroupBox>

#include "app/uMain.h"
#include "platform/controls/speed_button.h"
#include "platform/imageview/image_view.h"
#include "platform/system/cursors.h"

void TForm1::Draw1Click() {
  Draw2->setChecked(Draw1->Down());
  DrawToolChosen(Draw1->Down());
}

void TForm1::Draw2Click() {
  Draw1->SetDown(Draw2->isChecked());
  DrawToolChosen(Draw1->Down());
}

void TForm1::DrawToolChosen(bool on) {
  ImageView* v = ImageEnView1;
  ADrawing = on;
  if (on) {
    v->Deselect();
    v->MouseInteractGeneral = 0;
    v->Gestures = ViewGestures{};
    SelectNone1->setChecked(true);
    v->SetViewCursor(crThinCross);
  } else {
    v->Gestures = ViewGestures{.Pan = true, .Zoom = true, .LayerRotate = false};
    v->MouseInteractGeneral = miZoom | miScroll;
    SelectPanZoom1->setChecked(true);
    v->SetViewCursor(crSizeAll);
  }
  v->Update();
}

void TForm1::Erase1Click() {
  Erase2->setChecked(Erase1->Down());
  EraseToolChosen(Erase1->Down());
}

void TForm1::Erase2Click() {
  Erase1->SetDown(Erase2->isChecked());
  EraseToolChosen(Erase1->Down());
}

void TForm1::EraseToolChosen(bool on) {
  ImageView* v = ImageEnView1;
  ADrawing = on;
  if (on) {
    v->SetViewCursor(crEraser);
    v->Update();
    v->Deselect();
    v->MouseInteractGeneral = 0;
    SelectNone1->setChecked(true);
  } else {
    v->SetViewCursor(crThinCross);
  }
  v->Update();
}

void TForm1::OtherToolChosen(SpeedButton* button, int cursor) {
  if (!button->Down()) {
    ImageEnView1->SetViewCursor(crThinCross);
    return;
  }
  ADrawing = false;
  ImageEnView1->SetViewCursor(cursor);
  ImageEnView1->Update();
}

void TForm1::Line1Click() {
  OtherToolChosen(Line1, crDraw);
}
void TForm1::Rectangle1Click() {
  OtherToolChosen(Rectangle1, crDraw);
}
void TForm1::FilledRectangle1Click() {
  OtherToolChosen(FilledRectangle1, crDraw);
}
void TForm1::FilledRoundRectangle1Click() {
  OtherToolChosen(FilledRoundRectangle1, crDraw);
}
void TForm1::FilledEllipse1Click() {
  OtherToolChosen(FilledEllipse1, crDraw);
}
void TForm1::Fill1Click() {
  OtherToolChosen(Fill1, crPaintPot);
}
void TForm1::FillAlpha1Click() {
  OtherToolChosen(FillAlpha1, crPaintPot);
}
void TForm1::PickColor1Click() {
  OtherToolChosen(PickColor1, crPickColor);
}
void TForm1::PickFillColor1Click() {
  OtherToolChosen(PickFillColor1, crPickColor);
}
void TForm1::RoundRectangle1Click() {
  ADrawing = false;
}
void TForm1::Ellipse1Click() {
  ADrawing = false;
}

void TForm1::ReleaseToolButtons() {
  for (SpeedButton* b : ToolButtons()) b->SetDown(false);
  ADrawing = false;
}

std::vector<SpeedButton*> TForm1::ToolButtons() const {
  return {Draw1,
          Line1,
          Erase1,
          Fill1,
          FillAlpha1,
          Rectangle1,
          FilledRectangle1,
          PickColor1,
          RoundRectangle1,
          FilledRoundRectangle1,
          Ellipse1,
          FilledEllipse1,
          PickFillColor1};
}

void TForm1::SetGroupSpeedButtonsDown(QGroupBox* groupBox, bool value) {
  for (QObject* child : groupBox->children()) {
    if (auto* button = qobject_cast<SpeedButton*>(child)) button->SetDown(value);
  }
}
