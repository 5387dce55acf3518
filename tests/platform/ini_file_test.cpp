// The INI file: case-insensitive look-ups, exact values, whole-file atomic writes.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>

#include "platform/system/ini_file.h"

namespace {

// Each test runs on its own fixture object and so in its own temporary folder, which QTemporaryDir
// deletes at the end. No test sees files left by another.
class IniFileTest : public ::testing::Test {
 protected:
  QString Path(const QString& name = "test.ini") const { return dir_.filePath(name); }

  // Opening with WriteOnly truncates, so a second call replaces the text, which the looping tests
  // rely on. The file is closed on return, before an IniFile reads it. A failed ASSERT_TRUE leaves
  // only this helper; the calling test goes on.
  void WriteText(const QByteArray& text) {
    QFile file(Path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  }

  // A file that cannot be opened gives the same empty array as an empty file.
  QByteArray ReadText() const {
    QFile file(Path());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

 private:
  QTemporaryDir dir_;
};

TEST_F(IniFileTest, SectionsAndKeysMatchInAnyLetterCase) {
  // The blanks around "Left" and "12" are not part of the key or the value, so the look-up of
  // "left" below finds 12.
  WriteText("[main form]\nWIDTH=640\n  Left = 12  \n[MostRecentFiles]\n1=/tmp/a.png\n");
  const IniFile ini(Path());
  EXPECT_EQ(ini.ReadInteger("Main Form", "Width", 0), 640);
  EXPECT_EQ(ini.ReadInteger("MAIN FORM", "left", 0), 12);
  EXPECT_EQ(ini.ReadString("mostrecentfiles", "1", "none"), "/tmp/a.png");
  EXPECT_TRUE(ini.SectionExists("Mostrecentfiles"));
  EXPECT_EQ(ini.ReadString("Main Form", "Height", "none"), "none");
  EXPECT_FALSE(ini.SectionExists("Other"));
}

// Files edited elsewhere: Windows line ends, a byte-order mark, comments, a section named twice
// in another case, lines of neither form, and a multi-line value whose lines look like a
// section header and an entry.
TEST_F(IniFileTest, FilesFromElsewhereReadAsTheirTextSays) {
  WriteText(
      "\xEF\xBB\xBF[A]\r\nk=1\r\n; x=comment\r\n# y=comment\r\nno equals sign\r\n"
      "=no key\r\n[B]\nm=<<<END\n[not a section]\n  n=2\nEND\nafter=3\n[a]\nlater=4\n");
  const IniFile ini(Path());
  EXPECT_EQ(ini.ReadString("A", "k", "missing"), "1");
  EXPECT_EQ(ini.ReadString("A", "later", "missing"), "4");
  EXPECT_EQ(ini.ReadString("A", "x", "missing"), "missing");
  // The value runs from the line after <<<END to the line before END. It keeps its inner line
  // break and the two blanks before n=2, but has no break at its end.
  EXPECT_EQ(ini.ReadString("B", "m", "missing"), "[not a section]\n  n=2");
  EXPECT_EQ(ini.ReadString("B", "after", "missing"), "3");
  EXPECT_FALSE(ini.SectionExists("not a section"));
  QStringList entries;
  // Both [A] and [a] are visited as one section, in file order. The comment lines, the line
  // without an equals sign and the one without a key give no entry.
  ini.ForEachEntry("a", [&](QByteArrayView key, QByteArrayView value) {
    entries.append(QString::fromUtf8(key) + "=" + QString::fromUtf8(value));
  });
  EXPECT_EQ(entries, QStringList({"k=1", "later=4"}));
}

// The quick reading of a numbered list answers only for the form in which one is written, and
// refuses every other, which the general reading then takes.
TEST_F(IniFileTest, ANumberedListIsReadFromItsEndOnlyInItsWrittenForm) {
  // The walk starts at the last line, so values may already have been visited when it meets a line
  // it refuses. A false result does not take those visits back.
  struct Case {
    const char* section;
    bool listed;
    QStringList newestFirst;  // the values visited
  };
  // With 1 and 3, the value of 3 is visited, then 2 is due but 1 is found, so the walk refuses.
  // With 2 and 3 both are visited, but the list does not end at 1. Blank lines are skipped, while
  // an empty value, blanks at either end of it or a carriage return refuse the line itself.
  const Case cases[] = {
      {"1=/a.png\n2=/b b.png\n3=/c.png\n", true, {"/c.png", "/b b.png", "/a.png"}},
      {"1=/a.png\n\n2=/b.png\n\n", true, {"/b.png", "/a.png"}},
      {"", true, {}},
      {"1=/a.png\n3=/c.png\n", false, {"/c.png"}},
      {"2=/b.png\n3=/c.png\n", false, {"/c.png", "/b.png"}},
      {"2=/b.png\n1=/a.png\n", false, {"/a.png"}},
      {"1=/a.png\n1=/a.png\n", false, {"/a.png"}},
      {"1=/a.png\n2=\n", false, {}},
      {"1=/a.png\n2= /b.png\n", false, {}},
      {"1=/a.png\n2=/b.png \n", false, {}},
      {"1=/a.png\r\n2=/b.png\r\n", false, {}},
      {"1=<<<END\n2=x\nEND\n", false, {}},
      {"01=/a.png\n", false, {}},
      {"1 =/a.png\n", false, {}},
      {"; comment\n1=/a.png\n", false, {"/a.png"}},
  };
  for (const Case& c : cases) {
    // The section after the list checks that the walk starts at the end of [List] and not at the
    // end of the file: 9=z must never be visited.
    WriteText(QByteArray("[List]\n") + c.section + "[Other]\n9=z\n");
    const IniFile ini(Path());
    QStringList visited;
    const bool listed = ini.ForEachListedValueFromTheEnd(
        "LIST", [&](QByteArrayView value) { visited.append(QString::fromUtf8(value)); });
    EXPECT_EQ(listed, c.listed) << c.section;
    EXPECT_EQ(visited, c.newestFirst) << c.section;
  }
}

// A list longer than the 64 bytes searched at once, and lines longer than them; a list whose
// entries were read already or changed is left to the general reading.
TEST_F(IniFileTest, ALongNumberedListIsReadWholeAndAChangedOneIsRefused) {
  QByteArray text = "[List]\n";
  QStringList expected;
  for (int n = 1; n <= 300; ++n) {
    // The run of x grows from 0 to 96 characters and starts again at n = 97, so line breaks fall
    // at many different distances from each other, some over 64 bytes.
    const QString value = QString("/pictures/%1/").arg(n) + QString(n % 97, QChar('x')) + ".png";
    text += QString("%1=%2\n").arg(n).arg(value).toUtf8();
    expected.prepend(value);
  }
  WriteText(text);
  IniFile ini(Path());
  QStringList visited;
  EXPECT_TRUE(ini.ForEachListedValueFromTheEnd(
      "List", [&](QByteArrayView value) { visited.append(QString::fromUtf8(value)); }));
  EXPECT_EQ(visited, expected);
  // This look-up must come between the two walks: once it has read the section's entries, the same
  // walk that succeeded above returns false.
  ASSERT_EQ(ini.ReadString("List", "300", {}), expected.front());
  EXPECT_FALSE(ini.ForEachListedValueFromTheEnd("List", [](QByteArrayView) {}));
  // A section that is not there counts as an empty list, not as a refusal.
  EXPECT_TRUE(ini.ForEachListedValueFromTheEnd("Missing", [](QByteArrayView) {}));
}

TEST_F(IniFileTest, AnIntegerThatCannotBeReadCountsAsMissing) {
  struct Case {
    const char* text;
    int expected;
  };
  // The whole text must be a decimal number that fits an int: "12x" gives the default 77 rather
  // than 12, and 99999999999 is not cut down to fit. The "0" row tells a real zero from the
  // default.
  const Case cases[] = {{"-5", -5},   {"0", 0},    {"2147483647", 2147483647},
                        {"abc", 77},  {"12x", 77}, {"", 77},
                        {"0x10", 77}, {"1.5", 77}, {"99999999999", 77}};
  for (const Case& c : cases) {
    WriteText(QByteArray("[S]\nK=") + c.text + "\n");
    EXPECT_EQ(IniFile(Path()).ReadInteger("S", "K", 77), c.expected) << c.text;
  }
}

TEST_F(IniFileTest, ValuesComeBackExactlyAsWritten) {
  const QStringList values = {"/home/user/a&b.png", " leading blank", "trailing blank ",
                              "line\nbreak",        "ünïcödé ✓",      "semi;colon #hash",
                              "key=value",          "[not a section]"};
  {
    IniFile ini(Path());
    for (int i = 0; i < values.size(); ++i)
      ini.WriteString("Values", QString::number(i), values[i]);
    ASSERT_TRUE(ini.UpdateFile());
  }
  // A second object reads the file afresh, so the comparison covers the stored text and not what
  // the writer held in memory.
  const IniFile read(Path());
  for (int i = 0; i < values.size(); ++i)
    EXPECT_EQ(read.ReadString("Values", QString::number(i), "missing"), values[i]) << i;
}

TEST_F(IniFileTest, WritingKeepsOtherSectionsAndErasingDropsAWholeSection) {
  WriteText("[Keep]\nA=1\n[Drop]\n1=x\n2=y\n");
  {
    IniFile ini(Path());
    ini.EraseSection("DROP");
    ini.WriteInteger("keep", "B", 2);
    ASSERT_TRUE(ini.UpdateFile());
  }
  const IniFile read(Path());
  EXPECT_EQ(read.ReadInteger("Keep", "A", 0), 1);
  EXPECT_EQ(read.ReadInteger("Keep", "B", 0), 2);
  EXPECT_FALSE(read.SectionExists("Drop"));
  EXPECT_EQ(read.ReadString("Drop", "1", "gone"), "gone");
  EXPECT_FALSE(ReadText().contains("[Drop]"));
}

TEST_F(IniFileTest, AMissingFileReadsEmptyAndIsCreatedByTheWrite) {
  IniFile ini(Path());
  EXPECT_EQ(ini.ReadInteger("Main Form", "Width", 5), 5);
  ini.WriteInteger("Main Form", "Width", 1200);
  ASSERT_TRUE(ini.UpdateFile());
  EXPECT_EQ(ReadText(), "[Main Form]\nWidth=1200\n");
  // Nothing but the file itself is left in the folder.
  EXPECT_EQ(QDir(QFileInfo(Path()).path()).entryList(QDir::Files | QDir::Hidden),
            QStringList{"test.ini"});
}

TEST_F(IniFileTest, AWriteThatCannotBeMadeFailsAndLeavesWhatWasThere) {
  QDir(QFileInfo(Path()).path()).mkdir("folder.ini");
  // The first target lies in a folder that does not exist, the second is itself a folder.
  const QString targets[] = {Path("missing/test.ini"), Path("folder.ini")};
  for (const QString& target : targets) {
    IniFile ini(target);
    ini.WriteString("S", "K", "v");
    EXPECT_FALSE(ini.UpdateFile()) << target.toStdString();
  }
  EXPECT_TRUE(QFileInfo(Path("folder.ini")).isDir());
  EXPECT_FALSE(QFileInfo::exists(Path("missing")));
}

// Write calls that fail as a full or broken disk does, at each step of finishing the file.
int g_writes = 0;  // calls of the write below that writes three bytes and then fails
ssize_t FailingWrite(int, const void*, size_t) {
  errno = ENOSPC;
  return -1;
}
// Zero is neither an error nor progress, so a loop that stops only on a negative result would
// never end.
ssize_t WritesNothing(int, const void*, size_t) {
  return 0;
}
// The first call really writes up to three bytes, so the failure comes when part of the text is
// already out.
ssize_t ShortThenFull(int fd, const void* data, size_t size) {
  if (g_writes++ == 0) return ::write(fd, data, std::min<size_t>(size, 3));
  errno = ENOSPC;
  return -1;
}
int FailingFsync(int) {
  errno = EIO;
  return -1;
}
// The descriptor is really closed, so none leaks, and errno is set afterwards because close may
// change it.
int FailingClose(int fd) {
  ::close(fd);
  errno = EIO;
  return -1;
}

TEST_F(IniFileTest, AFailedWriteFlushOrCloseKeepsTheOldFileAndLeavesNoTemporary) {
  const QByteArray original = "[Main Form]\nWidth=640\n";
  struct Case {
    const char* name;
    FileWriteCalls calls;
  };
  // Each row replaces one call and keeps the other two real, so the update fails at just that
  // step.
  const Case cases[] = {
      {"write fails", {FailingWrite, ::fsync, ::close}},
      {"write writes nothing", {WritesNothing, ::fsync, ::close}},
      {"short write, then the disk is full", {ShortThenFull, ::fsync, ::close}},
      {"flush to the disk fails", {::write, FailingFsync, ::close}},
      {"close fails", {::write, ::fsync, FailingClose}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteText(original);
    // The count is global and outlives a round; without the reset, ShortThenFull could fail at
    // once instead of after a short write.
    g_writes = 0;
    IniFile ini(Path());
    ini.WriteInteger("Main Form", "Width", 1200);
    ini.WriteString("MostRecentFiles", "1", "/home/user/picture.png");
    EXPECT_FALSE(ini.UpdateFile(c.calls));
    EXPECT_EQ(ReadText(), original);
    // Hidden files are listed too, so a leftover whose name starts with a dot would show.
    EXPECT_EQ(QDir(QFileInfo(Path()).path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{"test.ini"});
  }
}

}  // namespace
