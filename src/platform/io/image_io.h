#pragma once
// Reading and writing image files.
//
// Reading picks the codec by the file's extension and, when checkUnknown is set and that
// fails, by its content. Width and height are limited to kMaxSide and the pixel count to
// kMaxPixels before anything is allocated. Writing goes to a temporary file in the target's
// folder that replaces the target only when complete.
#include <QString>
#include <vector>

#include "platform/imaging/bitmap.h"
#include "platform/imaging/layer_stack.h"
#include "platform/io/io_params.h"

struct LoadedLayer {
  QString Name;
  int PosX = 0;
  int PosY = 0;
  Bitmap Image;
  // What layered files (OpenRaster) also keep.
  bool Visible = true;
  double Opacity = 1.0;  // 0..1
  int Width = 0;         // the display size; 0: the bitmap's
  int Height = 0;
  double Rotate = 0.0;  // degrees, anticlockwise
};

struct LoadResult {
  bool Ok = false;
  QString Error;  // the codec's reason when !Ok
  Bitmap Image;   // the (composite) image, with an alpha channel when the file has one
  int FileType = 0;
  int BitsPerSample = 8;
  int SamplesPerPixel = 3;
  std::vector<LoadedLayer> Layers;  // the file's own layers (PSD), when asked for
};

class ImageIO {
 public:
  static constexpr int kMaxSide = 32768;
  static constexpr long long kMaxPixels = 256LL * 1024 * 1024;

  // Reads path. With params.PSD_LoadLayers, a layered file also fills Layers.
  static LoadResult Load(const QString& path, bool checkUnknown, const IOParams& params = {});
  // Writes image to path in the format of the extension (else params.FileType) at the depth
  // of params.BitsPerSample x params.SamplesPerPixel. Returns false with *error set on failure;
  // the existing file is then left as it was.
  static bool Save(const QString& path, const Bitmap& image, const IOParams& params,
                   QString* error);

  // Whether path is written in a layered format (by its extension, else params.FileType), which
  // keeps the layers as they are instead of one flattened image.
  static bool KeepsLayers(const QString& path, const IOParams& params);
  // Writes every layer as it is (name, place, visibility, opacity, order) to path in the
  // layered format (OpenRaster), whatever the extension. Safe to call from a worker thread on
  // layers that no other thread writes. Errors and the existing file as for Save.
  static bool SaveLayers(const QString& path, const LayerStack& layers, const IOParams& params,
                         QString* error);
};
