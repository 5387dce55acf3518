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

#include "platform/io/file_head.h"
#include "platform/io/format_registry.h"
#include "platform/io/image_io.h"
#include "platform/io/ora_codec.h"
#include "platform/io_test_support.h"
#include "support/magick_read_back.h"

namespace {

constexpr int kCanvasWidth = 600;
constexpr int kCanvasHeight = 300;
const char kOwn[] = "{urn:x-tarnwick:openraster}";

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
  LayerStack layers;
  layers[0].Image = Bitmap::FromImage(Gradient(kCanvasWidth, kCanvasHeight, false));
  layers[0].Image.SetHasAlphaChannel(false);
  layers[0].Width = kCanvasWidth;
  layers[0].Height = kCanvasHeight;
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
  add("Offset", Gradient(100, 80, true), 250, 120).Opacity = 0.5;
  QImage red(kCanvasWidth, kCanvasHeight, QImage::Format_ARGB32);
  red.fill(qRgba(255, 0, 0, 200));
  add("Hidden <&> \"layer\"", red, 0, 0).Visible = false;
  return layers;
}

struct Process {
  int code = -1;
  QByteArray out;
  QByteArray err;
};

Process RunProgram(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  Process result;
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

QJsonObject Report(const QString& ora, const QString& out) {
  const Process p = RunProgram("python3", {"-c", kReport, ora, out});
  EXPECT_EQ(p.code, 0) << p.err.toStdString();
  return QJsonDocument::fromJson(p.out).object();
}

void ExpectSamePixels(const QImage& actual, const Bitmap& expected) {
  EXPECT_EQ(MaxChannelDifference(actual, expected.ToImage()), 0);
}

class OraTest : public ::testing::Test {
 protected:
  QString Path(const QString& name) const { return dir_.filePath(name); }
  QString Saved(const LayerStack& layers, const QString& name = "picture.ora") {
    QString error;
    EXPECT_TRUE(ImageIO::SaveLayers(Path(name), layers, IOParams(), &error)) << error.toStdString();
    return Path(name);
  }
  QTemporaryDir dir_;
};

TEST_F(OraTest, LayersComeBackWithTheirNamesPlacesVisibilityOpacityAndOrder) {
  const LayerStack layers = ThreeLayers();
  const LoadResult back = ImageIO::Load(Saved(layers), false);
  ASSERT_TRUE(back.Ok) << back.Error.toStdString();
  EXPECT_EQ(back.FileType, formats::kOra);
  EXPECT_EQ(back.BitsPerSample * back.SamplesPerPixel, 32);
  ASSERT_EQ(back.Layers.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const LoadedLayer& loaded = back.Layers[static_cast<std::size_t>(i)];
    const Layer& layer = layers[i];
    SCOPED_TRACE(layer.Name.toStdString());
    EXPECT_EQ(loaded.Name, layer.Name);
    EXPECT_EQ(QPoint(loaded.PosX, loaded.PosY), QPoint(layer.PosX, layer.PosY));
    EXPECT_EQ(loaded.Visible, layer.Visible);
    EXPECT_DOUBLE_EQ(loaded.Opacity, layer.Opacity);
    EXPECT_EQ(loaded.Image.HasAlphaChannel(), layer.Image.HasAlphaChannel());
    ExpectSamePixels(loaded.Image.ToImage(), layer.Image);
  }
  // The composite is what the visible layers show: the hidden red is not in it.
  ASSERT_EQ(back.Image.Rect(), QRect(0, 0, kCanvasWidth, kCanvasHeight));
  EXPECT_EQ(back.Image.Pixel(10, 10), layers[0].Image.Pixel(10, 10));
  EXPECT_NE(back.Image.Pixel(260, 130), layers[0].Image.Pixel(260, 130));
}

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
    const Layer& layer = layers[2 - row];
    const QJsonObject a = stacked[row].toObject();
    SCOPED_TRACE(layer.Name.toStdString());
    EXPECT_EQ(a["name"].toString(), layer.Name);
    EXPECT_EQ(a["x"].toString().toInt(), layer.PosX);
    EXPECT_EQ(a["y"].toString().toInt(), layer.PosY);
    EXPECT_DOUBLE_EQ(a["opacity"].toString().toDouble(), layer.Opacity);
    EXPECT_EQ(a["visibility"].toString(), layer.Visible ? "visible" : "hidden");
    EXPECT_FALSE(a.contains(QString(kOwn) + "width")) << "the display size is the bitmap's";
    const QString src = a["src"].toString();
    ASSERT_TRUE(names.contains(src)) << src.toStdString();
    const QImage png = ReadBackWithImageMagick(QDir(out).filePath(src));
    ASSERT_FALSE(png.isNull()) << src.toStdString();
    ExpectSamePixels(png, layer.Image);
  }
  const QImage merged = ReadBackWithImageMagick(QDir(out).filePath("mergedimage.png"));
  ASSERT_EQ(merged.size(), QSize(kCanvasWidth, kCanvasHeight));
  EXPECT_EQ(merged.pixel(10, 10), layers[0].Image.Pixel(10, 10));
  const QImage thumbnail = ReadBackWithImageMagick(QDir(out).filePath("Thumbnails/thumbnail.png"));
  EXPECT_EQ(thumbnail.size(), QSize(256, 128));
}

