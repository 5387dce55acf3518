// The context the command classes get from the window, and the two ways every command records
// its undo step: a document step for a change of the layer set, the canvas, a layer's
// placement or the output depth, a layer step for a change of the current layer's pixels.
#include <QAction>
#include <QPushButton>
#include <QTreeWidget>

#include "app/uMain.h"
#include "documents/command_context.h"
#include "layers/layer_edits_panel.h"
#include "platform/controls/speed_button.h"
#include "platform/imageview/image_view.h"

CommandContext TForm1::Commands() {
  return CommandContext{
      .document = ADocument,
      .view = *ImageEnView1,
      .recordDocumentStep = [this](const QString& caption) { RecordDocumentStep(caption); },
      .recordLayerStep = [this](const QString& caption) { RecordLayerStep(caption); },
      .refresh = [this] { RefreshAfterChange(); },
  };
}

void TForm1::RecordDocumentStep(const QString& caption) {
  ADocument.Proc().SaveDocumentUndo(caption);
  Undo1->setToolTip(caption);
}

void TForm1::RecordLayerStep(const QString& caption) {
  ADocument.Proc().SaveUndo(caption);
  Undo1->setToolTip(caption);
}

void TForm1::SyncLayerList() {
  // Read first: taking away the selected row selects another, which makes its layer current.
  const int current = ImageEnView1->LayersCurrent();
  const int count = ImageEnView1->LayersCount();
  while (ListView1->topLevelItemCount() > count)
    delete ListView1->takeTopLevelItem(ListView1->topLevelItemCount() - 1);
  // A row keeps the number its command wrote; a new row is numbered by its index.
  for (int row = 0; row < count; ++row) {
    const QTreeWidgetItem* item = ListView1->topLevelItem(row);
    WriteLayerRow(row, item ? item->text(0).toInt() : row);
  }
  SelectLayerRow(current);
  ImageEnView1->SetLayersCurrent(current);
  // A restored layer may be hidden or shown: the button says which, as a selected row does.
  HideLayer1->SetDown(!ImageEnView1->Layers().Current().Visible);
}

void TForm1::RefreshSaveButtons() {
  ADocument.Modified = ADocument.HasUnsavedChanges();
  Save1->setEnabled(ADocument.Modified);
  SaveAs1->setEnabled(ADocument.Modified);
}

void TForm1::RefreshAfterChange() {
  SyncLayerList();
  RefreshDocumentControls();
}

void TForm1::RefreshDocumentControls() {
  EnableLayerButtons();
  if (ALayerEditsPanel) ALayerEditsPanel->ShowCurrentLayer();
  UpdateUndoButton();
  RefreshSaveButtons();
  ImageEnView1->Update();
  UpdateStatusBar();
}
