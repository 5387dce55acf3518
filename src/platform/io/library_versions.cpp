#include "platform/io/library_versions.h"

#include <Magick++.h>
#include <jpeglib.h>
#include <libimagequant.h>
#include <png.h>
#include <zip.h>
#include <zlib.h>

#include <QtGlobal>

namespace {
// The version number the library reports as it runs: liq_version() gives 21600 for 2.16.0.
QString ImageQuantVersion() {
  const int v = liq_version();
  return QStringLiteral("%1.%2.%3").arg(v / 10000).arg(v / 100 % 100).arg(v % 100);
}
}  // namespace

// libjpeg-turbo states its version as a bare number sequence, not a string.
#define TARNWICK_TEXT(x) #x
#define TARNWICK_STRING(x) TARNWICK_TEXT(x)

QStringList LibraryVersions() {
  return {QStringLiteral("Qt ") + QString::fromLatin1(qVersion()),
          QStringLiteral("ImageMagick ") + QString::fromLatin1(MagickLibVersionText),
          QStringLiteral("libpng ") + QString::fromLatin1(png_get_libpng_ver(nullptr)),
          QStringLiteral("libjpeg-turbo ") +
              QString::fromLatin1(TARNWICK_STRING(LIBJPEG_TURBO_VERSION)),
          QStringLiteral("zlib ") + QString::fromLatin1(zlibVersion()),
          QStringLiteral("libzip ") + QString::fromLatin1(zip_libzip_version()),
          QStringLiteral("libimagequant ") + ImageQuantVersion()};
}
