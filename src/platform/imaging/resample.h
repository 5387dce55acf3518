#pragma once
// Scaling a bitmap to a new size through ImageMagick: Nearest keeps hard pixel edges (pixel
// art), Lanczos is the high-quality filter for photographs. Alpha is weighted into the colour
// as ImageMagick does, so colours under transparent pixels do not bleed into the result.
#include <cstddef>

#include "platform/imaging/bitmap.h"

enum class Resampling { Nearest, Lanczos };

// Magick memory the resampling may hold at one time. ImageMagick's policy caps its memory (256
// MiB on Debian) and moves larger pictures to a disk cache, many times slower; the picture is
// therefore scaled across in bands of rows, then down in strips of columns, each piece small.
constexpr std::size_t kResampleBudgetBytes = 96u << 20;

// The bitmap at width x height (each at least 1), with its alpha channel state. Raises
// std::runtime_error when ImageMagick cannot do it (its resource limits). budgetBytes sizes
// the pieces (tests pass a small one to cut many).
Bitmap Resampled(const Bitmap& source, int width, int height, Resampling resampling,
                 std::size_t budgetBytes = kResampleBudgetBytes);
