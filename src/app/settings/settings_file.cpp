// The settings file: window placement and the recent-files list.
#include <QFileInfo>
#include <algorithm>
#include <bitset>
#include <cstdint>
#include <cstring>
#include <deque>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "app/settings/window_placement.h"
#include "app/uMain.h"
#include "platform/controls/errors.h"
#include "platform/system/ini_file.h"

namespace {
const QString kMainForm = QStringLiteral("Main Form");
const QString kRecentFiles = QStringLiteral("MostRecentFiles");
// Only the newest entries come back at start-up; while running the list has no limit.
constexpr std::size_t kRecentFilesRead = 15;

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

namespace {
// n for the key that "%d" makes of n >= 1, else 0.
qsizetype KeyNumber(QByteArrayView key) {
  if (key.isEmpty() || key.size() > 9 || key.front() == '0') return 0;
  qsizetype n = 0;
  for (const char c : key) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

// The values of the keys 1, 2, ... up to the first key that is missing or empty, in key order;
// a later key of the same number wins, as it does for a look-up by key. One pass over the
// section when its keys come in order (as they are written), two when one comes ahead of its
// place. A deque, as it grows without moving what it holds.
std::deque<QByteArrayView> ValuesBeforeTheGap(const IniFile& ini, const QString& section) {
  std::deque<QByteArrayView> byNumber(1);  // [0] unused
  std::size_t count = 0;
  bool inOrder = true;
  ini.ForEachEntry(section, [&](QByteArrayView key, QByteArrayView value) {
    ++count;
    const qsizetype n = KeyNumber(key);
    if (n <= 0) return;
    if (std::size_t(n) < byNumber.size())
      byNumber[std::size_t(n)] = value;
    else if (std::size_t(n) == byNumber.size())
      byNumber.push_back(value);
    else
      inOrder = false;
  });
  if (!inOrder) {
    // A section of n entries holds no key above n before its first gap.
    byNumber.assign(count + 1, {});
    ini.ForEachEntry(section, [&](QByteArrayView key, QByteArrayView value) {
      const qsizetype n = KeyNumber(key);
      if (n > 0 && std::size_t(n) <= count) byNumber[std::size_t(n)] = value;
    });
  }
  std::size_t gap = 1;
  while (gap < byNumber.size() && !byNumber[gap].isEmpty()) ++gap;
  byNumber.resize(gap);
  byNumber.erase(byNumber.begin());
  return byNumber;
}

std::string_view View(QByteArrayView name) {
  return {name.data(), static_cast<std::size_t>(name.size())};
}

// The newest names of the list, each once, at the place of its first appearance; names compare
// with case, as Linux file names do.
QStringList NewestFiles(const std::deque<QByteArrayView>& names, std::size_t most) {
  std::unordered_set<std::string_view> seen(names.size());
  std::vector<std::size_t> firsts;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (seen.insert(View(names[i])).second) firsts.push_back(i);
  }
  QStringList newest;
  const std::size_t from = firsts.size() - std::min(firsts.size(), most);
  for (std::size_t i = from; i < firsts.size(); ++i)
    newest.append(QString::fromUtf8(names[firsts[i]]));
  return newest;
}

// A sieve for names that are surely unequal: file names differ mostly in their length and near
// their end.
std::size_t Sieve(QByteArrayView name) {
  std::uint64_t end = 0;
  const std::size_t size = static_cast<std::size_t>(name.size());
  // A copy of a fixed size for the usual name: it takes no call.
  if (size >= sizeof end)
    std::memcpy(&end, name.data() + size - sizeof end, sizeof end);
  else
    std::memcpy(&end, name.data(), size);
  return ((end * 0x9E3779B97F4A7C15u) >> 52 ^ size) % 4096;
}

// The newest names without holding the whole list, for a list as this program writes it (see
// IniFile::ForEachListedValueFromTheEnd) whose last `kRecentFilesRead` names all differ: they
// are the answer when none of them appears earlier in the list, as each then has its first
// place among them. Nothing when any of that does not hold. One quick pass from the end.
std::optional<QStringList> NewestFilesOfAPlainList(const IniFile& ini, const QString& section) {
  std::vector<QByteArrayView> newest;  // the newest first
  std::bitset<4096> sieve;
  bool repeated = false;
  const auto listed = [&](QByteArrayView name) {
    return std::find(newest.begin(), newest.end(), name) != newest.end();
  };
  const bool plain = ini.ForEachListedValueFromTheEnd(section, [&](QByteArrayView name) {
    if (newest.size() < kRecentFilesRead) {
      repeated = repeated || listed(name);
      newest.push_back(name);
      sieve.set(Sieve(name));
    } else if (!repeated && sieve[Sieve(name)]) {
      repeated = listed(name);
    }
  });
  if (!plain || repeated || newest.size() < kRecentFilesRead) return std::nullopt;
  QStringList files;
  for (auto name = newest.rbegin(); name != newest.rend(); ++name)
    files.append(QString::fromUtf8(*name));
  return files;
}
}  // namespace

void TForm1::LoadRecentFiles(const IniFile& ini, const QString& section) {
  const std::optional<QStringList> plain = NewestFilesOfAPlainList(ini, section);
  AMostRecentFiles =
      plain ? *plain : NewestFiles(ValuesBeforeTheGap(ini, section), kRecentFilesRead);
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
