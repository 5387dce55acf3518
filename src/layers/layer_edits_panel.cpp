/*
 * Builds the controls for the current layer and ties them to LayerEdits. Button clicks, opacity
 * changes and finished name edits go to edits_, which changes the document; the controls are
 * brought up to date separately, through ShowCurrentLayer. Names are edited in the layer list
 * itself, by a delegate that sends the text to the rename command.
 */
#include "layers/layer_edits_panel.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <functional>

#include "platform/controls/errors.h"

namespace {
// The column where WriteLayerRow puts the layer's name.
constexpr int kNameColumn = 1;

// The name column's editor hands the typed name to the rename command instead of writing the
// row: the command refuses an empty name, and the list is rewritten from the layers after it.
class NameDelegate : public QStyledItemDelegate {
 public:
  NameDelegate(QObject* parent, std::function<void(int row, const QString& name)> rename)
      : QStyledItemDelegate(parent), rename_(std::move(rename)) {}

  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    const auto* edit = qobject_cast<QLineEdit*>(editor);
    if (!edit) return;
    // Row and name are copied out before the command runs, so they stay valid even if the list is
    // rewritten meanwhile.
    const int row = index.row();
    const QString name = edit->text();
    // Qt calls this from its own event handling, which an exception must not pass through; an
    // empty name raises one.
    RunGuarded([&] { rename_(row, name); });
  }

 private:
  std::function<void(int, const QString&)> rename_;
};

QPushButton* NewButton(QWidget* parent, const QString& caption, const QString& hint,
                       const QRect& geometry) {
  auto* button = new QPushButton(caption, parent);
  button->setGeometry(geometry);
  button->setToolTip(hint);
  return button;
}
}  // namespace

// The page owns this object and the group box, and the group box owns the controls in it.
LayerEditsPanel::LayerEditsPanel(const CommandContext& context, QWidget* page, const QRect& area,
                                 QTreeWidget* list)
    : QObject(page), edits_(context), list_(list) {
  GroupBoxLayerEdits1 = new QGroupBox(QStringLiteral("Current Layer"), page);
  GroupBoxLayerEdits1->setGeometry(area);
  QWidget* box = GroupBoxLayerEdits1;
  DuplicateLayer1 = NewButton(box, "D&uplicate Layer", "Add a copy of the selected layer above it",
                              QRect(7, 24, 120, 30));
  MoveLayerUp1 = NewButton(box, "Move Layer &Up", "Move the selected layer one place up",
                           QRect(133, 24, 120, 30));
  MoveLayerDown1 = NewButton(box, "Move Layer Do&wn", "Move the selected layer one place down",
                             QRect(259, 24, 126, 30));
  MergeDown1 = NewButton(box, "Merge D&own", "Merge the selected layer into the one below it",
                         QRect(391, 24, 120, 30));
  auto* label = new QLabel(QStringLiteral("O&pacity:"), box);
  label->setGeometry(7, 66, 60, 22);
  LayerOpacity1 = new QSpinBox(box);
  LayerOpacity1->setGeometry(70, 64, 70, 26);
  LayerOpacity1->setRange(0, 100);
  LayerOpacity1->setSuffix(QStringLiteral(" %"));
  // One change (and one undo step) per step or finished entry, not per typed digit.
  LayerOpacity1->setKeyboardTracking(false);
  LayerOpacity1->setAccessibleName(QStringLiteral("Layer opacity"));
  LayerOpacity1->setToolTip(QStringLiteral("Opacity of the selected layer, 0 to 100 percent"));
  LayerOpacity1->setAccessibleDescription(LayerOpacity1->toolTip());
  label->setBuddy(LayerOpacity1);

  // Takes the command as a member pointer, so that the four buttons share one guarded connection.
  const auto on = [this](QPushButton* button, void (LayerEdits::*command)()) {
    connect(button, &QPushButton::clicked, this, Guarded([this, command] { (edits_.*command)(); }));
  };
  on(DuplicateLayer1, &LayerEdits::DuplicateLayer);
  on(MoveLayerUp1, &LayerEdits::MoveLayerUp);
  on(MoveLayerDown1, &LayerEdits::MoveLayerDown);
  on(MergeDown1, &LayerEdits::MergeDown);
  // valueChanged also fires when code sets the value, which is why ShowCurrentLayer blocks it.
  connect(LayerOpacity1, &QSpinBox::valueChanged, this,
          Guarded([this](int percent) { edits_.SetLayerOpacity(percent); }));

  // An item view does not own its delegate, so the list is given as its parent to delete it. The
  // row number serves as layer index, since row i shows layer i.
  list_->setItemDelegateForColumn(kNameColumn,
                                  new NameDelegate(list_, [this](int row, const QString& name) {
                                    edits_.RenameLayer(row, name);
                                  }));
  // The list has its own edit triggers switched off, so a double click has to open the editor
  // here.
  connect(list_, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item) { StartRename(list_->indexOfTopLevelItem(item)); });
  // Comes last, as it writes to the spin box and three of the buttons.
  ShowCurrentLayer();
}

void LayerEditsPanel::StartRename(int layer) {
  QTreeWidgetItem* item = list_->topLevelItem(layer);
  // A layer number without a row gives a null item and opens nothing.
  if (!item) return;
  // Tree widget items are not editable by default, and editItem opens no editor without this flag.
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  list_->editItem(item, kNameColumn);
}

void LayerEditsPanel::ShowCurrentLayer() {
  // Keeps setValue from running SetLayerOpacity as though the user had entered the number. The
  // block ends with the method.
  const QSignalBlocker byCode(LayerOpacity1);
  LayerOpacity1->setValue(edits_.LayerOpacity());
  MoveLayerUp1->setEnabled(edits_.CanMoveUp());
  MoveLayerDown1->setEnabled(edits_.CanMoveDown());
  MergeDown1->setEnabled(edits_.CanMergeDown());
}
