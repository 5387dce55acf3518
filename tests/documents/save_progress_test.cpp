// A save through the window runs off the GUI thread: the hourglass and ProgressBar1 show its
// progress, the window keeps painting and takes no input meanwhile, and a failure comes back
// as the error box's message.
#include <QDir>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <set>

#include "platform/controls/errors.h"
#include "platform/controls/speed_button.h"
#include "platform/io_test_support.h"
#include "platform/system/cursors.h"
#include "support/form_fixture.h"
#include "support/paints_under_hourglass.h"

namespace {

class SaveProgressTest : public FormTest {
 protected:
  // A picture large enough to be written in several bands: 1024 x 640 with texture.
  void MakeLargeDocument() {
    QImage picture(1024, 640, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x)
        picture.setPixel(x, y, qRgb((x * 7) & 255, (y * 3) & 255, (x * y) & 255));
    LayerStack& layers = view().Layers();
    for (int i = 0; i < layers.LayersCount(); ++i) {
      layers[i].Image = i == 0 ? Bitmap::FromImage(picture) : Bitmap(1024, 640, 0u);
      layers[i].Width = 1024;
      layers[i].Height = 640;
    }
    layers[1].Image.FillRect(QRect(100, 100, 300, 200), qRgba(255, 0, 0, 128));
    view().Fit();
    view().Update();
  }

  void SaveAs(const QString& path) {
    dialogs().QueueFileName(path);
    form().SaveAs1Click();
  }
};

// The bar advances while the save runs, the hourglass showing all along; afterwards it is
// back at 0 and the cursor is the normal one.
TEST_F(SaveProgressTest, ALongSaveShowsTheHourglassAndAdvancesTheProgressBar) {
  MakeLargeDocument();
  std::vector<int> positions;
  bool hourglassThroughout = true;
  QObject::connect(form().ProgressBar1, &QProgressBar::valueChanged, [&](int value) {
    positions.push_back(value);
    hourglassThroughout = hourglassThroughout && ScreenCursor() == crHourGlass;
  });
  for (const char* name : {"large.png", "large.bmp"}) {
    SCOPED_TRACE(name);
    positions.clear();
    SaveAs(home() + "/" + name);
    ASSERT_TRUE(QFile::exists(home() + "/" + name));
    ASSERT_FALSE(positions.empty());
    EXPECT_TRUE(hourglassThroughout);
    const std::set<int> between(positions.begin(), positions.end() - 1);
    EXPECT_GE(std::count_if(between.begin(), between.end(), [](int p) { return p > 0; }), 3);
    EXPECT_GE(*std::max_element(positions.begin(), positions.end()), 90);
    EXPECT_EQ(positions.back(), 0);
    EXPECT_EQ(form().ProgressBar1->value(), 0);
    EXPECT_EQ(ScreenCursor(), crDefault);
  }
}

// What waits for the window while the save runs is handled then: repaints and timers are,
// input is refused, so that the document and the file stay what the user saved.
TEST_F(SaveProgressTest, TheWindowPaintsButTakesNoInputWhileTheSaveRuns) {
  MakeLargeDocument();
  QTest::mouseClick(form().Draw1, Qt::LeftButton);
  // The window paints at most once a screen frame: a frame after its last paint, the first
  // paint the save's loop is asked for runs at once, however quickly the save then ends.
  QTest::qWait(40);
  const PaintsUnderHourglass paints(form().ProgressBar1);
  bool timerDuringSave = false;
  QTimer::singleShot(0, [&] { timerDuringSave = ScreenCursor() == crHourGlass; });
  form().ProgressBar1->update();
  QWidget* canvas = view().viewport();
  const QPoint at = ScreenOf(600, 500);
  QCoreApplication::postEvent(
      canvas,
      new QMouseEvent(QEvent::MouseButtonPress, QPointF(at), canvas->mapToGlobal(QPointF(at)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
  const QRgb before = view().Layers()[0].Image.Pixel(600, 500);
  const QString path = home() + "/painted.png";
  SaveAs(path);
  QCoreApplication::processEvents();
  EXPECT_GT(paints.count, 0);
  EXPECT_TRUE(timerDuringSave);
  ASSERT_EQ(view().LayersCount(), 1);
  EXPECT_EQ(view().Layers()[0].Image.Pixel(600, 500), before) << "no dab was drawn";
  EXPECT_EQ(MaxChannelDifference(ReadBackWithImageMagick(path), view().Layers()[0].Image.ToImage()),
            0);
}

// The worker's failure is reported as a save's is, and the document stays as it was.
TEST_F(SaveProgressTest, AFailedSaveIsReportedAndLeavesTheDocument) {
  MakeLargeDocument();
  view().Doc().Modified = true;
  const QString path = home() + "/missing folder/large.png";
  dialogs().QueueFileName(path);
  RunGuarded([&] { form().SaveAs1Click(); });
  ASSERT_EQ(dialogs().Asked(DialogKind::Error).size(), 1u);
  EXPECT_TRUE(
      dialogs().LastText().startsWith("Cannot save " + QDir::toNativeSeparators(path) + ": "))
      << dialogs().LastText().toStdString();
  EXPECT_GT(dialogs().LastText().size(), ("Cannot save " + path + ": ").size());
  EXPECT_EQ(view().LayersCount(), 2);
  EXPECT_TRUE(view().Doc().Modified);
  EXPECT_EQ(form().ProgressBar1->value(), 0);
  EXPECT_EQ(ScreenCursor(), crDefault);
}

}  // namespace
