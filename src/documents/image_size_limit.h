#pragma once
// The one limit on the size of a picture the program makes (New, resizing, the canvas): each
// side 1 to ImageIO::kMaxSide pixels and at most ImageIO::kMaxPixels in all, as for files read.

// Raises AppError with the message the user sees when width x height is outside it.
void CheckImageSize(int width, int height);
