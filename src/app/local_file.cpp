/*
 * Checks scheme, then host, and returns the path with escapes decoded: "%20" becomes a space.
 */
#include "app/local_file.h"

#include <QUrl>

QString LocalFileOf(const QUrl& url) {
  if (!url.isLocalFile()) return QString();
  const QString host = url.host();
  if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
    return QString();
  return url.path(QUrl::FullyDecoded);
}
