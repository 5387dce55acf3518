/*
 * Builds the New Image dialog and turns the state of its controls into the size, pixel format,
 * colour and file type a caller reads after OK. Static tables hold the choices, and the controls
 * are filled from them in table order, so an item's index is also its row. A change of choice runs
 * RefreshChoices, whose Update methods copy controls to fields and then write the summary from the
 * fields. OK runs the same steps plus the extension, checks the size and only then accepts.
 * Controls must be built before they are connected.
 */
#include "documents/uNewImage.h"

#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <cmath>

#include "app/status/color_text.h"
#include "documents/image_size_limit.h"
#include "platform/controls/dialogs.h"
#include "platform/controls/errors.h"
#include "platform/controls/radio_group.h"
#include "platform/controls/swatch.h"
#include "platform/controls/up_down.h"
#include "platform/io/image_io.h"

namespace {

struct ColorDepth {
  const char* choice;
  const char* prefix;  // of the summary line
  TPixelFormat format;
  int bitsPerSample;
  int samplesPerPixel;
};

// One row for each radio item, in the order shown. Bits times samples gives the bits of a pixel: 8
// x 4 = 32 for the first row, 8 x 3 = 24 for the second. Each prefix ends in a space because the
// summary appends the file type straight after it.
constexpr ColorDepth kColorDepths[] = {
    {"Win XP", "24-bit with alpha channel ", TPixelFormat::pf32bit, 8, 4},
    {"True Color", "24-bit (16 million colors) ", TPixelFormat::pf24bit, 8, 3},
    {"256 Color", "8-bit (256 colors) ", TPixelFormat::pf8bit, 8, 1},
    {"16 Color", "4-bit (16 colors) ", TPixelFormat::pf4bit, 4, 1},
    {"Monochrome", "1-bit (Monochrome) ", TPixelFormat::pf1bit, 1, 1},
};
// Row of "True Color" above. It has to move with that row if the table is reordered.
constexpr int kTrueColor = 1;

struct FileTypeEntry {
  int type;
  const char* description;
  const char* extension;
};

// Looked up by type number, not by position, since 10000 breaks the run. The description cannot
// serve as a key either: types 13 and 14 share one and differ in extension.
constexpr FileTypeEntry kFileTypes[] = {
    {1, "TIFF Bitmap", ".tif"},
    {2, "GIF", ".gif"},
    {3, "Jpeg bitmap", ".jpg"},
    {4, "PaintBrush PCX", ".pcx"},
    {5, "Windows Bitmap", ".bmp"},
    {6, "Windows Icon", ".ico"},
    {7, "Windows Cursor", ".cur"},
    {8, "Portable Network Graphics", ".png"},
    {9, "Windows Metafile", ".wmf"},
    {10, "Enhanced Windows Metafile", ".emf"},
    {11, "Targa Bitmap", ".tga"},
    {12, "Portable Pixmap, GreyMap, BitMap", ".ppm"},
    {13, "Jpeg2000", ".jp2"},
    {14, "Jpeg2000", ".j2k"},
    {15, "AVI video", ".avi"},
    {16, "Wireless bitmap", ".wbmp"},
    {17, "Postscript", ".ps"},
    {18, "Adobe PDF", ".pdf"},
    {19, "Multipage PCX", ".dcx"},
    {20, "Digital Camera RAW", ".raw"},
    {21, "Bitmap RAW", ".braw"},
    {22, "Windows Media", ".wmv"},
    {23, "Video MPEG", ".mpeg"},
    {24, "Adobe Photoshop PSD", ".psd"},
    {25, "Vectorial objects", ".iev"},
    {26, "Layers", ".lyr"},
    {27, ">Combined layers and vectorial objects", ".all"},
    {28, "DICOM medical imaging", ".dcm"},
    {29, "Microsoft HD Photo. Requires Windows XP (SP2) with .Net 3.0, Windows Vista", ".wdp"},
    {10000, "User registered file formats", ""},
};

constexpr int kKeepFileType = -1;

struct FileTypeChoice {
  const char* entry;
  int type;  // kKeepFileType: the type stays as it was
};

// Rows match the combo box entries by position. The type cannot be worked out from the index: row
// 29 gives 10000 and row 30 gives no type at all. Inserting a row shifts the ones after it,
// kPngChoice included.
constexpr FileTypeChoice kFileTypeChoices[] = {
    {"TIFF Bitmap", 1},
    {"GIF", 2},
    {"Jpeg bitmap", 3},
    {"PaintBrush PCX", 4},
    {"Windows Bitmap", 5},
    {"Windows Icon", 6},
    {"Windows Cursor", 7},
    {"Portable Network Graphics", 8},
    {"Windows Metafile", 9},
    {"Enhanced Windows Metafile", 10},
    {"Targa Bitmap", 11},
    {"Portable Pixmap, GreyMap, BitMap", 12},
    {"Jpeg2000", 13},
    {"Jpeg2000", 14},
    {"AVI video", 15},
    {"Wireless bitmap", 16},
    {"Postscript", 17},
    {"Adobe PDF", 18},
    {"Multipage PCX", 4},
    {"Digital Camera RAW", 20},
    {"Bitmap RAW", 21},
    {"Windows Media", 22},
    {"Video MPEG", 23},
    {"Adobe Photoshop PSD", 24},
    {"Vectorial objects", 25},
    {"Layers", 26},
    {"Combined layers and vectorial objects", 27},
    {"DICOM medical imaging", 28},
    {"Microsoft HD Photo. Requires Windows XP (SP2) with .Net 3.0, Windows Vista", 29},
    {"External plugins (ie dcraw)", 10000},
    {"User registered file formats", kKeepFileType},
};
// An index into the choices, not a type number: row 7 carries type 8, which is also the starting
// value of file_type_.
constexpr int kPngChoice = 7;

// The result points into the constant table, so it stays valid and nobody frees it. An unknown
// number gives null, which callers must test.
const FileTypeEntry* FindFileType(int fileType) {
  for (const FileTypeEntry& entry : kFileTypes) {
    if (entry.type == fileType) return &entry;
  }
  return nullptr;
}

// Row of a table, or null when the index is outside it. A control with nothing selected reports
// -1, which therefore ends as null instead of a read before the table.
template <class T, std::size_t N>
const T* At(const T (&table)[N], int index) {
  return index >= 0 && static_cast<std::size_t>(index) < N ? &table[index] : nullptr;
}

// The sides of the fixed square sizes, in the order of the first seven size choices.
constexpr int kFixedSides[] = {16, 32, 40, 48, 64, 72, 128};

// The primary screen in device pixels, which is what an image of "screen width" must fill.
QSize PrimaryScreenPixels() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // A default QSize is -1 x -1, so without a screen the size falls below 1 and OK refuses it.
  if (!screen) return {};
  const double ratio = screen->devicePixelRatio();
  // Qt gives the size in logical pixels: 1280 x 720 at a ratio of 1.5 becomes 1920 x 1080.
  // Rounding keeps a product just under a whole number from losing a pixel.
  return QSize(static_cast<int>(std::lround(screen->size().width() * ratio)),
               static_cast<int>(std::lround(screen->size().height() * ratio)));
}

