/*
 * Fills a menu with the size, turn and mirror items and connects each to the document geometry
 * commands. The two size items ask through a modal dialog first and pass its result on only when
 * it was accepted. The turns and mirrors need no question, so they call Orient at once with the
 * orientation fixed when the item was made.
 */
#include "image_ops/image_menu.h"

#include <QAction>
#include <QMenu>

#include "image_ops/canvas_size_dialog.h"
#include "image_ops/resize_image_dialog.h"
#include "platform/controls/dialogs.h"
#include "platform/controls/errors.h"
#include "platform/imaging/document.h"

namespace {
QAction* AddItem(QMenu* menu, const QString& caption, const QString& hint) {
  QAction* item = menu->addAction(caption);
  item->setToolTip(hint);
  item->setStatusTip(hint);
  return item;
}
}  // namespace

// The menu is the QObject parent, so this object and its connections go when the menu is deleted.
ImageMenu::ImageMenu(const CommandContext& context, QMenu* menu, QWidget* window)
    : QObject(menu), context_(context), geometry_(context), window_(window) {
  // Qt menus show no action tool tips by default; without this the hints would appear only as
  // status tips.
  menu->setToolTipsVisible(true);
  ResizeImage1 = AddItem(menu, "&Resize Image...", "Scale the picture and every layer");
  CanvasSize1 = AddItem(menu, "Canvas Si&ze...", "Enlarge or cut the canvas around the picture");
  connect(ResizeImage1, &QAction::triggered, this, Guarded([this] { ResizeImageClick(); }));
  connect(CanvasSize1, &QAction::triggered, this, Guarded([this] { CanvasSizeClick(); }));
  menu->addSeparator();
  using O = Bitmap::Orientation;
  RotateClockwise1 = AddOrientation(menu, "Rotate 90° &Clockwise",
                                    "Turn the picture a quarter to the right", O::Rotate90);
  // A quarter to the left is the same as three quarters clockwise, 360 - 90 = 270.
  RotateCounterClockwise1 = AddOrientation(menu, "Rotate 90° Counter-Clock&wise",
                                           "Turn the picture a quarter to the left", O::Rotate270);
  Rotate1801 = AddOrientation(menu, "Rotate &180°", "Turn the picture upside down", O::Rotate180);
  menu->addSeparator();
  FlipHorizontal1 = AddOrientation(menu, "Flip &Horizontal", "Mirror the picture left to right",
                                   O::FlipHorizontal);
  FlipVertical1 =
      AddOrientation(menu, "Flip &Vertical", "Mirror the picture top to bottom", O::FlipVertical);
}

QAction* ImageMenu::AddOrientation(QMenu* menu, const QString& caption, const QString& hint,
                                   Bitmap::Orientation orientation) {
  QAction* item = AddItem(menu, caption, hint);
  connect(item, &QAction::triggered, this,
          Guarded([this, orientation] { geometry_.Orient(orientation); }));
  return item;
}

// Layer 0 gives the canvas its size. It must exist, so both callers return early on an empty
// document.
QSize ImageMenu::Canvas() const {
  return context_.document.Layers()[0].Image.Rect().size();
}

void ImageMenu::ResizeImageClick() {
  if (context_.document.Layers().IsEmpty()) return;
  ResizeImageDialog dialog(Canvas(), window_);
  // Anything but OK ends here, before the document is touched.
  if (TheDialogs().RunModal(dialog) != QDialog::Accepted) return;
  geometry_.ResizeImage(dialog.NewSize().width(), dialog.NewSize().height(),
                        dialog.ChosenResampling());
}

void ImageMenu::CanvasSizeClick() {
  if (context_.document.Layers().IsEmpty()) return;
  CanvasSizeDialog dialog(Canvas(), window_);
  if (TheDialogs().RunModal(dialog) != QDialog::Accepted) return;
  geometry_.CanvasSize(dialog.NewSize().width(), dialog.NewSize().height(), dialog.Horizontal(),
                       dialog.Vertical());
}