TEST_F(OraTest, ADisplaySizeAndARotationOfOurOwnComeBackAndAStoredPngStaysAsItIs) {
  LayerStack layers = ThreeLayers();
  layers[1].Width = 200;
  layers[1].Height = 40;
  layers[1].Rotate = 30;
  const QString ora = Saved(layers);
  const QJsonObject top = Report(ora, Path("x"))["layers"].toArray()[1].toObject();
  EXPECT_EQ(top[QString(kOwn) + "width"].toString(), "200");
  EXPECT_EQ(top[QString(kOwn) + "rotate"].toString(), "30");
  const LoadResult back = ImageIO::Load(ora, false);
  ASSERT_TRUE(back.Ok) << back.Error.toStdString();
  EXPECT_EQ(back.Layers[1].Width, 200);
  EXPECT_EQ(back.Layers[1].Height, 40);
  EXPECT_DOUBLE_EQ(back.Layers[1].Rotate, 30);
  EXPECT_EQ(back.Layers[1].Image.Rect(), QRect(0, 0, 100, 80));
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

QJsonObject Text(const QString& name, const QString& text) {
  return {{"name", name}, {"text", text}};
}

QJsonObject FileEntry(const QString& name, const QString& path) {
  return {{"name", name}, {"file", path}};
}

QString StackOf(const QString& layers, int w = 40, int h = 30) {
  return QString(
             "<?xml version='1.0' encoding='UTF-8'?>\n<image version='0.0.5' w='%1' h='%2'>"
             "<stack>%3</stack></image>")
      .arg(w)
      .arg(h)
      .arg(layers);
}

// A PNG's first bytes for a w x h image: enough for the size, nothing to decode.
QString PngHeadHex(quint32 w, quint32 h) {
  QByteArray head("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  for (const quint32 side : {w, h})
    for (int shift = 24; shift >= 0; shift -= 8) head.append(static_cast<char>(side >> shift));
  head.append("\x08\x06\0\0\0", 5);
  return QString::fromLatin1(head.toHex());
}

class OraFileTest : public OraTest {
 protected:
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
  EXPECT_EQ(back.Layers[0].Name, "base");
  EXPECT_EQ(back.Layers[1].Name, "hidden in group");
  EXPECT_FALSE(back.Layers[1].Visible);
  EXPECT_EQ(QPoint(back.Layers[1].PosX, back.Layers[1].PosY), QPoint(5, 6));
  EXPECT_EQ(back.Layers[2].Name, "inner");
  EXPECT_TRUE(back.Layers[2].Visible);
  EXPECT_EQ(QPoint(back.Layers[2].PosX, back.Layers[2].PosY), QPoint(6, 8));
  EXPECT_DOUBLE_EQ(back.Layers[2].Opacity, 0.25);
  EXPECT_EQ(back.Layers[2].Image.Pixel(0, 0), qRgba(0, 255, 0, 128));
  EXPECT_EQ(back.Image.Rect(), QRect(0, 0, 40, 30));
}

TEST_F(OraFileTest, AnOpenRasterFileUnderAnotherNameIsToldByItsFirstBytes) {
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
  for (int i = 0; i <= oracodec::kMaxLayers; ++i) manyLayers += oneLayer;
  QString deep;
  for (int i = 0; i < 40; ++i) deep += "<stack>";
  for (int i = 0; i < 40; ++i) deep += "</stack>";
  QJsonArray fiveHuge{MimeType()};
  QString fiveHugeLayers;
  for (int i = 0; i < 5; ++i) {
    fiveHuge.append(QJsonObject{
        {"name", QString("data/%1.png").arg(i)}, {"head", PngHeadHex(16384, 16384)}, {"zeros", 0}});
    fiveHugeLayers += QString("<layer src='data/%1.png'/>").arg(i);
  }
  fiveHuge.append(Text("stack.xml", StackOf(fiveHugeLayers)));

  const QString valid = Saved(ThreeLayers(), "valid.ora");
  QFile::copy(valid, Path("truncated.ora"));
  QFile::resize(Path("truncated.ora"), QFileInfo(valid).size() / 2);
  QFile text(Path("text.ora"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("just some text, not an archive\n");
  text.close();
  const QString understated =
      Build("understated.ora", {MimeType(), Text("stack.xml", StackOf(oneLayer)), png});
  const Process patch = RunProgram("python3", {"-c", kUnderstate, understated, "20"});
  ASSERT_EQ(patch.code, 0) << patch.err.toStdString();

  const struct {
    QString path;
    const char* reason;
  } cases[] = {
      {Path("truncated.ora"), "not an OpenRaster file: the zip archive cannot be read"},
      // Without OpenRaster's first bytes a file is no OpenRaster file, whatever its name.
      {Path("text.ora"), "not an image file of a known format"},
      {Build("no_stack.ora", {MimeType(), png}), "stack.xml is missing"},
      {Build("png_type.ora", {Text("mimetype", "image/png"), Text("stack.xml", StackOf(oneLayer))}),
       "not an image file of a known format"},
      {Build("absurd_canvas.ora", {MimeType(), Text("stack.xml", StackOf(oneLayer, 100000, 10))}),
       "stack.xml: the image is 100000 × 10 pixels"},
      {Build(
           "absurd_layer.ora",
           {MimeType(), Text("stack.xml", StackOf(oneLayer)),
            QJsonObject{{"name", "data/a.png"}, {"head", PngHeadHex(40000, 40000)}, {"zeros", 0}}}),
       "data/a.png: the image is 40000 × 40000 pixels"},
      {Build("five_huge.ora", fiveHuge), "the layers hold more than 512 megapixels together"},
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
    EXPECT_FALSE(back.Ok);
    EXPECT_TRUE(back.Error.startsWith(c.path + ": ")) << back.Error.toStdString();
    EXPECT_TRUE(back.Error.contains(QString::fromUtf8(c.reason))) << back.Error.toStdString();
  }
}

}  // namespace
