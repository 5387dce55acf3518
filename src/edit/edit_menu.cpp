// The Edit menu's items after Undo and Redo, wired to the clipboard and selection commands.
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

#include "app/settings/folders.h"
#include "app/uMain.h"
#include "edit/clipboard_commands.h"
#include "edit/selection_commands.h"
#include "platform/controls/errors.h"
#include "platform/imageview/image_view.h"
#include "platform/io/image_io.h"

namespace {
// One row of the table the menu is built from. A row whose item is null stands for a separator,
// and its other fields are not read.
struct EditItem {
  // A pointer to member, because the actions don't exist yet when the table is written: the build
  // loop creates each one and stores it in the form through this.
  QAction* TForm1::*item;
  const char* caption;
  QList<QKeySequence> shortcuts;  // the first is the one the menu shows
  const char* hint;
};

// A standard key can have several bindings on a platform, or none, so the whole list goes to the
// action.
QList<QKeySequence> Standard(QKeySequence::StandardKey key) {
  return QKeySequence::keyBindings(key);
}
}  // namespace

// The order matters: the loop fills the action members, then the command objects are made, then
// the two are wired, and UpdateEditItems comes last because it uses the finished actions.
void TForm1::BuildEditMenu() {
  const EditItem items[] = {
      {&TForm1::Cut1, "Cu&t", Standard(QKeySequence::Cut),
       "Copy the selection of the current layer, or the whole layer, and make it transparent"},
      {&TForm1::Copy1, "&Copy", Standard(QKeySequence::Copy),
       "Copy the selection of the current layer, or the whole layer, to the clipboard"},
      {&TForm1::CopyMerged1,
       "Copy &Merged",
       {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)},
       "Copy the selected part of the picture as it is shown, all visible layers together"},
      {&TForm1::Paste1, "&Paste", Standard(QKeySequence::Paste),
       "Paste the clipboard image as a new layer"},
      {&TForm1::PasteAsNewImage1,
       "Paste as &New Image",
       {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_V)},
       "Make a new image of the clipboard image"},
      {nullptr, nullptr, {}, nullptr},
      {&TForm1::SelectAll1, "Select &All", Standard(QKeySequence::SelectAll),
       "Select the whole picture"},
      {&TForm1::Deselect1,
       "&Deselect",
       {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A)},
       "Remove the selection"},
      {&TForm1::Delete1, "De&lete", Standard(QKeySequence::Delete),
       "Make the selected part of the current layer transparent"},
      {&TForm1::CropToSelection1,
       "Crop to &Selection",
       {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_X)},
       "Cut every layer and the picture to the selection"},
  };
  EditMenu1->addSeparator();
  for (const EditItem& e : items) {
    // Must come before the lines below, which would otherwise write through a null member pointer.
    if (!e.item) {
      EditMenu1->addSeparator();
      continue;
    }
    QAction* action = EditMenu1->addAction(e.caption);
    action->setShortcuts(e.shortcuts);
    action->setToolTip(e.hint);
    this->*e.item = action;
  }
  EditMenu1->setToolTipsVisible(true);

  // Called with the image already made. If the unsaved-changes question is refused, the image is
  // dropped and the open document stays as it is.
  AClipboardCommands = std::make_unique<ClipboardCommands>(
      Commands(), this, [this](LoadResult image, const QString& fileName) {
        if (QuerySaveChanges()) SetUpNewDocument(std::move(image), GetDocumentsFolder() + fileName);
      });
  ASelectionCommands = std::make_unique<SelectionCommands>(Commands());
  // Open text is kept first, as before every command.
  const auto wire = [this](QAction* action, auto command) {
    // The command is captured by value, since wire's parameter is gone by the time the action is
    // triggered.
    connect(action, &QAction::triggered, this, Guarded([this, command] {
              CommitText();
              command();
            }));
  };
  // The handlers keep references to the objects themselves, not to the members holding them, so
  // neither object may be replaced while the actions can still fire.
  ClipboardCommands& clipboard = *AClipboardCommands;
  SelectionCommands& selection = *ASelectionCommands;
  wire(Cut1, [&clipboard] { clipboard.Cut(); });
  wire(Copy1, [&clipboard] { clipboard.Copy(); });
  wire(CopyMerged1, [&clipboard] { clipboard.CopyMerged(); });
  wire(Paste1, [&clipboard] { clipboard.Paste(); });
  wire(PasteAsNewImage1, [&clipboard] { clipboard.PasteAsNewImage(); });
  wire(SelectAll1, [&selection] { selection.SelectAll(); });
  wire(Deselect1, [&selection] { selection.Deselect(); });
  wire(Delete1, [&selection] { selection.Delete(); });
  wire(CropToSelection1, [&selection] { selection.CropToSelection(); });

  // The clipboard belongs to the application and can outlive the form; naming this as the receiver
  // ends the connection with the form.
  connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
          Guarded([this] { UpdateEditItems(); }));
  connect(ImageEnView1, &ImageView::SelectionChange, this, Guarded([this] { UpdateEditItems(); }));
  // Sets the starting state, as neither signal need fire before the menu is first opened.
  UpdateEditItems();
}

void TForm1::UpdateEditItems() {
  const bool canPaste = ClipboardCommands::CanPaste(QGuiApplication::clipboard()->mimeData());
  Paste1->setEnabled(canPaste);
  PasteAsNewImage1->setEnabled(canPaste);
  // Cut and Copy are left enabled without a selection because they fall back to the whole layer,
  // while Delete and Crop to Selection return at once when it is empty.
  const bool selected = !ImageEnView1->Selection().isEmpty();
  Delete1->setEnabled(selected);
  CropToSelection1->setEnabled(selected);
}
