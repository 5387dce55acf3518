// Undo and Redo, the recording convention every image-changing action follows, and the
// captions, hints and enabled states of the Undo and Redo controls.
#include <QAction>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>
#include <utility>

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
  Processor& proc = ADocument.Proc();
  const Processor::UndoResult result = proc.Undo(true);
  // An entry whose layer is gone was dropped by Undo already: one entry goes in all.
  if (result != Processor::UndoResult::LayerGone) proc.ClearUndo();
  // A document step brings every layer's placement back as it was.
  if (result != Processor::UndoResult::DocumentRestored) FitLayersToBackground();
  // After an undo the rows are numbered from 0.
  const int rows = std::min(ListView1->topLevelItemCount(), ADocument.Layers().LayersCount());
  for (int i = 0; i < rows; ++i) WriteLayerRow(i, i);
  // A document step may bring back layers whose rows went; a layer step changes no layer set
  // and leaves the rows there are.
  if (result == Processor::UndoResult::DocumentRestored) {
    SyncLayerList();
  } else {
    SelectLayerRow(ADocument.Layers().LayersCurrent());
  }
  RefreshDocumentControls();
  FollowEmptiedDocument();
}

void TForm1::Redo1Click() {
  if (!ADocument.Proc().Redo()) return;
  RefreshAfterChange();
  FollowEmptiedDocument();
}

void TForm1::FollowEmptiedDocument() {
  if (ADocument.Layers().IsEmpty()) {
    if (AFileName.isEmpty()) return;
    ClearLayerList();
    EmptyDocument();
  } else if (AFileName.isEmpty()) {
    AFileName = std::exchange(AEmptiedFileName, QString());
    setWindowTitle(CaptionFor(AFileName));
    UpdateStatusBar();
  }
}
