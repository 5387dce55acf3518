// The window's side of the Text tool: the tool made with the window's command context, its
// style from the settings, and the settings' changes shown in the open text at once.
#include <QCheckBox>
#include <QFontComboBox>
#include <QLineEdit>
#include <QSlider>

#include "app/uMain.h"
#include "platform/controls/color_box.h"
#include "platform/controls/errors.h"
#include "platform/imageview/image_view.h"
#include "settings_panel/palette_strip.h"
#include "tools/text_tool.h"

void TForm1::ConnectTextTool() {
  ATextTool = std::make_unique<TextTool>(Commands(), [this] { return CurrentTextStyle(); });
  const auto refresh = Guarded([this] { ATextTool->Refresh(); });
  connect(TextFont1, &QFontComboBox::currentFontChanged, this, refresh);
  connect(TextSize1, &QLineEdit::textChanged, this, refresh);
  for (QCheckBox* box : {TextBold1, TextItalic1, AntiAlias1})
    connect(box, &QCheckBox::toggled, this, refresh);
  connect(PenColor1, &ColorBox::Change, this, refresh);
  connect(Palette1, &PaletteStrip::PenColorChosen, this, refresh);
  connect(TrackBarPenAlpha1, &QSlider::valueChanged, this, refresh);
  connect(ImageEnView1, &ImageView::ViewChange, this, refresh);
}

TextStyle TForm1::CurrentTextStyle() const {
  TextStyle style;
  style.family = TextFont1->currentFont().family();
  // An empty or zero size shows nothing rather than an error on every key.
  style.pixelSize = std::clamp(TextSize1->text().toInt(), 1, 1000);
  style.bold = TextBold1->isChecked();
  style.italic = TextItalic1->isChecked();
  style.antialias = AntiAlias1->isChecked();
  style.color = PenColor1->Selected();
  style.alpha = TrackBarPenAlpha1->value();
  return style;
}

void TForm1::CommitText() {
  if (ATextTool) ATextTool->Commit();
}
