#pragma once
// Every modal question goes through one Dialogs object: the program uses the real Qt dialogs,
// tests install a scripted one that records what was asked and returns scripted answers.
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "platform/imaging/color.h"

class QDialog;
class QWidget;

enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageButton { Ok = 1, Cancel = 2, Yes = 4, No = 8 };

struct SaveOptions {
  int JpegQuality = 80;
  int PngCompression = 5;
  // Which of the two the file's format takes, and so which the dialog asks for.
  bool AsksQuality = true;
  bool AsksCompression = true;
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // Empty text when cancelled. filter as for QFileDialog; folder is the starting folder.
  virtual QString OpenFileName(QWidget* parent, const QString& title, const QString& folder,
                               const QString& filter) = 0;
  virtual QString SaveFileName(QWidget* parent, const QString& title, const QString& fileName,
                               const QString& filter) = 0;
  virtual std::optional<TColor> ChooseColor(QWidget* parent, TColor initial) = 0;
  // buttons: an OR of MessageButton values; returns the button chosen.
  virtual MessageButton Message(QWidget* parent, const QString& title, const QString& text,
                                MessageIcon icon, int buttons) = 0;
  virtual void Error(QWidget* parent, const QString& text) = 0;
  // Returns false when cancelled; options are edited in place.
  virtual bool SaveOptionsDialog(QWidget* parent, const QString& fileName,
                                 SaveOptions& options) = 0;
  // Shows one of the program's own dialogs modally; returns its QDialog::DialogCode.
  virtual int RunModal(QDialog& dialog) = 0;
};

// The installed implementation (the Qt one unless a test installed another).
Dialogs& TheDialogs();
// Installs d and returns the previous one (for tests); nullptr restores the Qt dialogs.
std::unique_ptr<Dialogs> InstallDialogs(std::unique_ptr<Dialogs> d);
