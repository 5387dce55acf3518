// The "Pen", "Brush", "Fill" and "Options" group boxes of the "Drawing Tools" page, below the
// information box and the tool buttons. Positions are logical pixels inside each group box.
#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSlider>

#include "app/uMain.h"
#include "platform/controls/color_box.h"
#include "platform/controls/errors.h"
#include "platform/controls/radio_group.h"
#include "platform/controls/swatch.h"
#include "platform/controls/up_down.h"
#include "platform/system/ini_file.h"
#include "settings_panel/palette_strip.h"

namespace {
constexpr int kGroupLeft = 3;
constexpr int kGroupWidth = 491;
constexpr int kFirstGroupTop = 280;
constexpr int kGroupGap = 6;
constexpr int kRowA = 24;   // colour box row
constexpr int kRowB = 58;   // alpha row
constexpr int kRowC = 90;   // radius and size row
constexpr int kRowD = 124;  // the brush's pressure row
constexpr int kEditWidth = 40;
// The user slots of the palette strip in the settings file: "User1" .. "User12", RGB values.
const QString kPaletteSection = QStringLiteral("Palette");
QString PaletteKey(std::size_t slot) {
  return "User" + QString::number(slot + 1);
}
constexpr int kEditHeight = 22;

// Runs the key filter on every key typed into an edit and drops the keys it turns into 0.
class KeyPressFilter : public QObject {
 public:
  // The form is the filter's Qt parent and deletes it, so one filter can serve many edits without
  // an owner of its own.
  explicit KeyPressFilter(TForm1* form) : QObject(form), form_(form) {}

 protected:
  // Returning true makes Qt drop the event before the edit sees it. PenAlpha1KeyPress turns
  // character 13 into 0, so Enter is swallowed while digits pass through unchanged.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* keyEvent = static_cast<QKeyEvent*>(event);
    const bool enter = keyEvent->key() == Qt::Key_Return || keyEvent->key() == Qt::Key_Enter;
    // Return and the keypad's Enter are both mapped to 13, whatever text the event carries; for
    // other keys only the first character is looked at.
    QChar key = enter ? QChar(13) : (keyEvent->text().isEmpty() ? QChar() : keyEvent->text()[0]);
    // Keys without text, such as the arrows, must leave here. Their null character would otherwise
    // look like a key the handler had dropped, and the cursor could not be moved.
    if (key.isNull()) return false;
    // Stays false unless the handler runs to its end, so a key whose handler fails still reaches
    // the edit.
    bool swallow = false;
    RunGuarded([&] {
      form_->PenAlpha1KeyPress(key);
      swallow = key.isNull();
    });
    return swallow;
  }

 private:
  TForm1* form_;
};

QGroupBox* NewGroup(QWidget* page, const QString& caption, int top, int height) {
  auto* group = new QGroupBox(caption, page);
  group->setGeometry(kGroupLeft, top, kGroupWidth, height);
  return group;
}

// The top for the next group. QRect::bottom() is top + height - 1, hence the + 1: the pen group at
// 280 with height 122 has its bottom at 401, so the brush group starts at 408.
int Below(const QWidget* w) {
  return w->geometry().bottom() + 1 + kGroupGap;
}

// The hint is also set as the accessible description, so that screen readers get the same text as
// the mouse pointer.
void SetHint(QWidget* w, const QString& hint) {
  w->setToolTip(hint);
  w->setAccessibleDescription(hint);
}

// The label is not returned because its parent owns it and nothing changes it later. Without a
// layout it does not size itself to its caption, which is why adjustSize is called.
void NewLabel(QWidget* parent, const QString& caption, int x, int y) {
  auto* label = new QLabel(caption, parent);
  label->move(x, y + 3);
  label->adjustSize();
}

// The validator keeps out signs and letters but sets no upper limit, and it accepts an empty text.
// Change handlers therefore have to cope with both an empty edit and a number beyond the up-down's
// range.
QLineEdit* NewEdit(QWidget* parent, int x, int y, int value, const QString& name) {
  auto* edit = new QLineEdit(QString::number(value), parent);
  edit->setGeometry(x, y, kEditWidth, kEditHeight);
  edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
  edit->setAccessibleName(name);
  return edit;
}

// The edit must already hold its starting value, because the position is taken from its text; a
// text that is no number would count as 0. The range is set before the position.
UpDown* NewUpDown(QLineEdit* edit, int min, int max, int increment) {
  auto* upDown = new UpDown(edit);
  upDown->SetRange(min, max);
  upDown->SetIncrement(increment);
  upDown->SetPosition(edit->text().toInt());
  return upDown;
}

