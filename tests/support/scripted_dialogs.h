#pragma once
// Dialogs for tests: every question is recorded (kind, title, text) and answered from queues
// that the test fills beforehand, so no test ever blocks on a modal window. Unqueued file and
// colour questions are cancelled, message boxes get their escape answer (Cancel, else No,
// else Ok), the save options are accepted as they are and the program's own dialogs are
// cancelled.
#include <QDialog>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/controls/dialogs.h"

enum class DialogKind { OpenFile, SaveFile, Color, Message, Error, SaveOptions, Modal };

struct DialogQuestion {
  DialogKind Kind;
  QString Title;
  QString Text;  // the message, or the starting folder or file name, or the initial colour
  MessageIcon Icon = MessageIcon::None;
  int Buttons = 0;
};

class ScriptedDialogs final : public Dialogs {
 public:
  void QueueFileName(const QString& name) { files_.push_back(name); }
  void QueueColor(std::optional<TColor> color) { colors_.push_back(color); }
  void QueueButton(MessageButton button) { buttons_.push_back(button); }
  // std::nullopt cancels; a value is what the user set before OK.
  void QueueSaveOptions(std::optional<SaveOptions> options) { options_.push_back(options); }

  // The script plays the user: it sets the dialog's controls and presses its buttons. The
  // answer is the code the dialog closed with (Rejected when the script left it open).
  void QueueModal(std::function<void(QDialog&)> script) { modals_.push_back(std::move(script)); }

  const std::vector<DialogQuestion>& Questions() const { return asked_; }
  std::vector<DialogQuestion> Asked(DialogKind kind) const {
    std::vector<DialogQuestion> asked;
    for (const DialogQuestion& q : asked_) {
      if (q.Kind == kind) asked.push_back(q);
    }
    return asked;
  }
  int Count() const { return static_cast<int>(asked_.size()); }
  QString LastText() const { return asked_.empty() ? QString() : asked_.back().Text; }

  QString OpenFileName(QWidget*, const QString& title, const QString& folder,
                       const QString&) override {
    record({DialogKind::OpenFile, title, folder});
    return next(files_, QString());
  }
  QString SaveFileName(QWidget*, const QString& title, const QString& fileName,
                       const QString&) override {
    record({DialogKind::SaveFile, title, fileName});
    return next(files_, QString());
  }
  std::optional<TColor> ChooseColor(QWidget*, TColor initial) override {
    record({DialogKind::Color, QString(), QString::number(initial, 16)});
    return next(colors_, std::optional<TColor>());
  }
  MessageButton Message(QWidget*, const QString& title, const QString& text, MessageIcon icon,
                        int buttons) override {
    record({DialogKind::Message, title, text, icon, buttons});
    return next(buttons_, EscapeAnswer(buttons));
  }
  void Error(QWidget*, const QString& text) override {
    record({DialogKind::Error, "Tarnwick", text, MessageIcon::Error});
  }
  // The options the last save-options question was asked with.
  const SaveOptions& LastSaveOptions() const { return last_options_; }

  bool SaveOptionsDialog(QWidget*, const QString& fileName, SaveOptions& options) override {
    record({DialogKind::SaveOptions, QString(), fileName});
    last_options_ = options;
    const std::optional<SaveOptions> answer = next(options_, std::optional<SaveOptions>(options));
    if (!answer) return false;
    options = *answer;
    return true;
  }
  int RunModal(QDialog& dialog) override {
    record({DialogKind::Modal, dialog.windowTitle(), QString()});
    const std::function<void(QDialog&)> script = next(modals_, std::function<void(QDialog&)>());
    dialog.setResult(QDialog::Rejected);
    if (script) script(dialog);
    return dialog.result();
  }

 private:
  static MessageButton EscapeAnswer(int buttons) {
    for (const MessageButton b : {MessageButton::Cancel, MessageButton::No}) {
      if (buttons & static_cast<int>(b)) return b;
    }
    return MessageButton::Ok;
  }
  template <class T>
  static T next(std::deque<T>& queue, T fallback) {
    if (queue.empty()) return fallback;
    T answer = std::move(queue.front());
    queue.pop_front();
    return answer;
  }
  void record(DialogQuestion q) { asked_.push_back(std::move(q)); }

  std::vector<DialogQuestion> asked_;
  SaveOptions last_options_;
  std::deque<QString> files_;
  std::deque<std::optional<TColor>> colors_;
  std::deque<MessageButton> buttons_;
  std::deque<std::optional<SaveOptions>> options_;
  std::deque<std::function<void(QDialog&)>> modals_;
};

// Installs a fresh ScriptedDialogs for its lifetime and puts the previous dialogs back.
class ScriptedDialogsInstaller {
 public:
  ScriptedDialogsInstaller() {
    auto scripted = std::make_unique<ScriptedDialogs>();
    scripted_ = scripted.get();
    previous_ = InstallDialogs(std::move(scripted));
  }
  ~ScriptedDialogsInstaller() { InstallDialogs(std::move(previous_)); }
  ScriptedDialogsInstaller(const ScriptedDialogsInstaller&) = delete;
  ScriptedDialogsInstaller& operator=(const ScriptedDialogsInstaller&) = delete;

  ScriptedDialogs& Dialogs() { return *scripted_; }

 private:
  ScriptedDialogs* scripted_ = nullptr;
  std::unique_ptr<::Dialogs> previous_;
};
