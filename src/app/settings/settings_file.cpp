// The settings file: window placement and the recent-files list.
#include <QFileInfo>
#include <algorithm>
#include <bitset>
#include <deque>
#include <functional>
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

constexpr std::size_t kHashBits = std::size_t(1) << 23;

// A file name with its place in a table of kHashBits bits, taken while the name is at hand.
struct Listed {
  QByteArrayView name;
  std::size_t bit = 0;
};

Listed ListedName(QByteArrayView name) {
  return {name, std::hash<std::string_view>{}({name.data(), std::size_t(name.size())}) % kHashBits};
}

// The values of the keys 1, 2, ... up to the first key that is missing or empty, in key order;
// a later key of the same number wins, as it does for a look-up by key. One pass over the
// section when its keys come in order (as they are written), two when one comes ahead of its
// place.
// A deque, as it grows without moving what it holds.
std::deque<Listed> ValuesBeforeTheGap(const IniFile& ini, const QString& section) {
  std::deque<Listed> byNumber(1);  // [0] unused
  std::size_t count = 0;
  bool inOrder = true;
  ini.ForEachEntry(section, [&](QByteArrayView key, QByteArrayView value) {
    ++count;
    const qsizetype n = KeyNumber(key);
    if (n <= 0) return;
    if (std::size_t(n) < byNumber.size())
      byNumber[std::size_t(n)] = ListedName(value);
    else if (std::size_t(n) == byNumber.size())
      byNumber.push_back(ListedName(value));
    else
      inOrder = false;
  });
  if (!inOrder) {
    // A section of n entries holds no key above n before its first gap.
    byNumber.assign(count + 1, {});
    ini.ForEachEntry(section, [&](QByteArrayView key, QByteArrayView value) {
      const qsizetype n = KeyNumber(key);
      if (n > 0 && std::size_t(n) <= count) byNumber[std::size_t(n)] = ListedName(value);
    });
  }
  std::size_t gap = 1;
  while (gap < byNumber.size() && !byNumber[gap].name.isEmpty()) ++gap;
  byNumber.resize(gap);
  byNumber.erase(byNumber.begin());
  return byNumber;
}

// For each name, whether an equal name comes before it; names compare with case, as Linux file
// names do. The table of bits (small enough to stay in the cache) clears most names at once;
// only names whose bit another name shares are compared in full.
std::vector<bool> RepeatsAnEarlierName(const std::deque<Listed>& names) {
  std::vector<bool> taken(kHashBits);
  std::vector<bool> shared(kHashBits);
  for (const Listed& listed : names) {
    if (taken[listed.bit]) shared[listed.bit] = true;
    taken[listed.bit] = true;
  }
  std::vector<bool> repeats(names.size());
  std::unordered_set<std::string_view> seen;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const QByteArrayView name = names[i].name;
    if (shared[names[i].bit])
      repeats[i] = !seen.emplace(name.data(), std::size_t(name.size())).second;
  }
  return repeats;
}

// The newest files of the list, each file once at the place of its first appearance.
QStringList NewestFiles(const std::deque<Listed>& values, qsizetype most) {
  const std::vector<bool> repeats = RepeatsAnEarlierName(values);
  QStringList newest;
  for (std::size_t i = values.size(); i-- > 0 && newest.size() < most;) {
    if (!repeats[i]) newest.prepend(QString::fromUtf8(values[i].name));
  }
  return newest;
}

// The same without looking at every name in full, for a list whose newest names do not appear
// earlier (as in every list written here): the distinct names at the end, from the place where
// they number `most`, are the answer when none of them appears before that place, since every
// other name then appears only before it. Nothing when that does not hold.
std::optional<QStringList> NewestFilesOfAPlainList(const std::deque<Listed>& values,
                                                   qsizetype most) {
  std::vector<std::size_t> tail;  // the first place of each distinct name at the end
  std::size_t from = values.size();
  while (from > 0 && qsizetype(tail.size()) < most) {
    --from;
    const auto known = std::find_if(tail.begin(), tail.end(), [&](std::size_t t) {
      return values[t].name == values[from].name;
    });
    if (known == tail.end())
      tail.push_back(from);
    else
      *known = from;
  }
  std::bitset<4096> tailBits;  // a first sieve for the comparison below
  for (const std::size_t t : tail) tailBits.set(values[t].bit % tailBits.size());
  for (std::size_t j = 0; j < from; ++j) {
    if (!tailBits[values[j].bit % tailBits.size()]) continue;
    for (const std::size_t t : tail) {
      if (values[j].bit == values[t].bit && values[j].name == values[t].name) return std::nullopt;
    }
  }
  std::sort(tail.begin(), tail.end());
  QStringList newest;
  for (const std::size_t t : tail) newest.append(QString::fromUtf8(values[t].name));
  return newest;
}
}  // namespace

void TForm1::LoadRecentFiles(const IniFile& ini, const QString& section) {
  const std::deque<Listed> values = ValuesBeforeTheGap(ini, section);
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
