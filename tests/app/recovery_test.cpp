// Crash recovery: the unsaved document written beside the settings file from a snapshot,
// removed by a save, New and a normal exit; at start-up, pictures left by copies that crashed
// offered newest first, never those of a copy that is still running.
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <csignal>
#include <functional>

#include "app/recovery/recovery.h"
#include "app/recovery/recovery_schedule.h"
#include "documents/uNewImage.h"
#include "platform/io/image_io.h"
#include "platform/io/ora_codec.h"
#include "platform/io_test_support.h"
#include "platform/system/file_lock.h"
#include "support/form_fixture.h"

namespace {

constexpr int kBoundMs = 10000;

class RecoveryTest : public FormTest {
 protected:
  void SetUp() override {
    qputenv("TARNWICK_RECOVERY_DELAY_MS", "20");
    FormTest::SetUp();
    ASSERT_TRUE(WaitForStart());
  }
  void TearDown() override {
    FormTest::TearDown();
    qunsetenv("TARNWICK_RECOVERY_DELAY_MS");
  }

  QString Folder() const { return home() + "/.local/state/Vantrel/Tarnwick/recovery/"; }
  QString OwnFile() { return form().ARecovery->FilePath(); }
  // The recovery started: it took this copy's lock, after it offered what was left.
  bool WaitForStart() {
    return QTest::qWaitFor([&] { return QFileInfo::exists(OwnFile().chopped(4) + ".lock"); },
                           kBoundMs);
  }
  QStringList FolderFiles() const { return QDir(Folder()).entryList(QDir::Files); }

  // A change to the current layer: a filled square of colour at (10, 10).
  void Draw(QRgb color) { view().Layers().Current().Image.FillRect(QRect(10, 10, 20, 20), color); }
  QRgb DrawnPixel() { return view().Layers().Current().Image.Pixel(15, 15); }

  bool WaitForOwnFile(bool exists) {
    return QTest::qWaitFor([&] { return QFileInfo::exists(OwnFile()) == exists; }, kBoundMs);
  }
  // The pixel at (15, 15) of the recovery file's layer `layer`, after a finished write.
  QRgb RecoveredPixel(int layer) {
    const LoadResult file = ImageIO::Load(OwnFile(), false);
    EXPECT_TRUE(file.Ok) << file.Error.toStdString();
    if (!file.Ok || static_cast<int>(file.Layers.size()) <= layer) return 0;
    return file.Layers[static_cast<std::size_t>(layer)].Image.Pixel(15, 15);
  }

  // A picture left by a copy that is gone, written at the given time; three layers.
  QString LeftPicture(const QString& name, const QDateTime& written) {
    LayerStack layers;
    layers[0].Image = Bitmap(50, 40, qRgb(9, 8, 7));
    layers[0].Width = 50;
    layers[0].Height = 40;
    for (const char* layerName : {"Sketch", "Ink"}) {
      Layer& layer = layers[layers.LayersAdd(clBlack)];
      layer.Name = layerName;
      layer.Image = Bitmap(50, 40, qRgba(200, 100, 0, 128));
    }
    layers[1].Visible = false;
    const QString path = Folder() + name + ".ora";
    QString error;
    EXPECT_TRUE(ImageIO::SaveLayers(path, layers, IOParams(), &error)) << error.toStdString();
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadWrite));
    EXPECT_TRUE(file.setFileTime(written, QFileDevice::FileModificationTime));
    return path;
  }
  // Restarts the window, which offers what is in the folder.
  void Restart() {
    CloseForm();
    StartForm();
    ASSERT_TRUE(WaitForStart());
  }
  static QString Question(const QDateTime& written) {
    return "Recover the unsaved picture from " + QLocale().toString(written, QLocale::ShortFormat) +
           "?";
  }
};

