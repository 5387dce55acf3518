#pragma once
// The brush outline overlay's label colour.
#include "platform/imaging/color.h"

// White or black, whichever reads better on `color` (red + 256 * green + 65536 * blue): white
// when its luminance R * 77 + G * 150 + B * 29 (weights adding up to 256) is below 32513.
TColor ContrastTextColor(TColor color);
