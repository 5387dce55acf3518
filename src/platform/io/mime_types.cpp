/*
 * Looks up MIME types in a fixed extension table and runs the extensions of every readable format
 * through that same lookup, so a format contributes only types the table knows.
 */
#include "platform/io/mime_types.h"

#include "platform/io/format_registry.h"

namespace {

struct ExtensionType {
  // Must be lower case and without a dot: the lookup normalises its argument, not this field, and
  // compares exactly.
  const char* extension;
  const char* mimeType;
};

// The canonical names, not their aliases, since file managers match on those. Extensions
// missing here have no type of their own ("rle" names another format in the database).
constexpr ExtensionType kTypes[] = {
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"jpe", "image/jpeg"},
    {"jfif", "image/jpeg"},
    {"bmp", "image/bmp"},
    {"dib", "image/bmp"},
    {"gif", "image/gif"},
    {"tif", "image/tiff"},
    {"tiff", "image/tiff"},
    {"ico", "image/vnd.microsoft.icon"},
    {"cur", "image/x-win-bitmap"},
    {"ppm", "image/x-portable-pixmap"},
    {"pgm", "image/x-portable-graymap"},
    {"pbm", "image/x-portable-bitmap"},
    {"pnm", "image/x-portable-anymap"},
    {"tga", "image/x-tga"},
    {"vda", "image/x-tga"},
    {"icb", "image/x-tga"},
    {"vst", "image/x-tga"},
    {"webp", "image/webp"},
    {"wbmp", "image/vnd.wap.wbmp"},
    {"xpm", "image/x-xpixmap"},
    {"pcx", "image/vnd.zbrush.pcx"},
    {"psd", "image/vnd.adobe.photoshop"},
    {"jp2", "image/jp2"},
    {"j2k", "image/x-jp2-codestream"},
    {"jpc", "image/x-jp2-codestream"},
    {"j2c", "image/x-jp2-codestream"},
    {"ora", "image/openraster"},
};

}  // namespace

namespace formats {

QString MimeTypeOfExtension(const QString& extension) {
  QString e = extension.toLower();
  // Drops one leading dot only, so ".JPG" becomes "jpg" and matches, while "a.jpg" stays whole and
  // finds nothing.
  if (e.startsWith('.')) e.remove(0, 1);
  for (const ExtensionType& t : kTypes)
    if (e == QLatin1String(t.extension)) return QString::fromLatin1(t.mimeType);
  return QString();
}

QStringList ReadableMimeTypes() {
  QStringList types;
  for (const ImageFormat& format : All()) {
    if (!format.Readable()) continue;
    for (const QString& extension : format.Extensions) {
      const QString type = MimeTypeOfExtension(extension);
      // Several extensions share a type: "jpg" adds image/jpeg, then "jpeg" finds it in the list
      // and adds nothing. The empty test keeps extensions without a table row out.
      if (!type.isEmpty() && !types.contains(type)) types << type;
    }
  }
  return types;
}

}  // namespace formats
