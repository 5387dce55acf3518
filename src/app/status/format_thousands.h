#pragma once
// Text helpers shared by the status bar, the readouts, the zoom controls and the layer list.
#include <QString>

// Decimal text of value with the locale's thousands separator every three digits
// ("1,234,567" with a comma). Callers pass values of 0 or more.
QString FormatThousands(int value);
// The same with an explicit separator (one character, or empty for none).
QString FormatThousands(int value, const QString& separator);
// A zoom percentage as the window shows it: the nearest whole number, a half to even, grouped
// by thousands, then "%".
QString ZoomText(double zoom);
// "Zoom: " and the zoom text, as the status bar and the zoom track bar's hint show it.
QString ZoomLabel(double zoom);
