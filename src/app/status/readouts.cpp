// The pointer readouts: row, column, colour, alpha and opacity of the pixel under the pointer.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <optional>

#include "app/status/color_text.h"
#include "app/status/format_thousands.h"
#include "app/status/status_panels.h"
#include "app/uMain.h"
#include "platform/controls/errors.h"
#include "platform/controls/status_bar.h"
#include "platform/controls/swatch.h"
#include "platform/imageview/image_view.h"
#include "settings_panel/alpha_opacity.h"
#include "settings_panel/dithered_color.h"

namespace {

// What one layer shows at a pixel; off its bitmap (layer 0 can be smaller than the current
// layer after a shadow) nothing is read and the pixel counts as transparent white.
struct Sample {
  TColor color = clWhite;
  int alpha = 0;
};

Sample SampleAt(const Bitmap& bitmap, int x, int y) {
  if (!bitmap.Rect().contains(x, y)) return {};
  return {QRgbToColor(bitmap.Pixel(x, y)), bitmap.Alpha(x, y)};
}

// The brush alpha, or nothing while its edit holds no integer: the readouts run on every
// pointer move, where an error box would come back at once.
std::optional<int> BrushAlphaValue(const QLineEdit* edit) {
  try {
    return StrToInt(edit->text());
  } catch (const AppError&) {
    return std::nullopt;
  }
}

}  // namespace

void TForm1::UpdatePointerReadouts(int bx, int by) {
  ImageView* v = ImageEnView1;
  const QString row = "Row: " + FormatThousands(by + 1);
  const QString column = "Column: " + FormatThousands(bx + 1);
  Row1->setText(row);
  Column1->setText(column);
  StatusBar1->SetPanelText(kRowPanel, row);
  StatusBar1->SetPanelText(kColumnPanel, column);

  const Sample current = SampleAt(v->IEBitmap(), bx, by);
  const Sample sampled = GetInformationFromBackground1->isChecked()
                             ? SampleAt(v->Layers()[0].IEBitmap(), bx, by)
                             : current;
  const int alpha = sampled.alpha;
  if (const std::optional<int> brushAlpha = BrushAlphaValue(BrushAlpha1)) {
    // Below full brush alpha the swatch shows the current layer's colour as it would look at
    // the sampled alpha over white.
    ColorUnderCursor1->SetBrushColor(*brushAlpha == 255 ? sampled.color
                                                        : DitheredColor(current.color, alpha));
  }

  const QString color = "Color: " + ColorToText(ColorUnderCursor1->BrushColor());
  StatusBar1->SetPanelText(kColorPanel, color);
  Color1->setText(color);
  const QString alphaText = QStringLiteral("Alpha: %1").arg(alpha);
  AlphaUnderCursor1->setText(alphaText);
  OpacityUnderCursor1->setText(QStringLiteral("Opacity: %1%").arg(OpacityFromAlpha(alpha)));
  StatusBar1->SetPanelText(kAlphaPanel, alphaText);
}
