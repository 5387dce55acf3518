// The recent-files drop-down of the Open split button and the File menu's Open Recent: each
// rebuilt when it opens, one item per file, newest first; a file that is gone may be dropped
// from the list.
#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <algorithm>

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
  FillRecentFilesMenu(PopupMenuMRF1, RecentFilesMenu::DropDown);
}

void TForm1::OpenRecent1Popup() {
  FillRecentFilesMenu(OpenRecent1, RecentFilesMenu::OpenRecent);
}

void TForm1::FillRecentFilesMenu(QMenu* menu, RecentFilesMenu kind) {
  menu->clear();
  if (AMostRecentFiles.isEmpty()) return;
  const bool ownerDrawn = kind == RecentFilesMenu::DropDown;
  // The drop-down lists the files in the list's order, the oldest first; the File menu, as
  // desktop programs do, the newest first.
  QStringList files = AMostRecentFiles;
  if (!ownerDrawn) std::reverse(files.begin(), files.end());
  const auto look = [this, ownerDrawn](QAction* item, DrawItemEvent TForm1::*draw,
                                       MeasureItemEvent TForm1::*measure) {
    if (ownerDrawn) AssignItemHandlers(item, draw, measure);
  };
  for (const QString& path : files) {
    QAction* item = menu->addAction(PlainCaption(path));
    // The path itself travels in the item's data, never through its caption.
    item->setData(path);
    item->setToolTip(path);
    look(item, &TForm1::RecentFileDrawItem, &TForm1::RecentFileMeasureItem);
    connect(item, &QAction::triggered, this, Guarded([this, item] { RecentFileClick(item); }));
  }
  look(menu->addSeparator(), &TForm1::Seperator1DrawItem, &TForm1::SeperatorMeasureItem);
  QAction* clear = menu->addAction(ownerDrawn ? "Clear Recent" : "&Clear Recent");
  clear->setToolTip("Empty the list of recent files");
  look(clear, &TForm1::ClearRecentDrawItem, &TForm1::ClearRecentMeasureItem);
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
