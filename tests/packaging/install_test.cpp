// Installing into a staging folder (DESTDIR), as a package build does: every file lands under
// it, the desktop entry offers the program for every type it reads, and the desktop's own
// validators accept the entry and the metainfo.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "platform/io/mime_types.h"

namespace {

const QString kAppId = QStringLiteral("org.vantrel.Tarnwick");

struct Output {
  int exitCode = -1;
  QString text;  // standard output and error together
};

Output RunProgram(const QString& program, const QStringList& args,
                  const QString& destdir = QString()) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  if (!destdir.isEmpty()) env.insert("DESTDIR", destdir);
  process.setProcessEnvironment(env);
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, args);
  Output out;
  if (!process.waitForFinished(60000)) return out;
  out.text = QString::fromUtf8(process.readAll());
  if (process.exitStatus() == QProcess::NormalExit) out.exitCode = process.exitCode();
  return out;
}

class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(destdir_.isValid());
    const Output install =
        RunProgram(TARNWICK_CMAKE_COMMAND, {"--install", TARNWICK_BUILD_DIR}, destdir_.path());
    ASSERT_EQ(install.exitCode, 0) << install.text.toStdString();
  }

  // An installed file's path under the staging folder, relative to the prefix.
  QString Installed(const QString& relative) const {
    return QDir(destdir_.path() + TARNWICK_INSTALL_PREFIX).filePath(relative);
  }
  QString DesktopEntry() const { return Installed("share/applications/" + kAppId + ".desktop"); }
  QString Metainfo() const { return Installed("share/metainfo/" + kAppId + ".metainfo.xml"); }

  // The value of a key of the desktop entry's main group.
  QString EntryValue(const QString& key) const {
    QFile file(DesktopEntry());
    if (!file.open(QIODevice::ReadOnly)) return QString();
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n'))
      if (line.startsWith(key + '=')) return line.mid(key.size() + 1);
    return QString();
  }

 private:
  QTemporaryDir destdir_;
};

TEST_F(InstallTest, PutsTheProgramItsEntryIconsAndMetainfoUnderTheStagingFolder) {
  const QFileInfo program(Installed("bin/tarnwick"));
  EXPECT_TRUE(program.isFile() && program.isExecutable());
  EXPECT_TRUE(QFileInfo(DesktopEntry()).isFile());
  QFile metainfo(Metainfo());
  ASSERT_TRUE(metainfo.open(QIODevice::ReadOnly));
  // Software centres find the program's entry through this.
  EXPECT_TRUE(metainfo.readAll().contains(
      QString("<launchable type=\"desktop-id\">" + kAppId + ".desktop</launchable>").toUtf8()));
  EXPECT_TRUE(
      QFileInfo(Installed("share/icons/hicolor/scalable/apps/" + kAppId + ".svg")).isFile());
  const QImage png(Installed("share/icons/hicolor/256x256/apps/" + kAppId + ".png"));
  ASSERT_EQ(png.size(), QSize(256, 256));
  // Rendered, not blank: the icon's frame fills the middle.
  EXPECT_EQ(qAlpha(png.pixel(128, 128)), 255);
  EXPECT_EQ(qAlpha(png.pixel(0, 0)), 0);
}

TEST_F(InstallTest, DesktopEntryOpensEveryReadableTypeWithTheProgram) {
  EXPECT_EQ(EntryValue("Exec"), "tarnwick %F");
  EXPECT_EQ(EntryValue("Icon"), kAppId);
  const QStringList types = EntryValue("MimeType").split(';', Qt::SkipEmptyParts);
  EXPECT_EQ(types, formats::ReadableMimeTypes());
  for (const char* wanted : {"image/png", "image/jpeg", "image/gif", "image/bmp", "image/tiff",
                             "image/x-tga", "image/vnd.adobe.photoshop", "image/webp"})
    EXPECT_TRUE(types.contains(wanted)) << wanted;
}

TEST_F(InstallTest, DesktopEntryAndMetainfoPassTheirValidators) {
  const QString desktopValidator = QStandardPaths::findExecutable("desktop-file-validate");
  const QString appstream = QStandardPaths::findExecutable("appstreamcli");
  if (desktopValidator.isEmpty() || appstream.isEmpty())
    GTEST_SKIP() << "desktop-file-validate (desktop-file-utils) or appstreamcli (appstream) "
                    "is not installed";
  const Output entry = RunProgram(desktopValidator, {DesktopEntry()});
  EXPECT_EQ(entry.exitCode, 0) << entry.text.toStdString();
  // Warnings and hints count too: a clean entry is the aim.
  EXPECT_EQ(entry.text.trimmed(), QString()) << entry.text.toStdString();
  const Output metainfo = RunProgram(appstream, {"validate", "--no-net", Metainfo()});
  EXPECT_EQ(metainfo.exitCode, 0) << metainfo.text.toStdString();
}

}  // namespace
