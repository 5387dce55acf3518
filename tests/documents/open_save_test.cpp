// Open, Save and Save As through the window, with scripted file dialogs.
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPushButton>
#include <QSlider>
#include <QTreeWidget>

#include "platform/controls/errors.h"
#include "platform/controls/status_bar.h"

#include "platform/io/image_io.h"
#include "platform/system/cursors.h"
#include "support/form_fixture.h"

namespace {

// The helpers keep their files under home(). Tests queue the file name before they call the
// command, because Open and Save As ask for it while they run.
class OpenSaveTest : public FormTest {
 protected:
  QString Path(const QString& name) const { return home() + "/" + name; }

  // Written with QImage and not with the form's own Save, so the open tests do not depend on the
  // save code.
  QString WritePng(const QString& name, const QImage& image) {
    const QString path = Path(name);
    EXPECT_TRUE(image.save(path, "png"));
    return path;
  }

  // A document of the given layers (bottom first), all of the background's size.
  void MakeDocument(const std::vector<QImage>& images, int bits, int samples) {
    LayerStack& layers = view().Layers();
    // Clearing leaves one layer, which becomes the background. That is why the loop fills index 0
    // directly and adds a layer only from the second image on.
    layers.LayersClear(clWhite);
    for (std::size_t i = 0; i < images.size(); ++i) {
      if (i > 0) layers.LayersAdd(clWhite);
      layers[static_cast<int>(i)].Image = Bitmap::FromImage(images[i]);
      // Width and Height are fields apart from the bitmap, so they are set to match whenever the
      // image is replaced.
      layers[static_cast<int>(i)].Width = images[i].width();
      layers[static_cast<int>(i)].Height = images[i].height();
    }
    view().Params().BitsPerSample = bits;
    view().Params().SamplesPerPixel = samples;
  }

  // Converting to ARGB32 lets tests compare pixels the same way whatever format the file has. If
  // the file could not be read, the result is a null image.
  QImage SaveAsAndReadBack(const QString& name) {
    dialogs().QueueFileName(Path(name));
    form().SaveAs1Click();
    return QImage(Path(name)).convertToFormat(QImage::Format_ARGB32);
  }

