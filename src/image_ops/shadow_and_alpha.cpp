// The Soft Shadow button and the Alpha Channel switch of the "Drawing Tools" page.
#include <QCheckBox>

#include "app/uMain.h"
#include "platform/imageview/image_view.h"
#include "platform/system/hour_glass.h"

void TForm1::SoftShadow1Click() {
  ImageView* v = ImageEnView1;
  RecordUndo("Soft Shadow ");
  {
    const HourGlass hourGlass;
    v->Proc().AddSoftShadow(4.0, 4, ShadowPosition::BottomLeft, true, clBlack, 100, 128);
  }
  // The layer may have grown to hold the shadow: its row shows its new size.
  RefreshAfterChange();
  ResetUndoButton();
}

void TForm1::AlphaChannel1Click() {
  ImageEnView1->SetEnableAlphaChannel(AlphaChannel1->isChecked());
  ImageEnView1->Update();
}
