/*
 * Tries the candidates for each folder in turn, takes the first that qualifies and raises an
 * AppError when none does.
 */
#include "app/settings/folders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/controls/errors.h"

namespace {
QString WithTrailingSeparator(const QString& folder) {
  // A separator already there is not doubled: "/" stays "/", while "/a" becomes "/a/".
  return folder.endsWith('/') ? folder : folder + '/';
}

bool IsAbsoluteFolder(const QString& path) {
  return !path.isEmpty() && QDir::isAbsolutePath(path);
}
}  // namespace

QString GetLocalAppDataFolder() {
  const QString state = qEnvironmentVariable("XDG_STATE_HOME");
  // A relative value is ignored, not resolved against the working directory; the folder need not
  // exist yet.
  if (IsAbsoluteFolder(state)) return WithTrailingSeparator(QDir::cleanPath(state));
  const QString home = qEnvironmentVariable("HOME");
  if (!IsAbsoluteFolder(home)) throw AppError("Could not find AppData folder location.");
  return WithTrailingSeparator(QDir::cleanPath(home) + "/.local/state");
}

QString GetDocumentsFolder() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // Unlike the state folder, this one must already exist.
  if (IsAbsoluteFolder(documents) && QFileInfo(documents).isDir())
    return WithTrailingSeparator(documents);
  const QString home = QDir::homePath();
  if (IsAbsoluteFolder(home) && QFileInfo(home).isDir()) return WithTrailingSeparator(home);
  throw AppError("Could not find Documents folder location.");
}
