// The "Layers" page of the settings panel, the "Sync" option beside the drawing options, and
// the connections of every layer command.
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPalette>
#include <QPushButton>
#include <QTreeWidget>

#include "app/uMain.h"
#include "platform/controls/errors.h"
#include "platform/controls/speed_button.h"
#include "platform/imageview/image_view.h"

namespace {
// The one speed button of its group box: alone in its group, each click toggles it.
constexpr int kHideLayerGroup = 1;
// A list column's width when the design gives none.
constexpr int kDefaultColumnWidth = 50;

// Only y varies, so the buttons form one column: from 7 to 114 across, just left of the layer list
// at 120.
QPushButton* NewButton(QWidget* parent, const QString& caption, const QString& hint, int y) {
  auto* button = new QPushButton(caption, parent);
  button->setGeometry(7, y, 107, 30);
  button->setToolTip(hint);
  return button;
}

// The tick is set before a caller can connect the box, so the first state runs no handler.
QCheckBox* NewCheckBox(QWidget* parent, const QString& caption, const QString& hint,
                       const QRect& geometry, bool checked) {
  auto* box = new QCheckBox(caption, parent);
  box->setGeometry(geometry);
  box->setToolTip(hint);
  box->setChecked(checked);
  return box;
}

// The first three columns take 50 + 140 + 75 = 265 of the 400 pixels; the stretched last one gets
// what remains inside the frame.
QTreeWidget* NewLayerList(QWidget* parent) {
  auto* list = new QTreeWidget(parent);
  list->setAccessibleName("Layer list");
  list->setGeometry(120, 19, 400, 356);
  list->setColumnCount(4);
  list->setHeaderLabels({"Layer", "Name", "Width", "Height"});
  list->setColumnWidth(0, kDefaultColumnWidth);
  list->setColumnWidth(1, 140);
  list->setColumnWidth(2, 75);
  list->header()->setStretchLastSection(true);
  list->setRootIsDecorated(false);
  // SelectedLayer looks at the first selected item only, which is enough as long as one row at
  // most can be selected.
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Stops Qt from opening editors by itself; a name is edited only when code asks for it, as
  // LayerEditsPanel::StartRename does.
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The selected row stays marked as it is when the list loses the focus.
  QPalette palette = list->palette();
  for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
    palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
  list->setPalette(palette);
  return list;
}
}  // namespace

// OptionsGroup1 must exist before this runs, because the Sync box is placed in it and not on this
// page.
void TForm1::BuildLayersPage(QWidget* page) {
  GroupBox6 = new QGroupBox("Layers", page);
  GroupBox6->setGeometry(3, 0, 523, 390);
  AddLayer1 = NewButton(GroupBox6, "Add Layer", "Add a ltransparent layer", 32);
  DeleteLayer1 = NewButton(GroupBox6, "Delete Layer", "Delete selected layer", 68);
  // Stays off until EnableLayerButtons finds more than one layer or a layer other than the
  // background is picked in the view.
  DeleteLayer1->setEnabled(false);
  MergeLayers1 = NewButton(GroupBox6, "Merge Layers", "Merge all layers", 104);
  // Being down stands for a hidden layer: ListView1SelectItem sets the button from the selected
  // layer's Visible flag.
  HideLayer1 = new SpeedButton(GroupBox6);
  HideLayer1->setText("Hide Layer");
  HideLayer1->setToolTip("Hide or show selected layer");
  HideLayer1->setGeometry(7, 140, 107, 30);
  HideLayer1->SetGroupIndex(kHideLayerGroup);
  // Ticked at first, yet nothing is aligned by that: SyncLayers1Click runs on a toggle, once
  // ConnectLayers has connected it.
  SyncLayers1 =
      NewCheckBox(GroupBox6, "Sync Layers", "All layers have the same dimensions and position",
                  QRect(7, 184, 113, 17), true);
  LockLayer1 = NewCheckBox(GroupBox6, "Lock Layer", "Lock/Unlock selected layer",
                           QRect(7, 216, 106, 17), false);
  ListView1 = NewLayerList(GroupBox6);
  Sync1 = NewCheckBox(OptionsGroup1, "Sync", QString(), QRect(375, 31, 65, 17), false);
}

// Call it after the pages are built, since it uses their controls and the list's selection model.
void TForm1::ConnectLayers() {
  // Both buttons run the same handler, so a command behaves alike wherever it is started.
  ConnectCommand(&TForm1::AddLayer1Click, {AddLayer1, AddLayer2}, {});
  ConnectCommand(&TForm1::DeleteLayer1Click, {DeleteLayer1, DeleteLayer2}, {});
  ConnectCommand(&TForm1::MergeLayers1Click, {MergeLayers1, MergeLayers2}, {});
  ConnectCommand(&TForm1::Clear1Click, {Clear1}, {Clear2});
  // HideLayer1Click flips Visible each time it runs, so it belongs to a click and not to the
  // button's state, which selecting a row also sets.
  connect(HideLayer1, &SpeedButton::Click, this, Guarded([this] { HideLayer1Click(); }));
  // Check boxes run their handler also when code changes their state.
  connect(SyncLayers1, &QCheckBox::toggled, this, Guarded([this] { SyncLayers1Click(); }));
  connect(LockLayer1, &QCheckBox::toggled, this, Guarded([this] { LockLayer1Click(); }));
  connect(Sync1, &QCheckBox::toggled, this, Guarded([this] { Sync1Click(); }));
  // Reports rows selected by code too, so SelectLayerRow also makes the row's layer current
  // through this path.
  connect(ListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          Guarded([this](const QItemSelection& selected, const QItemSelection& deselected) {
            const auto report = [this](const QItemSelection& rows, bool isSelected) {
              for (const QModelIndex& index : rows.indexes()) {
                // Whole rows are selected, so one row brings four indexes, one per column. Taking
                // column 0 alone reports it once.
                if (index.column() == 0)
                  ListView1SelectItem(ListView1->topLevelItem(index.row()), isSelected);
              }
            };
            // The row left is reported before the row entered: going from row 2 to row 0 gives 2
            // as deselected, then 0 as selected. ListView1SelectItem acts on the second only.
            report(deselected, false);
            report(selected, true);
          }));
  // A layer picked in the view selects its row, and a changed selection then comes back through
  // the connection above to set the current layer.
  connect(ImageEnView1, &ImageView::LayerNotify, this,
          Guarded([this](int layer) { ImageEnView1LayerNotify(layer); }));
  // A layer moved, resized or turned with the mouse: its step follows the recording convention.
  connect(ImageEnView1, &ImageView::LayerEditRecorded, this, [this](const QString& caption) {
    // The caption of the mouse edit becomes the Undo button's hint, naming the step it would take
    // back.
    Undo1->setToolTip(caption);
    SetUndoEnabled(true);
  });
}
