// Fills and colour picks: tools that act once at a press and then put themselves away.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "app/uMain.h"
#include "platform/controls/color_box.h"
#include "platform/controls/errors.h"
#include "platform/controls/speed_button.h"
#include "platform/controls/swatch.h"
#include "platform/imageview/image_view.h"
#include "platform/system/cursors.h"
#include "settings_panel/alpha_opacity.h"
#include "settings_panel/dithered_color.h"

namespace {

constexpr int kDefaultTolerance = 15;

int ToleranceOrDefault(const QLineEdit* edit) {
  return StrToIntDef(edit->text(), kDefaultTolerance);
}

// What both fills do once the layer has been changed: the tool is used up.
void FinishFill(TForm1& form, SpeedButton* tool) {
  form.ImageEnView1->Update();
  tool->SetDown(false);
  form.ADocument.Modified = true;
  form.SaveAs1->setEnabled(form.ADocument.Modified);
  form.ImageEnView1->SetViewCursor(crThinCross);
}

const Bitmap& SampleBitmap(TForm1& form) {
  ImageView& view = *form.ImageEnView1;
  return form.GetInformationFromBackground1->isChecked() ? view.Layers()[0].IEBitmap()
                                                         : view.IEBitmap();
}

// Takes the colour under (x, y), as it looks at the brush alpha over white, into box; the
// swatch shows that colour faded once more below full alpha. A point off the sample bitmap
// has no colour to take, so nothing is changed but the tool being put away.
void PickColorInto(TForm1& form, int x, int y, ColorBox* box, Swatch* swatch, SpeedButton* tool) {
  form.ADrawing = false;
  const Bitmap& sample = SampleBitmap(form);
  if (sample.Rect().contains(x, y)) {
    const TColor picked = QRgbToColor(sample.Pixel(x, y));
    box->SetSelected(DitheredColor(picked, AlphaFromEdit(form.BrushAlpha1)));
    const int alpha = AlphaFromEdit(form.BrushAlpha1);
    swatch->SetBrushColor(alpha == 255 ? box->Selected() : DitheredColor(box->Selected(), alpha));
  }
  tool->SetDown(false);
  form.SaveAs1->setEnabled(form.ADocument.Modified);
  form.ImageEnView1->SetViewCursor(crThinCross);
}

}  // namespace

void TForm1::FillColorAt(int bmpX, int bmpY) {
  Processor& proc = ImageEnView1->Proc();
  const TColor color = ColorToRGB(FillColor1->Selected());
  proc.CastColor(bmpX, bmpY, color, ToleranceOrDefault(FillTolerance1), 1, false, -1);
  // The alpha region is found anew, from the recoloured layer.
  const int alpha = AlphaFromEdit(AlphaFill1);
  proc.CastAlpha(bmpX, bmpY, alpha, ToleranceOrDefault(FillTolerance1), 1, false, clNone);
  FinishFill(*this, Fill1);
}

void TForm1::FillAlphaAt(int bmpX, int bmpY) {
  const int alpha = AlphaFromEdit(AlphaFill1);
  const int tolerance = StrToInt(FillTolerance1->text());
  ImageEnView1->Proc().CastAlpha(bmpX, bmpY, alpha, tolerance, 1, false, clNone);
  FinishFill(*this, FillAlpha1);
}

void TForm1::PickBrushColorAt(int bmpX, int bmpY) {
  PickColorInto(*this, bmpX, bmpY, BrushColor1, BrushShape1, PickColor1);
}

void TForm1::PickFillColorAt(int bmpX, int bmpY) {
  PickColorInto(*this, bmpX, bmpY, FillColor1, FillColorShape1, PickFillColor1);
}
