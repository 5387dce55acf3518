#pragma once
// Cut, Copy, Copy Merged, Paste and Paste as New Image through the system clipboard.
//
// Copy offers the current layer's selected area (or the whole layer) with its alpha, Copy
// Merged the same area of the picture as the view shows it; both as PNG and the image types
// Qt adds, made only when a program asks (ClipboardImage). Paste takes our own copy as it is,
// else image data of a type the program reads (PNG first), else the first image file a
// text/uri-list names, read by the program's own readers with their limits and messages.
#include <QString>
#include <functional>

#include "documents/command_context.h"

class QMimeData;
class QWidget;
struct LoadResult;

class ClipboardCommands {
 public:
  // Replaces the document with a new one made from the image, as New makes one, once the
  // unsaved-changes question allows it; fileName is the new document's name in the Documents
  // folder.
  using NewDocument = std::function<void(LoadResult image, const QString& fileName)>;

  // parent: the window the questions belong to.
  ClipboardCommands(CommandContext context, QWidget* parent, NewDocument newDocument);

  void Cut();
  void Copy();
  void CopyMerged();
  // A new layer "Pasted Layer <index>" at the selection's top left, else at the top left of
  // what the view shows; current and selectable. An image larger than the picture asks
  // whether the picture is enlarged to hold it.
  void Paste();
  void PasteAsNewImage();

  // Whether Paste finds something it can take in the clipboard's data.
  static bool CanPaste(const QMimeData* data);

 private:
  CommandContext context_;
  QWidget* parent_;
  NewDocument new_document_;
};
