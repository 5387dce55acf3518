#pragma once
// The controls of the layer edits on the Layers page, in a group box of their own below the
// "Layers" box: Duplicate Layer, Move Layer Up, Move Layer Down, Merge Down and the current
// layer's Opacity; and renaming a layer by double-clicking its row of the layer list (Enter
// keeps the name, Esc drops it).
#include <QObject>

#include "layers/layer_edits.h"

class QGroupBox;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class QWidget;

class LayerEditsPanel : public QObject {
  Q_OBJECT

 public:
  // The group box goes on page at area; list is the layer list, row i showing layer i.
  LayerEditsPanel(const CommandContext& context, QWidget* page, const QRect& area,
                  QTreeWidget* list);

  // The opacity and the buttons' enabled state from the current layer; the window calls it
  // after every change of the document and of the current layer.
  void ShowCurrentLayer();
  // Opens the name of the layer's row for editing.
  void StartRename(int layer);

  QGroupBox* GroupBoxLayerEdits1 = nullptr;
  QPushButton* DuplicateLayer1 = nullptr;
  QPushButton* MoveLayerUp1 = nullptr;
  QPushButton* MoveLayerDown1 = nullptr;
  QPushButton* MergeDown1 = nullptr;
  QSpinBox* LayerOpacity1 = nullptr;

 private:
  LayerEdits edits_;
  QTreeWidget* list_;
};
