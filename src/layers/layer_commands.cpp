// The layer commands: add, delete, merge, hide, lock and synchronise layers, and Clear, which
// replaces the drawing layer with a fresh transparent one. Adding, deleting, merging and
// clearing are each one undo step of the whole document; hiding and locking change no pixels
// and are no step.
#include <QCheckBox>
#include <QPushButton>
#include <QTreeWidget>
#include <new>
#include <utility>

#include "app/status/status_panels.h"
#include "app/uMain.h"
#include "platform/controls/dialogs.h"
#include "platform/controls/errors.h"
#include "platform/controls/speed_button.h"
#include "platform/controls/status_bar.h"
#include "platform/imageview/image_view.h"
#include "platform/system/cursors.h"

namespace {
bool AskToDeleteTheBackground(QWidget* parent) {
  constexpr int kYesNo = static_cast<int>(MessageButton::Yes) | static_cast<int>(MessageButton::No);
  return TheDialogs().Message(parent, "Delete The Layer", "Delete the background image?",
                              MessageIcon::Question, kYesNo) == MessageButton::Yes;
}

void DeleteRow(QTreeWidget* list, int row) {
  delete list->takeTopLevelItem(row);
}

// When the bottom-left pixel of the current layer is opaque, its colour becomes transparent
// wherever it occurs, and so does the area around that corner within tolerance 1.
void KeyOutCornerColor(Processor& proc, const Bitmap& image) {
  const int bottom = image.Height() - 1;
  if (image.IsEmpty() || image.Alpha(0, bottom) != 255) return;
  const QRgb corner = image.Pixel(0, bottom);
  proc.SetTransparentColors(RGBToColor(qRed(corner), qGreen(corner), qBlue(corner)), 0);
  proc.CastAlpha(0, bottom, 0, 1, 1, false, clNone);
}
}  // namespace

void TForm1::EmptyDocument() {
  ImageView* v = ImageEnView1;
  AEmptiedFileName = std::exchange(AFileName, QString());
  v->Layers().Clear();
  v->Deselect();
  v->SetDisplayGrid(false);
  for (int panel = kFolderPanel; panel <= kZoomPanel; ++panel) StatusBar1->SetPanelText(panel, {});
}

void TForm1::AddLayer1Click() {
  ImageView* v = ImageEnView1;
  // An emptied document has no size for a new layer to take.
  if (v->Layers().IsEmpty()) return;
  RecordDocumentStep("Add Layer");
  const int index = v->LayersCount();
  AddDrawingLayer(index == 1 ? QString("Drawing Layer 1") : "Layer " + QString::number(index));
  // Add numbers the row by the layer's index.
  WriteLayerRow(index, index);
  RefreshDocumentControls();
}

void TForm1::DeleteLayer1Click() {
  ImageView* v = ImageEnView1;
  const int layer = SelectedLayer();
  if (layer < 0) return;
  const bool remove = layer != 0 || AskToDeleteTheBackground(this);
  if (remove) {
    RecordDocumentStep("Delete Layer");
    v->LayersRemove(layer);
    DeleteRow(ListView1, layer);
  }
  const bool emptied = ListView1->topLevelItemCount() == 0;
  if (emptied) {
    EmptyDocument();
  } else {
    SelectLayerRow(ListView1->topLevelItemCount() - 1);
  }
  Layer& current = v->Layers().Current();
  current.VisibleBox = current.Selectable = true;
  v->SetLayersDrawBox(true);
  EnableLayerButtons();
  UpdateUndoButton();
  RefreshSaveButtons();
  v->Update();
  // An emptied document keeps its blank panels.
  if (!emptied) UpdateStatusBar();
}