QSlider* NewTrackBar(QWidget* parent, int x, int y, int width, int min, int max, int pageSize,
                     int position, const QString& name) {
  auto* bar = new QSlider(Qt::Horizontal, parent);
  // Four pixels taller than an edit and raised by two, so both have the same centre line in a row.
  bar->setGeometry(x, y - 2, width, 26);
  // The range has to come before the value: a new slider spans 0 to 99 and would cut a position of
  // 255 down to 99.
  bar->setRange(min, max);
  bar->setPageStep(pageSize);
  bar->setTickPosition(QSlider::NoTicks);
  bar->setValue(position);
  bar->setAccessibleName(name);
  return bar;
}

ColorBox* NewColorBox(QWidget* parent, int y, TColor color, const QString& name) {
  NewLabel(parent, "Color", 10, y);
  auto* box = new ColorBox(parent);
  box->setGeometry(60, y, 150, kEditHeight);
  box->SetSelected(color);
  box->setAccessibleName(name);
  return box;
}

Swatch* NewSwatch(QWidget* parent, int y, TColor color, const QString& hint, const QString& name) {
  auto* swatch = new Swatch(parent);
  swatch->move(218, y - 5);
  swatch->SetBrushColor(color);
  swatch->setToolTip(hint);
  swatch->setAccessibleName(name);
  return swatch;
}

// The starting state is set before any signal is connected, so it triggers no handler.
QCheckBox* NewCheckBox(QWidget* parent, const QString& caption, const QString& hint, int x, int y,
                       int width, bool checked) {
  auto* box = new QCheckBox(caption, parent);
  box->setGeometry(x, y, width, 20);
  box->setChecked(checked);
  SetHint(box, hint);
  return box;
}

// The vertical position is fixed to the colour box row, so this suits only buttons that belong
// there.
QPushButton* NewButton(QWidget* parent, const QString& caption, const QString& hint, int x) {
  auto* button = new QPushButton(caption, parent);
  button->setGeometry(x, kRowA - 2, 75, 26);
  SetHint(button, hint);
  return button;
}
}  // namespace

