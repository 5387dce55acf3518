#pragma once
// The New Image dialog: colour depth, background colour, file type and size of a new image.
//
// The results are public read-only properties, recomputed from the controls whenever a choice
// changes and once more on OK. OK refuses a size that cannot be made (not an integer, below 1,
// above ImageIO::kMaxSide a side or above ImageIO::kMaxPixels in all) with the error box and
// keeps the dialog open. Typing in the size boxes refreshes nothing until the next choice.
#include <QDialog>
#include <QString>
#include <array>

#include "platform/imaging/color.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class RadioGroup;
class Swatch;
class UpDown;

enum class TPixelFormat { pf1bit, pf4bit, pf8bit, pf24bit, pf32bit };

// The file-type table: description and extension (with its dot) of a type number; empty
// texts for a number without them.
QString FileTypeToDescription(int fileType);
QString FileTypeToExtension(int fileType);

class TFormNewImage : public QDialog {
  Q_OBJECT

 public:
  explicit TFormNewImage(QWidget* owner = nullptr);

  // ---- Results ------------------------------------------------------------------------------
  int ImageWidth() const { return image_width_; }
  int ImageHeight() const { return image_height_; }
  TPixelFormat PixelFormat() const { return pixel_format_; }
  int BitsPerSample() const { return bits_per_sample_; }
  int SamplesPerPixel() const { return samples_per_pixel_; }
  TColor Color() const { return color_; }
  int FileType() const { return file_type_; }
  const QString& FileTypeString() const { return file_type_string_; }
  const QString& Extension() const { return extension_; }

  // ---- Controls -----------------------------------------------------------------------------
  RadioGroup* RadioGroup1 = nullptr;  // "Color Depth"
  QGroupBox* GroupBox1 = nullptr;     // "Dimensions"
  QRadioButton* Size16 = nullptr;
  QRadioButton* Size32 = nullptr;
  QRadioButton* Size40 = nullptr;
  QRadioButton* Size48 = nullptr;
  QRadioButton* Size64 = nullptr;
  QRadioButton* Size72 = nullptr;
  QRadioButton* Size128 = nullptr;
  QRadioButton* SizeOther = nullptr;
  QRadioButton* SizeScreen = nullptr;  // "Screen Width"
  QLineEdit* Width1 = nullptr;
  UpDown* UpDown1 = nullptr;
  QLineEdit* Height1 = nullptr;
  UpDown* UpDown2 = nullptr;
  QGroupBox* GroupBox3 = nullptr;  // "Background Color"
  Swatch* Shape1 = nullptr;
  QPushButton* Button1 = nullptr;  // "...": the colour dialog
  QGroupBox* GroupBox4 = nullptr;  // "FileType"
  QComboBox* FileType1 = nullptr;
  QLabel* Label2 = nullptr;  // the summary line
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

  // ---- Handlers -----------------------------------------------------------------------------
  void Button1Click();
  // Recomputes the results, refuses a size that cannot be made, then closes with OK.
  void OKBtnClick();
  void RefreshChoices();
  void UpdateFileType();
  void UpdateFileTypeString();
  void UpdateExtension();
  void UpdateColorDepth();
  void UpdateColor();
  void UpdateDimensions();
  void UpdateSummary();

 private:
  void BuildControls();
  void BuildDimensions();
  void ConnectControls();
  // The nine size choices in the order in which they are tested.
  std::array<QRadioButton*, 9> SizeButtons() const;
  void SetSizeBoxesEnabled(bool enabled);

  int image_width_ = 16;
  int image_height_ = 16;
  TPixelFormat pixel_format_ = TPixelFormat::pf24bit;
  int bits_per_sample_ = 0;
  int samples_per_pixel_ = 0;
  TColor color_ = clWhite;
  int file_type_ = 8;
  QString file_type_string_ = QStringLiteral("Portable Network Graphics");
  QString extension_ = QStringLiteral(".png");
};
