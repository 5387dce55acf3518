// The recent-files drop-down of the Open split button: rebuilt each time it opens, one item
// per file; a file that is gone may be dropped from the list.
#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>

#include "app/uMain.h"
#include "platform/controls/dialogs.h"
#include "platform/controls/errors.h"

namespace {
// A menu caption shows its text as it stands: "&" would otherwise mark a mnemonic and a tab
// would start the shortcut column.
QString PlainCaption(const QString& text) {
  QString caption = text;
  caption.replace('&', "&&");
  caption.replace('\t', ' ');
  return caption;
}
}  // namespace

void TForm1::PopupMenuMRF1Popup() {
  QMenu* menu = PopupMenuMRF1;
  menu->clear();
  if (AMostRecentFiles.isEmpty()) return;
  for (const QString& path : AMostRecentFiles) {
    QAction* item = menu->addAction(PlainCaption(path));
    // The path itself travels in the item's data, never through its caption.
    item->setData(path);
    AssignItemHandlers(item, &TForm1::RecentFileDrawItem, &TForm1::RecentFileMeasureItem);
    connect(item, &QAction::triggered, this, Guarded([this, item] { RecentFileClick(item); }));
  }
  AssignItemHandlers(menu->addSeparator(), &TForm1::Seperator1DrawItem,
                     &TForm1::SeperatorMeasureItem);
  QAction* clear = menu->addAction("Clear Recent");
  AssignItemHandlers(clear, &TForm1::ClearRecentDrawItem, &TForm1::ClearRecentMeasureItem);
  connect(clear, &QAction::triggered, this, Guarded([this] { ClearRecentClick(); }));
}

void TForm1::RecentFileClick(QAction* item) {
  const QString path = item->data().toString();
  const QPointer<QAction> clicked(item);
  if (QFileInfo(path).isFile()) {
    RecentFileClick(path);
    return;
  }
  const QString text = "The file " + path + " does not exist.  Remove the file from the list?";
  const int buttons = static_cast<int>(MessageButton::Yes) | static_cast<int>(MessageButton::No);
  if (TheDialogs().Message(nullptr, "File Does Not Exist", text, MessageIcon::Question, buttons) !=
      MessageButton::Yes)
    return;
  // Compared with case: on Linux, names that differ by case are different files.
  const qsizetype index = AMostRecentFiles.indexOf(path);
  if (index < 0) return;
  AMostRecentFiles.removeAt(index);
  // The question ran an event loop; the item may have gone with a rebuilt menu meanwhile.
  if (!clicked) return;
  PopupMenuMRF1->removeAction(clicked);
  // The item is still delivering its triggered signal.
  clicked->deleteLater();
}

void TForm1::ClearRecentClick() {
  AMostRecentFiles.clear();
}
