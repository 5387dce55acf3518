/*
 * Builds the form, turns the nine anchor buttons into one number and checks the typed size when OK
 * is pressed. The button's id carries the anchor: its column gives the horizontal part and its row
 * the vertical part. The size is stored only by a successful accept, whereas the anchor getters
 * read the buttons live.
 */
#include "image_ops/canvas_size_dialog.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLineEdit>
#include <QToolButton>

#include "documents/image_size_limit.h"
#include "image_ops/side_edit.h"
#include "platform/controls/errors.h"

namespace {
// Row 1, column 1 of the grid: 3 * 1 + 1.
constexpr int kCentre = 4;
// Serves both axes: indexed by column it means left to right, by row top to bottom.
constexpr Bitmap::Anchor kAlong[3] = {Bitmap::Anchor::Start, Bitmap::Anchor::Center,
                                      Bitmap::Anchor::End};
const char* const kRowNames[3] = {"top", "middle", "bottom"};
const char* const kColumnNames[3] = {"left", "centre", "right"};
}  // namespace

// Until OK succeeds, NewSize gives the canvas size passed in here.
CanvasSizeDialog::CanvasSizeDialog(QSize canvas, QWidget* parent)
    : QDialog(parent), new_size_(canvas) {
  setWindowTitle(QStringLiteral("Canvas Size"));
  auto* form = new QFormLayout(this);
  Width1 =
      SideEdit(this, QStringLiteral("Width"), QStringLiteral("The new canvas width in pixels"));
  Height1 =
      SideEdit(this, QStringLiteral("Height"), QStringLiteral("The new canvas height in pixels"));
  Width1->setText(QString::number(canvas.width()));
  Height1->setText(QString::number(canvas.height()));
  form->addRow(QStringLiteral("&Width:"), Width1);
  form->addRow(QStringLiteral("&Height:"), Height1);
  auto* grid = new QGridLayout;
  anchor_group_ = new QButtonGroup(this);
  for (int i = 0; i < 9; ++i) {
    auto* button = new QToolButton(this);
    const QString where = i == kCentre
                              ? QStringLiteral("centre")
                              : QStringLiteral("%1 %2").arg(kRowNames[i / 3], kColumnNames[i % 3]);
    button->setAccessibleName(QStringLiteral("Anchor ") + where);
    button->setToolTip(QStringLiteral("Keep the picture at the ") + where);
    button->setCheckable(true);
    button->setFixedSize(28, 28);
    // The id is the grid index that Horizontal and Vertical take apart: 5 is row 1, column 2, so
    // Center vertically and End horizontally.
    anchor_group_->addButton(button, i);
    grid->addWidget(button, i / 3, i % 3);
    Anchors[static_cast<std::size_t>(i)] = button;
  }
  // One button must be checked from the start: with none, checkedId is -1 and the getters would
  // index outside kAlong. The group is exclusive, so a click moves the check but can't clear it.
  Anchors[kCentre]->setChecked(true);
  form->addRow(QStringLiteral("Anchor:"), grid);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &CanvasSizeDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(buttons);
}

Bitmap::Anchor CanvasSizeDialog::Horizontal() const {
  return kAlong[anchor_group_->checkedId() % 3];
}

Bitmap::Anchor CanvasSizeDialog::Vertical() const {
  return kAlong[anchor_group_->checkedId() / 3];
}

// An error from the parsing or the limit check leaves the lambda before the last two lines, so the
// stored size is unchanged and the dialog stays open.
void CanvasSizeDialog::accept() {
  RunGuarded([this] {
    const QSize size(StrToInt(Width1->text().trimmed()), StrToInt(Height1->text().trimmed()));
    CheckImageSize(size.width(), size.height());
    new_size_ = size;
    QDialog::accept();
  });
}
