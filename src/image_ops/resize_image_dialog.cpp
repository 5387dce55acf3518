/*
 * Asks for a new image size, in pixels or in percent of the canvas passed to the constructor. The
 * edits hold plain text in the chosen unit: SizeFrom turns two numbers into pixels, ShowSize
 * writes pixels back in that unit, and a unit change runs one after the other. Text that is no
 * number is ignored while the user types; accept is where it is refused and where the result is
 * stored.
 */
#include "image_ops/resize_image_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>

#include "documents/image_size_limit.h"
#include "image_ops/side_edit.h"
#include "platform/controls/dialogs.h"
#include "platform/controls/errors.h"
#include "platform/system/rounding.h"

ResizeImageDialog::ResizeImageDialog(QSize canvas, QWidget* parent)
    : QDialog(parent), canvas_(canvas), new_size_(canvas) {
  setWindowTitle(QStringLiteral("Resize Image"));
  auto* form = new QFormLayout(this);
  Pixels1 = new QRadioButton(QStringLiteral("&Pixels"), this);
  Pixels1->setToolTip(QStringLiteral("Width and height in pixels"));
  Pixels1->setChecked(true);
  Percent1 = new QRadioButton(QStringLiteral("P&ercent"), this);
  Percent1->setToolTip(QStringLiteral("Width and height in percent of the present size"));
  auto* units = new QHBoxLayout;
  units->addWidget(Pixels1);
  units->addWidget(Percent1);
  form->addRow(QStringLiteral("Units:"), units);
  Width1 = SideEdit(this, QStringLiteral("Width"), QStringLiteral("The new width"));
  Height1 = SideEdit(this, QStringLiteral("Height"), QStringLiteral("The new height"));
  form->addRow(QStringLiteral("&Width:"), Width1);
  form->addRow(QStringLiteral("&Height:"), Height1);
  KeepAspectRatio1 = new QCheckBox(QStringLiteral("&Keep aspect ratio"), this);
  KeepAspectRatio1->setToolTip(QStringLiteral("Typing one side sets the other in proportion"));
  KeepAspectRatio1->setChecked(true);
  form->addRow(KeepAspectRatio1);
  Resampling1 = new QComboBox(this);
  Resampling1->setAccessibleName(QStringLiteral("Resampling"));
  Resampling1->setToolTip(QStringLiteral("How the new pixels are made from the old ones"));
  Resampling1->addItem(QStringLiteral("Lanczos (high quality)"));
  Resampling1->addItem(QStringLiteral("Nearest (pixel art)"));
  form->addRow(QStringLiteral("&Resampling:"), Resampling1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &ResizeImageDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(buttons);
  // Needs the edits and the ticked unit button, so it comes after they are made.
  ShowSize(canvas_);

  // textEdited reports typing only, not setText. SideEdited can therefore write the other side
  // without being called back for it.
  connect(Width1, &QLineEdit::textEdited, this, [this] { SideEdited(true); });
  connect(Height1, &QLineEdit::textEdited, this, [this] { SideEdited(false); });
  // The two radio buttons share a parent and exclude each other, so Pixels1 toggles on every
  // change of unit. Connecting Percent1 as well would convert twice.
  connect(Pixels1, &QRadioButton::toggled, this, [this] { UnitChanged(); });
}

Resampling ResizeImageDialog::ChosenResampling() const {
  // The index follows the order of the addItem calls: Nearest is the second entry.
  return Resampling1->currentIndex() == 1 ? Resampling::Nearest : Resampling::Lanczos;
}

QSize ResizeImageDialog::SizeFrom(int w, int h, bool inPixels) const {
  if (inPixels) return QSize(w, h);
  return QSize(RoundHalfEven(canvas_.width() * w / 100.0),
               RoundHalfEven(canvas_.height() * h / 100.0));
}

QSize ResizeImageDialog::TypedSize() const {
  return SizeFrom(StrToInt(Width1->text().trimmed()), StrToInt(Height1->text().trimmed()),
                  Pixels1->isChecked());
}

// The reverse of SizeFrom. Percent are shown whole, so 333 of 1000 pixels appears as 33.
void ResizeImageDialog::ShowSize(QSize pixels) {
  const bool inPixels = Pixels1->isChecked();
  Width1->setText(QString::number(
      inPixels ? pixels.width() : RoundHalfEven(100.0 * pixels.width() / canvas_.width())));
  Height1->setText(QString::number(
      inPixels ? pixels.height() : RoundHalfEven(100.0 * pixels.height() / canvas_.height())));
}

// Both edits must hold numbers, else they stay as typed. On an 800 by 600 canvas, 50 and 50
// percent become 400 and 300 when Pixels is chosen.
void ResizeImageDialog::UnitChanged() {
  bool wOk = false;
  bool hOk = false;
  const int w = Width1->text().trimmed().toInt(&wOk);
  const int h = Height1->text().trimmed().toInt(&hOk);
  // The edits still hold the numbers of the unit just left.
  if (wOk && hOk) ShowSize(SizeFrom(w, h, !Pixels1->isChecked()));
}

void ResizeImageDialog::SideEdited(bool widthTyped) {
  if (!KeepAspectRatio1->isChecked()) return;
  QLineEdit* typed = widthTyped ? Width1 : Height1;
  QLineEdit* other = widthTyped ? Height1 : Width1;
  bool ok = false;
  const int value = typed->text().trimmed().toInt(&ok);
  // An empty or half-typed number leaves the other side alone.
  if (!ok) return;
  // In percent both sides take the same share; in pixels the other side keeps the proportion.
  const double ratio = widthTyped ? static_cast<double>(canvas_.height()) / canvas_.width()
                                  : static_cast<double>(canvas_.width()) / canvas_.height();
  // On an 800 by 600 canvas a typed width of 400 gives 400 * 0.75 = 300 as height.
  other->setText(QString::number(Pixels1->isChecked() ? RoundHalfEven(value * ratio) : value));
}

// The order matters: a size that raises in TypedSize or CheckImageSize skips both the store and
// QDialog::accept, so new_size_ keeps its old value and the dialog stays open.
void ResizeImageDialog::accept() {
  RunGuarded([this] {
    const QSize size = TypedSize();
    CheckImageSize(size.width(), size.height());
    new_size_ = size;
    QDialog::accept();
  });
}
