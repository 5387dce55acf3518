// Build-time tool: writes the desktop entry from its template, with the MIME types of every
// format the program reads in place of @MIME_TYPES@, so that the list follows the format
// table. Usage: tarnwick_desktop_entry TEMPLATE OUTPUT
#include <QFile>
#include <QSaveFile>
#include <QString>
#include <cstdio>

#include "platform/io/mime_types.h"

namespace {

int Fail(const char* what, const char* path) {
  std::fprintf(stderr, "tarnwick_desktop_entry: %s %s\n", what, path);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tarnwick_desktop_entry TEMPLATE OUTPUT\n");
    return 2;
  }
  QFile in(QString::fromLocal8Bit(argv[1]));
  if (!in.open(QIODevice::ReadOnly)) return Fail("cannot read", argv[1]);
  QString entry = QString::fromUtf8(in.readAll());
  const QString placeholder = QStringLiteral("@MIME_TYPES@");
  const QStringList types = formats::ReadableMimeTypes();
  if (!entry.contains(placeholder)) return Fail("no @MIME_TYPES@ in", argv[1]);
  if (types.isEmpty()) return Fail("no readable format for", argv[2]);
  entry.replace(placeholder, types.join(';') + ';');
  QSaveFile out(QString::fromLocal8Bit(argv[2]));
  if (!out.open(QIODevice::WriteOnly) || out.write(entry.toUtf8()) < 0 || !out.commit())
    return Fail("cannot write", argv[2]);
  return 0;
}
