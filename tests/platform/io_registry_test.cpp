// The format table: type numbers, descriptions, depth choice, the dialogs' filters, and the
// content detection and decoder choice it drives.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "platform/io/format_registry.h"
#include "platform/io/image_io.h"
#include "platform/io/io_params.h"

namespace {

// Checks one table of image formats from several sides: lookup by type number, extension and
// content, the depth a writer settles on, and the filter strings offered by the dialogs. The
// smaller tests walk fixed arrays of cases. The filter and content tests also loop over
// formats::All(), so a new row is exercised there at once, while the expected filter lists have to
// be extended by hand. The content test runs real saves and loads, which ties each row's ReadCodec
// to the decoder that actually ran.
TEST(IoRegistry, FileTypeStrNamesTheDocumentsFormat) {
  const struct {
    int type;
    const char* text;
  } cases[] = {{1, "TIFF Bitmap"},
               {2, "GIF"},
               {3, "Jpeg bitmap"},
               {4, "PaintBrush PCX"},
               {5, "Windows Bitmap"},
               {8, "Portable Network Graphics"},
               {11, "Targa Bitmap"},
               {12, "Portable Pixmap, GreyMap, BitMap"},
               {13, "Jpeg2000"},
               {19, "Multipage PCX"},
               {24, "Adobe Photoshop PSD"},
               {9999, ""}};
  for (const auto& c : cases) {
    IOParams params;
    params.FileType = c.type;
    EXPECT_EQ(params.FileTypeStr(), QString(c.text)) << c.type;
  }
}

TEST(IoRegistry, ExtensionsAreFoundInAnyCaseWithOrWithoutTheDot) {
  const struct {
    const char* name;
    // Secondary extensions such as j2c, pgm and dib must lead to the same type as their main one.
    // In f.tar.psd only the part after the last dot counts.
    int type;
  } cases[] = {{"a.PNG", formats::kPng}, {"b.JpEg", formats::kJpeg}, {"c.j2c", formats::kJ2k},
               {"d.pgm", formats::kPxm}, {"e.dib", formats::kBmp},   {"f.tar.psd", formats::kPsd}};
  for (const auto& c : cases) {
    // An unknown name gives a null pointer, so this has to stop the test before the next line
    // dereferences the result.
    ASSERT_NE(formats::ByFileName(c.name), nullptr) << c.name;
    EXPECT_EQ(formats::ByFileName(c.name)->FileType, c.type) << c.name;
  }
  EXPECT_EQ(formats::ByExtension(".Gif")->FileType, formats::kGif);
  EXPECT_EQ(formats::ByFileName("noextension"), nullptr);
  EXPECT_EQ(formats::ByFileName("x.doc"), nullptr);
}

TEST(IoRegistry, NearestDepthPrefersTheRicherOnATie) {
  const struct {
    const char* extension;
    Depth wanted;
    // The depth chosen when the wanted one may not be available: tif asked for Palette4 goes up to
    // Palette8, wbmp asked for Rgb24 comes down to Mono1, and png gets Palette4 unchanged.
    Depth written;
  } cases[] = {{"jpg", Depth::Rgba32, Depth::Rgb24},     {"jpg", Depth::Mono1, Depth::Rgb24},
               {"gif", Depth::Rgb24, Depth::Palette8},   {"tif", Depth::Palette4, Depth::Palette8},
               {"wbmp", Depth::Rgb24, Depth::Mono1},     {"pcx", Depth::Mono1, Depth::Palette8},
               {"png", Depth::Palette4, Depth::Palette4}};
  for (const auto& c : cases)
    EXPECT_EQ(formats::ByExtension(c.extension)->NearestWriter(c.wanted).depth, c.written)
        << c.extension;
}

TEST(IoRegistry, DepthFollowsBitsTimesSamples) {
  const struct {
    int bits, samples;
    Depth depth;
  } cases[] = {{8, 4, Depth::Rgba32},   {8, 3, Depth::Rgb24}, {8, 1, Depth::Palette8},
               {4, 1, Depth::Palette4}, {1, 1, Depth::Mono1}, {16, 3, Depth::Rgb24}};
  for (const auto& c : cases) {
    EXPECT_EQ(formats::DepthOf(c.bits, c.samples), c.depth);
    // The way back holds only up to 8 bits a sample. 16 bits by 3 samples becomes Rgb24, which
    // reports 8 bits, so that case cannot return its own input.
    if (c.bits <= 8) {
      EXPECT_EQ(formats::BitsPerSampleOf(c.depth), c.bits);
      EXPECT_EQ(formats::SamplesPerPixelOf(c.depth), c.samples);
    }
  }
}

// The dialogs' entries: the classic list in its order with its extensions, then the formats
// beyond it; a format without a reader is left out of the open filter, one without a writer
// out of the save filter.
TEST(IoRegistry, FiltersListAllImagesFirstThenEachFormatInOrder) {
  const QStringList classic = {"TIFF Images (*.tiff *.tif *.fax *.g3n *.g3f)",
                               "Icons (*.ico)",
                               "Bitmaps (*.bmp *.dib *.rle)",
                               "GIF Image (*.gif)",
                               "JPEG Image (*.jpg *.jpeg *.jpe *.jfif)",
                               "PaintBrush (*.pcx)",
                               "Portable Network Graphics (*.png)",
                               "Targa Image (*.tga *.targa *.vda *.icb *.vst *.pix)",
                               "Portable Pixmap, Greymap, Bitmap (*.pxm *.ppm *.pnm *.pgm *.pbm)",
                               "JPEG2000 (*.jp2)",
                               "JPEG2000 Code Stream (*.j2k *.jpc *.j2c)",
                               "Adobe PSD (*.psd)"};
  const QStringList extra = {"WebP (*.webp)", "X PixMap (*.xpm)", "Wireless bitmap (*.wbmp)",
                             "Windows Cursor (*.cur)"};
  // Entries are joined by ";;". The first is the combined "All images" entry, which mid(1) drops
  // below, leaving the single formats to be compared in order.
  const QStringList open = OpenFilter().split(";;");
  const QStringList save = SaveFilter().split(";;");
  // Multipage PCX can be opened but not saved, so it is expected in the open list alone.
  const QStringList dcx = {"Multipage PCX (*.dcx)"};
  const QStringList ora = {"OpenRaster (*.ora)"};
  EXPECT_EQ(open.mid(1), classic + extra + dcx + ora);
  EXPECT_EQ(save.mid(1), classic + extra + ora);
  ASSERT_TRUE(open.front().startsWith("All images (*.tiff *.tif"));
  for (const ImageFormat& format : formats::All()) {
    for (const QString& extension : format.Extensions) {
      const QString pattern = "*." + extension;
      // Splitting at blanks and parentheses leaves whole patterns, so *.tif is not found merely
      // because *.tiff is there. Comparing with Readable() checks both directions: a format that
      // cannot be read must be absent.
      EXPECT_EQ(open.front().split(QRegularExpression("[ ()]")).contains(pattern),
                format.Readable())
          << extension.toStdString();
      EXPECT_EQ(save.front().split(QRegularExpression("[ ()]")).contains(pattern),
                format.Writable())
          << extension.toStdString();
    }
  }
}

// Every format of the table is told by its content: a file each writer wrote, under no
// extension, opens as that format through the decoder its row names. Formats that may lack a
// signature are told where the file carries one, and are otherwise refused as unknown.
TEST(IoRegistry, ContentTellsEveryFormatOfTheTable) {
  QTemporaryDir dir;
  QImage image(21, 13, QImage::Format_ARGB32);
  image.fill(qRgba(30, 60, 90, 200));
  for (const ImageFormat& format : formats::All()) {
    // The test makes its own input, so a format needs a writer as well as a reader.
    if (!format.Readable() || !format.Writable()) continue;
    const QString extension = format.Extensions.front();
    SCOPED_TRACE(extension.toStdString());
    const QString named = dir.filePath("image." + extension);
    QString error;
    ASSERT_TRUE(ImageIO::Save(named, Bitmap::FromImage(image), IOParams(), &error))
        << error.toStdString();
    const QString unnamed = dir.filePath("image");
    // QFile::copy does not overwrite, so the previous format's copy must go first. On the first
    // pass there is nothing to remove, and the result is ignored.
    QFile::remove(unnamed);
    ASSERT_TRUE(QFile::copy(named, unnamed));
    const LoadResult byName = ImageIO::Load(named, false);
    ASSERT_TRUE(byName.Ok) << byName.Error.toStdString();
    EXPECT_EQ(byName.DecodedBy, format.ReadCodec);
    const LoadResult byContent = ImageIO::Load(unnamed, true);
    // Only a row marked SignatureOptional may fail here, and only with the unknown-format error;
    // any other row falls through to the assertion below.
    if (format.SignatureOptional && !byContent.Ok) {
      EXPECT_TRUE(byContent.Error.endsWith(": not an image file of a known format"));
      continue;
    }
    ASSERT_TRUE(byContent.Ok) << byContent.Error.toStdString();
    EXPECT_EQ(byContent.FileType, format.FileType);
    EXPECT_EQ(byContent.DecodedBy, format.ReadCodec);
    // With content detection off, the same bytes must fail to open without an extension, which
    // shows that the successful load above relied on the content.
    EXPECT_FALSE(ImageIO::Load(unnamed, false).Ok);
  }
}

}  // namespace
