/*
 * Tests each side first and then the area, returning silently when both fit; otherwise it throws,
 * with the refused size in the message.
 */
#include "documents/image_size_limit.h"

#include <QString>

#include "platform/controls/errors.h"
#include "platform/io/image_io.h"

void CheckImageSize(int width, int height) {
  const bool sides =
      width >= 1 && height >= 1 && width <= ImageIO::kMaxSide && height <= ImageIO::kMaxSide;
  // Widened before multiplying, since an int product can overflow: 50000 x 50000 is 2,500,000,000,
  // beyond 32 bits.
  if (sides && static_cast<long long>(width) * height <= ImageIO::kMaxPixels) return;
  throw AppError(QStringLiteral("An image of %1 x %2 pixels cannot be made: width and height "
                                "must each be 1 to %3 pixels, and the image at most 256 "
                                "megapixels.")
                     .arg(width)
                     .arg(height)
                     .arg(ImageIO::kMaxSide));
}