QLineEdit* SizeBox(QWidget* parent, const QString& text, const QString& name, int x, int y) {
  auto* box = new QLineEdit(text, parent);
  box->setAccessibleName(name);
  box->setGeometry(x, y, 58, 24);
  return box;
}

UpDown* SizeUpDown(QLineEdit* box) {
  auto* upDown = new UpDown(box);
  upDown->SetRange(0, 5000);
  upDown->SetIncrement(1);
  return upDown;
}

}  // namespace

QString FileTypeToDescription(int fileType) {
  const FileTypeEntry* entry = FindFileType(fileType);
  return entry ? QString(entry->description) : QString();
}

QString FileTypeToExtension(int fileType) {
  const FileTypeEntry* entry = FindFileType(fileType);
  return entry ? QString(entry->extension) : QString();
}

// Building first means the initial selections run no handler. The results keep their field
// defaults until the first choice or OK.
TFormNewImage::TFormNewImage(QWidget* owner) : QDialog(owner) {
  setWindowTitle("New Image Color Depth, Background Color, File Type and Dimensions");
  setFont(QFont("Segoe UI", 9));
  setFixedSize(474, 307);
  BuildControls();
  ConnectControls();
}

void TFormNewImage::BuildControls() {
  RadioGroup1 = new RadioGroup("Color Depth", this);
  QStringList depths;
  for (const ColorDepth& depth : kColorDepths) depths.append(depth.choice);
  RadioGroup1->SetItems(depths, 2);
  RadioGroup1->SetItemIndex(kTrueColor);
  RadioGroup1->setGeometry(8, 8, 226, 112);

  BuildDimensions();

  GroupBox3 = new QGroupBox("Background Color", this);
  GroupBox3->setGeometry(8, 126, 226, 80);
  Shape1 = new Swatch(GroupBox3);
  Shape1->setAccessibleName("Background color");
  Shape1->SetBrushColor(clWhite);
  Shape1->setGeometry(12, 26, 40, 40);
  Button1 = new QPushButton("...", GroupBox3);
  Button1->setAccessibleName("Choose the background color");
  Button1->setGeometry(62, 32, 40, 28);

  GroupBox4 = new QGroupBox("FileType", this);
  GroupBox4->setGeometry(8, 210, 458, 48);
  FileType1 = new QComboBox(GroupBox4);
  FileType1->setAccessibleName("File type");
  // Added in table order, because UpdateFileType uses the current index as the row number.
  for (const FileTypeChoice& choice : kFileTypeChoices) FileType1->addItem(choice.entry);
  FileType1->setCurrentIndex(kPngChoice);
  FileType1->setGeometry(12, 18, 434, 26);

  Label2 = new QLabel("24-bit (16 million colors) White Portable Network Graphics 16 x 16", this);
  // No accessible name of its own: a screen reader then reads the summary's text itself.
  Label2->setAccessibleDescription("Summary of the new image");
  Label2->setTextFormat(Qt::PlainText);
  Label2->setWordWrap(true);
  Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Label2->setGeometry(8, 261, 292, 46);

  OKBtn = new QPushButton("OK", this);
  OKBtn->setDefault(true);
  OKBtn->setGeometry(306, 272, 76, 28);
  CancelBtn = new QPushButton("Cancel", this);
  CancelBtn->setGeometry(390, 272, 76, 28);
}

