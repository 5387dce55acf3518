// The MIME types the desktop entry announces: the shared MIME database's own names for the
// formats the program reads.
#include <gtest/gtest.h>

#include <QMimeDatabase>

#include "platform/io/format_registry.h"
#include "platform/io/mime_types.h"

namespace {

TEST(MimeTypes, ExtensionsMapInAnyCaseWithOrWithoutTheDot) {
  const struct {
    const char* extension;
    const char* type;
  } cases[] = {{"png", "image/png"},
               {".JPG", "image/jpeg"},
               {"Tga", "image/x-tga"},
               {"psd", "image/vnd.adobe.photoshop"},
               {"webp", "image/webp"},
               {"tiff", "image/tiff"},
               {"rle", ""},
               {"txt", ""},
               {"", ""},
               {".", ""}};
  for (const auto& c : cases)
    EXPECT_EQ(formats::MimeTypeOfExtension(c.extension), QString(c.type)) << c.extension;
}

// Catches a misspelt or alias name: the database must know it by that very name, and list it
// for the extension whenever it has a glob for that extension at all.
TEST(MimeTypes, EveryMappedTypeIsTheDatabasesOwnNameForThatExtension) {
  const QMimeDatabase database;
  for (const ImageFormat& format : formats::All()) {
    for (const QString& extension : format.Extensions) {
      const QString type = formats::MimeTypeOfExtension(extension);
      if (type.isEmpty()) continue;
      const QMimeType known = database.mimeTypeForName(type);
      ASSERT_TRUE(known.isValid()) << type.toStdString();
      EXPECT_EQ(known.name().toStdString(), type.toStdString()) << "an alias";
      QStringList globbed;
      for (const QMimeType& t : database.mimeTypesForFileName("file." + extension))
        globbed << t.name();
      if (globbed.isEmpty()) continue;
      EXPECT_TRUE(globbed.contains(type))
          << extension.toStdString() << " is " << globbed.join(' ').toStdString();
    }
  }
}

TEST(MimeTypes, ReadableTypesCoverTheCommonFormatsEachOnce) {
  QStringList types = formats::ReadableMimeTypes();
  for (const char* wanted : {"image/png", "image/jpeg", "image/gif", "image/bmp", "image/tiff",
                             "image/x-tga", "image/vnd.adobe.photoshop", "image/webp"})
    EXPECT_TRUE(types.contains(wanted)) << wanted;
  EXPECT_EQ(types.removeDuplicates(), 0);
}

}  // namespace