TEST_F(RecoveryTest, TheUnsavedDocumentIsWrittenAndASaveNewAndANormalExitRemoveIt) {
  EXPECT_TRUE(QFileInfo(OwnFile()).fileName().startsWith(
      QString::number(QCoreApplication::applicationPid()) + "-"));
  EXPECT_FALSE(QFileInfo::exists(OwnFile())) << "nothing to recover before a change";

  Draw(qRgba(255, 0, 0, 255));
  ASSERT_TRUE(WaitForOwnFile(true)) << "the change was not written";
  form().ARecovery->WaitForWrite();
  EXPECT_EQ(RecoveredPixel(1), qRgba(255, 0, 0, 255));
  dialogs().QueueFileName(home() + "/saved.png");
  form().SaveAs1Click();
  EXPECT_FALSE(QFileInfo::exists(OwnFile())) << "Save As";

  Draw(qRgba(0, 255, 0, 255));
  ASSERT_TRUE(WaitForOwnFile(true));
  dialogs().QueueButton(MessageButton::No);  // the unsaved-changes question
  dialogs().QueueModal([](QDialog& shown) {
    auto& dialog = dynamic_cast<TFormNewImage&>(shown);
    dialog.Size128->setChecked(true);
    dialog.OKBtn->click();
  });
  form().New1Click();
  ASSERT_EQ(view().Layers()[0].Image.Width(), 128);
  EXPECT_FALSE(QFileInfo::exists(OwnFile())) << "New";

  Draw(qRgba(0, 0, 255, 255));
  ASSERT_TRUE(WaitForOwnFile(true));
  CloseForm();
  EXPECT_TRUE(FolderFiles().isEmpty()) << FolderFiles().join(", ").toStdString();
}

TEST_F(RecoveryTest, TheWriteHoldsTheDocumentAsItWasWhenTheSnapshotWasTaken) {
  Draw(qRgba(255, 0, 0, 255));
  form().ARecovery->WriteNow();
  // Drawing goes on while the worker encodes; the snapshot's tiles are not touched.
  Draw(qRgba(0, 0, 255, 255));
  form().ARecovery->WaitForWrite();
  EXPECT_EQ(RecoveredPixel(1), qRgba(255, 0, 0, 255));
  EXPECT_EQ(DrawnPixel(), qRgba(0, 0, 255, 255));
}

// A save and a recovery write would each hold a copy of the pixels: whether the write falls due
// during the save (its quiet time is far shorter than the save) or is under way when the save
// starts, none runs while the save writes.
TEST_F(RecoveryTest, NoWriteRunsWhileASaveWrites) {
  for (const bool underWay : {false, true}) {
    SCOPED_TRACE(underWay ? "under way at the start" : "falling due during the save");
    LayerStack& layers = view().Layers();
    for (int i = 0; i < layers.LayersCount(); ++i) {
      layers[i].Image.Resize(2048, 2048, i == 0 ? 0xFF808080 : 0x00000000);
      layers[i].Width = layers[i].Height = 2048;
    }
    Draw(qRgba(255, 0, 0, 128));
    if (underWay) form().ARecovery->WriteNow();
    int reports = 0;
    int whileWriting = 0;
    const QMetaObject::Connection watch = QObject::connect(&view(), &ImageView::Progress, [&] {
      ++reports;
      if (form().ARecovery->Writing()) ++whileWriting;
    });
    dialogs().QueueFileName(home() + "/saved.png");
    form().SaveAs1Click();
    QObject::disconnect(watch);
    EXPECT_GT(reports, 0);
    EXPECT_EQ(whileWriting, 0);
    EXPECT_FALSE(QFileInfo::exists(OwnFile()));
    form().ARecovery->WaitForWrite();
  }
}

TEST_F(RecoveryTest, EveryWriteHoldsTheDocumentThoughItTakesWhatDidNotChangeFromTheLast) {
  const struct {
    const char* step;
    std::function<void(LayerStack&)> change;
  } steps[] = {
      {"a stroke",
       [](LayerStack& l) { l.Current().Image.FillRect(QRect(10, 10, 20, 20), 0xFFFF0000); }},
      {"another stroke",
       [](LayerStack& l) { l.Current().Image.FillRect(QRect(60, 200, 9, 9), 0xFF0000FF); }},
      {"a stroke on the background",
       [](LayerStack& l) { l[0].Image.FillRect(QRect(0, 0, 5, 5), 0xFF00FF00); }},
      {"the file discarded, then a stroke",
       [this](LayerStack& l) {
         form().DiscardRecovery();
         l.Current().Image.FillRect(QRect(30, 30, 4, 4), 0xFF123456);
       }},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    s.change(view().Layers());
    form().ARecovery->WriteNow();
    form().ARecovery->WaitForWrite();
    const LoadResult file = ImageIO::Load(OwnFile(), true);
    ASSERT_TRUE(file.Ok) << file.Error.toStdString();
    const LayerStack& layers = view().Layers();
    ASSERT_EQ(file.Layers.size(), static_cast<std::size_t>(layers.LayersCount()));
    for (int i = 0; i < layers.LayersCount(); ++i)
      EXPECT_EQ(file.Layers[static_cast<std::size_t>(i)].Image.ToImage(), layers[i].Image.ToImage())
          << "layer " << i;
  }
}

