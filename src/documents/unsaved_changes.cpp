// Unsaved changes: a command that would discard a document that differs from the one on disk
// asks first.
#include <QFileInfo>

#include "app/uMain.h"
#include "platform/controls/dialogs.h"
#include "platform/imageview/image_view.h"

bool TForm1::HasUnsavedChanges() const {
  return ADocument.HasUnsavedChanges();
}

bool TForm1::QuerySaveChanges() {
  if (!HasUnsavedChanges()) return true;
  const QString text = "Save changes to " + QFileInfo(AFileName).fileName() + "?";
  const int buttons = static_cast<int>(MessageButton::Yes) | static_cast<int>(MessageButton::No) |
                      static_cast<int>(MessageButton::Cancel);
  const MessageButton answer =
      TheDialogs().Message(this, "Tarnwick", text, MessageIcon::Question, buttons);
  if (answer == MessageButton::No) return true;
  if (answer != MessageButton::Yes) return false;
  if (QFileInfo(AFileName).isFile()) {
    Save1Click();
  } else {
    SaveAs1Click();
  }
  // A save that went through took the document as saved; a cancelled one left it changed.
  return !HasUnsavedChanges();
}
