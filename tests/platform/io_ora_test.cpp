// OpenRaster files: layers written and read back as they were, the archive as other programs
// read it (Python's zipfile, ImageMagick), files of other programs, and broken or hostile files
// refused with the path and the reason.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <functional>

#include "platform/io/file_head.h"
#include "platform/io/format_registry.h"
#include "platform/io/image_io.h"
#include "platform/io/ora_codec.h"
#include "platform/io_test_support.h"
#include "support/magick_read_back.h"

namespace {

// The canvas is twice as wide as it is high, which fixes the thumbnail size checked later: 600 x
// 300 scaled to a longest side of 256 gives 256 x 128.
constexpr int kCanvasWidth = 600;
constexpr int kCanvasHeight = 300;
// ElementTree replaces a namespace prefix by its URI in braces, so an attribute of our own appears
// in the report under this string plus its local name. The URI has to be the one that StackOf
// declares.
const char kOwn[] = "{urn:x-tarnwick:openraster}";

// Every channel depends on the position, so a shifted, swapped or flipped picture shows up as a
// pixel difference. With alpha, the values wrap at 256: pixel (0, 0) is fully transparent, and
// (10, 10) is (10, 10, 100) with alpha 40.
QImage Gradient(int width, int height, bool alpha) {
  QImage image(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.setPixel(x, y, qRgba(x & 255, y & 255, (x * y) & 255, alpha ? (x * 3 + y) & 255 : 255));
  return image;
}

// Three layers: an opaque background without an alpha channel, a smaller layer placed off the
// origin at opacity 50 % with varied alpha, and a hidden layer over everything.
LayerStack ThreeLayers() {
  // A new stack already has layer 0, which becomes the background here; LayersAdd gives the index
  // of each further layer.
  LayerStack layers;
  layers[0].Image = Bitmap::FromImage(Gradient(kCanvasWidth, kCanvasHeight, false));
  // The source is ARGB32 although all its pixels are opaque, so the flag is cleared explicitly.
  // The round trip compares this flag as well as the pixels.
  layers[0].Image.SetHasAlphaChannel(false);
  layers[0].Width = kCanvasWidth;
  layers[0].Height = kCanvasHeight;
  // The returned reference lets the caller set the one property that differs. It is used within
  // the same statement and not kept across the next add.
  const auto add = [&](const QString& name, const QImage& image, int x, int y) -> Layer& {
    Layer& layer = layers[layers.LayersAdd(clBlack)];
    layer.Name = name;
    layer.Image = Bitmap::FromImage(image);
    layer.Width = image.width();
    layer.Height = image.height();
    layer.PosX = x;
    layer.PosY = y;
    return layer;
  };
  // The layer covers x 250 to 349 and y 120 to 199, so it lies wholly inside the canvas and leaves
  // (10, 10) to the background alone.
  add("Offset", Gradient(100, 80, true), 250, 120).Opacity = 0.5;
  QImage red(kCanvasWidth, kCanvasHeight, QImage::Format_ARGB32);
  red.fill(qRgba(255, 0, 0, 200));
  // The name holds the characters that XML must escape in an attribute, so a writer that puts
  // names in unescaped fails on this layer. Red at alpha 200 over the whole canvas would also tint
  // every pixel if the layer were shown by mistake.
  add("Hidden <&> \"layer\"", red, 0, 0).Visible = false;
  return layers;
}

// A code of -1 stands for a program that did not start, crashed or ran out of time, so a check for
// 0 covers those cases too.
struct Process {
  int code = -1;
  QByteArray out;
  QByteArray err;
};

Process RunProgram(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  Process result;
  // The wait is in milliseconds, two minutes in all, and also fails when the program could not be
  // started. The result then keeps code -1 and empty output, and the destructor of QProcess ends a
  // program that is still running.
  if (!p.waitForFinished(120000)) return result;
  result.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  result.out = p.readAllStandardOutput();
  result.err = p.readAllStandardError();
  return result;
}

// What Python's zipfile and ElementTree find in the archive; the PNGs are extracted to out.
const char kReport[] = R"(
import json, sys, zipfile, xml.etree.ElementTree as ET
z = zipfile.ZipFile(sys.argv[1])
root = ET.fromstring(z.read("stack.xml"))
stacks = root.findall("stack")
print(json.dumps({
    "bad": z.testzip(),
    "entries": [{"name": i.filename, "stored": i.compress_type == zipfile.ZIP_STORED,
                 "extra": len(i.extra), "offset": i.header_offset} for i in z.infolist()],
    "mimetype": z.read("mimetype").decode("ascii"),
    "root": root.tag, "w": root.get("w"), "h": root.get("h"), "stacks": len(stacks),
    "children": [c.tag for c in stacks[0]],
    "layers": [dict(layer.attrib) for layer in stacks[0]],
}))
for name in z.namelist():
    if name.endswith(".png"):
        z.extract(name, sys.argv[2])
)";

// With -c, Python puts the arguments after the script into sys.argv from index 1: the archive,
// then the directory for the PNGs, which extract creates as needed. A failed run is recorded but
// not fatal, since a function that returns a value cannot use ASSERT; the caller then gets an
// empty object.
QJsonObject Report(const QString& ora, const QString& out) {
  const Process p = RunProgram("python3", {"-c", kReport, ora, out});
  EXPECT_EQ(p.code, 0) << p.err.toStdString();
  return QJsonDocument::fromJson(p.out).object();
}

// PNG is lossless, so no difference at all is tolerated, in colour or in alpha.
void ExpectSamePixels(const QImage& actual, const Bitmap& expected) {
  EXPECT_EQ(MaxChannelDifference(actual, expected.ToImage()), 0);
}

// Each test gets a temporary directory of its own, removed with the fixture, so the same file
// names can be used in several tests.
class OraTest : public ::testing::Test {
 protected:
  QString Path(const QString& name) const { return dir_.filePath(name); }
  // Returns the path even when saving failed: the failure is recorded here with its message, and
  // the later load or report then fails as well.
  QString Saved(const LayerStack& layers, const QString& name = "picture.ora") {
    QString error;
    EXPECT_TRUE(ImageIO::SaveLayers(Path(name), layers, IOParams(), &error)) << error.toStdString();
    return Path(name);
  }
  QTemporaryDir dir_;
};

// Loaded layers are numbered like those of the stack, bottom first, so index i means the same
// layer on both sides.
TEST_F(OraTest, LayersComeBackWithTheirNamesPlacesVisibilityOpacityAndOrder) {
  const LayerStack layers = ThreeLayers();
  const LoadResult back = ImageIO::Load(Saved(layers), false);
  ASSERT_TRUE(back.Ok) << back.Error.toStdString();
  EXPECT_EQ(back.FileType, formats::kOra);
  // Only the product is checked: 32 bits for a pixel, however they are divided into samples.
  EXPECT_EQ(back.BitsPerSample * back.SamplesPerPixel, 32);
  ASSERT_EQ(back.Layers.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const LoadedLayer& loaded = back.Layers[static_cast<std::size_t>(i)];
    const Layer& layer = layers[i];
    SCOPED_TRACE(layer.Name.toStdString());
    EXPECT_EQ(loaded.Name, layer.Name);
    EXPECT_EQ(QPoint(loaded.PosX, loaded.PosY), QPoint(layer.PosX, layer.PosY));
    EXPECT_EQ(loaded.Visible, layer.Visible);
    // 0.5 has an exact binary form, so the value must survive the trip through the text of
    // stack.xml unchanged.
    EXPECT_DOUBLE_EQ(loaded.Opacity, layer.Opacity);
    EXPECT_EQ(loaded.Image.HasAlphaChannel(), layer.Image.HasAlphaChannel());
    ExpectSamePixels(loaded.Image.ToImage(), layer.Image);
  }
  // The composite is what the visible layers show: the hidden red is not in it.
  ASSERT_EQ(back.Image.Rect(), QRect(0, 0, kCanvasWidth, kCanvasHeight));
  // Only the background and the hidden red cover (10, 10), so equality here shows that the hidden
  // layer was left out.
  EXPECT_EQ(back.Image.Pixel(10, 10), layers[0].Image.Pixel(10, 10));
  // The point (260, 130) is pixel (10, 10) of the upper layer: (10, 10, 100) with alpha 40, halved
  // by the opacity. Over the background's (4, 130, 8) that lowers green from 130 to about 121, so
  // an equal pixel would mean that the layer is missing.
  EXPECT_NE(back.Image.Pixel(260, 130), layers[0].Image.Pixel(260, 130));
}

// Python and ImageMagick do the reading here, so an error that our writer and reader share cannot
// cancel itself out.
TEST_F(OraTest, OtherProgramsReadTheArchiveAsOpenRasterDescribesIt) {
  const LayerStack layers = ThreeLayers();
  const QString ora = Saved(layers);
  const QString out = Path("extracted");
  const QJsonObject report = Report(ora, out);
  EXPECT_TRUE(report["bad"].isNull())
      << "a damaged entry: " << report["bad"].toString().toStdString();

  // "mimetype" first, stored, without extra fields, so the type is at a fixed place.
  const QJsonArray entries = report["entries"].toArray();
  ASSERT_FALSE(entries.isEmpty());
  // zipfile lists the entries in the order of the central directory, which need not be their order
  // in the file. The header offset of 0 below is what shows that this entry really starts the
  // archive.
  const QJsonObject first = entries[0].toObject();
  EXPECT_EQ(first["name"].toString(), "mimetype");
  EXPECT_TRUE(first["stored"].toBool());
  EXPECT_EQ(first["extra"].toInt(), 0);
  EXPECT_EQ(first["offset"].toInt(), 0);
  EXPECT_EQ(report["mimetype"].toString(), "image/openraster");
  QStringList names;
  for (const QJsonValue& e : entries) names << e.toObject()["name"].toString();
  EXPECT_TRUE(names.contains("stack.xml"));
  EXPECT_TRUE(names.contains("mergedimage.png"));
  EXPECT_TRUE(names.contains("Thumbnails/thumbnail.png"));

  EXPECT_EQ(report["root"].toString(), "image");
  EXPECT_EQ(report["w"].toString(), QString::number(kCanvasWidth));
  EXPECT_EQ(report["h"].toString(), QString::number(kCanvasHeight));
  EXPECT_EQ(report["stacks"].toInt(), 1);
  EXPECT_EQ(report["children"].toArray().size(), 3);
  for (const QJsonValue& child : report["children"].toArray()) EXPECT_EQ(child.toString(), "layer");

  // The top layer first; every layer with its src, name, x, y, opacity and visibility.
  const QJsonArray stacked = report["layers"].toArray();
  ASSERT_EQ(stacked.size(), 3);
  for (int row = 0; row < 3; ++row) {
    // The report lists the top layer first and the stack has it last, so row 0 is compared with
    // layer 2 and row 2 with layer 0.
    const Layer& layer = layers[2 - row];
    const QJsonObject a = stacked[row].toObject();
    SCOPED_TRACE(layer.Name.toStdString());
    EXPECT_EQ(a["name"].toString(), layer.Name);
    EXPECT_EQ(a["x"].toString().toInt(), layer.PosX);
    EXPECT_EQ(a["y"].toString().toInt(), layer.PosY);
    EXPECT_DOUBLE_EQ(a["opacity"].toString().toDouble(), layer.Opacity);
    EXPECT_EQ(a["visibility"].toString(), layer.Visible ? "visible" : "hidden");
    // In ThreeLayers each display size equals the bitmap's size, so the attribute for it must be
    // left out.
    EXPECT_FALSE(a.contains(QString(kOwn) + "width")) << "the display size is the bitmap's";
    const QString src = a["src"].toString();
    // Fatal, because only entries that the archive really holds were extracted, and the next step
    // opens the PNG under this name.
    ASSERT_TRUE(names.contains(src)) << src.toStdString();
    const QImage png = ReadBackWithImageMagick(QDir(out).filePath(src));
    ASSERT_FALSE(png.isNull()) << src.toStdString();
    ExpectSamePixels(png, layer.Image);
  }
  const QImage merged = ReadBackWithImageMagick(QDir(out).filePath("mergedimage.png"));
  ASSERT_EQ(merged.size(), QSize(kCanvasWidth, kCanvasHeight));
  EXPECT_EQ(merged.pixel(10, 10), layers[0].Image.Pixel(10, 10));
  const QImage thumbnail = ReadBackWithImageMagick(QDir(out).filePath("Thumbnails/thumbnail.png"));
  // Both sides shrink by the same factor, 256 / 600, which makes the height 300 * 256 / 600 = 128.
  EXPECT_EQ(thumbnail.size(), QSize(256, 128));
}

TEST_F(OraTest, ADisplaySizeAndARotationOfOurOwnComeBackAndAStoredPngStaysAsItIs) {
  LayerStack layers = ThreeLayers();
  // The bitmap stays 100 x 80 and only its display size changes, to twice the width and half the
  // height, so a mix-up of the two sizes or the two directions is noticed.
  layers[1].Width = 200;
  layers[1].Height = 40;
  layers[1].Rotate = 30;
  const QString ora = Saved(layers);
  // With three layers, row 1 is the middle one whether counted from the top or the bottom, so it
  // matches layers[1] without the reversal needed elsewhere.
  const QJsonObject top = Report(ora, Path("x"))["layers"].toArray()[1].toObject();
  EXPECT_EQ(top[QString(kOwn) + "width"].toString(), "200");
  EXPECT_EQ(top[QString(kOwn) + "rotate"].toString(), "30");
  const LoadResult back = ImageIO::Load(ora, false);
  ASSERT_TRUE(back.Ok) << back.Error.toStdString();
  EXPECT_EQ(back.Layers[1].Width, 200);
  EXPECT_EQ(back.Layers[1].Height, 40);
  EXPECT_DOUBLE_EQ(back.Layers[1].Rotate, 30);
  // The bitmap comes back at its own 100 x 80, not at the displayed 200 x 40: scaling and rotation
  // stay properties of the layer and do not wear down its pixels.
  EXPECT_EQ(back.Layers[1].Image.Rect(), QRect(0, 0, 100, 80));
}

// The picture as a reader that knows only OpenRaster's own attributes renders it: each
// visible layer's PNG at its x and y, its alpha times its opacity, source-over, bottom first
// (the stack lists the top first), over transparency.
QImage ComposeStandardLayers(const QJsonObject& report, const QString& extracted) {
  // The canvas takes its size from the report alone, so nothing that only our own reader knows
  // gets into the result.
  QImage canvas(report["w"].toString().toInt(), report["h"].toString().toInt(),
                QImage::Format_ARGB32);
  canvas.fill(0);
  const QJsonArray layers = report["layers"].toArray();
  // Counts from size - 1 down to 0, which goes from the bottom layer to the top one; an empty list
  // runs no step, as the test comes before the decrement takes effect in the body.
  for (qsizetype i = layers.size(); i-- > 0;) {
    const QJsonObject a = layers[i].toObject();
    // A layer without the attribute gives an empty string here and is drawn.
    if (a["visibility"].toString() == "hidden") continue;
    const QImage png = ReadBackWithImageMagick(QDir(extracted).filePath(a["src"].toString()));
    const QPoint at(a["x"].toString().toInt(), a["y"].toString().toInt());
    const double opacity = a["opacity"].toString().toDouble();
    for (int y = 0; y < png.height(); ++y) {
      for (int x = 0; x < png.width(); ++x) {
        const QPoint p = at + QPoint(x, y);
        // A layer may reach beyond the canvas, and a turned one may start at a negative place;
        // those pixels are cut off.
        if (!canvas.rect().contains(p)) continue;
        const QRgb s = png.pixel(x, y);
        const QRgb d = canvas.pixel(p);
        const double sa = qAlpha(s) / 255.0 * opacity;
        const double da = qAlpha(d) / 255.0;
        const double oa = sa + da * (1 - sa);
        // Where both the layer and the canvas are transparent there is no colour to compute, and
        // the division in mix would be by zero.
        if (oa <= 0) continue;
        // The colours are not premultiplied, so each is weighted by its alpha and the sum divided
        // by the resulting alpha. An opaque 200 at opacity 0.5 over an opaque 100 gives (100 + 50)
        // / 1 = 150; over a transparent canvas it stays 200, and the stored alpha is 127.5 rounded
        // to 128.
        const auto mix = [&](int sc, int dc) {
          return static_cast<int>(std::lround((sc * sa + dc * da * (1 - sa)) / oa));
        };
        canvas.setPixel(p, qRgba(mix(qRed(s), qRed(d)), mix(qGreen(s), qGreen(d)),
                                 mix(qBlue(s), qBlue(d)), static_cast<int>(std::lround(oa * 255))));
      }
    }
  }
  return canvas;
}

// A program that ignores our own attributes must still show the turned layer correctly, so the
// archive needs an already rendered picture of it beside the values that keep it editable.
TEST_F(OraTest, OtherProgramsShowTurnedAndScaledLayersAsWeDo) {
  LayerStack layers = ThreeLayers();
  layers[1].Width = 200;
  layers[1].Height = 40;
  layers[1].Rotate = 30;
  layers[1].Opacity = 1.0;
  const QString ora = Saved(layers);
  const QString out = Path("extracted");
  const QJsonObject report = Report(ora, out);
  const QJsonObject turned = report["layers"].toArray()[1].toObject();
  // A 200 x 40 rectangle turned by 30 degrees spans about 193.2 x 134.6, and toAlignedRect rounds
  // outwards to whole pixels. The standard x, y and PNG size must describe this box, not the
  // layer's own position and size.
  const QRect box = layers[1].DocumentBounds().toAlignedRect();
  EXPECT_EQ(turned["x"].toString().toInt(), box.x());
  EXPECT_EQ(turned["y"].toString().toInt(), box.y());
  const QImage shown = ReadBackWithImageMagick(QDir(out).filePath(turned["src"].toString()));
  EXPECT_EQ(shown.size(), box.size());

  const LoadResult back = ImageIO::Load(ora, false);
  ASSERT_TRUE(back.Ok) << back.Error.toStdString();
  const QImage ours = back.Image.ToImage();
  // One step of difference is allowed because the helper rounds colour and alpha to 8 bits after
  // each layer. The merged image, compared next, gets no such allowance.
  EXPECT_LE(MaxChannelDifference(ComposeStandardLayers(report, out), ours), 1);
  EXPECT_LE(
      MaxChannelDifference(ReadBackWithImageMagick(QDir(out).filePath("mergedimage.png")), ours),
      0);
  // And we read it back editable: the bitmap, its place, display size and rotation.
  const LoadedLayer& layer = back.Layers[1];
  // The position is the layer's own again, not the corner of the box that the standard x and y
  // hold.
  EXPECT_EQ(QPoint(layer.PosX, layer.PosY), QPoint(layers[1].PosX, layers[1].PosY));
  EXPECT_EQ(QSize(layer.Width, layer.Height), QSize(200, 40));
  EXPECT_DOUBLE_EQ(layer.Rotate, 30);
  // The original bitmap returns unchanged although src names the turned picture, so a later save
  // starts from the original pixels and not from a resampled copy.
  ExpectSamePixels(layer.Image.ToImage(), layers[1].Image);
}

// n opaque 1 x 1 layers over a 40 x 30 background, each shown at `shown`.
LayerStack SmallLayers(int n, QSize shown = QSize(1, 1)) {
  // n counts the background: SmallLayers(2) is the background and one small layer, and the loop
  // therefore starts at 1.
  LayerStack layers;
  layers[0].Image = Bitmap(40, 30, qRgb(10, 20, 30));
  layers[0].Width = 40;
  layers[0].Height = 30;
  for (int i = 1; i < n; ++i) {
    Layer& layer = layers[layers.LayersAdd(clBlack)];
    layer.Image = Bitmap(1, 1, qRgb(i & 255, 0, 0));
    // The display size may differ from the 1 x 1 bitmap, which lets a test raise the cost of
    // composing without adding bitmap pixels.
    layer.Width = shown.width();
    layer.Height = shown.height();
  }
  return layers;
}

// Writer and reader have to agree on each limit, otherwise a document could be saved that cannot
// be opened again. Small limits passed as arguments keep the pixel cases cheap.
TEST_F(OraTest, WhatTheWriterWritesAtEachLimitOpensAndOnePastItIsRefusedByBoth) {
  const long long canvas = 40 * 30;
  const oracodec::Limits real;
  oracodec::Limits pixels;  // the background and one 1 x 1 layer
  // This makes 1201 pixels: SmallLayers(2) has 1200 + 1 and just fits, SmallLayers(3) has 1202 and
  // does not.
  pixels.MaxBitmapPixels = canvas + 1;
  oracodec::Limits composed;                      // the canvas and one layer shown at 20 x 10
  // This makes 2600 pixels: 1200 for the canvas, 1200 for the background and 200 for a layer shown
  // at 20 x 10. Shown at 21 x 10, the layer brings the sum to 2610.
  composed.MaxComposedPixels = 2 * canvas + 200;  // the canvas, the background on it, a layer
  const struct {
    const char* what;
    oracodec::Limits limits;
    LayerStack atLimit;
    LayerStack pastLimit;
    const char* reason;
  } cases[] = {
      {"layers", real, SmallLayers(real.MaxLayers), SmallLayers(real.MaxLayers + 1), "1000 layers"},
      {"bitmap pixels", pixels, SmallLayers(2), SmallLayers(3), "too large together"},
      {"composed pixels", composed, SmallLayers(2, QSize(20, 10)), SmallLayers(2, QSize(21, 10)),
       "too large together"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Calls the codec directly so that the limits can be chosen. The file is closed when the
    // lambda returns, so its bytes are on disk before Read opens it by name.
    const auto write = [&](const LayerStack& layers, const oracodec::Limits& limits,
                           const QString& name, QString* error) {
      QFile file(Path(name));
      EXPECT_TRUE(file.open(QIODevice::WriteOnly));
      return oracodec::Write(&file, layers, IOParams(), error, limits);
    };
    QString error;
    ASSERT_TRUE(write(c.atLimit, c.limits, "at.ora", &error)) << error.toStdString();
    LoadResult back;
    ASSERT_TRUE(oracodec::Read(Path("at.ora"), &back, &error, c.limits)) << error.toStdString();
    EXPECT_EQ(back.Layers.size(), static_cast<std::size_t>(c.atLimit.LayersCount()));
    EXPECT_FALSE(write(c.pastLimit, c.limits, "past.ora", &error));
    EXPECT_TRUE(error.contains(c.reason)) << error.toStdString();
    // What the writer refuses, the reader refuses too: written without the limit, read with it.
    ASSERT_TRUE(
        write(c.pastLimit, oracodec::Limits{2000, 1LL << 40, 1LL << 40}, "past.ora", &error));
    // The text still there may be from the refused write and contain the same reason, so without
    // this the check after the read could pass on an old message.
    error.clear();
    EXPECT_FALSE(oracodec::Read(Path("past.ora"), &back, &error, c.limits));
    EXPECT_TRUE(error.contains(c.reason)) << error.toStdString();
  }
}

// A tall picture, so that its image data is cut into several bands: a background without an
// alpha channel and a layer with one.
LayerStack TallLayers() {
  LayerStack layers;
  layers[0].Image = Bitmap::FromImage(Gradient(400, 800, false));
  layers[0].Image.SetHasAlphaChannel(false);
  layers[0].Width = 400;
  layers[0].Height = 800;
  Layer& top = layers[layers.LayersAdd(clBlack)];
  // The layer covers x 30 to 329 and y 50 to 749, so it leaves a border in which only the
  // background shows.
  top.Image = Bitmap::FromImage(Gradient(300, 700, true));
  top.PosX = 30;
  top.PosY = 50;
  top.Width = 300;
  top.Height = 700;
  return layers;
}

// The merged image of the archive, as Python's zipfile finds it and Qt decodes it.
QImage MergedImage(const QString& ora) {
  // Gives a null image when the entry cannot be decoded as a PNG; the PNG format is named so that
  // no other one is tried.
  return QImage::fromData(ZipEntry(ora, "mergedimage.png"), "PNG");
}

// Each case saves twice to the same path with the same cache and one change in between. The second
// file must hold the changed document in full, whatever was taken over from the first.
TEST_F(OraTest, AWriteThatTakesFromTheLastOneHoldsTheDocumentAsAWholeWriteDoes) {
  const struct {
    const char* change;
    std::function<void(LayerStack&, const QString& path)> apply;
  } cases[] = {
      {"a stroke on the upper layer",
       [](LayerStack& l, const QString&) {
         // The stroke touches only 12 of the layer's 700 rows, so most of its image data stays as
         // it was while the changed part must be new.
         l[1].Image.FillRect(QRect(40, 600, 30, 12), 0xFF2040C0);
       }},
      {"a stroke on the background",
       [](LayerStack& l, const QString&) {
         // The last ten of the 800 rows change, which puts the difference at the very end of the
         // image data.
         l[0].Image.FillRect(QRect(0, 790, 400, 10), 0xFF00FF00);
       }},
      {"the upper layer moved", [](LayerStack& l, const QString&) { l[1].PosY += 7; }},
      {"the upper layer turned and changed",
       [](LayerStack& l, const QString&) {
         // Turning changes the rendered picture and the stroke changes the bitmap under it, so old
         // data for either one would show.
         l[1].Rotate = 15;
         l[1].Image.FillRect(QRect(0, 0, 10, 10), 0x80FFFFFF);
       }},
      {"a layer added",
       [](LayerStack& l, const QString&) {
         Layer& added = l[l.LayersAdd(clBlack)];
         added.Image = Bitmap(50, 50, 0x80FF0000);
       }},
      {"the background's alpha channel switched on",
       [](LayerStack& l, const QString&) { l[0].Image.SetAlpha(5, 5, 0); }},
      {"the file replaced by another",
       [](LayerStack& l, const QString& path) {
         // The layer changes and then another document is saved over the file without the cache,
         // so what the cache remembers no longer describes the file on disk. The second save must
         // not take pieces from that other document.
         l[1].Image.FillRect(QRect(40, 400, 30, 12), 0xFF2040C0);
         QString error;
         EXPECT_TRUE(ImageIO::SaveLayers(path, ThreeLayers(), IOParams(), &error));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    // The document, the cache and the first file are made anew for each case, as apply changes the
    // layers and a save may change the cache.
    LayerStack layers = TallLayers();
    const QString path = Path("snapshot.ora");
    oracodec::WriteCache cache;
    IOParams fast;
    fast.PNG_Compression = 1;
    QString error;
    // With a new cache there is nothing to take over, so this is a whole write; it also prepares
    // the cache for the second one.
    ASSERT_TRUE(ImageIO::SaveLayers(path, layers, fast, &error, &cache)) << error.toStdString();
    c.apply(layers, path);
    ASSERT_TRUE(ImageIO::SaveLayers(path, layers, fast, &error, &cache)) << error.toStdString();

    const LoadResult back = ImageIO::Load(path, true);
    ASSERT_TRUE(back.Ok) << back.Error.toStdString();
    ASSERT_EQ(back.Layers.size(), static_cast<std::size_t>(layers.LayersCount()));
    for (int i = 0; i < layers.LayersCount(); ++i) {
      const LoadedLayer& loaded = back.Layers[static_cast<std::size_t>(i)];
      EXPECT_EQ(QPoint(loaded.PosX, loaded.PosY), QPoint(layers[i].PosX, layers[i].PosY));
      ExpectSamePixels(loaded.Image.ToImage(), layers[i].Image);
    }
    // The expected picture is composed from the layers in memory, independent of the file and the
    // cache, so rows left over from the first save appear as differences.
    const QImage expected = oracodec::Composite(layers, QRect(0, 0, 400, 800)).ToImage();
    EXPECT_EQ(MaxChannelDifference(MergedImage(path), expected), 0);
  }
}

// Builds OpenRaster files as another program might, from a JSON description: each entry's
// name and its content, given as text, as a file to copy, or as a count of zero bytes after a
// given start (deflated, so that a small archive unpacks to a great deal).
const char kBuild[] = R"(
import json, sys, zipfile
entries = json.loads(sys.argv[2])
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for e in entries:
        if "file" in e:
            data = open(e["file"], "rb").read()
        elif "zeros" in e:
            data = bytes.fromhex(e.get("head", "")) + bytes(e["zeros"])
        else:
            data = e["text"].encode("utf-8")
        method = zipfile.ZIP_STORED if e["name"] == "mimetype" else zipfile.ZIP_DEFLATED
        z.writestr(zipfile.ZipInfo(e["name"]), data, method)
)";

// Sets the unpacked size that both headers of the archive's last entry state.
const char kUnderstate[] = R"(
import struct, sys
data = bytearray(open(sys.argv[1], "rb").read())
size = int(sys.argv[2])
end = data.rfind(b"PK\x05\x06")
central = struct.unpack_from("<I", data, end + 16)[0]
entries = struct.unpack_from("<H", data, end + 10)[0]
at = central
for _ in range(entries - 1):
    n, m, k = struct.unpack_from("<HHH", data, at + 28)
    at += 46 + n + m + k
struct.pack_into("<I", data, at + 24, size)
local = struct.unpack_from("<I", data, at + 42)[0]
struct.pack_into("<I", data, local + 22, size)
open(sys.argv[1], "wb").write(data)
)";

// The keys of these objects choose the branch in kBuild: "file" is looked for first, then "zeros"
// with an optional "head", and anything else needs "text".
QJsonObject Text(const QString& name, const QString& text) {
  return {{"name", name}, {"text", text}};
}

QJsonObject FileEntry(const QString& name, const QString& path) {
  return {{"name", name}, {"file", path}};
}

// The layers are ready-made XML and are filled in last, so a percent sign in them is not taken for
// one of the other places. The namespace is declared here because a layer that uses its prefix
// would otherwise make the XML malformed.
QString StackOf(const QString& layers, int w = 40, int h = 30) {
  return QString(
             "<?xml version='1.0' encoding='UTF-8'?>\n<image version='0.0.5' w='%1' h='%2' "
             "xmlns:tarnwick='urn:x-tarnwick:openraster'>"
             "<stack>%3</stack></image>")
      .arg(w)
      .arg(h)
      .arg(layers);
}

// A PNG's first bytes for a w x h image: enough for the size, nothing to decode.
QString PngHeadHex(quint32 w, quint32 h) {
  // The length is given because the literal contains zero bytes: 8 for the signature, 4 for the
  // chunk length of 13 and 4 for the chunk's name.
  QByteArray head("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  // PNG stores its numbers with the highest byte first, so 40000, which is 0x9C40, is appended as
  // 00 00 9c 40.
  for (const quint32 side : {w, h})
    for (int shift = 24; shift >= 0; shift -= 8) head.append(static_cast<char>(side >> shift));
  // Eight bits a sample, colour with alpha, and the default methods; with the two sides these 5
  // bytes complete the 13 of the header chunk. The result is hex because JSON text cannot carry
  // raw bytes.
  head.append("\x08\x06\0\0\0", 5);
  return QString::fromLatin1(head.toHex());
}

class OraFileTest : public OraTest {
 protected:
  // The entries are written in the order of the array, so the caller decides whether the mimetype
  // comes first. The whole description travels as one command-line argument, whose length the
  // system limits, so large contents belong in "zeros" or "file".
  QString Build(const QString& name, const QJsonArray& entries) {
    const QString path = Path(name);
    const Process p = RunProgram(
        "python3", {"-c", kBuild, path, QString::fromUtf8(QJsonDocument(entries).toJson())});
    EXPECT_EQ(p.code, 0) << p.err.toStdString();
    return path;
  }
  // A small PNG written by Qt, as another program would write its layers.
  QString Png(const QString& name, const QImage& image) {
    const QString path = Path(name);
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
  }
  QJsonObject MimeType() const { return Text("mimetype", "image/openraster"); }
};

TEST_F(OraFileTest, AnotherProgramsNestedStacksAreFlattenedIntoLayers) {
  QImage blue(40, 30, QImage::Format_ARGB32);
  blue.fill(qRgba(0, 0, 255, 255));
  QImage green(10, 10, QImage::Format_ARGB32);
  green.fill(qRgba(0, 255, 0, 128));
  // Position, opacity and visibility sit on the groups as well as on the layers, so flattening has
  // to combine them on the way down; the unknown element between them must not become a layer.
  const QString stack = StackOf(
      "<stack name='group' x='5' y='6' opacity='0.5'>"
      "<layer name='inner' src='data/green.png' x='1' y='2' opacity='0.5'/>"
      "<stack visibility='hidden'><layer name='hidden in group' src='data/green.png'/></stack>"
      "</stack>"
      "<text>ignored</text>"
      "<layer name='base' src='data/blue.png'/>");
  const QString ora = Build("foreign.ora", {MimeType(), Text("stack.xml", stack),
                                            FileEntry("data/blue.png", Png("blue.png", blue)),
                                            FileEntry("data/green.png", Png("green.png", green))});
  const LoadResult back = ImageIO::Load(ora, false);
  ASSERT_TRUE(back.Ok) << back.Error.toStdString();
  ASSERT_EQ(back.Layers.size(), 3u);
  // The XML lists the top first, so its last layer, the base, gets index 0 and the first one,
  // inside the group, gets index 2.
  EXPECT_EQ(back.Layers[0].Name, "base");
  EXPECT_EQ(back.Layers[1].Name, "hidden in group");
  // The layer does not state its visibility; it is hidden because the stack around it is.
  EXPECT_FALSE(back.Layers[1].Visible);
  EXPECT_EQ(QPoint(back.Layers[1].PosX, back.Layers[1].PosY), QPoint(5, 6));
  EXPECT_EQ(back.Layers[2].Name, "inner");
  EXPECT_TRUE(back.Layers[2].Visible);
  // The group's place and the layer's own add up: 5 + 1 and 6 + 2.
  EXPECT_EQ(QPoint(back.Layers[2].PosX, back.Layers[2].PosY), QPoint(6, 8));
  // The opacities multiply, 0.5 * 0.5. The pixel checked next keeps alpha 128, so the opacity is
  // not worked into the bitmap.
  EXPECT_DOUBLE_EQ(back.Layers[2].Opacity, 0.25);
  EXPECT_EQ(back.Layers[2].Image.Pixel(0, 0), qRgba(0, 255, 0, 128));
  EXPECT_EQ(back.Image.Rect(), QRect(0, 0, 40, 30));
}

TEST_F(OraFileTest, AFileWhoseMimetypeIsMissingOrNotFirstOpens) {
  QImage blue(40, 30, QImage::Format_ARGB32);
  blue.fill(qRgba(0, 0, 255, 255));
  // These archives have no mergedimage.png, so the picture checked below has to come from the
  // layer itself.
  const QJsonObject stack = Text("stack.xml", StackOf("<layer name='base' src='data/blue.png'/>"));
  const QJsonObject png = FileEntry("data/blue.png", Png("blue.png", blue));
  for (const QString& path : {Build("no_mimetype.ora", {stack, png}),
                              Build("mimetype_last.ora", {stack, png, MimeType()})}) {
    SCOPED_TRACE(path.toStdString());
    const LoadResult back = ImageIO::Load(path, true);
    ASSERT_TRUE(back.Ok) << back.Error.toStdString();
    EXPECT_EQ(back.Image.Pixel(5, 5), qRgba(0, 0, 255, 255));
  }
}

TEST_F(OraFileTest, AnOpenRasterFileUnderAnotherNameIsToldByItsFirstBytes) {
  // The name ends in .png, yet the next line expects OpenRaster bytes: SaveLayers does not let the
  // extension choose another format here.
  const QString ora = Saved(ThreeLayers(), "picture.png");
  EXPECT_TRUE(signatures::IsOra(FileHead::Of(ora)));
  const LoadResult back = ImageIO::Load(ora, true);
  ASSERT_TRUE(back.Ok) << back.Error.toStdString();
  EXPECT_EQ(back.FileType, formats::kOra);
  EXPECT_EQ(back.Layers.size(), 3u);
  EXPECT_FALSE(signatures::IsOra(FileHead::Of(TestData("README.md"))));
}

TEST_F(OraFileTest, BrokenAndHostileFilesAreRefusedWithThePathAndTheReason) {
  QImage small(4, 4, QImage::Format_ARGB32);
  small.fill(qRgba(1, 2, 3, 4));
  const QJsonObject png = FileEntry("data/a.png", Png("a.png", small));
  const QString oneLayer = "<layer name='a' src='data/a.png'/>";
  QString manyLayers;
  // Counting up to and including MaxLayers makes one layer more than is allowed.
  for (int i = 0; i <= oracodec::kLimits.MaxLayers; ++i) manyLayers += oneLayer;
  QString deep;
  // Forty stacks inside the one that StackOf adds, more than the 32 levels accepted.
  for (int i = 0; i < 40; ++i) deep += "<stack>";
  for (int i = 0; i < 40; ++i) deep += "</stack>";
  QJsonArray fiveHuge{MimeType()};
  QString fiveHugeLayers;
  // Each side of 16384 is within the 32768 allowed, so no image is refused alone; together the
  // five state 5 * 2^28, about 1.3 billion pixels. They consist of headers only, so the refusal
  // has to come before any decoding.
  for (int i = 0; i < 5; ++i) {
    fiveHuge.append(QJsonObject{
        {"name", QString("data/%1.png").arg(i)}, {"head", PngHeadHex(16384, 16384)}, {"zeros", 0}});
    fiveHugeLayers += QString("<layer src='data/%1.png'/>").arg(i);
  }
  fiveHuge.append(Text("stack.xml", StackOf(fiveHugeLayers)));
  // Exactly MaxLayers layers, so the count passes and only the displayed area, 1000 times 8192 *
  // 8192, can cause the refusal.
  QString shownHuge;
  for (int i = 0; i < oracodec::kLimits.MaxLayers; ++i)
    shownHuge += "<layer src='data/a.png' tarnwick:width='8192' tarnwick:height='8192'/>";
  const char kTooLarge[] = "the layers are too large together";

  const QString valid = Saved(ThreeLayers(), "valid.ora");
  QFile::copy(valid, Path("truncated.ora"));
  // Cutting the file in half removes the directory at the end of the zip archive, without which
  // the entries cannot be found.
  QFile::resize(Path("truncated.ora"), QFileInfo(valid).size() / 2);
  QFile text(Path("text.ora"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("just some text, not an archive\n");
  text.close();
  // The PNG must be the last entry, since kUnderstate patches the last one. Both headers then
  // agree on 20 bytes, fewer than any PNG has, so the mismatch shows only in the data itself.
  const QString understated =
      Build("understated.ora", {MimeType(), Text("stack.xml", StackOf(oneLayer)), png});
  const Process patch = RunProgram("python3", {"-c", kUnderstate, understated, "20"});
  ASSERT_EQ(patch.code, 0) << patch.err.toStdString();

  // The expected reasons also fix the order of the checks: png_type.ora and absurd_canvas.ora lack
  // data/a.png, yet must be refused for their type and canvas size. In inflated.ora, 40 << 20 is
  // 41943040 bytes, while 2000 rows of 2000 pixels at 8 bytes, each row with a filter byte, come
  // to 32002000.
  const struct {
    QString path;
    const char* reason;
  } cases[] = {
      {Path("truncated.ora"), "not an OpenRaster file: the zip archive cannot be read"},
      // A file named .ora goes to the reader even without OpenRaster's first bytes.
      {Path("text.ora"), "not an OpenRaster file: the zip archive cannot be read"},
      {Build("no_stack.ora", {MimeType(), png}), "stack.xml is missing"},
      {Build("png_type.ora", {Text("mimetype", "image/png"), Text("stack.xml", StackOf(oneLayer))}),
       "not an OpenRaster file: its type is \"image/png\""},
      {Build("absurd_canvas.ora", {MimeType(), Text("stack.xml", StackOf(oneLayer, 100000, 10))}),
       "stack.xml: the image is 100000 × 10 pixels; at most 32768 are allowed"},
      {Build(
           "absurd_layer.ora",
           {MimeType(), Text("stack.xml", StackOf(oneLayer)),
            QJsonObject{{"name", "data/a.png"}, {"head", PngHeadHex(40000, 40000)}, {"zeros", 0}}}),
       "data/a.png: the image is 40000 × 40000 pixels; at most 32768 are allowed"},
      {Build("five_huge.ora", fiveHuge), kTooLarge},
      // A thousand 1 x 1 layers shown at 8192 x 8192 each: little to unpack, much to compose.
      {Build("shown_huge.ora",
             {MimeType(), png, Text("stack.xml", StackOf(shownHuge, 8192, 8192))}),
       kTooLarge},
      // More unpacked than any PNG of its stated size can be: refused before it is unpacked.
      {Build("inflated.ora",
             {MimeType(), Text("stack.xml", StackOf(oneLayer)),
              QJsonObject{
                  {"name", "data/a.png"}, {"head", PngHeadHex(2000, 2000)}, {"zeros", 40 << 20}}}),
       "bytes unpacked for an image of 2000 × 2000 pixels)"},
      // Image data that the PNG library gives no reason for.
      {Build("undecodable.ora",
             {MimeType(), Text("stack.xml", StackOf(oneLayer)),
              QJsonObject{{"name", "data/a.png"}, {"head", PngHeadHex(4, 4)}, {"zeros", 64}}}),
       "the layer data/a.png of the OpenRaster file cannot be decoded"},
      {Build(
           "zip_bomb.ora",
           {MimeType(), Text("stack.xml", StackOf(oneLayer)),
            QJsonObject{{"name", "data/a.png"}, {"head", PngHeadHex(4, 4)}, {"zeros", 80 << 20}}}),
       "data/a.png is too large"},
      {Build("stack_bomb.ora",
             {MimeType(), QJsonObject{{"name", "stack.xml"}, {"zeros", 20 << 20}}}),
       "stack.xml is too large"},
      {understated, "not the size it states"},
      {Build("doctype.ora", {MimeType(), png,
                             Text("stack.xml",
                                  "<?xml version='1.0'?><!DOCTYPE image [<!ENTITY a 'aaaa'>]>"
                                  "<image w='4' h='4'><stack>" +
                                      oneLayer + "</stack></image>")}),
       "a document type declaration is not allowed"},
      {Build("many_layers.ora", {MimeType(), png, Text("stack.xml", StackOf(manyLayers))}),
       "more than 1000 layers"},
      {Build("deep.ora", {MimeType(), png, Text("stack.xml", StackOf(deep))}),
       "stacks are nested more than 32 deep"},
      {Build("escape.ora",
             {MimeType(), png, Text("stack.xml", StackOf("<layer src='../../../etc/passwd'/>"))}),
       "../../../etc/passwd is missing"},
      {Build("not_png.ora", {MimeType(), Text("data/a.png", "GIF89a and so on"),
                             Text("stack.xml", StackOf(oneLayer))}),
       "data/a.png is not a PNG image"},
      {Build("bad_number.ora",
             {MimeType(), png, Text("stack.xml", StackOf("<layer src='data/a.png' x='left'/>"))}),
       "stack.xml: the layer attribute x is not valid: \"left\""},
      {Build("no_src.ora", {MimeType(), png, Text("stack.xml", StackOf("<layer name='a'/>"))}),
       "stack.xml: a layer has no src"},
      {Build("no_root.ora", {MimeType(), png, Text("stack.xml", "<stack/>")}),
       "stack.xml: the root element is not <image>"},
      {Build("bad_xml.ora", {MimeType(), png, Text("stack.xml", "<image w='4' h='4'><stack>")}),
       "stack.xml: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    const LoadResult back = ImageIO::Load(c.path, true);
    // Not fatal, so one file that opens by mistake does not keep the remaining cases from being
    // tried.
    EXPECT_FALSE(back.Ok);
    EXPECT_TRUE(back.Error.startsWith(c.path + ": ")) << back.Error.toStdString();
    // Some reasons contain the multiplication sign, so the literal has to be read as UTF-8.
    EXPECT_TRUE(back.Error.contains(QString::fromUtf8(c.reason))) << back.Error.toStdString();
    EXPECT_FALSE(back.Error.contains("Unknown error")) << back.Error.toStdString();
  }
}

}  // namespace