// The recovery file holds the document: every layer and, for other readers, the merged image.
// Its background's entry as it is in the file.
QByteArray ExpectHoldsDocument(const QString& path, const LayerStack& layers) {
  const LoadResult file = ImageIO::Load(path, true);
  EXPECT_TRUE(file.Ok) << file.Error.toStdString();
  EXPECT_EQ(file.Layers.size(), static_cast<std::size_t>(layers.LayersCount()));
  for (int i = 0; i < layers.LayersCount() && file.Ok; ++i)
    EXPECT_EQ(file.Layers[static_cast<std::size_t>(i)].Image.ToImage(), layers[i].Image.ToImage())
        << "layer " << i;
  const QList<QByteArray> entries = ZipEntries(path, {"mergedimage.png", "data/layer0.png"});
  const QImage shown = oracodec::Composite(layers, layers[0].Image.Rect()).ToImage();
  EXPECT_EQ(MaxChannelDifference(QImage::fromData(entries[0], "PNG"), shown), 0);
  return entries[1];
}

// A picture of noise, which each zlib level compresses to other bytes.
Bitmap Noise(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  quint32 n = 7;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      n = n * 1103515245u + 12345u;
      image.setPixel(x, y, qRgb(x & 255, (y * 2) & 255, static_cast<int>(n >> 26)));
    }
  return Bitmap::FromImage(image.convertToFormat(QImage::Format_ARGB32));
}

// The first write after the document was saved as OpenRaster, or opened from such a file, takes
// from that file the very bytes of the layers that did not change, and holds the document. A
// file that was replaced, that went, or whose entry no longer has the checksum its archive
// states (its size and age kept) is taken from not at all, and the write still holds it.
TEST_F(RecoveryTest, TheFirstWriteAfterASaveOrAnOpenTakesFromThatFileWhatDidNotChange) {
  LoadResult picture;
  picture.Ok = true;
  picture.Image = Noise(300, 200);
  picture.Image.SetHasAlphaChannel(false);
  form().SetUpDocument(std::move(picture), home() + "/picture.png", "Drawing Layer %1");
  view().Layers()[1].Image.FillRect(QRect(100, 50, 40, 90), qRgba(0, 200, 0, 160));
  view().Params().PNG_Compression = 9;
  const QString saved = home() + "/picture.ora";
  dialogs().QueueFileName(saved);
  form().SaveAs1Click();
  const QByteArray background = ZipEntry(saved, "data/layer0.png");
  ASSERT_FALSE(background.isEmpty());
  const QString kept = home() + "/kept.ora";  // the saved file as it was, for each case
  ASSERT_TRUE(QFile::copy(saved, kept));
  const auto damage = [&] {
    const QFileInfo before(saved);
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const qsizetype at = bytes.indexOf(background);
    ASSERT_GT(at, 0);
    bytes[at + 200] = static_cast<char>(bytes[at + 200] ^ 0x55);
    ASSERT_TRUE(file.seek(0));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(before.lastModified(), QFileDevice::FileModificationTime));
  };
  const struct {
    const char* what;
    std::function<void()> afterOpen;  // null: the write follows the Save
    bool takes;
  } cases[] = {
      {"after the Save", nullptr, true},
      {"after the Open", [] {}, true},
      {"after the Open, the file replaced",
       [&] {
         LayerStack other;
         other[0].Image = Noise(30, 20);
         QString error;
         ASSERT_TRUE(ImageIO::SaveLayers(saved, other, IOParams(), &error));
       },
       false},
      {"after the Open, the file gone", [&] { QFile::remove(saved); }, false},
      {"after the Open, an entry damaged", damage, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.afterOpen) {
      QFile::remove(saved);
      ASSERT_TRUE(QFile::copy(kept, saved));
      form().OpenFile(saved);
      c.afterOpen();
    }
    view().Layers().Current().Image.FillRect(QRect(150, 80, 30, 30), qRgba(200, 0, 50, 128));
    form().ARecovery->WriteNow();
    form().ARecovery->WaitForWrite();
    EXPECT_EQ(ExpectHoldsDocument(OwnFile(), view().Layers()) == background, c.takes);
  }
}

