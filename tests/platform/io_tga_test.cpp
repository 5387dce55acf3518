// Targa files built byte by byte: every pixel kind, both origins and directions, RLE packets
// across rows, and hostile headers and data refused with the path and the reason.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "platform/io/format_registry.h"
#include "platform/io/image_io.h"
#include "platform/io_test_support.h"

namespace {

// One file's fields, in the order of the header; the map and pixel bytes as stored.
struct TgaFile {
  // The defaults describe an uncompressed true-colour file of one pixel, so three bytes in pixels
  // complete it and a case names only the fields it changes. Designated initialisers must follow
  // the declaration order, so moving a field here stops the cases below from compiling.
  int imageType = 2;
  int bits = 24;
  int descriptor = 0;
  int width = 1;
  int height = 1;
  QByteArray pixels{};
  int mapType = 0;
  int mapFirst = 0;
  // Written as given and not derived from map, which lets a case announce four entries and supply
  // none.
  int mapLength = 0;
  int mapBits = 0;
  QByteArray map{};
  QByteArray id{};
  bool footer = false;
  // Example: the header takes 18 bytes, so without pixels a cut of 18 gives an empty file and a
  // cut of 10 leaves 8 bytes of header.
  int cut = 0;  // bytes left off the end

  // Lays out the 18 header bytes, then ID, map, pixels and the optional footer. Sizes, depths and
  // data are not checked against each other, since the hostile cases depend on files that
  // contradict themselves.
  QByteArray Bytes() const {
    QByteArray out;
    // Low byte first, as Targa stores its words: 40000 is 0x9C40 and goes out as 40 9C. Bits above
    // the sixteenth are lost.
    const auto u16 = [&out](int v) { out.append(char(v & 0xFF)).append(char(v >> 8 & 0xFF)); };
    // The ID length is the one length taken from the data itself. It has a single byte, so an ID
    // must stay within 255 bytes.
    out.append(char(id.size())).append(char(mapType)).append(char(imageType));
    u16(mapFirst);
    u16(mapLength);
    out.append(char(mapBits));
    // The X and Y origin words stay zero; the corner the pixels start from is given by the
    // descriptor alone.
    u16(0);
    u16(0);
    u16(width);
    u16(height);
    out.append(char(bits)).append(char(descriptor));
    out += id + map + pixels;
    // The footer is 26 bytes: two zero offsets of four bytes each, then the signature. The
    // explicit 18 takes in the literal's closing NUL, which belongs to the signature; without it
    // QByteArray would stop after the 17 visible characters.
    if (footer) out += QByteArray(8, '\0') + QByteArray("TRUEVISION-XFILE.", 18);
    // Cutting comes last, so the count runs from the very end of the file, footer included.
    out.chop(cut);
    return out;
  }
};

// fromHex skips characters that are not hex digits, so a mistyped digit shortens the data instead
// of failing.
QByteArray Hex(const char* hex) {
  return QByteArray::fromHex(hex);
}

// GoogleTest accepts only letters, digits and underscores in the names of parameterised tests, so
// "15-bit" becomes "15_bit". Names must also be unique in a suite: two descriptions that differ
// only in punctuation would collide.
std::string TestName(const char* description) {
  return QString::fromLatin1(description)
      .replace(QRegularExpression("[^A-Za-z0-9]"), "_")
      .toStdString();
}

class TgaFiles : public ::testing::Test {
 protected:
  // Gives back the full path for loading, or an empty text when the file could not be written, as
  // WriteFile does.
  QString Write(const TgaFile& file, const QString& name = "image.tga") {
    return WriteFile(dir_.filePath(name), file.Bytes());
  }