void TFormNewImage::BuildDimensions() {
  GroupBox1 = new QGroupBox("Dimensions", this);
  GroupBox1->setGeometry(242, 8, 224, 198);
  const auto radio = [this](const QString& caption, int column, int row) {
    auto* button = new QRadioButton(caption, GroupBox1);
    // Column 1, row 3 lands at x = 10 + 106 = 116, y = 22 + 72 = 94. Sharing GroupBox1 as parent
    // is what makes the buttons exclude one another.
    button->setGeometry(10 + column * 106, 22 + row * 24, 104, 22);
    return button;
  };
  Size16 = radio("16 x 16", 0, 0);
  Size32 = radio("32 x 32", 0, 1);
  Size40 = radio("40 x 40", 0, 2);
  Size48 = radio("48 x 48", 0, 3);
  Size64 = radio("64 x 64", 0, 4);
  Size72 = radio("72 x 72", 1, 0);
  Size128 = radio("128 x 128", 1, 1);
  SizeOther = radio("Other", 1, 2);
  SizeScreen = radio("Screen Width", 1, 3);
  // Agrees with the 16 x 16 the size fields start with.
  Size16->setChecked(true);

  auto* widthLabel = new QLabel("Width", GroupBox1);
  widthLabel->setGeometry(10, 142, 58, 20);
  Width1 = SizeBox(GroupBox1, "1024", "Width", 10, 162);
  UpDown1 = SizeUpDown(Width1);
  auto* heightLabel = new QLabel("Height", GroupBox1);
  heightLabel->setGeometry(116, 142, 58, 20);
  Height1 = SizeBox(GroupBox1, "768", "Height", 116, 162);
  UpDown2 = SizeUpDown(Height1);
}

