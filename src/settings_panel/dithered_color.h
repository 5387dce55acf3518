#pragma once
// The colour a swatch shows for a colour painted at some alpha.
#include "platform/imaging/color.h"

// The colour as it looks at alpha over white: per channel floor(alpha * c / 255) + 255 - alpha.
// System colours are resolved first. Throws "Range check error" when a channel leaves 0..255,
// which only an alpha outside 0..255 can cause.
TColor DitheredColor(TColor color, long long alpha);
