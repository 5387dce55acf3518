#pragma once
// The Resize Image dialog: the new size in pixels or percent of the canvas, the aspect ratio
// kept while one side is typed (ticked at first), and the resampling. OK refuses a size that
// is not a whole number or outside the size limit with the error box and stays open.
#include <QDialog>
#include <QSize>

#include "platform/imaging/resample.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

class ResizeImageDialog : public QDialog {
  Q_OBJECT

 public:
  ResizeImageDialog(QSize canvas, QWidget* parent = nullptr);

  // ---- Results, set by OK --------------------------------------------------------------------
  QSize NewSize() const { return new_size_; }
  Resampling ChosenResampling() const;

  QRadioButton* Pixels1 = nullptr;
  QRadioButton* Percent1 = nullptr;
  QLineEdit* Width1 = nullptr;
  QLineEdit* Height1 = nullptr;
  QCheckBox* KeepAspectRatio1 = nullptr;
  QComboBox* Resampling1 = nullptr;

  void accept() override;

 private:
  // The size the edits stand for, in pixels (raises for a text that is not a whole number).
  QSize TypedSize() const;
  QSize SizeFrom(int w, int h, bool inPixels) const;
  void ShowSize(QSize pixels);
  // The edits keep the size they stood for when the unit changes.
  void UnitChanged();
  // With the ratio kept, the other side follows the one typed.
  void SideEdited(bool widthTyped);
  const QSize canvas_;
  QSize new_size_;
};
