#pragma once
// Reading and writing image files.
//
// Reading finds the file's format from its extension and, when checkUnknown is set and the
// content shows another format of the table (or the extension names none), from its first
// bytes; the one decoder the format table names for that format then reads it, once. Width
// and height are limited to kMaxSide and the pixel count to kMaxPixels before anything is
// allocated. Writing goes to a temporary file in the target's folder that replaces the target
// only when complete.
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "platform/imaging/bitmap.h"
#include "platform/imaging/layer_stack.h"
#include "platform/imaging/row_source.h"
#include "platform/io/format_registry.h"
#include "platform/io/io_params.h"

namespace oracodec {
class WriteCache;
}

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
  QString Error;  // "<path>: <reason>" when !Ok
  Bitmap Image;   // the (composite) image, with an alpha channel when the file has one
  int FileType = 0;
  int BitsPerSample = 8;
  int SamplesPerPixel = 3;
  std::vector<LoadedLayer> Layers;  // the file's own layers (PSD), when asked for
  Codec DecodedBy = Codec::None;    // the codec that decoded the file
  // Only part of the picture could be read (the file is cut short or damaged); the rest is
  // transparent.
  bool Damaged = false;
  // The open was stopped through its progress callback; nothing was read.
  bool Stopped = false;
  // Of an OpenRaster file: what it holds, for the crash-recovery writes of the document made
  // from it (oracodec::WriteCache::Bind).
  std::shared_ptr<oracodec::WriteCache> FileRecord;
};

// Called during an open with the share done so far, 0 to 100, on the thread that reads;
// returning false stops the open, which then ends promptly with Stopped set.
using LoadProgress = std::function<bool(int percent)>;

// Called during a save with the share done so far, 0 to 100, on the thread that runs the save.
using SaveProgress = std::function<void(int percent)>;

class ImageIO {
 public:
  static constexpr int kMaxSide = 32768;
  static constexpr long long kMaxPixels = 256LL * 1024 * 1024;

  // Reads path. With params.PSD_LoadLayers, a layered file also fills Layers.
  static LoadResult Load(const QString& path, bool checkUnknown, const IOParams& params = {},
                         const LoadProgress& progress = {});
  // Reads an image that another program handed over in memory (clipboard data) by its first
  // bytes, with the decoders, limits and reasons of a file; an error reads "<source>: <reason>".
  static LoadResult LoadData(const QByteArray& data, const QString& source);
  // Rows as an 8-bit PNG for other programs, with alpha; false with *error set on failure.
  static bool EncodePng(const RowSource& rows, QByteArray* out, QString* error);
  // Writes image to path in the format of the extension (else, for a name without one,
  // params.FileType) at the depth of params.BitsPerSample x params.SamplesPerPixel. Returns
  // false with *error set to "<path>: <reason>" on failure; the existing file is then left as
  // it was. An extension of a format that cannot be written is refused.
  //
  // The writers of the colour depths of PNG, JPEG, BMP and Targa take the rows as they encode
  // them and write straight into the temporary file, so that the save holds no copy of the
  // picture; PNG compresses on every core. The other writers take the whole picture at once.
  static bool Save(const QString& path, const Bitmap& image, const IOParams& params, QString* error,
                   const SaveProgress& progress = {});
  // The same for any rows: a bitmap's, or a document's flattened as the view shows it.
  static bool Save(const QString& path, const RowSource& rows, const IOParams& params,
                   QString* error, const SaveProgress& progress = {});

  // Whether path is written in a layered format (by its extension, else params.FileType), which
  // keeps the layers as they are instead of one flattened image.
  static bool KeepsLayers(const QString& path, const IOParams& params);
  // Writes every layer as it is (name, place, visibility, opacity, order) to path in the
  // layered format (OpenRaster), whatever the extension. Safe to call from a worker thread on
  // layers that no other thread writes. Errors and the existing file as for Save. With a
  // cache, what has not changed since the last write with that cache is taken from its file
  // instead of being encoded again (ora_codec.h).
  static bool SaveLayers(const QString& path, const LayerStack& layers, const IOParams& params,
                         QString* error, oracodec::WriteCache* cache = nullptr);
};
