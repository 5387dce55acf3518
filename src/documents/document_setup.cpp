// The one document set-up: every command that replaces the document (start-up, Open, the
// recent-file open, New) builds it here from a load result.
#include <QTreeWidget>

#include "app/uMain.h"
#include "platform/imageview/image_view.h"
#include "platform/io/image_io.h"

namespace {
// A file layer's visibility and opacity, which every layer keeps, the background included.
void KeepVisibilityAndOpacity(Layer& layer, const LoadedLayer& source) {
  layer.Visible = source.Visible;
  layer.Opacity = source.Opacity;
}

// The file's own layers replace the document's: the first becomes the background, placed on
// a transparent canvas of the composite's size (or taken as it is when it covers exactly that).
void PlaceFileLayers(LayerStack& layers, const LoadResult& loaded, TColor background) {
  Layer& bottom = layers[0];
  const LoadedLayer& first = loaded.Layers.front();
  if (first.PosX == 0 && first.PosY == 0 && first.Image.Rect() == loaded.Image.Rect()) {
    bottom.Image = first.Image;
  } else {
    bottom.Image = Bitmap(loaded.Image.Width(), loaded.Image.Height(), 0x00000000);
    bottom.Image.WriteRegion(QPoint(first.PosX, first.PosY), first.Image.ToImage());
  }
  KeepVisibilityAndOpacity(bottom, first);
  for (std::size_t i = 1; i < loaded.Layers.size(); ++i) {
    const LoadedLayer& source = loaded.Layers[i];
    Layer& layer = layers[layers.LayersAdd(background)];
    layer.Image = source.Image;
    layer.Name = source.Name;
    layer.PosX = source.PosX;
    layer.PosY = source.PosY;
    layer.Width = source.Width > 0 ? source.Width : source.Image.Width();
    layer.Height = source.Height > 0 ? source.Height : source.Image.Height();
    layer.Rotate = source.Rotate;
    KeepVisibilityAndOpacity(layer, source);
  }
}
}  // namespace

void TForm1::FitLayersToBackground() {
  LayerStack& layers = ADocument.Layers();
  const Layer& background = layers[0];
  for (int i = 1; i < layers.LayersCount(); ++i) {
    Layer& layer = layers[i];
    if (layer.Image.Rect() != background.Image.Rect()) continue;
    layer.Width = background.Width;
    layer.Height = background.Height;
  }
}

void TForm1::SetUpDocument(LoadResult loaded, const QString& fileName,
                           const QString& drawingLayerName) {
  ImageView* v = ImageEnView1;
  Document& document = ADocument;
  document.Proc().ClearAllUndo();
  document.Proc().ClearAllRedo();
  LayerStack& layers = document.Layers();
  layers.LayersClear(v->Background());
  IOParams& params = document.Params();
  params.FileName = fileName;
  params.FileType = loaded.FileType;
  params.BitsPerSample = loaded.BitsPerSample;
  params.SamplesPerPixel = loaded.SamplesPerPixel;
  Layer& background = layers[0];
  background.Name = "Background";
  if (loaded.Layers.empty()) {
    background.Image = std::move(loaded.Image);
  } else {
    PlaceFileLayers(layers, loaded, v->Background());
  }
  layers[0].Width = layers[0].Image.Width();
  layers[0].Height = layers[0].Image.Height();
  ClearLayerList();
  for (int i = 0; i < layers.LayersCount(); ++i) WriteLayerRow(i, i + 1);
  // The drawing layer takes the background's size and place.
  layers.SetLayersCurrent(0);
  const QString number = QString::number(layers.LayersCount() + 1);
  AddDrawingLayer(QString(drawingLayerName).replace("%1", number));
  AFileName = fileName;
  AFileDamaged = loaded.Damaged;
  setWindowTitle(CaptionFor(AFileName));
  document.Modified = false;
  document.MarkSaved();
  UpdateUndoButton();
  EnableLayerButtons();
  // The document that the recovery file kept is gone; the file read is the next one's start.
  DiscardRecovery(loaded.FileRecord.get());
}
