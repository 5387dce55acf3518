// What a save writes, read back with ImageMagick: the picture as the view shows it.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include "platform/io_test_support.h"
#include "support/form_fixture.h"

namespace {

class SaveFidelityTest : public FormTest {
 protected:
  QString Path(const QString& name) const { return home() + "/" + name; }

  void Open(const QString& path) {
    dialogs().QueueFileName(path);
    form().Open1Click();
    ASSERT_EQ(form().AFileName, path);
  }
};

// A save composes and writes; it never keys a colour out. A white corner and white islands of
// an opaque picture stay opaque, in the file and on the screen.
TEST_F(SaveFidelityTest, SaveKeepsAnOpaquePictureWithAWhiteCornerOpaque) {
  QImage picture(40, 30, QImage::Format_ARGB32);
  picture.fill(qRgba(255, 255, 255, 255));
  for (int y = 5; y < 25; ++y) {
    for (int x = 5; x < 35; ++x) picture.setPixel(x, y, qRgba(20, 60, 200, 255));
  }
  picture.setPixel(20, 15, qRgba(255, 255, 255, 255));  // a white island far from the corner
  const QString path = Path("logo.png");
  ASSERT_TRUE(picture.save(path));
  Open(path);
  view().Layers()[1].Image.SetPixel(10, 10, qRgba(255, 0, 0, 255));
  view().Doc().Modified = true;
  form().Save1Click();
  const QImage saved = ReadBackWithImageMagick(path);
  ASSERT_EQ(saved.size(), QSize(40, 30));
  for (const QPoint p : {QPoint(0, 29), QPoint(0, 0), QPoint(20, 15), QPoint(7, 7)}) {
    EXPECT_EQ(qAlpha(saved.pixel(p)), 255) << p.x() << "," << p.y();
    EXPECT_EQ(view().Layers()[0].Image.Alpha(p.x(), p.y()), 255) << p.x() << "," << p.y();
  }
  EXPECT_EQ(saved.pixel(20, 15), qRgba(255, 255, 255, 255));
  EXPECT_EQ(saved.pixel(10, 10), qRgba(255, 0, 0, 255));
}

// Hidden layers are not in the file, at 32 bits as at 24.
TEST_F(SaveFidelityTest, HiddenLayersAreLeftOutAtEveryDepth) {
  for (const int samples : {4, 3}) {
    SCOPED_TRACE(samples);
    LayerStack& layers = view().Layers();
    layers[0].Image.Fill(qRgba(0, 0, 255, 255));
    layers[1].Image.Fill(qRgba(255, 0, 0, 255));
    layers[1].Visible = false;
    view().Params().SamplesPerPixel = samples;
    const QString name = Path(QString("hidden%1.png").arg(samples));
    dialogs().QueueFileName(name);
    form().SaveAs1Click();
    const QImage saved = ReadBackWithImageMagick(name);
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.pixel(3, 3), qRgba(0, 0, 255, 255));
    form().LoadDocument(name);
  }
}

// A file's own layers keep their size and place, so the document shows and saves the file's
// composite.
TEST_F(SaveFidelityTest, ALayeredPsdOpensWithItsLayersInPlaceAndSavesItsComposite) {
  const QString psd = QStringLiteral(TARNWICK_TESTDATA "/psd/2layers.psd");
  form().RecentFileClick(psd);
  ASSERT_GE(view().LayersCount(), 3);
  const Layer& upper = view().Layers()[1];
  EXPECT_EQ(QRect(upper.PosX, upper.PosY, upper.Width, upper.Height), QRect(8, 4, 85, 46));
  const QImage composite = ReadBackWithImageMagick(psd);
  ASSERT_EQ(composite.size(), QSize(101, 55));
  view().Params().SamplesPerPixel = 4;
  const QString png = Path("composite.png");
  dialogs().QueueFileName(png);
  form().SaveAs1Click();
  const QImage saved = ReadBackWithImageMagick(png);
  ASSERT_EQ(saved.size(), composite.size());
  int worst = 0;
  for (int y = 0; y < saved.height(); ++y) {
    for (int x = 0; x < saved.width(); ++x) {
      const QRgb a = saved.pixel(x, y);
      const QRgb b = composite.pixel(x, y);
      for (const int d :
           {qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b), qAlpha(a) - qAlpha(b)})
        worst = std::max(worst, std::abs(d));
    }
  }
  EXPECT_LE(worst, 2);
}

// Saved at 32 bits through the window, a picture with transparency keeps it in every format
// that holds it, as ImageMagick reads the file: every alpha level in TGA, BMP and TIFF,
// transparent below 128 in GIF; the file holds what the document shows afterwards.
TEST_F(SaveFidelityTest, TransparencySurvivesASaveForAnotherReader) {
  struct Case {
    const char* name;
    bool binary;
  };
  for (const Case c : {Case{"clear.gif", true}, Case{"clear.tga", false}, Case{"clear.bmp", false},
                       Case{"clear.tif", false}}) {
    SCOPED_TRACE(c.name);
    const QRgb colours[] = {qRgb(200, 30, 30), qRgb(20, 160, 40), qRgb(10, 20, 220),
                            qRgb(250, 250, 250)};
    const int alphas[] = {0, 60, 127, 128, 200, 255};
    QImage background(40, 30, QImage::Format_ARGB32);
    for (int y = 0; y < background.height(); ++y)
      for (int x = 0; x < background.width(); ++x)
        background.setPixel(
            x, y,
            (colours[(x / 10) % 4] & 0xFFFFFFu) | static_cast<QRgb>(alphas[(y / 5) % 6]) << 24);
    LayerStack& layers = view().Layers();
    layers[0].Image = Bitmap::FromImage(background);
    layers[1].Image = Bitmap(40, 30, 0u);
    layers[1].Image.FillRect(QRect(5, 5, 10, 20), qRgba(255, 255, 0, 255));
    for (int i = 0; i < 2; ++i) {
      layers[i].Width = 40;
      layers[i].Height = 30;
    }
    view().Params().BitsPerSample = 8;
    view().Params().SamplesPerPixel = 4;
    const QString path = Path(c.name);
    dialogs().QueueFileName(path);
    form().SaveAs1Click();
    ASSERT_EQ(view().LayersCount(), 1);
    QImage shown = view().Layers()[0].Image.ToImage();
    for (int y = 0; c.binary && y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x)
        shown.setPixel(x, y,
                       qAlpha(shown.pixel(x, y)) < 128 ? 0u : shown.pixel(x, y) | 0xFF000000u);
    const QImage saved = ReadBackWithImageMagick(path);
    EXPECT_EQ(MaxChannelDifference(saved, shown), 0);
    EXPECT_EQ(qAlpha(saved.pixel(25, 2)), 0);
    EXPECT_EQ(qAlpha(saved.pixel(25, 22)), c.binary ? 255 : 200);
    form().LoadDocument(path);
  }
}

