// Drag and drop: an image file dropped on the window is opened as Open opens it.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include "app/local_file.h"
#include "app/uMain.h"
#include "platform/controls/errors.h"
#include "platform/io/format_registry.h"

namespace {

// The first dropped local file whose extension names a readable format; empty when there is
// none (text, folders, remote URLs).
QString DroppedImageFile(const QDropEvent& event) {
  const QMimeData* data = event.mimeData();
  if (!data || !data->hasUrls() || !(event.possibleActions() & Qt::CopyAction)) return QString();
  for (const QUrl& url : data->urls()) {
    const QString path = LocalFileOf(url);
    if (path.isEmpty() || !QFileInfo(path).isFile()) continue;
    const ImageFormat* format = formats::ByFileName(path);
    if (format && format->Readable()) return path;
  }
  return QString();
}

// Takes the drag as a copy when it carries an image file and returns that file; else refuses
// the drag and returns an empty path.
QString TakeAsCopy(QDropEvent& event) {
  const QString path = DroppedImageFile(event);
  if (path.isEmpty()) {
    event.ignore();
    return path;
  }
  event.setDropAction(Qt::CopyAction);
  event.accept();
  return path;
}

}  // namespace

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  TakeAsCopy(*event);
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
  TakeAsCopy(*event);
}

void TForm1::dropEvent(QDropEvent* event) {
  const QString path = TakeAsCopy(*event);
  if (path.isEmpty()) return;
  // Posted, so that the question and the load run after the drop has been answered and the
  // program the file came from is not kept waiting on our dialogs.
  QMetaObject::invokeMethod(
      this, [this, path] { RunGuarded([&] { OpenDroppedFile(path); }); }, Qt::QueuedConnection);
}

void TForm1::OpenDroppedFile(const QString& path) {
  if (!QuerySaveChanges()) return;
  OpenFile(path);
}
