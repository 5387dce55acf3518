// Decimal texts with the locale's thousands grouping.
#include "app/status/format_thousands.h"

#include <QLocale>

#include "platform/system/rounding.h"

QString FormatThousands(int value, const QString& separator) {
  QString s = QString::number(value);
  // Positions count from 1: the separator goes before position i.
  for (qsizetype i = s.length() - 2; i > 1; i -= 3) s.insert(i - 1, separator);
  return s;
}

QString FormatThousands(int value) {
  return FormatThousands(value, QLocale::system().groupSeparator().left(1));
}

QString ZoomText(double zoom) {
  return FormatThousands(RoundHalfEven(zoom)) + "%";
}

QString ZoomLabel(double zoom) {
  return "Zoom: " + ZoomText(zoom);
}