TEST_F(RecoveryTest, AFailedWriteLeavesThePreviousFileWholeAndIsTriedAgain) {
  Draw(qRgba(255, 0, 0, 255));
  form().ARecovery->WriteNow();
  form().ARecovery->WaitForWrite();
  ASSERT_EQ(RecoveredPixel(1), qRgba(255, 0, 0, 255));
  const qint64 size = QFileInfo(OwnFile()).size();
  // Noise does not compress: the next write is larger than the file system now allows.
  view().Layers().Current().Image.MapPixels(
      [](QRgb* pixels, int count) {
        for (int i = 0; i < count; ++i) pixels[i] = qRgba(i * 97 % 251, i * 13 % 256, i % 7, 255);
      },
      true);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = static_cast<rlim_t>(size + 4096);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  form().ARecovery->WriteNow();
  form().ARecovery->WaitForWrite();
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(RecoveredPixel(1), qRgba(255, 0, 0, 255)) << "the previous write was damaged";
  EXPECT_EQ(FolderFiles().filter(".ora").size(), 1) << FolderFiles().join(", ").toStdString();
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        form().ARecovery->WaitForWrite();
        return QFileInfo(OwnFile()).size() > size + 4096;
      },
      kBoundMs))
      << "the failed write was not tried again";
}

TEST_F(RecoveryTest, YesOpensTheLeftPictureAsAnUntitledDocumentWithUnsavedChanges) {
  const QDateTime written = QDateTime::currentDateTime().addSecs(-3600);
  const QString left = LeftPicture("4242-1", written);
  dialogs().QueueButton(MessageButton::Yes);
  Restart();
  const std::vector<DialogQuestion> asked = dialogs().Asked(DialogKind::Message);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].Title, "Tarnwick");
  EXPECT_EQ(asked[0].Text, Question(written));
  EXPECT_EQ(asked[0].Icon, MessageIcon::Question);
  EXPECT_EQ(asked[0].Buttons,
            static_cast<int>(MessageButton::Yes) | static_cast<int>(MessageButton::No));

  const LayerStack& layers = view().Layers();
  ASSERT_EQ(layers.LayersCount(), 4);
  EXPECT_EQ(layers[0].Image.Pixel(5, 5), qRgb(9, 8, 7));
  EXPECT_EQ(layers[1].Name, "Sketch");
  EXPECT_FALSE(layers[1].Visible);
  EXPECT_EQ(layers[2].Name, "Ink");
  EXPECT_EQ(layers[2].Image.Pixel(5, 5), qRgba(200, 100, 0, 128));
  EXPECT_EQ(layers[3].Name, "Drawing Layer 4");
  EXPECT_EQ(form().AFileName, home() + "/Documents/Untitled.ora");
  EXPECT_TRUE(form().windowTitle().endsWith("Untitled.ora"));
  EXPECT_TRUE(form().HasUnsavedChanges());
  EXPECT_TRUE(form().Save1->isEnabled());
  // The picture is this copy's to keep safe now: the left file became its own.
  EXPECT_FALSE(QFileInfo::exists(left));
  EXPECT_FALSE(QFileInfo::exists(Folder() + "4242-1.lock"));
  ASSERT_TRUE(QFileInfo::exists(OwnFile()));
  EXPECT_EQ(ImageIO::Load(OwnFile(), false).Layers.size(), 3u);

  // The first write takes from the picture it opened what did not change.
  const QByteArray background = ZipEntry(OwnFile(), "data/layer0.png");
  Draw(qRgba(0, 0, 255, 100));
  form().ARecovery->WriteNow();
  form().ARecovery->WaitForWrite();
  EXPECT_EQ(ExpectHoldsDocument(OwnFile(), layers), background);
}

