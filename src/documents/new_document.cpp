// New: a blank document of the size, colour and depth chosen in the New Image dialog, with a
// transparent drawing layer over it.
#include <new>

#include "app/settings/folders.h"
#include "app/uMain.h"
#include "documents/uNewImage.h"
#include "platform/controls/dialogs.h"
#include "platform/controls/errors.h"
#include "platform/imageview/image_view.h"
#include "platform/io/image_io.h"
#include "platform/system/cursors.h"

namespace {
bool IsAlpha32(const TFormNewImage& dialog) {
  return dialog.BitsPerSample() * dialog.SamplesPerPixel() == 32;
}

// The new background: one colour all over, 24-bit; at 32 bits that colour is keyed out, which
// leaves the whole image transparent (the colours under alpha 0 are kept). Made before the
// document is touched, so that an allocation failure leaves the old document as it was.
LoadResult MakeNewImage(const TFormNewImage& dialog, int fileType) {
  const int width = dialog.ImageWidth();
  const int height = dialog.ImageHeight();
  LoadResult image;
  try {
    const QRgb color = ColorToQRgb(dialog.Color());
    image.Image = Bitmap(width, height, IsAlpha32(dialog) ? color & 0x00FFFFFFu : color);
  } catch (const std::bad_alloc&) {
    throw AppError(QString("Not enough memory for a new image of %1 x %2 pixels; the document "
                           "is unchanged.")
                       .arg(width)
                       .arg(height));
  }
  image.Ok = true;
  image.FileType = fileType;  // New keeps the type the document had
  image.BitsPerSample = dialog.BitsPerSample();
  image.SamplesPerPixel = dialog.SamplesPerPixel();
  return image;
}
}  // namespace

void TForm1::New1Click() {
  if (!QuerySaveChanges()) return;
  TFormNewImage dialog(this);
  // Cancel changes nothing, the undo history included.
  if (TheDialogs().RunModal(dialog) != QDialog::Accepted) return;
  // The name is found before anything changes, so that a missing Documents folder leaves the
  // old document as it was.
  const QString fileName = GetDocumentsFolder() + "Untitled" + dialog.Extension();
  SetUpNewDocument(MakeNewImage(dialog, ADocument.Params().FileType), fileName);
}

void TForm1::SetUpNewDocument(LoadResult image, const QString& fileName) {
  ImageView* v = ImageEnView1;
  StartX = -1;
  StartY = -1;
  SetUpDocument(std::move(image), fileName, "Layer %1");
  v->SetViewCursor(crArrow);
  Layer& background = v->Layers()[0];
  background.VisibleBox = background.Selectable = background.Locked = true;
  v->SetLayersDrawBox(true);
  v->Update();
  v->SetZoom(100);
  UpdateStatusBar();
}
