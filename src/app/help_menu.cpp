/*
 * Builds the Help menu and answers its two commands. Each request for the shortcut list walks the
 * actions afresh, first through the bar's menus and then among the window's other actions, with
 * one set of seen actions shared by both walks so that none is listed twice. The resulting pairs
 * of place and keys fill a two-column list in a modal dialog, while the About text goes to a
 * message box.
 */
#include "app/help_menu.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/controls/dialogs.h"
#include "platform/controls/errors.h"
#include "platform/io/library_versions.h"

namespace {
// A caption as the user reads it: without its mnemonic marks ("&&" stays one "&").
QString Plain(const QString& caption) {
  QString text = caption;
  // The doubled mark is parked as a control character while the single ones are removed: "Cut &&
  // &Paste" becomes "Cut & Paste".
  text.replace(QLatin1String("&&"), QLatin1String("\x01"));
  text.remove(QLatin1Char('&'));
  text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
  return text;
}

QString KeysOf(const QAction* item) {
  QStringList keys;
  for (const QKeySequence& key : item->shortcuts()) keys << key.toString(QKeySequence::NativeText);
  return keys.join(QStringLiteral(", "));
}

// Goes depth first, so out keeps the menu order. An action placed in two menus is listed only
// where it is met first.
void Gather(const QMenu* menu, const QString& path, QSet<const QAction*>& seen,
            QList<std::pair<QString, QString>>& out) {
  for (QAction* item : menu->actions()) {
    const QString place = path + QStringLiteral(" > ") + Plain(item->text());
    if (item->menu()) {
      Gather(item->menu(), place, seen, out);
    } else if (!item->shortcuts().isEmpty() && !seen.contains(item)) {
      seen.insert(item);
      out.append({place, KeysOf(item)});
    }
  }
}

QTreeWidget* ShortcutList(QWidget* parent, const QList<std::pair<QString, QString>>& shortcuts) {
  auto* list = new QTreeWidget(parent);
  list->setAccessibleName(QStringLiteral("Keyboard shortcuts"));
  list->setRootIsDecorated(false);
  list->setColumnCount(2);
  list->setHeaderLabels({QStringLiteral("Command"), QStringLiteral("Keys")});
  for (const auto& [place, keys] : shortcuts) new QTreeWidgetItem(list, {place, keys});
  list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  return list;
}
}  // namespace

// The menu is the parent, so it deletes this object, and both connections end with it.
HelpMenu::HelpMenu(QMenu* menu, QMenuBar* bar, QWidget* window)
    : QObject(menu), bar_(bar), window_(window) {
  menu->setToolTipsVisible(true);
  KeyboardShortcuts1 = menu->addAction(QStringLiteral("&Keyboard Shortcuts"));
  KeyboardShortcuts1->setToolTip(QStringLiteral("List every keyboard shortcut"));
  About1 = menu->addAction(QStringLiteral("&About Tarnwick"));
  About1->setToolTip(QStringLiteral("Version, licence and libraries of Tarnwick"));
  connect(KeyboardShortcuts1, &QAction::triggered, this, Guarded([this] { KeyboardShortcuts(); }));
  connect(About1, &QAction::triggered, this, Guarded([this] { About(); }));
}

QList<std::pair<QString, QString>> HelpMenu::Shortcuts() const {
  QList<std::pair<QString, QString>> out;
  QSet<const QAction*> seen;
  for (QAction* top : bar_->actions()) {
    if (top->menu()) Gather(top->menu(), Plain(top->text()), seen, out);
  }
  // findChildren also returns actions already met in the menus, so this pass must come second: run
  // first, it would list them by bare caption, without their place.
  for (const QAction* item : window_->findChildren<QAction*>()) {
    if (!item->shortcuts().isEmpty() && !seen.contains(item)) {
      seen.insert(item);
      out.append({Plain(item->text()), KeysOf(item)});
    }
  }
  return out;
}

QString HelpMenu::AboutText() {
  // The two-argument arg() fills both places in one pass, so a "%1" inside a library's version
  // text would stay as it is.
  return QStringLiteral(
             "Tarnwick %1\nA layered paint program.\n\nLicence: GPL-3.0-or-later\n\n"
             "Built with %2.")
      .arg(QStringLiteral(TARNWICK_VERSION), LibraryVersions().join(QStringLiteral(", ")));
}

void HelpMenu::KeyboardShortcuts() {
  QDialog dialog(window_);
  dialog.setWindowTitle(QStringLiteral("Keyboard Shortcuts"));
  dialog.setAccessibleName(QStringLiteral("Keyboard Shortcuts"));
  auto* column = new QVBoxLayout(&dialog);
  column->addWidget(ShortcutList(&dialog, Shortcuts()));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
  // Close has the reject role, so a click arrives as rejected().
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  column->addWidget(buttons);
  dialog.resize(520, 560);
  TheDialogs().RunModal(dialog);
}

void HelpMenu::About() {
  TheDialogs().Message(window_, QStringLiteral("About Tarnwick"), AboutText(),
                       MessageIcon::Information, static_cast<int>(MessageButton::Ok));
}
