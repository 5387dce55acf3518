#pragma once
// One layer of a document: its image and how the view places it.
//
// PosX, PosY, Width and Height are in the background's bitmap pixels (the view's document
// space); Width and Height may differ from the bitmap's size, and the view then scales the
// layer. Each layer has an Id that no other layer of the process ever gets, so that undo can
// tell whether the layer it recorded still exists.
#include <QString>
#include <cstdint>

#include "platform/imaging/bitmap.h"

struct Layer {
  QString Name;
  int PosX = 0;
  int PosY = 0;
  int Width = 0;
  int Height = 0;
  double Rotate = 0.0;  // degrees, anticlockwise
  bool Visible = true;
  bool Selectable = true;
  bool VisibleBox = true;
  bool Locked = false;
  Bitmap Image;
  std::uint64_t Id = 0;

  Bitmap& IEBitmap() { return Image; }
  const Bitmap& IEBitmap() const { return Image; }
  // Layer (document) coordinates to this layer's bitmap pixels; may lie outside the bitmap.
  int ConvXLayer2Bmp(double x) const;
  int ConvYLayer2Bmp(double y) const;
};

std::uint64_t NewLayerId();
