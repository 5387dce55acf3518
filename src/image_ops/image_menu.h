#pragma once
// The Image menu: resize, canvas size, the quarter turns and the mirrors of the whole document.
// The two sizes are asked through the program's dialogs (so tests can script them).
#include <QObject>

#include "image_ops/image_geometry.h"

class QAction;
class QMenu;
class QWidget;

class ImageMenu : public QObject {
  Q_OBJECT

 public:
  ImageMenu(const CommandContext& context, QMenu* menu, QWidget* window);

  void ResizeImageClick();
  void CanvasSizeClick();

  QAction* ResizeImage1 = nullptr;
  QAction* CanvasSize1 = nullptr;
  QAction* RotateClockwise1 = nullptr;
  QAction* RotateCounterClockwise1 = nullptr;
  QAction* Rotate1801 = nullptr;
  QAction* FlipHorizontal1 = nullptr;
  QAction* FlipVertical1 = nullptr;

 private:
  QAction* AddOrientation(QMenu* menu, const QString& caption, const QString& hint,
                          Bitmap::Orientation orientation);
  QSize Canvas() const;
  CommandContext context_;
  ImageGeometry geometry_;
  QWidget* window_;
};
