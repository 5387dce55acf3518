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
QStringList NewestFiles(const std::deque<QByteArrayView>& names, qsizetype most) {
  std::unordered_set<std::string_view> seen(names.size());
  std::vector<std::size_t> firsts;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (seen.insert(View(names[i])).second) firsts.push_back(i);
  }
  QStringList newest;
  const std::size_t from = firsts.size() - std::min(firsts.size(), std::size_t(most));
  for (std::size_t i = from; i < firsts.size(); ++i)
    newest.append(QString::fromUtf8(names[firsts[i]]));
  return newest;
}

// A sieve for names that are surely unequal: file names differ mostly in their length and near
// their end.
std::size_t Sieve(QByteArrayView name) {
  std::uint64_t end = 0;
  const std::size_t size = static_cast<std::size_t>(name.size());
  std::memcpy(&end, name.data() + size - std::min<std::size_t>(size, 8),
              std::min<std::size_t>(size, 8));
  return ((end * 0x9E3779B97F4A7C15u) >> 52 ^ size) % 4096;
}

// The same without holding every name in a table, for a list whose newest names do not appear
// earlier (as in every list written here): the distinct names at the end, from the place where
// they number `most`, are the answer when none of them appears before that place, since every
// other name then appears only before it. Nothing when that does not hold.
std::optional<QStringList> NewestFilesOfAPlainList(const std::deque<QByteArrayView>& names,
                                                   qsizetype most) {
  std::vector<std::size_t> tail;  // the first place of each distinct name at the end
  std::size_t from = names.size();
  while (from > 0 && qsizetype(tail.size()) < most) {
    --from;
    const auto known = std::find_if(tail.begin(), tail.end(),
                                    [&](std::size_t t) { return names[t] == names[from]; });
    if (known == tail.end())
      tail.push_back(from);
    else
      *known = from;
  }
  std::bitset<4096> sieve;
  for (const std::size_t t : tail) sieve.set(Sieve(names[t]));
  for (std::size_t j = 0; j < from; ++j) {
    if (!sieve[Sieve(names[j])]) continue;
    for (const std::size_t t : tail) {
      if (names[j] == names[t]) return std::nullopt;
    }
  }
  std::sort(tail.begin(), tail.end());
  QStringList newest;
  for (const std::size_t t : tail) newest.append(QString::fromUtf8(names[t]));
  return newest;
}
}  // namespace

void TForm1::LoadRecentFiles(const IniFile& ini, const QString& section) {
  const std::deque<QByteArrayView> values = ValuesBeforeTheGap(ini, section);
  const std::optional<QStringList> plain = NewestFilesOfAPlainList(values, kRecentFilesRead);
  AMostRecentFiles = plain ? *plain : NewestFiles(values, kRecentFilesRead);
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
