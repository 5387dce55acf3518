#pragma once
// One layer of a document: its image and how the view places it.
//
// PosX, PosY, Width and Height are in the background's bitmap pixels (the view's document
// space); Width and Height may differ from the bitmap's size, and the view then scales the
// layer. Each layer has an Id that no other layer of the process ever gets, so that undo can
// tell whether the layer it recorded still exists.
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <cstdint>

#include "platform/imaging/bitmap.h"

struct Layer {
  QString Name;
  int PosX = 0;
  int PosY = 0;
  int Width = 0;
  int Height = 0;
  double Rotate = 0.0;     // degrees, anticlockwise
  double Opacity = 1.0;    // 0..1, applied over the bitmap's own alpha where the layer shows
  bool Visible = true;     // shown; a hidden layer is also left out of merges and saves
  bool Selectable = true;  // the user may pick it with the mouse
  bool VisibleBox = true;  // its frame is drawn
  bool Locked = false;     // the user cannot move, resize or turn it with the mouse
  Bitmap Image;
  std::uint64_t Id = 0;

  Bitmap& IEBitmap() { return Image; }
  const Bitmap& IEBitmap() const { return Image; }
  // Layer (document) coordinates to this layer's bitmap pixels; may lie outside the bitmap.
  // One axis at a time: they ignore Rotate.
  int ConvXLayer2Bmp(double x) const;
  int ConvYLayer2Bmp(double y) const;

  // The layer's place in the document, rotation included: its bitmap scaled to the display
  // size (Width x Height, the bitmap's own size where they are 0), with its top left at
  // (PosX, PosY), then turned by Rotate degrees anticlockwise (as seen on screen) about the
  // centre of that rectangle. Every place that shows, picks, merges or saves a layer uses it.
  QTransform BitmapToDocument() const;
  // A document point in the layer's bitmap pixels (fractional; (0.5, 0.5) is the centre of
  // pixel (0, 0)); may lie outside the bitmap.
  QPointF DocumentToBitmap(const QPointF& document) const;
  // The document area the layer covers (its turned rectangle's bounding box).
  QRectF DocumentBounds() const;
};

std::uint64_t NewLayerId();
