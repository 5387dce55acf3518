// Zoom, fit, centring, the grid, the page change, and the connections of the view's controls.
//
// The zoom chain: every effective zoom change raises the view's change event, whose handler
// moves the track bar to the rounded zoom; a move of the track bar runs TrackBar1Change, which
// sets the zoom to that whole percentage. The zoom thus settles on the track bar's position,
// unless the rounded zoom is where the track bar already was: then the fraction stays.
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QEvent>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QToolTip>

#include "app/status/format_thousands.h"
#include "app/uMain.h"
#include "platform/controls/errors.h"
#include "platform/imageview/image_view.h"
#include "platform/system/cursors.h"
#include "platform/system/rounding.h"
#include "view/interaction_modes.h"

namespace {
// Shows at once, at the pointer, the hint of the control under it (none when it has none).
void ShowHintUnderPointer() {
  const QPoint at = QCursor::pos();
  QWidget* under = QApplication::widgetAt(at);
  if (under && !under->toolTip().isEmpty())
    QToolTip::showText(at, under->toolTip(), under);
  else
    QToolTip::hideText();
}

// Every button release hides the hint on screen; after a click in the track bar's groove, which
// moved the zoom while the button was down, the zoom's hint comes back as it does for the keys.
class HintAfterRelease : public QObject {
 public:
  explicit HintAfterRelease(QWidget* watched) : QObject(watched) {
    watched->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease) ShowHintUnderPointer();
    return false;
  }
};

// Checking one item clears the others of its menu; clearing a mark touches nothing else.
void AllowNoMark(QAction* item) {
  if (QActionGroup* group = item->actionGroup())
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
}
}  // namespace

void TForm1::TrackBar1Change() {
  ImageView* v = ImageEnView1;
  if (Fit1->isChecked()) v->AutoShrink = false;
  Fit1->setText(ZoomText(v->Zoom()));
  v->SetZoom(TrackBar1->value());
  TrackBar1->setToolTip(ZoomLabel(v->Zoom()));
  ShowHintUnderPointer();
  UpdateStatusBar();
}

void TForm1::Fit1Click() {
  ImageView* v = ImageEnView1;
  if (Fit1->isChecked()) {
    v->AutoShrink = true;
    v->Fit();
    Fit1->setText(ZoomText(v->Zoom()));
    TrackBar1->setEnabled(false);
    TrackBar1->setValue(RoundHalfEven(v->Zoom()));
    TrackBar1->setToolTip(ZoomLabel(v->Zoom()));
  } else {
    v->AutoShrink = false;
    v->SetZoom(100);
    TrackBar1->setEnabled(true);
    TrackBar1->setValue(RoundHalfEven(v->Zoom()));
    TrackBar1->setToolTip(ZoomLabel(v->Zoom()));
    Fit1->setText("100%");
  }
  ShowHintUnderPointer();
}

void TForm1::CenterImage1Click() {
  ImageEnView1->SetCenter(CenterImage1->isChecked());
  ImageEnView1->Update();
}

void TForm1::Grid1Click() {
  ImageEnView1->SetDisplayGrid(Grid1->isChecked());
}

// Runs for the user's page switch only: code that changes the page blocks the tab widget's
// signals, since a QTabWidget reports those changes too.
void TForm1::PageControl1Change() {
  ImageView* v = ImageEnView1;
  v->MouseInteractLayers = 0;
  SelectNone1->setChecked(true);
  v->SetViewCursor(crThinCross);
  ADrawing = false;
}

void TForm1::ConnectView() {
  const auto on = [this](auto* sender, auto signal, void (TForm1::*handler)()) {
    connect(sender, signal, this, Guarded([this, handler] { (this->*handler)(); }));
  };
  on(TrackBar1, &QSlider::valueChanged, &TForm1::TrackBar1Change);
  new HintAfterRelease(TrackBar1);
  on(CenterImage1, &QCheckBox::toggled, &TForm1::CenterImage1Click);
  on(Grid1, &QCheckBox::toggled, &TForm1::Grid1Click);
  on(PageControl1, &QTabWidget::currentChanged, &TForm1::PageControl1Change);
  ConnectCommand(&TForm1::Fit1Click, {Fit1}, {});
  ConnectCommand(&TForm1::SelectNone1Click, {}, {SelectNone1});
  ConnectCommand(&TForm1::SelectRectangle1Click, {}, {SelectRectangle1});
  ConnectCommand(&TForm1::SelectLayers1Click, {}, {SelectLayers1});
  ConnectCommand(&TForm1::SelectPanZoom1Click, {}, {SelectPanZoom1});
  ConnectCommand(&TForm1::SelectRotate1Click, {}, {SelectRotate1});
  ConnectCommand(&TForm1::None1Click, {}, {None1});
  ConnectCommand(&TForm1::Rectangle2Click, {}, {Rectangle2});
  ConnectCommand(&TForm1::Layers1Click, {}, {Layers1});
  ConnectCommand(&TForm1::PanZoom1Click, {}, {PanZoom1});
  ConnectCommand(&TForm1::Rotate1Click, {}, {Rotate1});
  AllowNoMark(SelectNone1);
  AllowNoMark(None1);

  ImageView* v = ImageEnView1;
  // The grips of the current layer's frame, as the window sets them at creation.
  v->Grips = LayerGripStyle{.Border = clBlack,
                            .Fill = clInfoBk,
                            .Brush = Qt::SolidPattern,
                            .Size = 5,
                            .Shape = GripShape::Ellipse,
                            .AlternateShape = GripShape::Ellipse};
  // A chosen drawing tool or the stylus's eraser end has the pointer: the view's own
  // interactions wait until neither has.
  v->PointerClaimed = [this] { return ActingTool() != nullptr; };
}
