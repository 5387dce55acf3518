// The status bar and the "Information" box: how they are built and how the document panels
// are rewritten.
#include <QLabel>

#include "app/status/color_text.h"
#include "app/status/format_thousands.h"
#include "app/status/status_panels.h"
#include "app/uMain.h"
#include "platform/controls/cached_group_box.h"
#include "platform/controls/status_bar.h"
#include "platform/controls/swatch.h"
#include "platform/imageview/image_view.h"

namespace {

// One width per StatusPanel value, in the same order and 16 in all, so a panel added or moved in
// the enum needs the same change here.
const std::vector<int> kPanelWidths = {200, 150, 250, 100, 100, 100, 100, 125,
                                       75,  75,  75,  125, 100, 100, 100, 50};

// Wide enough for the longest readout of each column, clipped before the next column.
constexpr int kLeftColumnWidth = 145;
// The left column runs from x 56 to 201, just short of the right one at 203, which ends at 363
// inside the 368 wide box.
constexpr int kRightColumnWidth = 160;

QLabel* NewReadoutLabel(QWidget* parent, const QString& caption, int x, int y, int width) {
  auto* label = new QLabel(caption, parent);
  label->setTextFormat(Qt::PlainText);
  // The width is fixed while the height follows the font. Later texts do not resize the label, so
  // a readout that is too long is cut off.
  label->setGeometry(x, y, width, label->sizeHint().height());
  return label;
}

QString ColorDepthText(const IOParams& params) {
  // Three samples of 8 bits give "RGB24-bit", four give 32 and so the RGBA text.
  const int bits = params.SamplesPerPixel * params.BitsPerSample;
  if (bits == 32) return QStringLiteral("Colors: RGBA32-bit");
  return QStringLiteral("Colors: RGB%1-bit").arg(bits);
}

// A count of 0 gives an empty text, which blanks the panel.
QString CountText(const QString& label, int count) {
  return count > 0 ? label + QString::number(count) : QString();
}

}  // namespace

QString FolderPart(const QString& path) {
  const qsizetype slash = path.lastIndexOf(QChar('/'));
  if (slash < 0) return QString();
  // "/pics/a.png" gives "/pics". For "/a.png" the slash is at 0 and cutting there would leave
  // nothing, hence the root case.
  return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString NamePart(const QString& path) {
  // Without a slash the index is -1, so the text is taken from 0 and a bare name stays whole.
  return path.mid(path.lastIndexOf(QChar('/')) + 1);
}

void TForm1::BuildStatusBar() {
  StatusBar1 = new StatusBar(kPanelWidths, this);
}

// Must run before UpdateStatusBar, which reads the swatch's colour and writes to Layer1.
void TForm1::BuildInformationBox(QWidget* page) {
  // Its readouts change with every pointer move; the box behind them is painted once.
  GroupBox2 = new CachedGroupBox("Information", page);
  GroupBox2->setGeometry(6, 3, 368, 97);
  Label1 = NewReadoutLabel(GroupBox2, "Color", 8, 23, 40);
  ColorUnderCursor1 = new Swatch(GroupBox2);
  ColorUnderCursor1->setGeometry(8, 43, 32, 32);
  ColorUnderCursor1->setAccessibleName("Color under the pointer");
  AlphaUnderCursor1 = NewReadoutLabel(GroupBox2, "Alpha:", 56, 23, kLeftColumnWidth);
  OpacityUnderCursor1 = NewReadoutLabel(GroupBox2, "Opacity:", 203, 23, kRightColumnWidth);
  Row1 = NewReadoutLabel(GroupBox2, "Row:", 56, 45, kLeftColumnWidth);
  Column1 = NewReadoutLabel(GroupBox2, "Column:", 203, 45, kRightColumnWidth);
  Color1 = NewReadoutLabel(GroupBox2, "Color:", 56, 66, kLeftColumnWidth);
  Layer1 = NewReadoutLabel(GroupBox2, "Layer:", 203, 66, kRightColumnWidth);
}

// Needs the status bar and the information box built. The row, column and alpha panels are left
// alone, as UpdatePointerReadouts fills them.
void TForm1::UpdateStatusBar() {
  ImageView* v = ImageEnView1;
  StatusBar* bar = StatusBar1;
  bar->SetPanelText(kFolderPanel, FolderPart(AFileName));
  bar->SetPanelText(kFileNamePanel, NamePart(AFileName));
  bar->SetPanelText(kFileTypePanel, v->Params().FileTypeStr());
  const Bitmap& bitmap = v->IEBitmap();
  bar->SetPanelText(kWidthPanel, "Width: " + FormatThousands(bitmap.Width()));
  bar->SetPanelText(kHeightPanel, "Height: " + FormatThousands(bitmap.Height()));
  // Taken from the swatch, so the panel repeats the colour last shown there instead of reading a
  // pixel.
  bar->SetPanelText(kColorPanel, "Color: " + ColorToText(ColorUnderCursor1->BrushColor()));
  bar->SetPanelText(kLayersPanel, QStringLiteral("Layers: %1").arg(v->LayersCount()));
  // Layers count from 0 in the view and from 1 for the user.
  const QString layer = QStringLiteral("Layer: %1").arg(v->LayersCurrent() + 1);
  Layer1->setText(layer);
  bar->SetPanelText(kLayerPanel, layer);
  bar->SetPanelText(kColorsPanel, ColorDepthText(v->Params()));
  bar->SetPanelText(kZoomPanel, ZoomLabel(v->Zoom()));
  bar->SetPanelText(kAlphaChannelPanel, v->HasAlphaChannel() ? QStringLiteral("AlphaChannel")
                                                             : QStringLiteral("No AlphaChannel"));
  UpdateUndoPanels();
}

// Touches just the two count panels, so it can run alone when only the undo history has changed.
void TForm1::UpdateUndoPanels() {
  const Processor& proc = ADocument.Proc();
  StatusBar1->SetPanelText(kUndoPanel, CountText("Undo: ", proc.UndoCount()));
  StatusBar1->SetPanelText(kRedoPanel, CountText("Redo: ", proc.RedoCount()));
}
