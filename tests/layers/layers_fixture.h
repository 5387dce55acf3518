#pragma once
// The shown window with its "Layers" page in front, and what the layer tests read back.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include "app/status/format_thousands.h"
#include "platform/controls/speed_button.h"
#include "support/form_fixture.h"

class LayersTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    form().PageControl1->setCurrentWidget(form().LayersPage1);
    QCoreApplication::processEvents();
  }

  LayerStack& layers() { return view().Layers(); }
  QTreeWidget& list() { return *form().ListView1; }
  Processor& proc() { return view().Proc(); }

  QStringList Row(int row) {
    QTreeWidgetItem* item = list().topLevelItem(row);
    if (!item) return {};
    return {item->text(0), item->text(1), item->text(2), item->text(3)};
  }
  // What a row shows for layer `layer` under the number `number`.
  QStringList RowFor(int number, int layer) {
    const Layer& l = layers()[layer];
    return {QString::number(number), l.Name, FormatThousands(l.Width), FormatThousands(l.Height)};
  }
  int SelectedRow() {
    const QList<QTreeWidgetItem*> selected = list().selectedItems();
    return selected.size() == 1 ? list().indexOfTopLevelItem(selected.front()) : -1;
  }
  // A click on the row, as the user selects it.
  void ClickRow(int row) {
    QTreeWidgetItem* item = list().topLevelItem(row);
    ASSERT_NE(item, nullptr);
    QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, list().visualItemRect(item).center());
  }
  // One row per layer in layer order, the selected row the current layer, and the readout
  // naming that layer.
  void ExpectListInStep() {
    ASSERT_EQ(list().topLevelItemCount(), layers().LayersCount());
    for (int i = 0; i < layers().LayersCount(); ++i)
      EXPECT_EQ(Row(i).value(1), layers()[i].Name) << "row " << i;
    EXPECT_EQ(SelectedRow(), layers().LayersCurrent());
    EXPECT_EQ(form().Layer1->text(), QString("Layer: %1").arg(layers().LayersCurrent() + 1));
  }
  // The command is the newest undo step, under its caption, on top of the earlier ones.
  void ExpectNewestUndoStep(const QString& caption, int entries) {
    EXPECT_EQ(proc().UndoCount(), entries);
    EXPECT_EQ(proc().UndoCaptions(0), caption);
    EXPECT_EQ(proc().RedoCount(), 0);
    EXPECT_TRUE(form().Undo1->isEnabled());
    EXPECT_TRUE(form().Undo2->isEnabled());
  }
  void ExpectLayerButtonsEnabled(bool enabled) {
    for (QPushButton* b :
         {form().DeleteLayer1, form().DeleteLayer2, form().MergeLayers1, form().MergeLayers2})
      EXPECT_EQ(b->isEnabled(), enabled) << b->text().toStdString();
  }
  // Records a snapshot of the current layer and changes a pixel, as a drawing action does.
  void RecordedChange(int x, int y) {
    form().RecordUndo("Draw ");
    view().IEBitmap().SetPixel(x, y, 0xFFFF0000u);
    form().SetUndoEnabled(proc().CanUndo());
  }
  static bool AllAlpha(const Bitmap& image, int alpha) {
    const QImage grey = image.ReadAlphaRegion(image.Rect());
    for (int y = 0; y < grey.height(); ++y) {
      const uchar* line = grey.constScanLine(y);
      for (int x = 0; x < grey.width(); ++x) {
        if (line[x] != alpha) return false;
      }
    }
    return true;
  }
};
