// The Undo command, the recording convention every image-changing action follows, and the
// caption, hint and enabled state of the Undo controls.
#include <QAction>
#include <QPushButton>
#include <QTreeWidget>

#include "app/uMain.h"
#include "platform/imageview/image_view.h"

namespace {
// The hint names the newest entry; with none left it keeps its previous text.
void HintNewestEntry(QPushButton* button, const Processor& proc) {
  if (proc.UndoCount() > 0) button->setToolTip("Undo " + proc.UndoCaptions(0));
}
}  // namespace

void TForm1::RecordUndo(const QString& word) {
  Processor& proc = ImageEnView1->Proc();
  proc.SaveUndo(word + QString::number(proc.UndoCount() + 1));
  // Read after saving: at the limit the oldest entry went, so the hint can trail the caption.
  Undo1->setToolTip(word + QString::number(proc.UndoCount()));
}

void TForm1::SetUndoEnabled(bool enabled) {
  Undo1->setEnabled(enabled);
  Undo2->setEnabled(enabled);
}

void TForm1::Undo1Click() {
  ImageView* v = ImageEnView1;
  Processor& proc = v->Proc();
  const int entries = proc.UndoCount();
  proc.Undo();
  // An entry whose layer is gone was dropped by Undo already; drop one entry in all.
  if (proc.UndoCount() == entries) proc.ClearUndo();
  UpdateUndoButton();
  v->Modified = proc.UndoCount() > 0;
  Save1->setEnabled(v->Modified);
  SaveAs1->setEnabled(v->Modified);
  LayerStack& layers = v->Layers();
  for (int i = 0; i < layers.LayersCount(); ++i) {
    if (i > 0) {
      layers[i].Width = layers[0].Width;
      layers[i].Height = layers[0].Height;
    }
    if (i < ListView1->topLevelItemCount()) WriteLayerRow(i, i);
  }
  layers.MarkChanged();
  v->Update();
  UpdateStatusBar();
}

void TForm1::UpdateUndoButton() {
  const Processor& proc = ImageEnView1->Proc();
  SetUndoEnabled(proc.UndoCount() > 0);
  HintNewestEntry(Undo1, proc);
}

void TForm1::ResetUndoButton() {
  const Processor& proc = ImageEnView1->Proc();
  Undo1->setText("Undo ");
  SetUndoEnabled(proc.CanUndo());
  HintNewestEntry(Undo1, proc);
}

void TForm1::WMRefreshUndo() {
  ResetUndoButton();
}