namespace {
// Carries the new controls back to the group builders, which store them in the form's own fields.
// It owns nothing; the widgets belong to their Qt parent.
struct AlphaRow {
  QLineEdit* alpha;
  UpDown* alphaUpDown;
  QSlider* trackBar;
  QLineEdit* opacity;
  UpDown* opacityUpDown;
};

// Alpha edit, alpha track bar and opacity edit of one group, at their defaults 255 and 100.
AlphaRow NewAlphaRow(QWidget* group, const QString& owner) {
  // The edits and the track bar must start out in agreement, since no handler is connected yet to
  // bring them into step: alpha 255 is opacity 100.
  AlphaRow row{};
  NewLabel(group, "Alpha", 10, kRowB);
  row.alpha = NewEdit(group, 60, kRowB, 255, owner + " alpha");
  row.alphaUpDown = NewUpDown(row.alpha, 0, 255, 1);
  row.trackBar = NewTrackBar(group, 125, kRowB, 205, 0, 255, 25, 255, owner + " alpha slider");
  NewLabel(group, "Opacity", 340, kRowB);
  row.opacity = NewEdit(group, 400, kRowB, 100, owner + " opacity");
  row.opacityUpDown = NewUpDown(row.opacity, 0, 100, 10);
  return row;
}

// Has to run before the other group builders: it alone has a fixed top, and the brush group is
// placed below it.
void BuildPenGroup(TForm1& f, QWidget* page) {
  f.PenGroup1 = NewGroup(page, "Pen", kFirstGroupTop, 122);
  f.PenColor1 = NewColorBox(f.PenGroup1, kRowA, clBlack, "Pen color");
  f.PenShape1 = NewSwatch(f.PenGroup1, kRowA, clBlack, "Dithered pen color", "Pen swatch");
  const AlphaRow row = NewAlphaRow(f.PenGroup1, "Pen");
  f.PenAlpha1 = row.alpha;
  f.UpDown2 = row.alphaUpDown;
  f.TrackBarPenAlpha1 = row.trackBar;
  f.PenOpacity1 = row.opacity;
  f.UpDown3 = row.opacityUpDown;
  NewLabel(f.PenGroup1, "Radius", 10, kRowC);
  // The radius is given twice, here and for the track bar below, and the two must match.
  f.RoundRectRadius1 = NewEdit(f.PenGroup1, 60, kRowC, 5, "Round rectangle radius");
  f.UpDown1 = NewUpDown(f.RoundRectRadius1, 0, 100, 1);
  f.TrackBarRoundRectRadius1 =
      NewTrackBar(f.PenGroup1, 125, kRowC, 205, 0, 100, 5, 5, "Round rectangle radius slider");
}

void BuildBrushGroup(TForm1& f, QWidget* page) {
  f.BrushGroup1 = NewGroup(page, "Brush", Below(f.PenGroup1), 160);
  f.BrushColor1 = NewColorBox(f.BrushGroup1, kRowA, clWhite, "Brush color");
  f.BrushShape1 = NewSwatch(f.BrushGroup1, kRowA, clWhite, "Dithered brush color", "Brush swatch");
  f.Darker1 = NewButton(f.BrushGroup1, "Darker", "Darken the color", 262);
  f.Lighter1 = NewButton(f.BrushGroup1, "Lighter", "Lighten the color", 343);
  const AlphaRow row = NewAlphaRow(f.BrushGroup1, "Brush");
  f.BrushAlpha1 = row.alpha;
  f.UpDown4 = row.alphaUpDown;
  f.TrackBarBrushAlpha1 = row.trackBar;
  f.BrushOpacity1 = row.opacity;
  f.UpDown5 = row.opacityUpDown;
  NewLabel(f.BrushGroup1, "Size", 10, kRowC);
  f.BrushSize1 = NewEdit(f.BrushGroup1, 60, kRowC, 10, "Brush size");
  // The smallest brush is one pixel, unlike the alpha and radius ranges, which start at 0.
  f.UpDown6 = NewUpDown(f.BrushSize1, 1, 255, 5);
  f.TrackBarPenSize1 =
      NewTrackBar(f.BrushGroup1, 125, kRowC, 190, 1, 255, 10, 10, "Brush size slider");
  f.PenType1 = new RadioGroup("Shape", f.BrushGroup1);
  f.PenType1->SetItems({"Round", "Square"}, 2);
  f.PenType1->SetItemIndex(0);
  f.PenType1->setGeometry(322, kRowC - 6, 164, 46);
  NewLabel(f.BrushGroup1, "Pressure", 10, kRowD);
  f.BrushPressure1 = new QComboBox(f.BrushGroup1);
  // The enum value is used directly as the list index below, so the order of these items must
  // agree with the values of PressureUse.
  f.BrushPressure1->addItems({"Off", "Size", "Opacity", "Size and Opacity"});
  f.BrushPressure1->setCurrentIndex(static_cast<int>(PressureUse::Size));
  f.BrushPressure1->setGeometry(80, kRowD, 150, kEditHeight);
  f.BrushPressure1->setAccessibleName("Brush pressure");
  SetHint(f.BrushPressure1, "What a graphics tablet's pen pressure changes");
}

void BuildFillGroup(TForm1& f, QWidget* page) {
  f.FillGroup1 = NewGroup(page, "Fill", Below(f.BrushGroup1), 90);
  f.FillColor1 = NewColorBox(f.FillGroup1, kRowA, clWhite, "Fill color");
  f.FillColorShape1 =
      NewSwatch(f.FillGroup1, kRowA, clWhite, "Dithered brush color", "Fill swatch");
  NewLabel(f.FillGroup1, "Tolerance", 262, kRowA);
  // FillTolerance1Change puts 15 back when the edit is emptied, so changing the default here means
  // changing that fallback as well.
  f.FillTolerance1 = NewEdit(f.FillGroup1, 330, kRowA, 15, "Fill tolerance");
  f.UpDown7 = NewUpDown(f.FillTolerance1, 0, 255, 1);
  const AlphaRow row = NewAlphaRow(f.FillGroup1, "Fill");
  f.AlphaFill1 = row.alpha;
  f.UpDown9 = row.alphaUpDown;
  f.TrackBarAlphaFill1 = row.trackBar;
  f.OpacityFill1 = row.opacity;
  f.UpDown10 = row.opacityUpDown;
}

void BuildOptionsGroup(TForm1& f, QWidget* page) {
  f.OptionsGroup1 = NewGroup(page, "Options", Below(f.FillGroup1), 100);
  QWidget* g = f.OptionsGroup1;
  f.AntiAlias1 = NewCheckBox(g, "AntiAlias", "Toggle antialias drawing", 10, 22, 100, true);
  f.UseGDIPlus1 =
      NewCheckBox(g, "Use GDIPlus", "Ise GDIPLus or GDI for drawing", 120, 22, 110, true);
  // The box does not depend on the user alone: BrushSize1Change ticks it when the brush size
  // becomes 1 and clears it at other sizes. Unticked fits the starting size of 10.
  f.Grid1 = NewCheckBox(g, "Grid", "Show or hide drawing grid", 240, 22, 60, false);
  f.CenterImage1 = NewCheckBox(g, "Center Image", "Center the image", 10, 48, 110, true);
  f.GetInformationFromBackground1 = NewCheckBox(
      g, "Get Information From Background",
      "Display information from background layer or the current layer", 120, 48, 245, false);
  f.AlphaChannel1 =
      NewCheckBox(g, "Alpha Channel", "Enable or disable alpha channel", 10, 74, 110, true);
}

// These controls get no change handler here, and the size edit is not given the key filter, so
// Enter reaches it as in an ordinary edit.
void BuildTextGroup(TForm1& f, QWidget* page) {
  f.TextGroup1 = NewGroup(page, "Text", Below(f.OptionsGroup1), 90);
  QWidget* g = f.TextGroup1;
  NewLabel(g, "Font", 10, kRowA);
  f.TextFont1 = new QFontComboBox(g);
  f.TextFont1->setGeometry(60, kRowA, 200, kEditHeight);
  f.TextFont1->setCurrentFont(QFont("DejaVu Sans"));
  f.TextFont1->setAccessibleName("Text font");
  SetHint(f.TextFont1, "The font of the Text tool");
  NewLabel(g, "Size", 280, kRowA);
  f.TextSize1 = NewEdit(g, 320, kRowA, 24, "Text size");
  SetHint(f.TextSize1, "The text's size in pixels");
  f.UpDownTextSize1 = NewUpDown(f.TextSize1, 1, 1000, 2);
  f.TextBold1 = NewCheckBox(g, "Bold", "Bold text", 10, 56, 70, false);
  f.TextItalic1 = NewCheckBox(g, "Italic", "Italic text", 90, 56, 70, false);
}

// Its clicks set the colours as choosing them in the colour boxes does.
void BuildPaletteGroup(TForm1& f, QWidget* page) {
  f.PaletteGroup1 = NewGroup(page, "Palette", Below(f.TextGroup1), 48);
  // The strip gets a function instead of a colour because it needs the pen colour of the moment of
  // the click. The lambda refers to the form, so the form must outlive the strip.
  f.Palette1 = new PaletteStrip([&f] { return f.PenColor1->Selected(); }, f.PaletteGroup1);
  // The strip is 475 pixels wide, so starting at 8 leaves 8 pixels free on the right of the 491
  // wide group.
  f.Palette1->move(8, 22);
  QObject::connect(f.Palette1, &PaletteStrip::PenColorChosen, &f, Guarded([&f](TColor color) {
                     // The selection is set first because PenColor1Change reads it back from the
                     // colour box to blend the swatch and then repaints the view. The brush colour
                     // below follows the same order.
                     f.PenColor1->SetSelected(color);
                     f.PenColor1Change();
                   }));
  QObject::connect(f.Palette1, &PaletteStrip::BrushColorChosen, &f, Guarded([&f](TColor color) {
                     f.BrushColor1->SetSelected(color);
                     f.BrushColor1Change();
                   }));
}

// Connects a signal to a handler without parameters; the signal's own arguments are dropped and
// the handler reads the controls instead. Handlers can throw, as DitheredColor does for an alpha
// outside 0..255, and Qt does not support exceptions leaving a slot, hence Guarded. With the form
// as context, the connection ends when the form is destroyed.
template <class Sender, class Signal>
void On(TForm1& f, Sender* sender, Signal signal, void (TForm1::*handler)()) {
  QObject::connect(sender, signal, &f, Guarded([&f, handler] { (f.*handler)(); }));
}

// textChanged is needed rather than textEdited, because it also fires when code calls setText.
// Moving a track bar only writes its edit; the edit's handler, raised by that write, then updates
// the opacity and the swatch.
void ConnectEdits(TForm1& f) {
  On(f, f.PenAlpha1, &QLineEdit::textChanged, &TForm1::PenAlpha1Change);
  On(f, f.BrushAlpha1, &QLineEdit::textChanged, &TForm1::BrushAlpha1Change);
  On(f, f.AlphaFill1, &QLineEdit::textChanged, &TForm1::AlphaFill1Change);
  On(f, f.PenOpacity1, &QLineEdit::textChanged, &TForm1::PenOpacity1Change);
  On(f, f.BrushOpacity1, &QLineEdit::textChanged, &TForm1::BrushOpacity1Change);
  On(f, f.OpacityFill1, &QLineEdit::textChanged, &TForm1::OpacityFill1Change);
  On(f, f.BrushSize1, &QLineEdit::textChanged, &TForm1::BrushSize1Change);
  On(f, f.RoundRectRadius1, &QLineEdit::textChanged, &TForm1::RoundRectRadius1Change);
  On(f, f.FillTolerance1, &QLineEdit::textChanged, &TForm1::FillTolerance1Change);
  // The same filter goes on all nine edits, so PenAlpha1KeyPress handles keys for each of them,
  // not just for the pen's alpha.
  auto* filter = new KeyPressFilter(&f);
  for (QLineEdit* edit :
       {f.PenAlpha1, f.PenOpacity1, f.RoundRectRadius1, f.BrushSize1, f.BrushAlpha1,
        f.BrushOpacity1, f.FillTolerance1, f.AlphaFill1, f.OpacityFill1})
    edit->installEventFilter(filter);
}

// valueChanged fires only when the position really changes, which ends the circle between edit and
// track bar. If the brush size goes from 30 to 300, the bar is clamped to 255 and writes 255 into
// the edit; the nested edit handler sets the bar to 255 again, and no further signal follows.
void ConnectOthers(TForm1& f) {
  On(f, f.TrackBarPenAlpha1, &QSlider::valueChanged, &TForm1::TrackBarPenAlpha1Change);
  On(f, f.TrackBarBrushAlpha1, &QSlider::valueChanged, &TForm1::TrackBarBrushAlpha1Change);
  On(f, f.TrackBarAlphaFill1, &QSlider::valueChanged, &TForm1::TrackBarAlphaFill1Change);
  On(f, f.TrackBarPenSize1, &QSlider::valueChanged, &TForm1::TrackBarPenSize1Change);
  On(f, f.TrackBarRoundRectRadius1, &QSlider::valueChanged,
     &TForm1::TrackBarRoundRectRadius1Change);
  On(f, f.PenColor1, &ColorBox::Change, &TForm1::PenColor1Change);
  On(f, f.BrushColor1, &ColorBox::Change, &TForm1::BrushColor1Change);
  On(f, f.FillColor1, &ColorBox::Change, &TForm1::FillColor1Change);
  On(f, f.PenType1, &RadioGroup::Click, &TForm1::PenType1Click);
  On(f, f.Darker1, &QPushButton::clicked, &TForm1::Darker1Click);
  On(f, f.Lighter1, &QPushButton::clicked, &TForm1::Lighter1Click);
  // toggled also reports changes made in code through setChecked. The box was ticked before this
  // connection, so building the panel does not call the handler.
  On(f, f.AlphaChannel1, &QCheckBox::toggled, &TForm1::AlphaChannel1Click);
}
}  // namespace

