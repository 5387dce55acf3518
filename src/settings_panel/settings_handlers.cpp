// The handlers that keep the paired controls of each setting in step: an edit with its
// up-down, a track bar, an opacity edit and a swatch. Writing an edit or moving a track bar
// raises that control's change handler at once, nested; the two flags AAlphaChanging and
// AOpacityChanging stop a group's alpha and opacity handlers from re-entering each other.
#include <QCheckBox>
#include <QLineEdit>
#include <QSlider>
#include <algorithm>

#include "app/uMain.h"
#include "platform/controls/color_box.h"
#include "platform/controls/errors.h"
#include "platform/controls/swatch.h"
#include "platform/imageview/image_view.h"
#include "settings_panel/alpha_opacity.h"
#include "settings_panel/darker_lighter.h"
#include "settings_panel/dithered_color.h"

namespace {
constexpr int kRoundRectRadiusFallback = 15;
const QString kToleranceFallback = QStringLiteral("15");
constexpr int kMaxOpacity = 100;
constexpr std::uint8_t kLightnessStep = 10;

// Sets a flag for its lifetime and clears it on the way out, also when a handler fails.
class FlagSetter {
 public:
  explicit FlagSetter(bool& flag) : flag_(flag) { flag_ = true; }
  ~FlagSetter() { flag_ = false; }
  FlagSetter(const FlagSetter&) = delete;
  FlagSetter& operator=(const FlagSetter&) = delete;

 private:
  bool& flag_;
};

int ValueOf(const QLineEdit* edit) {
  return StrToInt(edit->text());
}

// An opacity whose text is no valid integer can only have overflowed: take the scale's maximum.
int OpacityOf(const QLineEdit* edit) {
  return StrToIntDef(edit->text(), kMaxOpacity);
}

// Moves a track bar as assigning its position would: clamped into its range.
void SetPosition(QSlider* bar, long long position) {
  bar->setValue(static_cast<int>(std::clamp<long long>(position, bar->minimum(), bar->maximum())));
}

void SetText(QLineEdit* edit, long long value) {
  edit->setText(QString::number(value));
}

void Repaint(ImageView* view) {
  view->viewport()->update();
}
}  // namespace

void TForm1::PenAlpha1KeyPress(QChar& key) {
  if (key == QChar(13)) key = QChar(0);
}

void TForm1::TrackBarPenAlpha1Change() {
  SetText(PenAlpha1, TrackBarPenAlpha1->value());
}
void TForm1::TrackBarBrushAlpha1Change() {
  SetText(BrushAlpha1, TrackBarBrushAlpha1->value());
}
void TForm1::TrackBarAlphaFill1Change() {
  SetText(AlphaFill1, TrackBarAlphaFill1->value());
}
void TForm1::TrackBarPenSize1Change() {
  SetText(BrushSize1, TrackBarPenSize1->value());
}
void TForm1::TrackBarRoundRectRadius1Change() {
  SetText(RoundRectRadius1, TrackBarRoundRectRadius1->value());
}

// The alpha is read anew at each step: a nested handler may have rewritten the edit.
void TForm1::BrushAlpha1Change() {
  if (BrushAlpha1->text().isEmpty() || AOpacityChanging) return;
  FlagSetter changing(AAlphaChanging);
  SetText(BrushOpacity1, OpacityFromAlpha(ValueOf(BrushAlpha1)));
  BrushShape1->SetBrushColor(DitheredColor(BrushColor1->Selected(), ValueOf(BrushAlpha1)));
  SetPosition(TrackBarBrushAlpha1, ValueOf(BrushAlpha1));
}

void TForm1::PenAlpha1Change() {
  if (PenAlpha1->text().isEmpty() || AOpacityChanging) return;
  {
    FlagSetter changing(AAlphaChanging);
    SetText(PenOpacity1, OpacityFromAlpha(ValueOf(PenAlpha1)));
  }
  PenShape1->SetBrushColor(DitheredColor(PenColor1->Selected(), ValueOf(PenAlpha1)));
  SetPosition(TrackBarPenAlpha1, ValueOf(PenAlpha1));
}

