// The Colors drop-down: the four colour-depth conversions of the current layer. Each runs the
// same steps; the table of depths says what differs. Each conversion is one undo step of the
// whole document, its output depth included, captioned with its menu item's text.
#include <QAction>
#include <QMenu>
#include <QPushButton>

#include "app/uMain.h"
#include "platform/imageview/image_view.h"
#include "platform/system/hour_glass.h"

namespace {

enum class AlphaStep { KeyBottomLeftColor, Remove };

struct ColorDepth {
  const char* caption;  // the menu item's text
  bool deselect;
  int bitsPerSample;
  int samplesPerPixel;
  AlphaStep alpha;
  int colors;  // of the colour reduction; 0 for none
  BackgroundStyle backgroundStyle;
  TColor background;
  bool imageChange;
};

constexpr ColorDepth k32Bit{
    "Convert To 32-Bit",         false,     8,   4, AlphaStep::KeyBottomLeftColor, 0,
    BackgroundStyle::Chessboard, clBtnFace, true};
constexpr ColorDepth k24Bit{"Convert To 24-Bit",    true,    8,    3, AlphaStep::Remove, 0,
                            BackgroundStyle::Solid, clWhite, false};
constexpr ColorDepth k8Bit{"Convert To 8-Bit",     false,    8,    1, AlphaStep::Remove, 256,
                           BackgroundStyle::Solid, clWindow, false};
constexpr ColorDepth k4Bit{"Convert To 4-Bit",     true,    4,   1, AlphaStep::Remove, 16,
                           BackgroundStyle::Solid, clWhite, true};

// Every pixel of the bottom-left pixel's colour becomes fully transparent.
void KeyBottomLeftColor(ImageView& view) {
  const Bitmap& image = view.IEBitmap();
  view.Proc().SetTransparentColors(QRgbToColor(image.Pixel(0, image.Height() - 1)), 0);
}

void Convert(TForm1& form, const ColorDepth& depth) {
  ImageView& view = *form.ImageEnView1;
  // An image without pixels has no bottom-left colour to make transparent: nothing is done.
  if (depth.alpha == AlphaStep::KeyBottomLeftColor && view.IEBitmap().IsEmpty()) return;
  const HourGlass hourGlass;
  form.RecordDocumentStep(depth.caption);
  if (depth.deselect) view.Deselect();
  IOParams& params = view.Params();
  params.BitsPerSample = depth.bitsPerSample;
  params.SamplesPerPixel = depth.samplesPerPixel;
  if (depth.alpha == AlphaStep::KeyBottomLeftColor) {
    KeyBottomLeftColor(view);
  } else if (view.HasAlphaChannel()) {
    view.Proc().RemoveAlphaChannel();
  }
  if (depth.colors > 0) view.Proc().ConvertTo(depth.colors, DitherMethod::Ordered);
  view.Update();
  view.SetBackgroundStyle(depth.backgroundStyle);
  view.SetBackground(depth.background);
  if (depth.imageChange) view.ImageChange();
  form.RefreshDocumentControls();
}

}  // namespace

void TForm1::BuildColorsMenu() {
  ConvertTo32Bit1 = PopupMenuColors1->addAction(k32Bit.caption);
  ConvertTo24Bit1 = PopupMenuColors1->addAction(k24Bit.caption);
  ConvertTo8Bit1 = PopupMenuColors1->addAction(k8Bit.caption);
  ConvertTo4Bit1 = PopupMenuColors1->addAction(k4Bit.caption);
  ConnectCommand(&TForm1::ConvertTo32Bit1Click, {}, {ConvertTo32Bit1});
  ConnectCommand(&TForm1::ConvertTo24Bit1Click, {}, {ConvertTo24Bit1});
  ConnectCommand(&TForm1::ConvertTo8Bit1Click, {}, {ConvertTo8Bit1});
  ConnectCommand(&TForm1::ConvertTo4Bit1Click, {}, {ConvertTo4Bit1});
  SoftShadow1->setToolTip("Apply a soft shadow to the image");
  ConnectCommand(&TForm1::SoftShadow1Click, {SoftShadow1}, {});
}

void TForm1::ConvertTo32Bit1Click() {
  Convert(*this, k32Bit);
}

void TForm1::ConvertTo24Bit1Click() {
  Convert(*this, k24Bit);
}

void TForm1::ConvertTo8Bit1Click() {
  Convert(*this, k8Bit);
}

void TForm1::ConvertTo4Bit1Click() {
  Convert(*this, k4Bit);
}