// The order of the builders matters, since each group after the first takes its top from the one
// before. Connecting comes last: building then raises no handlers, and the controls they reach
// into other groups for exist, such as Grid1 in the options group, which BrushSize1Change sets.
void TForm1::BuildSettingsPanel(QWidget* page) {
  BuildPenGroup(*this, page);
  BuildBrushGroup(*this, page);
  BuildFillGroup(*this, page);
  BuildOptionsGroup(*this, page);
  BuildTextGroup(*this, page);
  BuildPaletteGroup(*this, page);
  ConnectEdits(*this);
  ConnectOthers(*this);
  // The groups are placed by hand without a layout, so the page cannot work out the height it
  // needs. With the present heights the palette group ends at 920, and the margin of 8 makes 928.
  page->setMinimumHeight(PaletteGroup1->geometry().bottom() + 1 + 8);
}

// Needs the panel to be built already. Starting from the current slots means that an entry which
// is missing or out of range leaves its slot as it is. SetUsers raises no signal, so loading does
// not touch the pen or brush colour.
void TForm1::LoadPalette(const IniFile& ini) {
  PaletteStrip::UserColors colors = Palette1->Users();
  for (std::size_t i = 0; i < colors.size(); ++i) {
    const int stored = ini.ReadInteger(kPaletteSection, PaletteKey(i), -1);
    // The default of -1 marks a missing key and fails this test, as does anything above 24 bits,
    // such as 0x1000000. Black, 0, and white, 0xFFFFFF, are both accepted.
    if (stored >= 0 && stored <= 0xFFFFFF) colors[i] = static_cast<TColor>(stored);
  }
  Palette1->SetUsers(colors);
}

// A slot can hold whatever colour the pen had, including a system colour. ColorToRGB resolves it,
// so the file gets a plain RGB value that LoadPalette accepts, fixed at the shade it had when
// saved.
void TForm1::SavePalette(IniFile& ini) const {
  const PaletteStrip::UserColors colors = Palette1->Users();
  for (std::size_t i = 0; i < colors.size(); ++i)
    ini.WriteInteger(kPaletteSection, PaletteKey(i), static_cast<int>(ColorToRGB(colors[i])));
}
