// Files named on the command line, as a file manager's "Open with" passes them: the first is
// opened over the start-up document, the others are named in one message.
#include <QCoreApplication>
#include <QFileInfo>
#include <QUrl>

#include "app/local_file.h"
#include "app/uMain.h"
#include "platform/controls/dialogs.h"
#include "platform/controls/errors.h"

namespace {

// An argument is a path; a file:// URL stands for its local path. Relative paths are taken
// from the folder the program was started in.
QString PathOf(const QString& argument) {
  QString path = argument;
  if (argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
    const QString local = LocalFileOf(QUrl(argument));
    if (!local.isEmpty()) path = local;
  }
  return QFileInfo(path).absoluteFilePath();
}

}  // namespace

void TForm1::OpenAtStartUp(const QStringList& arguments) {
  if (arguments.isEmpty()) return;
  // Posted, so that it runs after the show step has built the start-up document.
  QMetaObject::invokeMethod(
      this,
      [this, arguments] {
        RunGuarded([&] { OpenFile(PathOf(arguments.front())); });
        if (arguments.size() < 2) return;
        QStringList others;
        for (qsizetype i = 1; i < arguments.size(); ++i) others << PathOf(arguments[i]);
        const QString text =
            "Tarnwick opens one file at a time. These files were not opened:\n" + others.join('\n');
        TheDialogs().Message(this, "Tarnwick", text, MessageIcon::Information,
                             static_cast<int>(MessageButton::Ok));
      },
      Qt::QueuedConnection);
}
