// The settings file through the window's start-up and shutdown: placement, state and the
// recent files, each written by one window and read back by the next in the same HOME.
#include <sys/mount.h>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QToolButton>
#include <cerrno>
#include <cstring>

#include "platform/system/ini_file.h"
#include "support/form_fixture.h"

namespace {

// Checks what one window leaves in its settings file and what the next window makes of it. Closing
// the form writes the file and starting it reads the file, so a test looks at the file after
// CloseForm and at the form's fields and geometry after StartForm. RestartWith puts hand-written
// text between the two steps, while Restart passes on whatever the old window wrote. The recent
// files are seen from three sides: the form's own list, the stored section and the drop-down,
// which is filled when it opens.
class SettingsFileTest : public FormTest {
 protected:
  // The design size is the client area below the menu bar.
  QSize DesignSize() { return QSize(1200, 808 + form().menuBar()->sizeHint().height()); }

  QString IniPath() const { return home() + "/.local/state/Vantrel/Tarnwick/Tarnwick.ini"; }
  QRect Screen() const { return QGuiApplication::primaryScreen()->availableGeometry(); }

  // The window is closed first, so that its shutdown does not write over the text.
  void RestartWith(const QByteArray& text) {
    CloseForm();
    // Opening with WriteOnly truncates, so nothing of the file written by the closing window
    // survives beside the text.
    QFile file(IniPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    // Closing flushes the buffered text to disk before the new window reads it.
    file.close();
    StartForm();
  }

  void Restart() {
    CloseForm();
    StartForm();
  }

  // The path is absolute and lies under the test's HOME. A failed save is reported with EXPECT
  // because ASSERT returns without a value, which a function returning a QString cannot do.
  QString Picture(const QString& name) {
    const QString path = home() + "/" + name;
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    EXPECT_TRUE(image.save(path, "png"));
    return path;
  }

  // Opens the file afresh on each call, so it sees what the last shutdown wrote. Unlike the
  // window's own reading it does not stop at a gap: an empty or missing key is skipped and later
  // keys are still collected, so entries left behind by a longer list would show up.
  QStringList StoredRecentFiles() const {
    const IniFile ini(IniPath());
    QStringList files;
    for (int n = 1; n < 100; ++n) {
      const QString path = ini.ReadString("MostRecentFiles", QString::number(n), QString());
      if (!path.isEmpty()) files.append(path);
    }
    return files;
  }

  // Opens the Open button's drop-down as a user would and closes it again.
  QList<QAction*> RecentMenu() {
    // popup() returns at once, where exec() would block until the user chose something. The
    // actions belong to the menu, which is rebuilt at each opening, so callers use the returned
    // pointers before they open it again.
    QMenu* menu = form().PopupMenuMRF1;
    menu->popup(form().Open1->mapToGlobal(QPoint(0, form().Open1->height())));
    QCoreApplication::processEvents();
    const QList<QAction*> items = menu->actions();
    menu->hide();
    return items;
  }

  // Looks for the path in the item's data, because the visible text has each "&" doubled. The
  // result is null when the path is not listed, which callers also use as the answer itself.
  QAction* RecentItem(const QString& path) {
    for (QAction* item : RecentMenu()) {
      if (item->data().toString() == path) return item;
    }
    return nullptr;
  }
};

TEST_F(SettingsFileTest, FirstStartOpensAtTheDesignSizeCentredAndShutdownWritesTheFile) {
  EXPECT_EQ(form().AIniFilename, IniPath());
  EXPECT_FALSE(QFileInfo::exists(IniPath()));  // written at shutdown only
  const QRect screen = Screen();
  // On a narrower screen the width would be cut to fit and the sums below would not hold.
  ASSERT_GE(screen.width(), DesignSize().width());
  const QPoint centred(screen.x() + (screen.width() - DesignSize().width()) / 2,
                       screen.y() + (screen.height() - DesignSize().height()) / 2);
  EXPECT_EQ(form().normalGeometry(), QRect(centred, DesignSize()));
  EXPECT_EQ(form().centralWidget()->size(), QSize(1200, 808));
  EXPECT_EQ(form().windowState(), Qt::WindowNoState);
  // Copied before closing, because DesignSize asks the form's menu bar for its height.
  const QSize design = DesignSize();
  CloseForm();
  const IniFile ini(IniPath());
  EXPECT_EQ(ini.ReadInteger("Main Form", "Width", 0), design.width());
  EXPECT_EQ(ini.ReadInteger("Main Form", "Height", 0), design.height());
  EXPECT_EQ(ini.ReadInteger("Main Form", "Left", -1), centred.x());
  EXPECT_EQ(ini.ReadInteger("Main Form", "Top", -1), centred.y());
  // State 0 is a normal window. The default of -1 keeps a missing key from passing as a stored 0.
  EXPECT_EQ(ini.ReadInteger("Main Form", "State", -1), 0);
  EXPECT_TRUE(StoredRecentFiles().isEmpty());
}

TEST_F(SettingsFileTest, TheNormalPlacementComesBack) {
  // Differs from the design size, so a window that ignored the file and opened at its defaults
  // would fail.
  const QRect placement(140, 70, 1300, 900);
  form().setGeometry(placement);
  QCoreApplication::processEvents();
  Restart();
  EXPECT_EQ(form().normalGeometry(), placement);
  EXPECT_FALSE(form().isMaximized());
  EXPECT_FALSE(form().isMinimized());
}

TEST_F(SettingsFileTest, AMaximizedWindowReopensMaximizedAndRestoresItsNormalPlacement) {
  const QRect placement(200, 100, 1250, 850);
  // Set before maximizing, so that this becomes the normal geometry the window has to remember.
  form().setGeometry(placement);
  form().showMaximized();
  QCoreApplication::processEvents();
  Restart();
  EXPECT_TRUE(form().isMaximized());
  EXPECT_EQ(form().normalGeometry(), placement);
  // Leaving the maximized state shows that the stored placement is really applied, not merely
  // reported by normalGeometry().
  form().showNormal();
  QCoreApplication::processEvents();
  EXPECT_EQ(form().geometry(), placement);
}

TEST_F(SettingsFileTest, AMinimizedWindowStartsMinimizedWithTheUsualDocument) {
  const QString caption = form().windowTitle();
  form().showMinimized();
  QCoreApplication::processEvents();
  CloseForm();
  // Read between shutdown and the next start: a minimized window is stored as State 1.
  EXPECT_EQ(IniFile(IniPath()).ReadInteger("Main Form", "State", -1), 1);
  StartForm();
  EXPECT_TRUE(form().isMinimized());
  EXPECT_EQ(form().windowTitle(), caption);
  EXPECT_EQ(view().LayersCount(), 2);
}

TEST_F(SettingsFileTest, StoredPlacementsOffTheScreenOrLargerComeBackOnIt) {
  const QRect screen = Screen();
  // In turn: past the right and top edges; past the left and top edges and larger than the screen;
  // and the limits of a 32-bit int, where adding Left and Width would overflow.
  const QByteArray placements[] = {
      "Left=9000\nTop=-7000\nWidth=1300\nHeight=900\n",
      "Left=-300\nTop=-300\nWidth=50000\nHeight=40000\n",
      "Left=2147483647\nTop=-2147483648\nWidth=2147483647\nHeight=2147483647\n",
  };
  for (const QByteArray& placement : placements) {
    RestartWith("[Main Form]\n" + placement);
    const QRect window = form().normalGeometry();
    // The window system keeps the frame on screen and may move the window by its width.
    const QRect frame = form().frameGeometry();
    // The frame's thickness on each side. With a title bar of 30 pixels, for example, the top
    // margin is 30, and the client area may then lie up to 30 pixels outside the available area at
    // any side that has such a margin.
    const QMargins margins(window.left() - frame.left(), window.top() - frame.top(),
                           frame.right() - window.right(), frame.bottom() - window.bottom());
    EXPECT_TRUE(screen.marginsAdded(margins).contains(window)) << placement.toStdString();
    // The margins allow for a shift only; the size has to fit the screen without them.
    EXPECT_LE(window.width(), screen.width());
    EXPECT_LE(window.height(), screen.height());
  }
}

TEST_F(SettingsFileTest, UnreadableNumbersAndStatesCountAsMissing) {
  // A word, an empty value, a number with letters after it and a state out of range. Each falls
  // back to its default as if the key were absent, and Top really is absent.
  RestartWith("[MAIN FORM]\nwidth=wide\nHEIGHT=\nLeft=12px\nState=7\n");
  EXPECT_EQ(form().normalGeometry().size(), DesignSize());
  // The default width of 1200 is centred: on a work area 1920 wide starting at 0, Left is (1920 -
  // 1200) / 2 = 360.
  EXPECT_EQ(form().normalGeometry().x(), Screen().x() + (Screen().width() - 1200) / 2);
  EXPECT_EQ(form().windowState(), Qt::WindowNoState);
}

TEST_F(SettingsFileTest, TwentyOpenedFilesAreWrittenAndTheNewestFifteenComeBack) {
  QStringList opened;
  for (int i = 1; i <= 20; ++i) {
    opened.append(Picture(QString("picture%1.png").arg(i)));
    // The answer is queued before the click, because the click asks for the file name straight
    // away.
    dialogs().QueueFileName(opened.back());
    form().Open1Click();
  }
  // Oldest first and all twenty: opening a file does not cut the list, and neither does the
  // shutdown below. The limit of fifteen is applied when the list is read.
  ASSERT_EQ(form().AMostRecentFiles, opened);
  CloseForm();
  EXPECT_EQ(StoredRecentFiles(), opened);
  StartForm();
  // Five of the twenty are dropped from the old end, leaving picture6 to picture20.
  EXPECT_EQ(form().AMostRecentFiles, opened.mid(5));
  CloseForm();
  // The second shutdown has to replace the section as a whole; leftover keys of the longer list
  // would be collected here.
  EXPECT_EQ(StoredRecentFiles(), opened.mid(5));
}

// Names are compared with case, as Linux file names are: /Pics/X.png and /pics/x.PNG are two.
TEST_F(SettingsFileTest, RecentFilesAreReadUpToTheFirstGapWithoutDuplicates) {
  struct Case {
    const char* section;
    QStringList expected;
  };
  // Reading goes by key number from 1, not by line order, and ends at the first key that is
  // missing or empty; without a key 1 the list is empty. When a key is given twice the later line
  // wins, so 2=/b.png followed by 2=/B.png gives /B.png. A repeated path keeps its first place.
  const Case cases[] = {
      {"1=/a.png\n2=/b.png\n4=/d.png\n", {"/a.png", "/b.png"}},
      {"2=/b.png\n3=/c.png\n", {}},
      {"1=/Pics/X.png\n2=/b.png\n3=/pics/x.PNG\n4=/B.PNG\n5=/c.png\n",
       {"/Pics/X.png", "/b.png", "/pics/x.PNG", "/B.PNG", "/c.png"}},
      {"1=/a.png\n2=/b.png\n3=/a.png\n4=/b.png\n5=/c.png\n", {"/a.png", "/b.png", "/c.png"}},
      {"3=/c.png\n1=/a.png\n2=/b.png\n", {"/a.png", "/b.png", "/c.png"}},
      {"1=/a.png\n2=/b.png\n2=/B.png\n3=/c.png\n", {"/a.png", "/B.png", "/c.png"}},
      {"1=/a.png\n2=\n3=/c.png\n", {"/a.png"}},
  };
  for (const Case& c : cases) {
    // The section name is in lower case here and still has to be found, although the paths in it
    // are compared with case.
    RestartWith(QByteArray("[mostrecentfiles]\n") + c.section);
    EXPECT_EQ(form().AMostRecentFiles, c.expected) << c.section;
  }
}

// On Linux Photo.png and photo.png are two files: opening both lists both, opening one again
// lists nothing new, and dropping a file that is gone drops only the one of that exact name.
TEST_F(SettingsFileTest, FilesWhoseNamesDifferByCaseAreListedApart) {
  // The third name is the first again, so the list should hold two entries after three openings.
  const QStringList opened = {Picture("Photo.png"), Picture("photo.png"), Picture("Photo.png")};
  for (const QString& path : opened) {
    dialogs().QueueFileName(path);
    form().Open1Click();
  }
  EXPECT_EQ(form().AMostRecentFiles, opened.mid(0, 2));
  QFile::remove(opened[1]);
  // The question comes up during trigger(), so its answer has to be waiting by then.
  dialogs().QueueButton(MessageButton::Yes);
  QAction* gone = RecentItem(opened[1]);
  ASSERT_NE(gone, nullptr);
  gone->trigger();
  EXPECT_EQ(form().AMostRecentFiles, QStringList{opened[0]});
}

TEST_F(SettingsFileTest, TheNewestFifteenAreKeptAfterDuplicatesAreDropped) {
  QByteArray section = "[MostRecentFiles]\n";
  QStringList expected;
  for (int n = 1; n <= 18; ++n) {
    // Every third key repeats the first file.
    const QString path = n % 3 == 0 ? "/file1.png" : QString("/file%1.png").arg(n);
    section += QString("%1=%2\n").arg(n).arg(path).toUtf8();
    if (n % 3 != 0) expected.append(path);
  }
  RestartWith(section);
  // Keys 3, 6, 9, 12, 15 and 18 repeat file1, which leaves 12 distinct names. The start is then 12
  // - 15 = -3, and mid() with a negative start and no length gives the whole list. Cutting to
  // fifteen keys before dropping duplicates would keep only keys 4 to 18 and lose file2.
  EXPECT_EQ(form().AMostRecentFiles, expected.mid(expected.size() - 15));
}

// The newest file also listed first: its place is its first one, so it is the oldest and goes.
TEST_F(SettingsFileTest, AFileListedFirstAndLastKeepsItsFirstPlace) {
  QByteArray section = "[MostRecentFiles]\n";
  QStringList files;
  for (int n = 1; n <= 19; ++n) files.append(QString("/file%1.png").arg(n));
  for (int n = 1; n <= 19; ++n) section += QString("%1=%2\n").arg(n).arg(files[n - 1]).toUtf8();
  section += "20=/file1.png\n";
  RestartWith(section);
  // There are 19 distinct names with file1 the oldest, so the four oldest go and file5 to file19
  // stay. Had file1 counted at its last place, the result would be file6 to file19 and then file1.
  EXPECT_EQ(form().AMostRecentFiles, files.mid(4));
}

// Lists long enough for the quick reading from the end, in forms that it must leave to the
// general reading: the answer is the same either way.
TEST_F(SettingsFileTest, LongListsOfEveryFormGiveTheirNewestFifteen) {
  QStringList files;
  for (int n = 1; n <= 20; ++n) files.append(QString("/pictures/file%1.png").arg(n));
  const auto lines = [&](const char* lineEnd) {
    QByteArray text;
    for (int n = 1; n <= 20; ++n)
      text += QString("%1=%2").arg(n).arg(files[n - 1]).toUtf8() + lineEnd;
    return text;
  };
  struct Case {
    const char* name;
    QByteArray section;
    QStringList expected;
  };
  // The gap at 7 is the case where the end of the list misleads: keys 8 to 20 are all filled, yet
  // only the first six files count. With Windows line ends the carriage return must not become
  // part of a name, and swapped lines are still ordered by their keys.
  const Case cases[] = {
      {"as written", lines("\n"), files.mid(5)},
      {"Windows line ends", lines("\r\n"), files.mid(5)},
      {"a gap at 7", lines("\n").replace("7=/pictures/file7.png", "7="), files.mid(0, 6)},
      {"the last two keys swapped",
       lines("\n").replace("19=/pictures/file19.png\n20=/pictures/file20.png",
                           "20=/pictures/file20.png\n19=/pictures/file19.png"),
       files.mid(5)},
      // The distinct names: 1, 2, 20, 4, ..., 19.
      {"the newest also at 3",
       lines("\n").replace("3=/pictures/file3.png", "3=/pictures/file20.png"), files.mid(4, 15)},
  };
  for (const Case& c : cases) {
    RestartWith("[MostRecentFiles]\n" + c.section);
    EXPECT_EQ(form().AMostRecentFiles, c.expected) << c.name;
  }
}

TEST_F(SettingsFileTest, AnEmptyListGivesAnEmptyDropDown) {
  ASSERT_TRUE(form().AMostRecentFiles.isEmpty());
  // An empty list brings neither the separator nor "Clear Recent".
  EXPECT_TRUE(RecentMenu().isEmpty());
}

TEST_F(SettingsFileTest, TheDropDownListsEachFileAsPlainTextThenClearRecent) {
  const QString ampersand = Picture("R&D notes.png");
  // The first file does not exist: listing a path does not depend on its being there, and a
  // missing file is dealt with only when it is picked.
  form().AMostRecentFiles = {"/gone/first.png", ampersand};
  const QList<QAction*> items = RecentMenu();
  ASSERT_EQ(items.size(), 4);
  EXPECT_EQ(items[0]->data().toString(), "/gone/first.png");
  EXPECT_EQ(items[0]->text(), "/gone/first.png");
  EXPECT_EQ(items[1]->data().toString(), ampersand);
  // Doubled, the "&" is shown as itself rather than as a mnemonic mark.
  EXPECT_EQ(items[1]->text(), home() + "/R&&D notes.png");
  EXPECT_TRUE(items[2]->isSeparator());
  EXPECT_EQ(items[3]->text(), "Clear Recent");
  // Rebuilt at every opening: the same items, not twice as many.
  EXPECT_EQ(RecentMenu().size(), 4);
}

TEST_F(SettingsFileTest, PickingARecentFileOpensTheFileOfItsData) {
  const QString ampersand = Picture("R&D.png");
  form().AMostRecentFiles = {Picture("other.png"), ampersand};
  QAction* item = RecentItem(ampersand);
  ASSERT_NE(item, nullptr);
  item->trigger();
  EXPECT_EQ(form().AFileName, ampersand);
  EXPECT_EQ(view().LayersCount(), 2);
  EXPECT_EQ(form().windowTitle(), form().CaptionFor(ampersand));
  // A file that exists opens without any question.
  EXPECT_EQ(dialogs().Count(), 0);
}

TEST_F(SettingsFileTest, ClearRecentEmptiesTheListTheDropDownAndTheStoredSection) {
  form().AMostRecentFiles = {Picture("a.png"), Picture("b.png")};
  const QList<QAction*> items = RecentMenu();
  ASSERT_FALSE(items.isEmpty());
  items.back()->trigger();
  EXPECT_TRUE(form().AMostRecentFiles.isEmpty());
  EXPECT_TRUE(RecentMenu().isEmpty());
  // Clearing changes the list in memory; the shutdown carries that to the file.
  CloseForm();
  EXPECT_TRUE(StoredRecentFiles().isEmpty());
}

TEST_F(SettingsFileTest, AFileThatIsGoneIsDroppedOnlyWhenTheUserSaysYes) {
  struct Case {
    MessageButton answer;
    bool kept;
  };
  for (const Case c : {Case{MessageButton::Yes, false}, Case{MessageButton::No, true}}) {
    // The "&" shows that the message gives the path as it is, without the doubling used in the
    // menu.
    const QString gone = home() + "/Gone & Lost.png";
    const QString kept = Picture("kept.png");
    form().AMostRecentFiles = {kept, gone};
    const QString name = form().AFileName;
    // Both passes share one window and one record of dialogs, so the new question is counted from
    // here.
    const int questions = dialogs().Count();
    dialogs().QueueButton(c.answer);
    QAction* item = RecentItem(gone);
    ASSERT_NE(item, nullptr);
    item->trigger();
    ASSERT_EQ(dialogs().Count(), questions + 1);
    const DialogQuestion& asked = dialogs().Questions().back();
    EXPECT_EQ(asked.Kind, DialogKind::Message);
    EXPECT_EQ(asked.Title, "File Does Not Exist");
    EXPECT_EQ(asked.Text, "The file " + gone + " does not exist.  Remove the file from the list?");
    EXPECT_EQ(asked.Icon, MessageIcon::Question);
    EXPECT_EQ(asked.Buttons,
              static_cast<int>(MessageButton::Yes) | static_cast<int>(MessageButton::No));
    const QStringList expected = c.kept ? QStringList{kept, gone} : QStringList{kept};
    EXPECT_EQ(form().AMostRecentFiles, expected);
    EXPECT_EQ(RecentItem(gone) != nullptr, c.kept);
    EXPECT_EQ(form().AFileName, name);  // nothing was opened
  }
}

TEST_F(SettingsFileTest, AnUnwritableSettingsFolderSaysSoAtShutdown) {
  const QString folder = QFileInfo(IniPath()).path();
  using Block = void (*)(const QString& folder, const QString& file);
  // Each obstacle also holds for root, whom permission bits would not stop. The lambdas capture
  // nothing, so they convert to the plain function pointer type Block.
  const Block blocks[] = {
      // The folder is a plain file.
      [](const QString& f, const QString&) {
        QDir(f).removeRecursively();
        QFile plain(f);
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
      },
      // The settings file is a folder.
      [](const QString&, const QString& file) { ASSERT_TRUE(QDir().mkpath(file)); },
  };
  for (const Block block : blocks) {
    block(folder, IniPath());
    const int questions = dialogs().Count();
    CloseForm();
    ASSERT_EQ(dialogs().Count(), questions + 1);
    EXPECT_EQ(dialogs().Questions().back().Kind, DialogKind::Error);
    EXPECT_EQ(dialogs().LastText(), "Unable to write to " + IniPath());
    // Clears whichever obstacle was set: remove() takes away the plain file and
    // removeRecursively() the folder, so the next window starts with neither.
    QFile::remove(folder);
    QDir(folder).removeRecursively();
    StartForm();
  }
}

// The settings folder on a small file system of its own that the test fills up: the shutdown
// cannot write the new file, says so, and leaves the old one byte for byte with nothing beside
// it but what filled the disk.
TEST_F(SettingsFileTest, AFullDiskAtShutdownKeepsTheOldFileAndSaysSo) {
  const QString folder = QFileInfo(IniPath()).path();
  // The old window writes its settings now, before its folder is replaced by the mount point.
  CloseForm();
  QDir(folder).removeRecursively();
  ASSERT_TRUE(QDir().mkpath(folder));
  // Mounting needs privileges that an ordinary user may lack, hence the skip. It returns before
  // the Unmount object exists, so nothing is unmounted that was never mounted.
  if (mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "a small file system cannot be mounted here: " << std::strerror(errno);
  struct Unmount {
    QString folder;
    // Runs on every way out of the test, a failed ASSERT included. MNT_DETACH removes the mount
    // from the tree even while something on it is still in use.
    ~Unmount() { umount2(QFile::encodeName(folder).constData(), MNT_DETACH); }
  } unmount{folder};
  const QByteArray original = "[Main Form]\nWidth=1100\nHeight=700\n";
  {
    QFile file(IniPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(original), original.size());
  }
  StartForm();
  // At about 46 bytes a line the new list takes some 9 KB, more than two of the 4096-byte blocks
  // used below, so it cannot fit into a little space left over.
  for (int i = 0; i < 200; ++i)
    form().AMostRecentFiles.append(QString("/home/user/pictures/picture number %1.png").arg(i));
  {
    QFile filler(folder + "/filler");
    // Unbuffered, so that a full disk shows at once in the result of write() and ends the loop,
    // instead of data waiting in a buffer.
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size()) {
    }
  }
  // Hidden files are included, so a temporary file whose name starts with a dot would be noticed
  // as well.
  const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);
  const int questions = dialogs().Count();
  CloseForm();
  ASSERT_EQ(dialogs().Count(), questions + 1);
  EXPECT_EQ(dialogs().Questions().back().Kind, DialogKind::Error);
  EXPECT_EQ(dialogs().LastText(), "Unable to write to " + IniPath());
  QFile file(IniPath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), original);
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), before);
}

}  // namespace
