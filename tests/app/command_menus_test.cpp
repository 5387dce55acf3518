// The menu bar's menus beyond File and Edit, File > Open Recent, and the Help menu's two boxes.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTreeWidget>

#include "app/help_menu.h"
#include "support/form_fixture.h"
#include "view/view_menu.h"

namespace {
// Drives the real form through its menus and judges each command by the form's fields, the layers'
// pixels and the record of dialogs. Answers and callbacks for a dialog are queued before the
// command that shows it. One helper rebuilds and reads the Open Recent submenu while another
// searches the actions already there, so the tests list before they look up.
class CommandMenusTest : public FormTest {
 protected:
  QString Picture(const QString& name, QRgb colour) {
    const QString path = home() + "/" + name;
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(colour);
    // A fatal ASSERT cannot be used in a function that returns a value, so a failed save is
    // recorded here and the path is returned anyway.
    EXPECT_TRUE(image.save(path, "png"));
    return path;
  }
  // The Open Recent submenu as it opens: the paths of its file items, then its other captions.
  QStringList OpenRecentItems() {
    // Emitting the signals runs the code that prepares the menus without popping them up; the
    // parent comes first, as when a user opens them.
    emit form().FileMenu1->aboutToShow();
    emit form().OpenRecent1->aboutToShow();
    QStringList items;
    // A separator has neither data nor text and reads as "": two files give second, first, "",
    // "&Clear Recent".
    for (QAction* item : form().OpenRecent1->actions())
      items << (item->data().isValid() ? item->data().toString() : item->text());
    return items;
  }
  QAction* OpenRecentItem(const QString& captionOrPath) {
    for (QAction* item : form().OpenRecent1->actions())
      if (item->data().toString() == captionOrPath || item->text() == captionOrPath) return item;
    return nullptr;
  }
};
}  // namespace

TEST_F(CommandMenusTest, TheMenuBarReadsFileEditViewImageHelp) {
  QStringList captions;
  for (QAction* menu : form().menuBar()->actions()) captions << menu->text();
  EXPECT_EQ(captions, (QStringList{"&File", "&Edit", "&View", "&Image", "&Help"}));
  // Crop to Selection is the Edit menu's item, in the Image menu too.
  EXPECT_TRUE(form().ImageMenu1->actions().contains(form().CropToSelection1));
  EXPECT_TRUE(form().EditMenu1->actions().contains(form().CropToSelection1));
}

TEST_F(CommandMenusTest, OpenRecentListsTheFilesNewestFirstOpensOneAndClears) {
  const QString first = Picture("first.png", qRgb(255, 0, 0));
  // An ampersand marks a mnemonic in menu text, so this name checks that the item's data still
  // holds the plain path.
  const QString second = Picture("second & more.png", qRgb(0, 0, 255));
  for (const QString& path : {first, second}) {
    dialogs().QueueFileName(path);
    form().Open1Click();
  }
  // The field keeps the oldest first; the submenu shows it reversed.
  ASSERT_EQ(form().AMostRecentFiles, (QStringList{first, second}));
  EXPECT_EQ(OpenRecentItems(), (QStringList{second, first, "", "&Clear Recent"}));
  EXPECT_TRUE(form().OpenRecent1->menuAction()->isEnabled());

  OpenRecentItem(first)->trigger();
  EXPECT_EQ(form().AFileName, first);
  EXPECT_EQ(view().Layers()[0].Image.Pixel(1, 1), qRgb(255, 0, 0));

  OpenRecentItems();
  OpenRecentItem("&Clear Recent")->trigger();
  EXPECT_TRUE(form().AMostRecentFiles.isEmpty());
  EXPECT_TRUE(OpenRecentItems().isEmpty());
  EXPECT_FALSE(form().OpenRecent1->menuAction()->isEnabled());
}

TEST_F(CommandMenusTest, TheShortcutListHoldsEveryKeyOfTheWindowAndTheAboutBoxItsFacts) {
  HelpMenu& help = *form().AHelpMenu;
  const auto shortcuts = help.Shortcuts();
  const auto has = [&](const QString& place, const QString& keys) {
    return shortcuts.contains(std::pair<QString, QString>(place, keys));
  };
  EXPECT_TRUE(has("File > Open...", "Ctrl+O"));
  EXPECT_TRUE(has("Edit > Undo", "Ctrl+Z"));
  EXPECT_TRUE(has("View > Zoom In", "Ctrl++, Ctrl+="));
  EXPECT_TRUE(has("View > Show Grid", "Ctrl+'"));
  // Every item of the window that has keys is listed once.
  int withKeys = 0;
  // An item adds 1 however many keys it has, so Zoom In with its two counts once, matching its
  // single row.
  for (const QAction* item : form().findChildren<QAction*>())
    withKeys += !item->shortcuts().isEmpty();
  EXPECT_EQ(shortcuts.size(), withKeys);

  // No tree has -1 rows, so the later comparison fails if the callback never ran.
  int rows = -1;
  dialogs().QueueModal(
      [&](QDialog& shown) { rows = shown.findChild<QTreeWidget*>()->topLevelItemCount(); });
  help.KeyboardShortcuts1->trigger();
  EXPECT_EQ(dialogs().Questions().back().Title, "Keyboard Shortcuts");
  EXPECT_EQ(rows, shortcuts.size());

  help.About1->trigger();
  const DialogQuestion about = dialogs().Questions().back();
  EXPECT_EQ(about.Title, "About Tarnwick");
  // Adjacent literals join, so the first fact includes the version.
  for (const char* fact : {"Tarnwick " TARNWICK_VERSION_FOR_TESTS, "GPL-3.0-or-later", "Qt ",
                           "ImageMagick ", "libpng "})
    EXPECT_TRUE(about.Text.contains(fact)) << fact;
}
