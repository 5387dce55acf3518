// The settings file: window placement and the recent-files list.
#include <QFileInfo>

#include "app/settings/window_placement.h"
#include "app/uMain.h"
#include "platform/controls/errors.h"
#include "platform/system/ini_file.h"

namespace {
const QString kMainForm = QStringLiteral("Main Form");
const QString kRecentFiles = QStringLiteral("MostRecentFiles");
// Only the newest entries come back at start-up; while running the list has no limit.
constexpr qsizetype kRecentFilesRead = 15;

enum WindowStateNumber { kNormal = 0, kMinimized = 1, kMaximized = 2 };

int StateNumber(Qt::WindowStates state) {
  if (state & Qt::WindowMinimized) return kMinimized;
  if (state & Qt::WindowMaximized) return kMaximized;
  return kNormal;
}
}  // namespace

void TForm1::LoadSettings(const QString& iniFileName) {
  if (iniFileName.isEmpty()) return;
  const IniFile ini(iniFileName);
  const QList<QRect> areas = ScreenAreas();
  const QSize stored(ini.ReadInteger(kMainForm, "Width", width()),
                     ini.ReadInteger(kMainForm, "Height", height()));
  const QRect home = areas.value(0, geometry());
  const QRect centred = CentredOn(FitSize(stored, home, minimumSize()), home);
  const QPoint topLeft(ini.ReadInteger(kMainForm, "Left", centred.x()),
                       ini.ReadInteger(kMainForm, "Top", centred.y()));
  setGeometry(PlaceOnScreens(topLeft, stored, areas, minimumSize()));
  const int state = ini.ReadInteger(kMainForm, "State", kNormal);
  AStartMinimized = state == kMinimized;
  if (state == kMaximized) setWindowState(windowState() | Qt::WindowMaximized);
  LoadRecentFiles(ini, kRecentFiles);
  LoadPalette(ini);
}

void TForm1::LoadRecentFiles(const IniFile& ini, const QString& section) {
  AMostRecentFiles.clear();
  for (int n = 1;; ++n) {
    const QString path = ini.ReadString(section, QString::number(n), QString());
    if (path.isEmpty()) break;
    if (!AMostRecentFiles.contains(path, Qt::CaseInsensitive)) AMostRecentFiles.append(path);
  }
  if (AMostRecentFiles.size() > kRecentFilesRead)
    AMostRecentFiles.remove(0, AMostRecentFiles.size() - kRecentFilesRead);
}

void TForm1::SaveSettings(const QString& iniFileName) {
  if (iniFileName.isEmpty()) return;
  IniFile ini(iniFileName);
  // The rectangle the window returns to from the maximized or minimized state.
  const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
  ini.WriteInteger(kMainForm, "Width", normal.width());
  ini.WriteInteger(kMainForm, "Height", normal.height());
  ini.WriteInteger(kMainForm, "Left", normal.x());
  ini.WriteInteger(kMainForm, "Top", normal.y());
  ini.WriteInteger(kMainForm, "State", StateNumber(windowState()));
  SaveRecentFiles(ini, kRecentFiles);
  SavePalette(ini);
  if (!ini.UpdateFile()) throw AppError("Unable to write to " + iniFileName);
}

void TForm1::SaveRecentFiles(IniFile& ini, const QString& section) {
  // The menu's own captions are never files.
  AMostRecentFiles.removeOne("-");
  AMostRecentFiles.removeOne("Clear Recent");
  ini.EraseSection(section);
  for (qsizetype i = 0; i < AMostRecentFiles.size(); ++i)
    ini.WriteString(section, QString::number(i + 1), AMostRecentFiles[i]);
}
