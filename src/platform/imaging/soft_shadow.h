#pragma once
// A soft shadow behind a layer's content. The pixels whose alpha reaches a threshold cast it
// (all of them when the bitmap has no alpha channel); their mask is moved by an offset in one
// of the four diagonal directions, blurred by a Gaussian and drawn in one colour behind the
// content, which keeps its pixels where it is opaque. Where no shadow falls, every pixel stays
// exactly as it was, colours under alpha 0 included.
//
// The bitmap is built band by band (one tile row at a time), so that only the old bitmap, the
// new one and a band of blur rows are held at once.
#include <QPoint>
#include <QRgb>
#include <functional>

class Bitmap;
struct Layer;

enum class ShadowPosition { TopLeft, TopRight, BottomLeft, BottomRight };

struct SoftShadow {
  double Radius = 4.0;  // of the blur, in pixels; the shadow reaches ceil(Radius) beyond its mask
  int Offset = 4;       // distance of the shadow from the content along each axis, in pixels
  ShadowPosition Position = ShadowPosition::BottomLeft;
  bool AdaptSize = true;  // enlarge the bitmap on the shadow's sides so that none is cut off
  QRgb Color = 0xFF000000u;
  int Intensity = 100;       // 0..100: the shadow's alpha where the blurred mask is full
  int AlphaThreshold = 128;  // pixels of lower alpha cast no shadow
};

// Draws the shadow into bitmap, enlarging it when asked. Returns where the old bitmap's
// pixel (0, 0) lies in the new one. progress gets (rows done, rows in all).
QPoint DrawSoftShadow(Bitmap& bitmap, const SoftShadow& shadow,
                      const std::function<void(int done, int total)>& progress = {});

// DrawSoftShadow on the layer's bitmap, and the layer placed so that its content stays where
// it was in the document. The background's bitmap is the document itself: it keeps its place
// and the document grows on the shadow's sides.
void DrawSoftShadow(Layer& layer, bool isBackground, const SoftShadow& shadow,
                    const std::function<void(int done, int total)>& progress = {});
