// The layer list: one row per layer, row i showing layer i, and the two paths that keep its
// selected row and the view's current layer in step (a row selected in the list, a layer
// picked with the mouse in the view).
#include <QPushButton>
#include <QTreeWidget>

#include "app/status/format_thousands.h"
#include "app/uMain.h"
#include "layers/layer_edits_panel.h"
#include "platform/controls/speed_button.h"
#include "platform/imageview/image_view.h"

namespace {
void WriteSizes(QTreeWidgetItem* item, const Layer& layer) {
  item->setText(2, FormatThousands(layer.Width));
  item->setText(3, FormatThousands(layer.Height));
}
}  // namespace

void TForm1::ClearLayerList() {
  ListView1->clear();
}

void TForm1::WriteLayerRow(int row, int number) {
  if (row < 0 || row >= ImageEnView1->LayersCount()) return;
  while (ListView1->topLevelItemCount() <= row) new QTreeWidgetItem(ListView1);
  const Layer& layer = ImageEnView1->Layers()[row];
  QTreeWidgetItem* item = ListView1->topLevelItem(row);
  item->setText(0, QString::number(number));
  item->setText(1, layer.Name);
  WriteSizes(item, layer);
}

void TForm1::RefreshLayerRowSizes() {
  const LayerStack& layers = ImageEnView1->Layers();
  const int rows = std::min(ListView1->topLevelItemCount(), layers.LayersCount());
  for (int row = 0; row < rows; ++row) WriteSizes(ListView1->topLevelItem(row), layers[row]);
}

void TForm1::SelectLayerRow(int row) {
  QTreeWidgetItem* item = ListView1->topLevelItem(row);
  if (item)
    ListView1->setCurrentItem(item, 0,
                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

int TForm1::SelectedLayer() const {
  const QList<QTreeWidgetItem*> selected = ListView1->selectedItems();
  if (selected.isEmpty()) return -1;
  const int row = ListView1->indexOfTopLevelItem(selected.front());
  return row < ImageEnView1->LayersCount() ? row : -1;
}

void TForm1::EnableLayerButtons() {
  const bool several = ImageEnView1->LayersCount() > 1;
  for (QPushButton* b : {DeleteLayer1, DeleteLayer2, MergeLayers1, MergeLayers2})
    b->setEnabled(several);
}

void TForm1::ListView1SelectItem(QTreeWidgetItem* item, bool selected) {
  if (!selected || !item) return;
  ImageView* v = ImageEnView1;
  const int row = ListView1->indexOfTopLevelItem(item);
  if (row < 0 || row >= v->LayersCount()) return;
  v->SetLayersCurrent(row);
  HideLayer1->SetDown(!v->Layers()[row].Visible);
  if (ALayerEditsPanel) ALayerEditsPanel->ShowCurrentLayer();
  UpdateStatusBar();
}

void TForm1::ImageEnView1LayerNotify(int layer) {
  ImageView* v = ImageEnView1;
  if (layer < 0 || layer >= v->LayersCount()) return;
  SelectLayerRow(layer);
  // The user may have resized the layer with the mouse: its row shows its size.
  if (QTreeWidgetItem* item = ListView1->topLevelItem(layer)) WriteSizes(item, v->Layers()[layer]);
  DeleteLayer1->setEnabled(layer != 0);
  DeleteLayer2->setEnabled(layer != 0);
  UpdateStatusBar();
}
