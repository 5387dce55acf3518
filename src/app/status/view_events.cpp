// The image view's view-change, progress and finish-work events.
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <algorithm>

#include "app/status/format_thousands.h"
#include "app/status/status_panels.h"
#include "app/uMain.h"
#include "platform/controls/status_bar.h"
#include "platform/imageview/image_view.h"
#include "platform/system/rounding.h"

namespace {
// Out-of-range positions stick to the nearest end, as the bar's own range demands.
void SetProgress(QProgressBar* bar, int position) {
  bar->setValue(std::clamp(position, bar->minimum(), bar->maximum()));
}
}  // namespace

void TForm1::ImageEnView1ViewChange(int) {
  // Moving the track bar may run its handler, which sets the zoom again: read it afresh after.
  TrackBar1->setValue(RoundHalfEven(ImageEnView1->Zoom()));
  Fit1->setText(ZoomText(ImageEnView1->Zoom()));
  const bool upperLayer = ImageEnView1->LayersCurrent() != 0;
  DeleteLayer1->setEnabled(upperLayer);
  DeleteLayer2->setEnabled(upperLayer);
  // The zoom panel follows every zoom, also those that leave the track bar where it was.
  StatusBar1->SetPanelText(kZoomPanel, ZoomLabel(ImageEnView1->Zoom()));
}

void TForm1::ImageEnView1Progress(int per) {
  SetProgress(ProgressBar1, per);
  SetProgress(ProgressBar1, per - 1);
}

void TForm1::ImageEnView1FinishWork() {
  SetProgress(ProgressBar1, 0);
}
