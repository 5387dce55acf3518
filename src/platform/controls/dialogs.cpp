/*
 * Implements the modal questions with Qt's widget dialogs and holds the one installed Dialogs
 * object that callers reach through TheDialogs. Each question builds its dialog, blocks in a
 * nested event loop until it is answered, and turns Qt's result into the program's own types. A
 * test can swap the object through InstallDialogs, after which later calls to TheDialogs reach the
 * replacement.
 */
#include "platform/controls/dialogs.h"

#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QMessageBox>
#include <QSpinBox>
#include <QVBoxLayout>
#include <utility>

namespace {
// Read in both directions by Message: from the caller's bits to Qt buttons, and from the clicked
// Qt button back. A new MessageButton value needs a row here, or it is neither shown nor returned.
constexpr std::pair<MessageButton, QMessageBox::StandardButton> kButtons[] = {
    {MessageButton::Ok, QMessageBox::Ok},
    {MessageButton::Cancel, QMessageBox::Cancel},
    {MessageButton::Yes, QMessageBox::Yes},
    {MessageButton::No, QMessageBox::No},
};

QMessageBox::Icon ToQtIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information:
      return QMessageBox::Information;
    case MessageIcon::Warning:
      return QMessageBox::Warning;
    case MessageIcon::Error:
      return QMessageBox::Critical;
    case MessageIcon::Question:
      return QMessageBox::Question;
    case MessageIcon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

// Shared by opening and saving. Opening accepts an existing file, while saving also accepts a name
// that does not exist yet.
QString RunFileDialog(QWidget* parent, const QString& title, const QString& start,
                      const QString& filter, QFileDialog::AcceptMode mode) {
  QFileDialog dialog(parent, title, start, filter);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(mode);
  dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                     : QFileDialog::AnyFile);
  // A folder to start in is the dialog's directory; a file name is also proposed for saving.
  if (mode == QFileDialog::AcceptSave && !start.isEmpty() && !QFileInfo(start).isDir())
    dialog.selectFile(start);
  if (dialog.exec() != QDialog::Accepted) return {};
  // value(0) gives an empty text if the list is empty, the same answer as for a cancelled dialog.
  return dialog.selectedFiles().value(0);
}

// The box is returned without a parent; it gets one when the layout it is added to is installed on
// a dialog.
QSpinBox* SpinBox(int low, int high, int value, const QString& accessibleName) {
  auto* box = new QSpinBox;
  // The range must come before the value: a new spin box stops at 99, so a quality of 100 set
  // first would be cut to 99.
  box->setRange(low, high);
  box->setValue(value);
  box->setAccessibleName(accessibleName);
  return box;
}

class QtDialogs final : public Dialogs {
 public:
  QString OpenFileName(QWidget* parent, const QString& title, const QString& folder,
                       const QString& filter) override {
    return RunFileDialog(parent, title, folder, filter, QFileDialog::AcceptOpen);
  }

  QString SaveFileName(QWidget* parent, const QString& title, const QString& fileName,
                       const QString& filter) override {
    return RunFileDialog(parent, title, fileName, filter, QFileDialog::AcceptSave);
  }

  std::optional<TColor> ChooseColor(QWidget* parent, TColor initial) override {
    const QColor chosen = QColorDialog::getColor(ColorToQColor(initial), parent, QString(),
                                                 QColorDialog::DontUseNativeDialog);
    // Cancelling yields an invalid colour, which is kept apart from every real choice, black
    // included.
    if (!chosen.isValid()) return std::nullopt;
    // The result is built from red, green and blue alone, so accepting an initial system colour
    // gives back a plain colour, not the system one.
    return RGBToColor(chosen.red(), chosen.green(), chosen.blue());
  }

  MessageButton Message(QWidget* parent, const QString& title, const QString& text,
                        MessageIcon icon, int buttons) override {
    QMessageBox box(ToQtIcon(icon), title, text, QMessageBox::NoButton, parent);
    // Plain text, so that a file name or message containing markup characters is shown as written.
    box.setTextFormat(Qt::PlainText);
    for (const auto& [ours, qt] : kButtons) {
      // buttons is a set of bits: Yes | No is 4 + 8 = 12, which matches those two rows and no
      // others.
      if (buttons & static_cast<int>(ours)) box.addButton(qt);
    }
    // With no known bit set, the box still gets a button to close it with.
    if (box.buttons().isEmpty()) box.addButton(QMessageBox::Ok);
    box.exec();
    const QMessageBox::StandardButton clicked = box.standardButton(box.clickedButton());
    for (const auto& [ours, qt] : kButtons) {
      if (qt == clicked) return ours;
    }
    // Reached when the box ended without a button from the table, which counts as a refusal.
    return MessageButton::Cancel;
  }

  void Error(QWidget* parent, const QString& text) override {
    QMessageBox box(QMessageBox::Critical, "Tarnwick", text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
  }

  bool SaveOptionsDialog(QWidget* parent, const QString& fileName, SaveOptions& options) override {
    QDialog dialog(parent);
    dialog.setWindowTitle("Save Options");
    auto* name = new QLabel(QFileInfo(fileName).fileName());
    name->setTextFormat(Qt::PlainText);
    auto* form = new QFormLayout;
    form->addRow(name);
    // These stay null for a setting that is not asked for, and the null is tested again after the
    // dialog closes.
    QSpinBox* quality = nullptr;
    QSpinBox* compression = nullptr;
    if (options.AsksQuality) {
      quality = SpinBox(1, 100, options.JpegQuality, "Quality");
      form->addRow("Quality:", quality);
    }
    if (options.AsksCompression) {
      compression = SpinBox(0, 9, options.PngCompression, "Compression");
      form->addRow("Compression:", compression);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Installing the layout on the dialog makes the dialog the parent of the widgets in it, so
    // they are destroyed with it on return.
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(form);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted) return false;
    // Written back only after acceptance, so a cancelled dialog leaves options untouched, as does
    // a setting that was not asked for.
    if (quality) options.JpegQuality = quality->value();
    if (compression) options.PngCompression = compression->value();
    return true;
  }

  int RunModal(QDialog& dialog) override { return dialog.exec(); }
};

// Created on first use. Returning the pointer itself by reference lets InstallDialogs replace what
// it owns.
std::unique_ptr<Dialogs>& Installed() {
  static std::unique_ptr<Dialogs> dialogs = std::make_unique<QtDialogs>();
  return dialogs;
}
}  // namespace

Dialogs& TheDialogs() {
  return *Installed();
}

std::unique_ptr<Dialogs> InstallDialogs(std::unique_ptr<Dialogs> d) {
  if (!d) d = std::make_unique<QtDialogs>();
  // Ownership of the previous object passes to the caller. A reference taken earlier from
  // TheDialogs still means that object and dies with it.
  return std::exchange(Installed(), std::move(d));
}
