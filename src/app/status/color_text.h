#pragma once
// The name the readouts and the swatches give a colour.
#include <QString>

#include "platform/imaging/color.h"

// The colour's name without its "cl" prefix ("Red", "Aliceblue"), or "$" and eight upper-case
// hexadecimal digits of the value 0x00BBGGRR when no name has that value. Plain RGB colours.
QString ColorToText(TColor color);
