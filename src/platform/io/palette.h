#pragma once
// Colour reduction for the palette depths of the image writers. The result is opaque: the
// palette depths carry no alpha.
#include <QImage>

// Format_Indexed8 with at most maxColors (2..256) colours in its table. Exact when the image
// has no more distinct colours than that; otherwise reduced as the colour-depth conversion
// reduces a layer (libimagequant's palette, our ordered dither).
QImage ToPalette(const QImage& image, int maxColors);
// Format_Mono, two table entries: the image reduced to two colours.
QImage ToMono(const QImage& image);
