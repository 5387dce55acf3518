// An open through the window reads off the GUI thread: the window paints and ProgressBar1
// moves meanwhile, Esc or the Cancel button stops it and leaves the document as it was, and a
// file read only in part opens with one message and is never written over by Save.
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <set>

#include "platform/system/cursors.h"
#include "support/form_fixture.h"
#include "support/paints_under_hourglass.h"

namespace {

QByteArray Contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class OpenProgressTest : public FormTest {
 protected:
  // A textured PNG that is read in several bands.
  QString WriteLargePng(const QString& name) {
    QImage picture(1024, 640, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x)
        picture.setPixel(x, y, qRgb((x * 7) & 255, (y * 3) & 255, (x * y) & 255));
    const QString path = home() + "/" + name;
    EXPECT_TRUE(picture.save(path, "png"));
    return path;
  }

  QPushButton* CancelButton() {
    for (QPushButton* button : form().findChildren<QPushButton*>())
      if (button->accessibleName() == "Cancel the open" && button->isVisible()) return button;
    return nullptr;
  }
};

enum class Stop { Escape, CancelButton };
enum class Command { Open, RecentFile };

struct StopCase {
  Stop stop;
  Command command;
};

TEST_F(OpenProgressTest, AStoppedOpenLeavesTheDocumentAsItWas) {
  const QString path = WriteLargePng("large.png");
  const StopCase cases[] = {{Stop::Escape, Command::Open},
                            {Stop::CancelButton, Command::Open},
                            {Stop::Escape, Command::RecentFile},
                            {Stop::CancelButton, Command::RecentFile}};
  for (const StopCase& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.stop) << static_cast<int>(c.command));
    const QString name = form().AFileName;
    const QString caption = form().windowTitle();
    const int layers = view().LayersCount();
    const QRgb pixel = view().Layers()[0].Image.Pixel(0, 0);
    const QStringList recent = form().AMostRecentFiles;
    const int asked = dialogs().Count();
    bool stopped = false;
    const QMetaObject::Connection watch =
        QObject::connect(form().ProgressBar1, &QProgressBar::valueChanged, [&](int value) {
          if (stopped || value == 0) return;
          stopped = true;
          if (c.stop == Stop::Escape) {
            QTest::keyClick(&form(), Qt::Key_Escape);
            return;
          }
          QPushButton* cancel = CancelButton();
          ASSERT_NE(cancel, nullptr);
          QTest::mouseClick(cancel, Qt::LeftButton);
        });
    if (c.command == Command::Open) {
      dialogs().QueueFileName(path);
      form().Open1Click();
    } else {
      form().RecentFileClick(path);
    }
    QObject::disconnect(watch);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(dialogs().Count(), asked + (c.command == Command::Open ? 1 : 0)) << "no error";
    EXPECT_EQ(form().AFileName, name);
    EXPECT_EQ(form().windowTitle(), caption);
    EXPECT_EQ(view().LayersCount(), layers);
    EXPECT_EQ(view().Layers()[0].Image.Pixel(0, 0), pixel);
    EXPECT_EQ(form().AMostRecentFiles, recent);
    EXPECT_EQ(form().ProgressBar1->value(), 0);
    EXPECT_EQ(CancelButton(), nullptr);
    EXPECT_EQ(ScreenCursor(), crDefault);
  }
}

// What waits for the window while the open runs is handled: repaints are, and the bar moves.
TEST_F(OpenProgressTest, TheWindowPaintsAndTheBarMovesWhileAnOpenRuns) {
  const QString path = WriteLargePng("large.png");
  const PaintsUnderHourglass paints(form().ProgressBar1);
  std::vector<int> positions;
  bool cancelShown = true;
  QObject::connect(form().ProgressBar1, &QProgressBar::valueChanged, [&](int value) {
    positions.push_back(value);
    if (value > 0 && value < 100) cancelShown = cancelShown && CancelButton() != nullptr;
  });
  form().ProgressBar1->update();
  dialogs().QueueFileName(path);
  form().Open1Click();
  EXPECT_EQ(form().AFileName, path);
  EXPECT_EQ(view().Layers()[0].Image.Width(), 1024);
  EXPECT_GT(paints.count, 0);
  EXPECT_TRUE(cancelShown);
  const std::set<int> between(positions.begin(), positions.end());
  EXPECT_GE(std::count_if(between.begin(), between.end(), [](int p) { return p > 0; }), 3);
  ASSERT_FALSE(positions.empty());
  EXPECT_EQ(positions.back(), 0);
}

// A half-copied file opens with the part that could be read, says so once, and Save asks for
// a new name, so that the original stays as it is.
TEST_F(OpenProgressTest, AFileReadInPartSaysSoOnceAndSaveAsksForAName) {
  const QByteArray whole = Contents(WriteLargePng("whole.png"));
  const QString path = home() + "/half.png";
  QFile half(path);
  ASSERT_TRUE(half.open(QIODevice::WriteOnly));
  half.write(whole.left(whole.size() / 2));
  half.close();
  const QByteArray damaged = Contents(path);
  for (const Command command : {Command::Open, Command::RecentFile}) {
    SCOPED_TRACE(static_cast<int>(command));
    const std::size_t messages = dialogs().Asked(DialogKind::Message).size();
    if (command == Command::Open) {
      dialogs().QueueFileName(path);
      form().Open1Click();
    } else {
      form().RecentFileClick(path);
    }
    const std::vector<DialogQuestion> asked = dialogs().Asked(DialogKind::Message);
    ASSERT_EQ(asked.size(), messages + 1);
    EXPECT_EQ(asked.back().Title, "Open");
    EXPECT_EQ(asked.back().Text, "The file is damaged: only part of the picture could be read.");
    EXPECT_EQ(form().AFileName, path);
    EXPECT_EQ(form().windowTitle(), form().CaptionFor(path));
    EXPECT_TRUE(form().AMostRecentFiles.contains(path));
    const Bitmap& background = view().Layers()[0].Image;
    EXPECT_EQ(background.Alpha(10, 0), 255);
    EXPECT_EQ(background.Alpha(10, background.Height() - 1), 0);
  }
  const QString copy = home() + "/copy.png";
  dialogs().QueueFileName(copy);
  form().Save1Click();
  EXPECT_EQ(dialogs().Asked(DialogKind::SaveFile).size(), 1u);
  EXPECT_EQ(Contents(path), damaged);
  EXPECT_TRUE(QFile::exists(copy));
  EXPECT_EQ(form().AFileName, copy);
  form().Save1Click();  // the copy is the document's own file: written without a question
  EXPECT_EQ(dialogs().Asked(DialogKind::SaveFile).size(), 1u);
}

}  // namespace
