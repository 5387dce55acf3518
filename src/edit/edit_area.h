#pragma once
// The areas the Edit commands work on, taken from the view's rectangle selection (document
// pixels), and the pixels of such an area.
#include <QRect>
#include <QString>

#include "platform/imaging/bitmap.h"

class ImageView;
struct CommandContext;

// The current layer's bitmap pixels under the selection; its whole bitmap when nothing is
// selected. Empty when the selection misses the layer.
QRect SelectedLayerArea(const ImageView& view);
// The document pixels under the selection; when nothing is selected, the part of the picture
// the current layer covers.
QRect SelectedPictureArea(const ImageView& view);
// A bitmap of the area's pixels, with the source's alpha switch; the source itself (sharing
// its tiles) when the area is all of it.
Bitmap AreaOf(const Bitmap& source, const QRect& area);
// One undo step of the current layer under caption, then area of its bitmap made transparent;
// nothing on a locked upper layer.
void ClearLayerArea(const CommandContext& context, const QRect& area, const QString& caption);
