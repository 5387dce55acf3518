// Undo and Redo, the recording convention every image-changing action follows, and the
// captions, hints and enabled states of the Undo and Redo controls.
#include <QAction>
#include <QPushButton>
#include <QTreeWidget>

#include "app/uMain.h"
#include "platform/imageview/image_view.h"

void TForm1::RecordUndo(const QString& word, UndoCaption caption) {
  Processor& proc = ImageEnView1->Proc();
  if (caption == UndoCaption::None) {
    // The one-pixel brush records once per event: its entries go uncaptioned, and its hint
    // counts one ahead of the entries.
    proc.SaveUndo();
    Undo1->setToolTip(word + QString::number(proc.UndoCount() + 1));
    return;
  }
  proc.SaveUndo(word + QString::number(proc.UndoCount() + 1));
  // Read after saving: at the limit the oldest entry went, so the hint can trail the caption.
  Undo1->setToolTip(word + QString::number(proc.UndoCount()));
}

void TForm1::SetUndoEnabled(bool enabled) {
  Undo1->setEnabled(enabled);
  Undo2->setEnabled(enabled);
  // Wherever the Undo controls are refreshed, a change may have emptied the redo stack.
  const bool canRedo = ADocument.Proc().CanRedo();
  Redo2->setEnabled(canRedo);
  Redo3->setEnabled(canRedo);
  UpdateUndoPanels();
}

void TForm1::RefreshUndoControls(UndoButtonCaption caption) {
  const Processor& proc = ImageEnView1->Proc();
  if (caption == UndoButtonCaption::Reset) Undo1->setText("Undo ");
  SetUndoEnabled(proc.CanUndo());
  // The hint names the newest entry; with none left it keeps its previous text.
  if (proc.UndoCount() > 0) Undo1->setToolTip("Undo " + proc.UndoCaptions(0));
}

void TForm1::UpdateUndoButton() {
  RefreshUndoControls(UndoButtonCaption::Kept);
}

void TForm1::ResetUndoButton() {
  RefreshUndoControls(UndoButtonCaption::Reset);
}

void TForm1::WMRefreshUndo() {
  ResetUndoButton();
}

void TForm1::Undo1Click() {
  ImageView* v = ImageEnView1;
  Processor& proc = v->Proc();
  // An entry whose layer is gone was dropped by Undo already: one entry goes in all.
  if (proc.Undo(true) != Processor::UndoResult::LayerGone) proc.ClearUndo();
  UpdateUndoButton();
  ADocument.Modified = proc.UndoCount() > 0;
  Save1->setEnabled(ADocument.Modified);
  SaveAs1->setEnabled(ADocument.Modified);
  FitLayersToBackground();
  LayerStack& layers = v->Layers();
  for (int i = 0; i < layers.LayersCount(); ++i) {
    if (i < ListView1->topLevelItemCount()) WriteLayerRow(i, i);
  }
  SelectLayerRow(v->LayersCurrent());
  v->Update();
  UpdateStatusBar();
}

void TForm1::Redo1Click() {
  ImageView* v = ImageEnView1;
  if (!v->Proc().Redo()) return;
  UpdateUndoButton();
  ADocument.Modified = true;
  Save1->setEnabled(true);
  SaveAs1->setEnabled(true);
  v->Update();
  UpdateStatusBar();
}