void TForm1::MergeLayers1Click() {
  ImageView* v = ImageEnView1;
  if (v->LayersCount() == 1) {
    TheDialogs().Message(this, "Warning", "Can not merge layers.  There is only one layer.",
                         MessageIcon::Warning, static_cast<int>(MessageButton::Ok));
    return;
  }
  const bool alpha32 = v->Params().IsAlpha32();
  // At 32 bits each visible layer goes over the background with its own alpha, lowest first;
  // else the result is opaque. The hidden layers stay above it, so that nothing is lost. Merged
  // apart and then taken over, so that a merge that fails leaves the document and the list as
  // they were.
  LayerStack merged = v->Layers();
  try {
    AMergeVisibleLayers(merged, alpha32);
  } catch (const std::bad_alloc&) {
    throw AppError("Not enough memory to merge the layers; the document is unchanged.");
  }
  RecordDocumentStep("Merge Layers");
  v->Layers() = std::move(merged);
  Layer& background = v->Layers()[0];
  background.Name = "Background";
  if (alpha32) {
    v->SetEnableAlphaChannel(true);
    KeyOutCornerColor(v->Proc(), background.Image);
  }
  ClearLayerList();
  for (int row = 0; row < v->LayersCount(); ++row) WriteLayerRow(row, row + 1);
  SelectLayerRow(0);
  // The background is current: nothing to erase down to, and no stroke goes on.
  Erase1->SetDown(false);
  v->SetViewCursor(crThinCross);
  ADrawing = false;
  RefreshDocumentControls();
}

void TForm1::HideLayer1Click() {
  ImageView* v = ImageEnView1;
  const int layer = SelectedLayer();
  if (layer < 0) return;
  Layer& hidden = v->Layers()[layer];
  hidden.Visible = !hidden.Visible;
  v->SetLayersCurrent(layer);
  RefreshSaveButtons();
  v->Update();
  // The caption follows the button, whose state a selected row sets from its layer.
  HideLayer1->setText(HideLayer1->Down() ? "Show Layer" : "Hide Layer");
}

void TForm1::LockLayer1Click() {
  ImageView* v = ImageEnView1;
  v->Layers().Current().Locked = LockLayer1->isChecked();
  v->Update();
}

void TForm1::SyncLayers1Click() {
  ImageView* v = ImageEnView1;
  // Aligns only when ticked; later operations do not repeat it.
  if (SyncLayers1->isChecked()) {
    LayerStack& layers = v->Layers();
    const Layer& background = layers[0];
    for (int i = 1; i < layers.LayersCount(); ++i) {
      Layer& layer = layers[i];
      layer.PosX = background.PosX;
      layer.PosY = background.PosY;
      layer.Width = background.Width;
      layer.Height = background.Height;
    }
    RefreshLayerRowSizes();
  }
  RefreshSaveButtons();
  v->Update();
}

void TForm1::Sync1Click() {
  ImageView* v = ImageEnView1;
  const bool ticked = Sync1->isChecked();
  LayerStack& layers = v->Layers();
  for (int i = 0; i < layers.LayersCount(); ++i) {
    Layer& layer = layers[i];
    layer.VisibleBox = !ticked;
    if (!ticked) continue;
    layer.PosX = layer.PosY = 0;
    layer.Width = layer.Image.Width();
    layer.Height = layer.Image.Height();
  }
  RefreshLayerRowSizes();
  RefreshSaveButtons();
  v->Update();
}

void TForm1::Clear1Click() {
  ImageView* v = ImageEnView1;
  if (SelectedLayer() < 0) return;
  LayerStack& layers = v->Layers();
  RecordDocumentStep("Clear");
  const int current = v->LayersCurrent();
  const int before = layers.LayersCount();
  if (layers.Current().Name == "Drawing Layer 1") v->LayersRemove(current);
  // The only layer is cleared rather than removed, and keeps its row.
  if (layers.LayersCount() < before) DeleteRow(ListView1, current);
  v->SetViewCursor(crArrow);
  Layer& below = layers.Current();
  below.VisibleBox = below.Selectable = true;
  v->SetLayersDrawBox(true);
  const int index = v->LayersAdd();
  v->IEBitmap().Fill(qRgba(255, 255, 255, 0));
  IOParams& params = v->Params();
  params.BitsPerSample = 8;
  params.SamplesPerPixel = 4;
  layers[index].Name = "Drawing Layer " + QString::number(index);
  // The new layer gets a row of its own, so that the list keeps showing every layer.
  WriteLayerRow(index, layers.LayersCount());
  SelectLayerRow(index);
  v->SetZoom(100);
  setWindowTitle(CaptionFor(AFileName));
  RefreshDocumentControls();
}