// Save on a document that was never saved asks where to save it, as Save As does.
TEST_F(SaveFidelityTest, SaveOfANeverSavedDocumentRunsSaveAs) {
  ASSERT_FALSE(QFile::exists(form().AFileName));
  const QString name = Path("first.png");
  dialogs().QueueFileName(name);
  form().Save1Click();
  ASSERT_EQ(dialogs().Asked(DialogKind::SaveFile).size(), 1u);
  EXPECT_TRUE(QFile::exists(name));
  EXPECT_EQ(form().AFileName, name);
}

// The options dialog asks what the format takes, and is not shown when it takes nothing.
TEST_F(SaveFidelityTest, TheSaveOptionsFitTheFormat) {
  view().LayersRemove(1);
  struct Case {
    const char* name;
    bool shown, quality, compression;
  };
  const Case cases[] = {{"a.jpg", true, true, false},   {"a.webp", true, true, false},
                        {"a.png", true, false, true},   {"a.tif", true, false, true},
                        {"a.bmp", false, false, false}, {"a.gif", false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = dialogs().Asked(DialogKind::SaveOptions).size();
    dialogs().QueueFileName(Path(c.name));
    form().SaveAs1Click();
    const SaveOptions& asked = dialogs().LastSaveOptions();
    const bool shown = dialogs().Asked(DialogKind::SaveOptions).size() > before;
    EXPECT_EQ(shown, c.shown);
    if (shown) {
      EXPECT_EQ(asked.AsksQuality, c.quality);
      EXPECT_EQ(asked.AsksCompression, c.compression);
    }
    EXPECT_TRUE(QFile::exists(Path(c.name)));
  }
}

// The file dialogs start in the folder last used, else in the Documents folder.
TEST_F(SaveFidelityTest, FileDialogsStartInTheLastFolderUsed) {
  dialogs().QueueFileName(QString());
  form().Open1Click();
  EXPECT_EQ(dialogs().Questions().back().Text, home() + "/Documents/");
  QDir(home()).mkpath("pictures");
  QImage picture(8, 8, QImage::Format_RGB32);
  picture.fill(Qt::green);
  const QString path = home() + "/pictures/p.png";
  ASSERT_TRUE(picture.save(path));
  Open(path);
  dialogs().QueueFileName(QString());
  form().SaveAs1Click();
  EXPECT_EQ(dialogs().Questions().back().Text, home() + "/pictures");
}

TEST_F(SaveFidelityTest, TheFileCommandsHaveTheStandardShortcuts) {
  const struct {
    QAction* action;
    QKeySequence keys;
  } cases[] = {{form().New2, QKeySequence::New},
               {form().Open2, QKeySequence::Open},
               {form().Save2, QKeySequence::Save},
               {form().SaveAs2, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
               {form().Exit1, QKeySequence(Qt::CTRL | Qt::Key_Q)},
               {form().Undo2, QKeySequence::Undo},
               {form().Redo2, QKeySequence(Qt::CTRL | Qt::Key_Y)}};
  for (const auto& c : cases)
    EXPECT_TRUE(c.action->shortcuts().contains(c.keys)) << c.action->text().toStdString();
}

}  // namespace

namespace {
// A turned layer is written as the view shows it: a bar across the middle of the drawing
// layer, turned a quarter, is saved upright.
TEST_F(SaveFidelityTest, ATurnedLayerIsSavedAsShown) {
  Layer& drawing = view().Layers()[1];
  const int w = drawing.Image.Width();
  const int h = drawing.Image.Height();
  const QPoint centre(w / 2, h / 2);
  drawing.Image.FillRect(QRect(centre.x() - 20, centre.y() - 2, 40, 4), qRgba(255, 0, 0, 255));
  drawing.Rotate = 90;
  view().Params().SamplesPerPixel = 4;
  const QString name = Path("turned.png");
  dialogs().QueueFileName(name);
  form().SaveAs1Click();
  const QImage saved = ReadBackWithImageMagick(name);
  ASSERT_EQ(saved.size(), QSize(w, h));
  EXPECT_EQ(saved.pixel(centre + QPoint(0, -15)), qRgba(255, 0, 0, 255));
  EXPECT_EQ(saved.pixel(centre + QPoint(0, 15)), qRgba(255, 0, 0, 255));
  EXPECT_EQ(qAlpha(saved.pixel(centre + QPoint(-15, 0))), 0);
  EXPECT_EQ(qAlpha(saved.pixel(centre + QPoint(15, 0))), 0);
}
}  // namespace
