#pragma once
// Text helpers shared by the status bar, the readouts and the layer list.
#include <QString>

#include "platform/imaging/color.h"

// Decimal text of value with the locale's thousands separator every three digits
// ("1,234,567" with a comma). Callers pass values of 0 or more.
QString FormatThousands(int value);
// The same with an explicit separator (one character, or empty for none).
QString FormatThousands(int value, const QString& separator);

// The colour's name without its "cl" prefix ("Red", "Aliceblue"), or "$" and eight upper-case
// hexadecimal digits of the value 0x00BBGGRR when no name has that value. Plain RGB colours.
QString ColorToText(TColor color);

// Nearest integer, a half to the even neighbour (99.5 and 100.5 both give 100).
int RoundHalfEven(double value);