TEST_F(RecoveryTest, NoDeletesItAndAPictureOfARunningCopyIsNeverOffered) {
  const QDateTime now = QDateTime::currentDateTime();
  const QString older = LeftPicture("1001-1", now.addSecs(-7200));
  const QString newer = LeftPicture("1002-1", now.addSecs(-3600));
  const QString running = LeftPicture("1003-1", now.addSecs(-60));
  FileLock runningCopy(Folder() + "1003-1.lock");
  ASSERT_TRUE(runningCopy.TryLock());
  dialogs().QueueButton(MessageButton::No);
  dialogs().QueueButton(MessageButton::No);
  Restart();
  const std::vector<DialogQuestion> asked = dialogs().Asked(DialogKind::Message);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].Text, Question(now.addSecs(-3600))) << "the newest first";
  EXPECT_EQ(asked[1].Text, Question(now.addSecs(-7200)));
  EXPECT_FALSE(QFileInfo::exists(newer));
  EXPECT_FALSE(QFileInfo::exists(older));
  EXPECT_TRUE(QFileInfo::exists(running));
  EXPECT_FALSE(form().HasUnsavedChanges());
  EXPECT_TRUE(form().AFileName.endsWith("untitled.png"));
}

TEST_F(RecoveryTest, APictureThatCannotBeReadIsKeptAsideAndTheMessageSaysWhere) {
  const QString left = LeftPicture("4343-1", QDateTime::currentDateTime().addSecs(-60));
  QFile::resize(left, QFileInfo(left).size() / 2);  // a write cut short by the crash
  const QByteArray damaged = [&] {
    QFile file(left);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }();
  ASSERT_FALSE(damaged.isEmpty());
  dialogs().QueueButton(MessageButton::Yes);
  Restart();
  const QString kept = Folder() + "unreadable/4343-1.ora";
  const std::vector<DialogQuestion> errors = dialogs().Asked(DialogKind::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].Text.startsWith("Cannot open " + left + ": "))
      << errors[0].Text.toStdString();
  EXPECT_TRUE(errors[0].Text.endsWith("The picture is kept in " + kept))
      << errors[0].Text.toStdString();
  EXPECT_FALSE(QFileInfo::exists(left));
  EXPECT_FALSE(QFileInfo::exists(Folder() + "4343-1.lock"));
  QFile moved(kept);
  ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
  EXPECT_EQ(moved.readAll(), damaged);
  // Kept aside, it is not offered again.
  Restart();
  EXPECT_EQ(dialogs().Asked(DialogKind::Message).size(), 1u);
  EXPECT_TRUE(QFileInfo::exists(kept));
}

TEST(RecoveryScheduleTest, WritesAfterAQuietTimeOrWhenChangesGoOnButNeverTooOften) {
  constexpr qint64 kQuiet = 5000;
  constexpr qint64 kInterval = 60000;
  RecoverySchedule quiet(kQuiet, kInterval);
  quiet.Reset(100);
  EXPECT_FALSE(quiet.Due(kInterval)) << "no change";
  quiet.Observe(1, 0);
  quiet.Observe(2, 4000);
  EXPECT_FALSE(quiet.Due(8999)) << "each change starts the quiet time again";
  EXPECT_TRUE(quiet.Due(9000));

  // Changes every four seconds, never quiet for five: the oldest waits at most the interval.
  RecoverySchedule busy(kQuiet, kInterval);
  busy.Reset(100);
  for (qint64 at = 0; at < kInterval; at += 4000) {
    busy.Observe(static_cast<std::uint64_t>(at) + 1, at);
    EXPECT_FALSE(busy.Due(at)) << "at " << at;
  }
  busy.Observe(7, kInterval);
  EXPECT_TRUE(busy.Due(kInterval));

  busy.Writing(7, kInterval);
  EXPECT_FALSE(busy.Due(kInterval + kQuiet)) << "nothing new";
  busy.Observe(8, kInterval + 1000);
  EXPECT_FALSE(busy.Due(kInterval + 1000 + kQuiet)) << "too soon after the last write";
  EXPECT_TRUE(busy.Due(2 * kInterval));
  busy.Writing(8, 2 * kInterval);
  busy.WriteFailed(8);
  EXPECT_FALSE(busy.Due(2 * kInterval + kQuiet)) << "a failed write is spaced like the others";
  EXPECT_TRUE(busy.Due(3 * kInterval)) << "what failed is written again";
  busy.Reset(8);
  EXPECT_FALSE(busy.Due(4 * kInterval)) << "saved: nothing pending";
}

}  // namespace
