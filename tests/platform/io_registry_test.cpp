// The format table: type numbers, descriptions, depth choice and the dialogs' filters.
#include <gtest/gtest.h>

#include "platform/io/format_registry.h"
#include "platform/io/io_params.h"

namespace {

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
    int type;
  } cases[] = {{"a.PNG", formats::kPng}, {"b.JpEg", formats::kJpeg}, {"c.j2c", formats::kJ2k},
               {"d.pgm", formats::kPxm}, {"e.dib", formats::kBmp},   {"f.tar.psd", formats::kPsd}};
  for (const auto& c : cases) {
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
    Depth written;
  } cases[] = {{"jpg", Depth::Rgba32, Depth::Rgb24},     {"jpg", Depth::Mono1, Depth::Rgb24},
               {"gif", Depth::Rgba32, Depth::Palette8},  {"tif", Depth::Palette4, Depth::Palette8},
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
    if (c.bits <= 8) {
      EXPECT_EQ(formats::BitsPerSampleOf(c.depth), c.bits);
      EXPECT_EQ(formats::SamplesPerPixelOf(c.depth), c.samples);
    }
  }
}

TEST(IoRegistry, FiltersListAllImagesFirstThenEachFormat) {
  const QStringList open = OpenFilter().split(";;");
  const QStringList save = SaveFilter().split(";;");
  ASSERT_TRUE(open.front().startsWith("All images (*.png *.jpg"));
  EXPECT_TRUE(open.contains("Multipage PCX (*.dcx)"));
  EXPECT_FALSE(save.contains("Multipage PCX (*.dcx)"));
  EXPECT_FALSE(save.front().contains("*.dcx"));
  EXPECT_TRUE(open.contains("Jpeg2000 (*.jp2 *.j2k *.jpc *.j2c)"));
  EXPECT_TRUE(open.contains("Portable Pixmap, GreyMap, BitMap (*.ppm *.pnm *.pxm *.pgm *.pbm)"));
  for (const ImageFormat& format : formats::All()) {
    for (const QString& extension : format.Extensions) {
      EXPECT_TRUE(open.front().contains("*." + extension + " ") ||
                  open.front().endsWith("*." + extension + ")"));
      EXPECT_EQ(save.front().contains("*." + extension), format.Writable())
          << extension.toStdString();
    }
  }
}

}  // namespace
