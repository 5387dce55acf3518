#pragma once
// Scaling a bitmap to a new size through ImageMagick: Nearest keeps hard pixel edges (pixel
// art), Lanczos is the high-quality filter for photographs. Alpha is weighted into the colour
// as ImageMagick does, so colours under transparent pixels do not bleed into the result.
#include "platform/imaging/bitmap.h"

enum class Resampling { Nearest, Lanczos };

// The bitmap at width x height (each at least 1), with its alpha channel state. Raises
// std::runtime_error when ImageMagick cannot do it (its resource limits).
Bitmap Resampled(const Bitmap& source, int width, int height, Resampling resampling);