// Runs also while the fill opacity handler writes the alpha, and then normalises the opacity
// text it came from.
void TForm1::AlphaFill1Change() {
  if (AlphaFill1->text().isEmpty()) return;
  FlagSetter changing(AAlphaChanging);
  SetText(OpacityFill1, OpacityFromAlpha(ValueOf(AlphaFill1)));
  FillColorShape1->SetBrushColor(DitheredColor(FillColor1->Selected(), ValueOf(AlphaFill1)));
  SetPosition(TrackBarAlphaFill1, ValueOf(AlphaFill1));
}

void TForm1::BrushOpacity1Change() {
  if (BrushOpacity1->text().isEmpty() || AAlphaChanging) return;
  FlagSetter changing(AOpacityChanging);
  const long long alpha = BrushAlphaFromOpacity(OpacityOf(BrushOpacity1));
  SetText(BrushAlpha1, alpha);
  BrushShape1->SetBrushColor(DitheredColor(BrushColor1->Selected(), alpha));
  SetPosition(TrackBarBrushAlpha1, alpha);
}

void TForm1::PenOpacity1Change() {
  if (PenOpacity1->text().isEmpty() || AAlphaChanging) return;
  const long long alpha = PenAlphaFromOpacity(OpacityOf(PenOpacity1));
  {
    FlagSetter changing(AOpacityChanging);
    SetText(PenAlpha1, alpha);
  }
  Repaint(ImageEnView1);
  PenShape1->SetBrushColor(DitheredColor(PenColor1->Selected(), ValueOf(PenAlpha1)));
  SetPosition(TrackBarPenAlpha1, alpha);
}

void TForm1::OpacityFill1Change() {
  if (OpacityFill1->text().isEmpty() || AAlphaChanging) return;
  FlagSetter changing(AOpacityChanging);
  const long long alpha = PenAlphaFromOpacity(OpacityOf(OpacityFill1));
  SetText(AlphaFill1, alpha);
  FillColorShape1->SetBrushColor(DitheredColor(FillColor1->Selected(), alpha));
  SetPosition(TrackBarAlphaFill1, alpha);
}

void TForm1::BrushColor1Change() {
  const int alpha = ValueOf(BrushAlpha1);
  const TColor color = BrushColor1->Selected();
  BrushShape1->SetBrushColor(alpha == 255 ? color : DitheredColor(color, alpha));
  Repaint(ImageEnView1);
}

void TForm1::PenColor1Change() {
  PenShape1->SetBrushColor(DitheredColor(PenColor1->Selected(), ValueOf(PenAlpha1)));
  Repaint(ImageEnView1);
}

void TForm1::FillColor1Change() {
  FillColorShape1->SetBrushColor(FillColor1->Selected());
}

// The size is read anew at each step: the track bar writes a clamped size back, nested.
void TForm1::BrushSize1Change() {
  if (BrushSize1->text().isEmpty()) return;
  if (ValueOf(BrushSize1) > 1) ImageEnView1->SetHighlightedPixel(QPoint(-1, -1));
  SetPosition(TrackBarPenSize1, ValueOf(BrushSize1));
  Grid1->setChecked(ValueOf(BrushSize1) == 1);
  Repaint(ImageEnView1);
}

void TForm1::RoundRectRadius1Change() {
  SetPosition(TrackBarRoundRectRadius1,
              StrToIntDef(RoundRectRadius1->text(), kRoundRectRadiusFallback));
}

void TForm1::FillTolerance1Change() {
  if (FillTolerance1->text().isEmpty()) FillTolerance1->setText(kToleranceFallback);
}

void TForm1::PenType1Click() {
  Repaint(ImageEnView1);
}

// The swatch shows the new colour unblended until the next alpha or colour change.
void TForm1::Darker1Click() {
  const TColor darker = DarkerColor(BrushColor1->Selected(), kLightnessStep);
  BrushColor1->SetSelected(darker);
  BrushShape1->SetBrushColor(darker);
}

void TForm1::Lighter1Click() {
  const TColor lighter = LighterColor(BrushColor1->Selected(), kLightnessStep);
  BrushColor1->SetSelected(lighter);
  BrushShape1->SetBrushColor(lighter);
}
