#pragma once
// The Canvas Size dialog: the new width and height in pixels and where the present picture
// stays, one of nine anchors (the centre at first). OK refuses a size that is not a whole
// number or outside the size limit with the error box and stays open.
#include <QDialog>
#include <QSize>
#include <array>

#include "platform/imaging/bitmap.h"

class QButtonGroup;
class QLineEdit;
class QToolButton;

class CanvasSizeDialog : public QDialog {
  Q_OBJECT

 public:
  CanvasSizeDialog(QSize canvas, QWidget* parent = nullptr);

  // ---- Results, set by OK --------------------------------------------------------------------
  QSize NewSize() const { return new_size_; }
  Bitmap::Anchor Horizontal() const;
  Bitmap::Anchor Vertical() const;

  QLineEdit* Width1 = nullptr;
  QLineEdit* Height1 = nullptr;
  // Row by row from the top left: index = 3 * row + column.
  std::array<QToolButton*, 9> Anchors{};

  void accept() override;

 private:
  QButtonGroup* anchor_group_ = nullptr;
  QSize new_size_;
};