  // 6 x 4, so x runs from 0 to 5 and y from 0 to 3; the tests use (0, 3) and (5, 0) as corners.
  static QImage Filled(QRgb argb) {
    QImage image(6, 4, QImage::Format_ARGB32);
    image.fill(argb);
    return image;
  }
};

TEST_F(OpenSaveTest, OpenBuildsTheTwoLayerDocumentFromTheFile) {
  const QString path = WritePng("picture.png", Filled(qRgba(10, 20, 30, 128)));
  dialogs().QueueFileName(path);
  form().Open1Click();
  ASSERT_EQ(view().LayersCount(), 2);
  EXPECT_EQ(view().Layers()[0].Name, "Background");
  EXPECT_EQ(view().Layers()[0].Image.Pixel(3, 2), qRgba(10, 20, 30, 128));
  // Open names the upper layer "Drawing Layer 2", where New names it "Layer 2".
  EXPECT_EQ(view().Layers()[1].Name, "Drawing Layer 2");
  EXPECT_EQ(view().Layers()[1].Image.Alpha(0, 0), 0);
  EXPECT_EQ(view().LayersCurrent(), 1);
  EXPECT_EQ(form().AFileName, path);
  EXPECT_EQ(form().windowTitle(), form().CaptionFor(path));
  EXPECT_EQ(view().Params().FileType, 8);
  // Checks two values in one: 8 bits x 10 + 4 samples = 84.
  EXPECT_EQ(view().Params().BitsPerSample * 10 + view().Params().SamplesPerPixel, 84);
  EXPECT_TRUE(form().AMostRecentFiles.contains(path));
  EXPECT_EQ(form().ALastFolder, home());
}

TEST_F(OpenSaveTest, LoadsTheBackgroundOnlyWhenTheFileReads) {
  struct Case {
    QString file;
    bool ok;
    int samples;
  };
  const QString png = QStringLiteral(TARNWICK_TESTDATA "/pngsuite/png/");
  // Two files that load, with and without alpha, then one that cannot be decoded and one that is
  // not there. samples is not looked at for the last two.
  const Case cases[] = {{png + "basn6a08.png", true, 4},
                        {png + "basn2c08.png", true, 3},
                        {png + "xcrn0g04.png", false, 0},
                        {png + "missing.png", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    // A copy, not a reference, so it still holds the old file name after the load has been tried.
    const IOParams before = view().Params();
    const int width = view().Layers()[0].Image.Width();
    QString error;
    try {
      // Called directly and not through a command, so the exception arrives here and its text can
      // be checked.
      form().LoadDocument(c.file);
    } catch (const AppError& e) {
      error = e.Message();
    }
    EXPECT_EQ(error.isEmpty(), c.ok);
    // A failed load must not have touched the picture or the file name, which requires the file to
    // be read before anything is replaced.
    if (!c.ok) {
      EXPECT_TRUE(error.contains(c.file));
      EXPECT_EQ(view().Layers()[0].Image.Width(), width);
      EXPECT_EQ(view().Params().FileName, before.FileName);
      continue;
    }
    const Layer& background = view().Layers()[0];
    EXPECT_EQ(background.Image.Width(), 32);
    EXPECT_EQ(background.Width, 32);
    EXPECT_EQ(view().Params().FileName, c.file);
    EXPECT_EQ(view().Params().FileType, 8);
    EXPECT_EQ(view().Params().SamplesPerPixel, c.samples);
    EXPECT_EQ(background.Image.HasAlphaChannel(), c.samples == 4);
  }
}

TEST_F(OpenSaveTest, UnreadableFileLeavesTheDocumentAsItWas) {
  QFile broken(Path("broken.png"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("not an image at all");
  broken.close();
  const QString name = form().AFileName;
  const QString caption = form().windowTitle();
  const QRgb pixel = view().Layers()[0].Image.Pixel(0, 0);
  const int layers = view().LayersCount();
  dialogs().QueueFileName(broken.fileName());
  // Through RunGuarded the failure is expected to end as an error dialog recorded by dialogs().
  RunGuarded([&] { form().Open1Click(); });
  ASSERT_EQ(dialogs().Questions().back().Kind, DialogKind::Error);
  EXPECT_TRUE(dialogs().LastText().startsWith("Cannot open " + broken.fileName() + ": "));
  EXPECT_EQ(form().AFileName, name);
  EXPECT_EQ(form().windowTitle(), caption);
  EXPECT_EQ(view().LayersCount(), layers);
  EXPECT_EQ(view().Layers()[0].Image.Pixel(0, 0), pixel);
  // A file enters the recent list only once it has opened.
  EXPECT_FALSE(form().AMostRecentFiles.contains(broken.fileName()));
}

TEST_F(OpenSaveTest, ThirtyTwoBitFlattenMergesLowestFirstAndKeepsTheCornerColour) {
  QImage background = Filled(qRgba(0, 0, 255, 255));
  QImage middle = Filled(qRgba(0, 0, 0, 0));
  middle.setPixel(1, 1, qRgba(255, 0, 0, 255));
  QImage top = Filled(qRgba(0, 0, 0, 0));
  top.setPixel(1, 1, qRgba(0, 255, 0, 255));  // over the red: the lowest is merged first
  // Half-transparent green over opaque blue: 255 x 128 / 255 gives a green of 128, with 1 allowed
  // for rounding, and the result is opaque.
  top.setPixel(2, 1, qRgba(0, 255, 0, 128));
  MakeDocument({background, middle, top}, 8, 4);
  const QImage saved = SaveAsAndReadBack("flat.png");
  ASSERT_FALSE(saved.isNull());
  EXPECT_EQ(saved.pixel(1, 1), qRgba(0, 255, 0, 255));
  EXPECT_EQ(qAlpha(saved.pixel(2, 1)), 255);
  EXPECT_NEAR(qGreen(saved.pixel(2, 1)), 128, 1);
  // A save never keys the corner colour out: the blue stays, opaque, everywhere.
  EXPECT_EQ(saved.pixel(0, 3), qRgba(0, 0, 255, 255));
  EXPECT_EQ(saved.pixel(5, 0), qRgba(0, 0, 255, 255));
  // Save As flattens the open document too, not just the file, and the layer list follows.
  EXPECT_EQ(view().LayersCount(), 1);
  EXPECT_EQ(form().ListView1->topLevelItemCount(), 1);
}

TEST_F(OpenSaveTest, TransparentCornerIsNotKeyedAndRealAlphaSurvives) {
  QImage background = Filled(qRgba(0, 0, 255, 255));
  // (0, 3) is the bottom-left corner. Its alpha of 0 must be saved as it is and must not make the
  // other blue pixels transparent.
  background.setPixel(0, 3, qRgba(0, 0, 255, 0));
  QImage drawing = Filled(qRgba(0, 0, 0, 0));
  drawing.setPixel(4, 1, qRgba(200, 0, 0, 90));
  MakeDocument({background, drawing}, 8, 4);
  const QImage saved = SaveAsAndReadBack("corner.png");
  EXPECT_EQ(saved.pixel(5, 0), qRgba(0, 0, 255, 255));
  EXPECT_EQ(qAlpha(saved.pixel(0, 3)), 0);
  EXPECT_EQ(qAlpha(saved.pixel(4, 1)), 255);
  // Red 200 at alpha 90 over blue gives about 200 x 90 / 255 = 70, so 60 leaves room for rounding
  // while still requiring a real blend.
  EXPECT_GT(qRed(saved.pixel(4, 1)), 60);
}

TEST_F(OpenSaveTest, TwentyFourBitFlattenIsOpaque) {
  QImage drawing = Filled(qRgba(0, 0, 0, 0));
  drawing.setPixel(2, 2, qRgba(255, 255, 0, 255));
  MakeDocument({Filled(qRgba(9, 9, 9, 255)), drawing}, 8, 3);
  const QImage saved = SaveAsAndReadBack("flat24.png");
  // The picture read back is always ARGB32 and so has an alpha channel, which means this comes
  // down to the pixel being opaque.
  EXPECT_FALSE(saved.hasAlphaChannel() && qAlpha(saved.pixel(0, 3)) != 255);
  // qRgb sets alpha to 255, so this checks the opacity as well as the colour.
  EXPECT_EQ(saved.pixel(2, 2), qRgb(255, 255, 0));
  EXPECT_EQ(saved.pixel(0, 3), qRgb(9, 9, 9));
}

TEST_F(OpenSaveTest, FailedSaveAsKeepsNameCaptionUndoAndLayers) {
  MakeDocument({Filled(qRgba(1, 2, 3, 255)), Filled(qRgba(0, 0, 0, 0))}, 8, 4);
  form().RecordUndo("Draw ");
  view().Doc().Modified = true;
  const QString name = form().AFileName;
  const QString caption = form().windowTitle();
  // The proc file system lets nobody create a file there, so the write fails even when the tests
  // run as root.
  dialogs().QueueFileName("/proc/tarnwick-cannot-write.png");
  RunGuarded([&] { form().SaveAs1Click(); });
  ASSERT_EQ(dialogs().Questions().back().Kind, DialogKind::Error);
  EXPECT_TRUE(dialogs().LastText().contains("/proc/tarnwick-cannot-write.png: "));
  EXPECT_EQ(form().AFileName, name);
  EXPECT_EQ(form().windowTitle(), caption);
  EXPECT_EQ(view().Proc().UndoCount(), 1);
  EXPECT_TRUE(view().Doc().Modified);
  // Still two layers: the flattening that belongs to a save must not stay in the document when the
  // write fails.
  EXPECT_EQ(view().LayersCount(), 2);
}

TEST_F(OpenSaveTest, CancelledSaveOptionsChangeNothing) {
  MakeDocument({Filled(qRgba(1, 2, 3, 255))}, 8, 3);
  form().RecordUndo("Draw ");
  const QString name = form().AFileName;
  dialogs().QueueFileName(Path("single.jpg"));
  // The empty optional cancels the JPEG options, which are asked for after the file name. By then
  // a name has been chosen, yet neither the file nor the document's name may change.
  dialogs().QueueSaveOptions(std::nullopt);
  form().SaveAs1Click();
  EXPECT_FALSE(QFile::exists(Path("single.jpg")));
  EXPECT_EQ(form().AFileName, name);
  EXPECT_EQ(view().Proc().UndoCount(), 1);
}

TEST_F(OpenSaveTest, SaveAsThenSaveWriteAndKeepTheUndoHistory) {
  MakeDocument({Filled(qRgba(1, 2, 3, 255))}, 8, 3);
  SaveOptions options;
  options.JpegQuality = 90;
  dialogs().QueueFileName(Path("single.jpg"));
  dialogs().QueueSaveOptions(options);
  form().SaveAs1Click();
  ASSERT_TRUE(QFile::exists(Path("single.jpg")));
  EXPECT_EQ(form().AFileName, Path("single.jpg"));
  // The quality chosen in the options is kept in the document's parameters.
  EXPECT_EQ(view().Params().JPEG_Quality, 90);
  EXPECT_EQ(form().StatusBar1->PanelText(1), "single.jpg");
  form().RecordUndo("Draw ");
  view().Doc().Modified = true;
  // Replaces the saved picture with an empty file. Save writes only where the document's file
  // exists, and reading 6 x 4 back afterwards shows that it really wrote again.
  QFile::remove(Path("single.jpg"));
  QFile(Path("single.jpg")).open(QIODevice::WriteOnly);
  // No answer is queued, so Save has to do without the name and options dialogs.
  form().Save1Click();
  EXPECT_FALSE(view().Doc().Modified);
  // Saving clears the modified flag but leaves the undo entry in place.
  EXPECT_EQ(view().Proc().UndoCount(), 1);
  EXPECT_EQ(QImage(Path("single.jpg")).size(), QSize(6, 4));
}

TEST_F(OpenSaveTest, RecentFileOpenBuildsTheTwoLayerDocumentAndFollowsTheFitToggle) {
  const QString path = WritePng("recent.png", Filled(qRgba(40, 50, 60, 255)));
  for (const bool fit : {false, true}) {
    // Set before the open, which applies the toggle to the new document. With fit on, TrackBar1 is
    // disabled and the zoom of this 6 x 4 picture is something other than 100.
    form().Fit1->setChecked(fit);
    form().RecentFileClick(path);
    ASSERT_EQ(view().LayersCount(), 2);
    const Layer& background = view().Layers()[0];
    const Layer& drawing = view().Layers()[1];
    EXPECT_EQ(background.Name, "Background");
    EXPECT_EQ(background.Image.Pixel(5, 3), qRgba(40, 50, 60, 255));
    EXPECT_FALSE(background.VisibleBox);
    EXPECT_EQ(drawing.Name, "Drawing Layer 2");
    EXPECT_EQ(drawing.Image.Alpha(5, 3), 0);
    EXPECT_EQ(QSize(drawing.Width, drawing.Height), QSize(6, 4));
    EXPECT_TRUE(drawing.VisibleBox && drawing.Selectable);
    EXPECT_EQ(view().LayersCurrent(), 1);
    EXPECT_EQ(form().ListView1->currentItem(), form().ListView1->topLevelItem(1));
    EXPECT_EQ(form().AFileName, path);
    EXPECT_EQ(form().windowTitle(), form().CaptionFor(path));
    EXPECT_TRUE(view().Params().BMP_HandleTransparency);
    EXPECT_EQ(form().TrackBar1->isEnabled(), !fit) << "fit " << fit;
    EXPECT_EQ(view().Zoom() == 100, !fit) << "fit " << fit;
    EXPECT_EQ(ScreenCursor(), crDefault);
  }
  // Neither open asked anything, including the second, which replaced the document opened by the
  // first.
  EXPECT_EQ(dialogs().Count(), 0);
}

TEST_F(OpenSaveTest, RecentFileThatIsGoneOrUnreadableChangesNothing) {
  QFile broken(Path("broken.png"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("not an image at all");
  broken.close();
  struct Case {
    QString path;
    bool reported;
  };
  // A file that is gone changes nothing and says nothing; one that exists but cannot be read
  // reports an error. The old state is taken again for each case.
  for (const Case& c : {Case{Path("gone.png"), false}, Case{broken.fileName(), true}}) {
    const QString name = form().AFileName;
    const QString caption = form().windowTitle();
    const QRgb pixel = view().Layers()[0].Image.Pixel(0, 0);
    const int layers = view().LayersCount();
    const int rows = form().ListView1->topLevelItemCount();
    const int asked = dialogs().Count();
    RunGuarded([&] { form().RecentFileClick(c.path); });
    if (c.reported) {
      ASSERT_EQ(dialogs().Count(), asked + 1);
      EXPECT_EQ(dialogs().Questions().back().Kind, DialogKind::Error);
      EXPECT_TRUE(dialogs().LastText().startsWith("Cannot open " + c.path + ": "));
    } else {
      EXPECT_EQ(dialogs().Count(), asked) << "a file that is gone is passed over silently";
    }
    EXPECT_EQ(form().AFileName, name);
    EXPECT_EQ(form().windowTitle(), caption);
    EXPECT_EQ(view().LayersCount(), layers);
    EXPECT_EQ(view().Layers()[0].Image.Pixel(0, 0), pixel);
    EXPECT_EQ(form().ListView1->topLevelItemCount(), rows);
    EXPECT_EQ(ScreenCursor(), crDefault);
  }
}

// The layer names, positions and sizes are those stored in the files (readable with any PSD
// reader); the background keeps the document's own name.
struct PsdCase {
  const char* file;
  bool byRecentOpen;  // else Open with the PSD layer switches already on
  QStringList names;
  // An empty rectangle means that layer 1 does not come from the file, and the position check is
  // skipped.
  QRect secondLayer;  // position and bitmap size of layer 1 when it comes from the file
};

void PrintTo(const PsdCase& c, std::ostream* os) {
  *os << c.file << (c.byRecentOpen ? " by the recent-file open" : " by Open");
}

// WithParamInterface is used because OpenSaveTest already derives from testing::Test;
// TestWithParam would bring in that base a second time.
class PsdLayersTest : public OpenSaveTest, public ::testing::WithParamInterface<PsdCase> {};

TEST_P(PsdLayersTest, TheFilesLayersReplaceTheDocumentsOwn) {
  const PsdCase c = GetParam();
  const QString path = QString(TARNWICK_TESTDATA) + "/psd/" + c.file;
  // A reference, so the check after the open sees the values the open left behind.
  IOParams& params = view().Params();
  if (c.byRecentOpen) {
    // The switches are not set on this path: opening a recent file has to turn them on itself.
    form().RecentFileClick(path);
  } else {
    params.PSD_LoadLayers = params.PSD_ReplaceLayers = true;
    dialogs().QueueFileName(path);
    form().Open1Click();
  }
  EXPECT_TRUE(params.PSD_LoadLayers && params.PSD_ReplaceLayers);
  QStringList names;
  for (int i = 0; i < view().LayersCount(); ++i) names << view().Layers()[i].Name;
  // The file's layers are followed by one new drawing layer numbered by its place: third after two
  // layers from the file, second after one.
  EXPECT_EQ(names, c.names);
  EXPECT_EQ(form().ListView1->topLevelItemCount(), c.names.size());
  // The two ways of opening select different layers. With three layers the recent-file open picks
  // index 1 and Open picks the topmost, index 2.
  EXPECT_EQ(view().LayersCurrent(), c.byRecentOpen ? 1 : c.names.size() - 1);
  if (c.secondLayer.isEmpty()) return;
  const Layer& second = view().Layers()[1];
  EXPECT_EQ(QRect(second.PosX, second.PosY, second.Image.Width(), second.Image.Height()),
            c.secondLayer);
}

INSTANTIATE_TEST_SUITE_P(
    Files, PsdLayersTest,
    ::testing::Values(
        PsdCase{
            "2layers.psd", true, {"Background", "Слой", "Drawing Layer 3"}, QRect(8, 4, 85, 46)},
        PsdCase{
            "2layers.psd", false, {"Background", "Слой", "Drawing Layer 3"}, QRect(8, 4, 85, 46)},
        PsdCase{"1layer.psd", true, {"Background", "Drawing Layer 2"}, QRect()}),
    [](const ::testing::TestParamInfo<PsdCase>& row) {
      // Gives names such as "2layers_recent". The extension is cut off because GoogleTest does not
      // accept a dot, and the suffix keeps the two rows for the same file apart.
      return QString(row.param.file).section('.', 0, 0).toStdString() +
             (row.param.byRecentOpen ? "_recent" : "_open");
    });

TEST(FitTextToWidth, ShortensTheEndOrTheMiddleOfAPath) {
  const QFont font("DejaVu Sans", 9);
  const QFontMetrics metrics(font);
  const QString path = "/home/someone/a/rather/long/folder/name/for/pictures/holiday.png";
  // Room for the whole file name and 60 pixels more: too little for the full path, but enough for
  // the middle form to keep the name intact.
  const int width = metrics.horizontalAdvance("holiday.png") + 60;
  const QString end = TForm1::FitTextToWidth(false, path, font, width);
  const QString middle = TForm1::FitTextToWidth(true, path, font, width);
  EXPECT_TRUE(end.startsWith("/home") && end.endsWith("…")) << end.toStdString();
  EXPECT_TRUE(middle.contains("…") && middle.endsWith("/holiday.png")) << middle.toStdString();
  // The ellipsis counts towards the width, and a text exactly as wide as the limit is accepted.
  for (const QString& text : {end, middle}) EXPECT_LE(metrics.horizontalAdvance(text), width);
  EXPECT_EQ(TForm1::FitTextToWidth(true, "short", font, 500), "short");
  // An empty text stays empty even at width 0, and no ellipsis is added.
  EXPECT_EQ(TForm1::FitTextToWidth(false, "", font, 0), "");
}

}  // namespace