  // GoogleTest builds a new fixture for every test, so each one has its own folder, removed with
  // the fixture, and the shared default name never clashes.
  QTemporaryDir dir_;
};

struct OnePixelCase {
  const char* name;
  TgaFile file;
  // Compared with its alpha, which qRgb sets to 255. Stored pixels run blue first, so the bytes 10
  // 20 30 are expected as qRgb(0x30, 0x20, 0x10).
  QRgb expected;
  int samples;  // 4 with alpha, 3 colour, 1 grey or palette
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from TgaFiles.
class TgaOnePixel : public TgaFiles, public ::testing::WithParamInterface<OnePixelCase> {};

// In the palette case that starts at index 2, the stored pixel 3 less mapFirst 2 picks entry 1,
// the bytes aa bb cc, which give the colour (0xcc, 0xbb, 0xaa).
TEST_P(TgaOnePixel, DecodesToItsColourAndDepth) {
  const LoadResult r = ImageIO::Load(Write(GetParam().file), false);
  ASSERT_TRUE(r.Ok) << r.Error.toStdString();
  EXPECT_EQ(r.FileType, formats::kTga);
  // Holds for the 15 and 16-bit cases and the palettes too: the depth reported is that of the
  // decoded samples, not of the stored pixel.
  EXPECT_EQ(r.BitsPerSample, 8);
  EXPECT_EQ(r.SamplesPerPixel, GetParam().samples);
  EXPECT_EQ(r.Image.HasAlphaChannel(), GetParam().samples == 4);
  // An exact comparison, so the clear 5-5-5 attribute must give alpha 0 and still keep its red.
  // For the mid grey, the bytes 10 42 are 0x4210, 16 in each field, and 16 of 31 widens to 132.
  EXPECT_EQ(r.Image.Pixel(0, 0), GetParam().expected)
      << std::hex << r.Image.Pixel(0, 0) << " instead of " << GetParam().expected;
}

// 5-5-5 values: 0x7C00 red, 0x03E0 green, 0x001F blue, 0x4210 (16, 16, 16), bit 15 attribute.
INSTANTIATE_TEST_SUITE_P(
    Kinds, TgaOnePixel,
    ::testing::Values(
        OnePixelCase{"bgr24", {.pixels = Hex("102030")}, qRgb(0x30, 0x20, 0x10), 3},
        OnePixelCase{"bgra32",
                     {.bits = 32, .descriptor = 8, .pixels = Hex("10203040")},
                     qRgba(0x30, 0x20, 0x10, 0x40),
                     4},
        OnePixelCase{"bgrx32 without alpha bits",
                     {.bits = 32, .pixels = Hex("10203040")},
                     qRgb(0x30, 0x20, 0x10),
                     3},
        OnePixelCase{"555 attribute as alpha, clear",
                     {.bits = 16, .descriptor = 1, .pixels = Hex("007c")},
                     qRgba(255, 0, 0, 0),
                     4},
        OnePixelCase{"555 attribute as alpha, set",
                     {.bits = 16, .descriptor = 1, .pixels = Hex("1f80")},
                     qRgba(0, 0, 255, 255),
                     4},
        OnePixelCase{"555 attribute ignored without alpha bits",
                     {.bits = 16, .pixels = Hex("007c")},
                     qRgb(255, 0, 0),
                     3},
        OnePixelCase{"15-bit", {.bits = 15, .pixels = Hex("e003")}, qRgb(0, 255, 0), 3},
        OnePixelCase{"555 mid grey", {.bits = 16, .pixels = Hex("1042")}, qRgb(132, 132, 132), 3},
        OnePixelCase{"grey", {.imageType = 3, .bits = 8, .pixels = Hex("5a")}, qRgb(90, 90, 90), 1},
        OnePixelCase{"grey with alpha",
                     {.imageType = 3, .bits = 16, .descriptor = 8, .pixels = Hex("5a21")},
                     qRgba(90, 90, 90, 0x21),
                     4},
        OnePixelCase{"palette of 24 bits from index 2",
                     {.imageType = 1,
                      .bits = 8,
                      .pixels = Hex("03"),
                      .mapType = 1,
                      .mapFirst = 2,
                      .mapLength = 2,
                      .mapBits = 24,
                      .map = Hex("010203aabbcc")},
                     qRgb(0xcc, 0xbb, 0xaa),
                     1},
        OnePixelCase{"palette of 32 bits with alpha",
                     {.imageType = 1,
                      .bits = 8,
                      .descriptor = 8,
                      .pixels = Hex("01"),
                      .mapType = 1,
                      .mapLength = 2,
                      .mapBits = 32,
                      .map = Hex("01020304aabbcc80")},
                     qRgba(0xcc, 0xbb, 0xaa, 0x80),
                     4},
        OnePixelCase{"palette of 16 bits",
                     {.imageType = 1,
                      .bits = 8,
                      .pixels = Hex("00"),
                      .mapType = 1,
                      .mapLength = 1,
                      .mapBits = 16,
                      .map = Hex("1f00")},
                     qRgb(0, 0, 255),
                     1},
        OnePixelCase{"true colour with an unused map and an ID",
                     {.pixels = Hex("102030"),
                      .mapType = 1,
                      .mapLength = 3,
                      .mapBits = 24,
                      .map = Hex("ffffffffffffffffff"),
                      .id = "an image ID"},
                     qRgb(0x30, 0x20, 0x10),
                     3},
        OnePixelCase{"RLE grey with alpha",
                     {.imageType = 11, .bits = 16, .descriptor = 8, .pixels = Hex("805a21")},
                     qRgba(90, 90, 90, 0x21),
                     4}),
    [](const auto& test) { return TestName(test.param.name); });

// File pixels 0..3 of a 2 x 2 image, and where the descriptor's bits 4 and 5 put them.
struct OriginCase {
  int descriptor;
  // Indexed by the pixel's place in the file; the value is its x and y in the decoded picture,
  // with y counted from the top.
  QPoint at[4];
};

class TgaOrigin : public TgaFiles, public ::testing::WithParamInterface<OriginCase> {};

TEST_P(TgaOrigin, PutsThePixelsWhereTheDescriptorSays) {
  // All twelve channel values differ, so swapped channels show up as surely as misplaced pixels.
  const QRgb colours[4] = {qRgb(1, 2, 3), qRgb(4, 5, 6), qRgb(7, 8, 9), qRgb(10, 11, 12)};
  TgaFile file{.descriptor = GetParam().descriptor, .width = 2, .height = 2};
  for (QRgb c : colours)
    file.pixels.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
  const LoadResult r = ImageIO::Load(Write(file), false);
  ASSERT_TRUE(r.Ok) << r.Error.toStdString();
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(r.Image.Pixel(GetParam().at[i].x(), GetParam().at[i].y()), colours[i]) << i;
}

// Bit 5 (0x20) puts the first stored row at the top, and bit 4 (0x10) starts each row at the
// right. With 0x10 alone the first pixel lands at (1, 1), the bottom right, and the second at (0,
// 1).
INSTANTIATE_TEST_SUITE_P(Corners, TgaOrigin,
                         ::testing::Values(OriginCase{0x00, {{0, 1}, {1, 1}, {0, 0}, {1, 0}}},
                                           OriginCase{0x20, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
                                           OriginCase{0x10, {{1, 1}, {0, 1}, {1, 0}, {0, 0}}},
                                           OriginCase{0x30, {{1, 0}, {0, 0}, {1, 1}, {0, 1}}}));

// Bands of rows of several colours, so that runs cross rows and band edges, with noise columns
// that need raw packets.
QImage Pattern(int width, int height) {
  // ARGB32 is not premultiplied, so colours under partial alpha keep their exact values for the
  // comparison.
  QImage image(width, height, QImage::Format_ARGB32);
  // The divisions are integer ones, giving bands of nine rows. At 150 rows the last band is 16,
  // with red 240 and alpha 95, and the noise alpha ends at 106. No alpha reaches 0, where
  // MaxChannelDifference would stop looking at colours; a much taller pattern would wrap its
  // channels.
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      image.setPixel(
          x, y,
          x % 7 == 3 ? qRgba(x, y, x ^ y, 255 - y) : qRgba(y / 9 * 15, 5, 7, 255 - y / 9 * 10));
  }
  return image;
}

// pattern as 32-bit pixels in file order: bottom row first unless topDown.
QByteArray PixelsInFileOrder(const QImage& pattern, bool topDown) {
  QByteArray out;
  for (int row = 0; row < pattern.height(); ++row) {
    // row counts in file order and y in the picture: bottom-up with 150 rows, the first row
    // written is y 149.
    const int y = topDown ? row : pattern.height() - 1 - row;
    for (int x = 0; x < pattern.width(); ++x) {
      const QRgb c = pattern.pixel(x, y);
      out.append(char(qBlue(c)))
          .append(char(qGreen(c)))
          .append(char(qRed(c)))
          .append(char(qAlpha(c)));
    }
  }
  return out;
}

// Greedy RLE over the whole pixel sequence (packets run on across rows): runs of equal pixels,
// single pixels as raw packets of one.
QByteArray Rle(const QByteArray& pixels, int bytes) {
  QByteArray out;
  // Counts whole pixels; left-over bytes at the end would be dropped.
  const qsizetype count = pixels.size() / bytes;
  for (qsizetype i = 0; i < count;) {
    qsizetype run = 1;
    // A packet header keeps the length less one in seven bits, so a run stops at 128 pixels and a
    // longer one continues in the next packet.
    while (i + run < count && run < 128 &&
           pixels.mid((i + run) * bytes, bytes) == pixels.mid(i * bytes, bytes))
      ++run;
    // A run of six gets the header 0x85 and a single pixel gets 0x00, a raw packet of one. Either
    // way the pixel's bytes follow once.
    out.append(char(run > 1 ? 0x80 | (run - 1) : 0)).append(pixels.mid(i * bytes, bytes));
    i += run;
  }
  return out;
}

// The tuple holds topDown, then rle; the structured binding in the test relies on that order.
class TgaLarge : public TgaFiles, public ::testing::WithParamInterface<std::tuple<bool, bool>> {};

TEST_P(TgaLarge, DecodesEveryRowAcrossBands) {
  const auto [topDown, rle] = GetParam();
  const QImage pattern = Pattern(70, 150);
  const QByteArray plain = PixelsInFileOrder(pattern, topDown);
  // Type 10 is the run-length form of type 2. The 8 in the descriptor declares eight alpha bits;
  // without it the fourth byte is not taken as alpha, as the bgrx32 case shows.
  const TgaFile file{.imageType = rle ? 10 : 2,
                     .bits = 32,
                     .descriptor = 8 | (topDown ? 0x20 : 0),
                     .width = pattern.width(),
                     .height = pattern.height(),
                     .pixels = rle ? Rle(plain, 4) : plain};
  if (rle) {
    // Noise columns leave runs of six, one of them spanning each row end: three pixels, then three
    // of the next row. That makes about two packets of 5 bytes for every seven pixels of 28 bytes,
    // well under half.
    ASSERT_LT(file.pixels.size(), plain.size() / 2);  // the pattern's runs were found
  }
  const LoadResult r = ImageIO::Load(Write(file), false);
  ASSERT_TRUE(r.Ok) << r.Error.toStdString();
  EXPECT_EQ(MaxChannelDifference(r.Image.ToImage(), pattern), 0);
}

// Combines both flags into four tests: each row order, plain and compressed.
INSTANTIATE_TEST_SUITE_P(OriginsAndCompression, TgaLarge,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()));

// Targa has no signature at its start, so with a foreign extension the footer is what marks the
// file as one.
TEST_F(TgaFiles, AreFoundByTheirFooterUnderAnyName) {
  const TgaFile file{.imageType = 3, .bits = 8, .pixels = Hex("5a"), .footer = true};
  const LoadResult r = ImageIO::Load(Write(file, "grey.bin"), true);
  ASSERT_TRUE(r.Ok) << r.Error.toStdString();
  EXPECT_EQ(r.FileType, formats::kTga);
  EXPECT_EQ(r.Image.Pixel(0, 0), qRgb(90, 90, 90));
}

struct HostileCase {
  const char* name;
  TgaFile file;
  // A fragment the error must contain, not the whole message.
  const char* reason;
};

class TgaHostile : public TgaFiles, public ::testing::WithParamInterface<HostileCase> {};

// Refusal alone is not enough: the reason shows which check fired. The oversized cases carry no
// pixels yet must be refused for their size, so the limits have to be tested before missing data
// is noticed.
TEST_P(TgaHostile, IsRefusedWithThePathAndTheReason) {
  const QString path = Write(GetParam().file);
  const LoadResult r = ImageIO::Load(path, true);
  ASSERT_FALSE(r.Ok) << "read as file type " << r.FileType;
  EXPECT_TRUE(r.Error.startsWith(QDir::toNativeSeparators(path) + ": ")) << r.Error.toStdString();
  EXPECT_TRUE(r.Error.contains(GetParam().reason)) << r.Error.toStdString();
}

// Packet headers, worked out: 0x84 is a run of five for four pixels, 0x81 fills only two of the
// four, 0x03 promises four raw pixels with two present, and 0x01 holds two raw pixels for an image
// of one. At 32768 by 32768 each side is meant to pass and the total of 2^30 pixels to fail, while
// a width of 40000 fails by itself.
INSTANTIATE_TEST_SUITE_P(
    Files, TgaHostile,
    ::testing::Values(
        HostileCase{"empty", {.cut = 18}, "truncated"},
        HostileCase{"zero width", {.width = 0, .pixels = Hex("000000")}, "no pixels"},
        HostileCase{"zero height", {.height = 0, .pixels = Hex("000000")}, "no pixels"},
        HostileCase{"too wide", {.width = 40000}, "in either direction"},
        HostileCase{"too many pixels", {.width = 32768, .height = 32768}, "256 megapixels"},
        HostileCase{"image type 0", {.imageType = 0}, "image type 0"},
        HostileCase{"image type 32", {.imageType = 32}, "image type 32"},
        HostileCase{"colour map type 2", {.mapType = 2}, "colour map type 2"},
        HostileCase{"mapped without a map",
                    {.imageType = 1, .bits = 8, .pixels = Hex("00")},
                    "no colour map"},
        HostileCase{"map entries of 8 bits",
                    {.imageType = 1,
                     .bits = 8,
                     .pixels = Hex("00"),
                     .mapType = 1,
                     .mapLength = 1,
                     .mapBits = 8,
                     .map = Hex("00")},
                    "entries of 8 bits"},
        HostileCase{"true colour of 8 bits", {.bits = 8, .pixels = Hex("00")}, "8 bits"},
        HostileCase{"grey of 24 bits", {.imageType = 3, .pixels = Hex("000000")}, "24 bits"},
        HostileCase{"mapped of 16 bits",
                    {.imageType = 1,
                     .bits = 16,
                     .pixels = Hex("0000"),
                     .mapType = 1,
                     .mapLength = 1,
                     .mapBits = 24,
                     .map = Hex("000000")},
                    "16 bits"},
        HostileCase{"interleaved", {.descriptor = 0x40, .pixels = Hex("000000")}, "interleaved"},
        HostileCase{"index past the map",
                    {.imageType = 1,
                     .bits = 8,
                     .width = 2,
                     .pixels = Hex("0002"),
                     .mapType = 1,
                     .mapLength = 2,
                     .mapBits = 24,
                     .map = Hex("000000ffffff")},
                    "index 2 is outside"},
        HostileCase{"index below the map",
                    {.imageType = 9,
                     .bits = 8,
                     .pixels = Hex("8001"),
                     .mapType = 1,
                     .mapFirst = 4,
                     .mapLength = 1,
                     .mapBits = 24,
                     .map = Hex("000000")},
                    "index 1 is outside"},
        HostileCase{"truncated header", {.cut = 10}, "truncated"},
        HostileCase{"truncated colour map",
                    {.imageType = 1, .bits = 8, .mapType = 1, .mapLength = 4, .mapBits = 24},
                    "truncated"},
        HostileCase{"truncated plain pixels",
                    {.width = 2, .height = 2, .pixels = Hex("000000ffffff")},
                    "truncated"},
        HostileCase{"truncated raw packet",
                    {.imageType = 10, .width = 2, .height = 2, .pixels = Hex("03000000ffffff")},
                    "truncated"},
        HostileCase{
            "run packet without its pixel", {.imageType = 10, .pixels = Hex("80")}, "truncated"},
        HostileCase{"packets ending early",
                    {.imageType = 10, .width = 2, .height = 2, .pixels = Hex("81000000")},
                    "truncated"},
        HostileCase{"run past the image",
                    {.imageType = 10, .width = 2, .height = 2, .pixels = Hex("84000000")},
                    "runs past the end of the image"},
        HostileCase{"raw packet past the image",
                    {.imageType = 11, .bits = 8, .pixels = Hex("01aabb")},
                    "runs past the end of the image"}),
    [](const auto& test) { return TestName(test.param.name); });

}  // namespace