void TFormNewImage::ConnectControls() {
  const auto refresh = Guarded([this] { RefreshChoices(); });
  connect(RadioGroup1, &RadioGroup::Click, this, refresh);
  // Checking a size by code runs the refresh as a click does; the button losing its check
  // runs nothing.
  for (QRadioButton* button : SizeButtons()) {
    connect(button, &QRadioButton::toggled, this, Guarded([this](bool checked) {
              if (checked) RefreshChoices();
            }));
  }
  connect(FileType1, &QComboBox::currentIndexChanged, this, refresh);
  connect(Button1, &QPushButton::clicked, this, Guarded([this] { Button1Click(); }));
  connect(OKBtn, &QPushButton::clicked, this, Guarded([this] { OKBtnClick(); }));
  // Choices made before Cancel have already reached the fields, so a caller should use the results
  // only when the dialog was accepted.
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

std::array<QRadioButton*, 9> TFormNewImage::SizeButtons() const {
  // The first seven must stay in step with kFixedSides, which UpdateDimensions reads with the same
  // index.
  return {Size16, Size32, Size40, Size48, Size64, Size72, Size128, SizeOther, SizeScreen};
}

void TFormNewImage::Button1Click() {
  const std::optional<TColor> chosen = TheDialogs().ChooseColor(this, Shape1->BrushColor());
  // No colour chosen: swatch and results stay as they were.
  if (!chosen) return;
  // The swatch holds the chosen colour. UpdateColor reads it back on every refresh, so setting
  // color_ alone would not last.
  Shape1->SetBrushColor(*chosen);
  color_ = Shape1->BrushColor();
  RefreshChoices();
}

// Reads all controls again because a size typed after the last choice has not reached the fields
// yet. With "Other" checked, typing 300 as the width is picked up here. The extension is worked
// out at this point only.
void TFormNewImage::OKBtnClick() {
  UpdateFileType();
  UpdateFileTypeString();
  UpdateExtension();
  UpdateColorDepth();
  UpdateColor();
  UpdateDimensions();
  UpdateSummary();
  // Must come before accept(), so that a refused size never closes the dialog.
  CheckImageSize(image_width_, image_height_);
  accept();
}

// The order matters: the description is looked up from the type just set, and the summary reads
// fields that the earlier steps fill.
void TFormNewImage::RefreshChoices() {
  UpdateFileType();
  UpdateFileTypeString();
  UpdateColorDepth();
  UpdateColor();
  UpdateDimensions();
  UpdateSummary();
}

void TFormNewImage::UpdateFileType() {
  const FileTypeChoice* choice = At(kFileTypeChoices, FileType1->currentIndex());
  // The last entry leaves the type alone: after "GIF" it stays 2, and the summary goes on saying
  // GIF.
  if (choice && choice->type != kKeepFileType) file_type_ = choice->type;
}

void TFormNewImage::UpdateFileTypeString() {
  file_type_string_ = FileTypeToDescription(file_type_);
}

void TFormNewImage::UpdateExtension() {
  extension_ = FileTypeToExtension(file_type_);
}

void TFormNewImage::UpdateColorDepth() {
  const ColorDepth* depth = At(kColorDepths, RadioGroup1->ItemIndex());
  // With no item selected the three depth fields keep their previous values together.
  if (!depth) return;
  pixel_format_ = depth->format;
  bits_per_sample_ = depth->bitsPerSample;
  samples_per_pixel_ = depth->samplesPerPixel;
}

void TFormNewImage::UpdateColor() {
  color_ = Shape1->BrushColor();
}

void TFormNewImage::SetSizeBoxesEnabled(bool enabled) {
  // The casts give the braced list a single element type, which the loop needs to deduce it.
  for (QWidget* w : {static_cast<QWidget*>(Width1), static_cast<QWidget*>(UpDown1),
                     static_cast<QWidget*>(Height1), static_cast<QWidget*>(UpDown2)})
    w->setEnabled(enabled);
}

void TFormNewImage::UpdateDimensions() {
  const std::array<QRadioButton*, 9> buttons = SizeButtons();
  for (std::size_t i = 0; i < std::size(kFixedSides); ++i) {
    // Button and side share the index: with "48 x 48" checked, i = 3 and kFixedSides[3] is 48. The
    // text in the boxes is not touched.
    if (!buttons[i]->isChecked()) continue;
    image_width_ = image_height_ = kFixedSides[i];
    // Unlike the other fixed sizes, "64 x 64" leaves the boxes enabled.
    SetSizeBoxesEnabled(buttons[i] == Size64);
    return;
  }
  if (SizeOther->isChecked()) {
    // Both boxes are read before either size changes, so a bad box leaves the size as it was.
    const int width = StrToInt(Width1->text());
    const int height = StrToInt(Height1->text());
    image_width_ = width;
    image_height_ = height;
    SetSizeBoxesEnabled(true);
  } else if (SizeScreen->isChecked()) {
    const QSize screen = PrimaryScreenPixels();
    image_width_ = screen.width();
    image_height_ = screen.height();
    SetSizeBoxesEnabled(true);
  }
}

// Joins the parts from the fields, for example "24-bit (16 million colors) Portable Network
// Graphics 16 x 16 pixels " followed by the colour's text. Without a selected depth the line
// starts at the file type.
void TFormNewImage::UpdateSummary() {
  const ColorDepth* depth = At(kColorDepths, RadioGroup1->ItemIndex());
  Label2->setText(QString(depth ? depth->prefix : "") + file_type_string_ + " " +
                  QString::number(image_width_) + " x " + QString::number(image_height_) +
                  " pixels " + ColorToText(color_));
}
