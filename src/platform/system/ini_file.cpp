#include "platform/system/ini_file.h"

#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <QFile>
#include <QHash>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace {
const FileWriteCalls kSystemCalls{::write, ::fsync, ::close};
constexpr QByteArrayView kMultiLineMark = "<<<";
constexpr QByteArrayView kEndOfText = "END_OF_TEXT";

// Every byte, going on after a short write; false at the first write that fails or writes
// nothing.
bool WriteAll(const FileWriteCalls& calls, int fd, const QByteArray& text) {
  const char* data = text.constData();
  std::size_t left = static_cast<std::size_t>(text.size());
  while (left > 0) {
    const ssize_t written = calls.write(fd, data, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  return true;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

QByteArrayView Trimmed(QByteArrayView text) {
  while (!text.isEmpty() && IsBlank(text.front())) text = text.sliced(1);
  while (!text.isEmpty() && IsBlank(text.back())) text.chop(1);
  return text;
}

// std::memchr, without the general search's call overhead on every line of a long file.
qsizetype IndexOf(QByteArrayView text, char c) {
  const void* found = std::memchr(text.data(), c, static_cast<std::size_t>(text.size()));
  return found ? static_cast<const char*>(found) - text.data() : -1;
}

// A value that a plain "key=value" line would not give back as it is.
bool NeedsMultiLine(QByteArrayView value) {
  return !value.isEmpty() &&
         (IsBlank(value.front()) || IsBlank(value.back()) || value.contains('\n'));
}

// One bit for each '\n' among the `size` (at most 64) bytes from `bytes`, bit i for bytes[i].
std::uint64_t LineBreaksIn(const char* bytes, qsizetype size) {
  std::uint64_t breaks = 0;
#if defined(__SSE2__)
  if (size == 64) {
    const __m128i newline = _mm_set1_epi8('\n');
    for (int part = 0; part < 4; ++part) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes) + part);
      const auto hits = std::uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, newline)));
      breaks |= std::uint64_t(hits) << (16 * part);
    }
    return breaks;
  }
#endif
  for (qsizetype i = 0; i < size; ++i) breaks |= std::uint64_t(bytes[i] == '\n') << i;
  return breaks;
}

// Where the last '\n' before `end` is, or -1. The 64 bytes before a place are searched at
// once: a long list has many short lines, and a search call for each costs more than the rest
// of a line's reading.
qsizetype LastLineBreakBefore(QByteArrayView text, qsizetype end) {
  constexpr qsizetype kBlock = 64;
  for (; end >= kBlock; end -= kBlock) {
    const std::uint64_t breaks = LineBreaksIn(text.data() + end - kBlock, kBlock);
    if (breaks != 0) return end - 1 - std::countl_zero(breaks);
  }
  const std::uint64_t breaks = LineBreaksIn(text.data(), end);
  return breaks != 0 ? kBlock - 1 - std::countl_zero(breaks) : -1;
}

// n for a line "n=..." whose key is n >= 1 as "%d" writes it, else 0; `keySize` is set to the
// key's length.
qsizetype ListedKey(QByteArrayView line, qsizetype& keySize) {
  constexpr qsizetype kMostDigits = 18;
  qsizetype n = 0;
  keySize = 0;
  while (keySize < line.size() && keySize < kMostDigits && line[keySize] >= '0' &&
         line[keySize] <= '9')
    n = n * 10 + (line[keySize++] - '0');
  const bool canonical = keySize > 0 && line[0] != '0';
  return canonical && keySize < line.size() && line[keySize] == '=' ? n : 0;
}

// A value that the general reading takes as it stands: not empty, without blanks around it,
// not the start of a multi-line value.
bool IsPlainValue(QByteArrayView value) {
  return !value.isEmpty() && !IsBlank(value.front()) && !IsBlank(value.back()) &&
         !(value.size() >= 3 && value[0] == '<' && value[1] == '<' && value[2] == '<');
}

// Reads the lines of a file one at a time, without their line ends.
class LineReader {
 public:
  explicit LineReader(QByteArrayView text) : text_(text) {}
  qsizetype Position() const { return at_; }
  void SkipTo(qsizetype position) { at_ = position; }
  std::optional<QByteArrayView> Next() {
    if (at_ >= text_.size()) return std::nullopt;
    const void* found = std::memchr(text_.data() + at_, '\n', std::size_t(text_.size() - at_));
    const qsizetype end = found ? static_cast<const char*>(found) - text_.data() : text_.size();
    QByteArrayView line = text_.sliced(at_, end - at_);
    at_ = end + 1;
    if (line.endsWith('\r')) line.chop(1);
    return line;
  }

 private:
  QByteArrayView text_;
  qsizetype at_ = 0;
};

// One "[section]" or "key=value" of a file, blanks around names and values dropped.
struct Item {
  bool header = false;
  QByteArrayView name;  // of the section, or the key
  QByteArrayView value;
  bool multiLine = false;  // value is the file's text of its lines, line ends and all
};

// The items of a file's text in order. Comment lines (";" or "#") and lines of neither form
// are skipped. A value "<<<TAG" takes the lines that follow, up to one that reads TAG.
class ItemReader {
 public:
  // With headersOnly, only the lines that hold a "[" or a "<" are read: every header is found,
  // multi-line values are still skipped whole, and most other lines are never looked at.
  explicit ItemReader(QByteArrayView text, bool headersOnly = false)
      : text_(text), lines_(text), headers_only_(headersOnly) {}
  qsizetype Position() const { return lines_.Position(); }

  // Where the line of the item that Next returned last starts.
  qsizetype ItemStart() const { return item_start_; }

  std::optional<Item> Next() {
    for (;;) {
      if (headers_only_) SkipToALineWithBracketOrAngle();
      item_start_ = lines_.Position();
      const auto next = lines_.Next();
      if (!next) break;
      const QByteArrayView line = Trimmed(*next);
      if (line.isEmpty() || line.front() == ';' || line.front() == '#') continue;
      if (line.front() == '[') {
        const qsizetype close = IndexOf(line, ']');
        if (close > 0) return Item{true, Trimmed(line.sliced(1, close - 1)), {}, false};
        continue;
      }
      const qsizetype equals = IndexOf(line, '=');
      if (equals <= 0) continue;
      const QByteArrayView key = Trimmed(line.first(equals));
      const QByteArrayView value = Trimmed(line.sliced(equals + 1));
      if (key.isEmpty()) continue;
      if (value.size() >= 3 && value[0] == '<' && value[1] == '<' && value[2] == '<')
        return Item{false, key, LinesUpTo(value.sliced(kMultiLineMark.size())), true};
      return Item{false, key, value, false};
    }
    return std::nullopt;
  }

 private:
  QByteArrayView LinesUpTo(QByteArrayView tag) {
    const qsizetype start = lines_.Position();
    qsizetype end = start;
    while (const auto line = lines_.Next()) {
      QByteArrayView ending = *line;
      while (!ending.isEmpty() && IsBlank(ending.back())) ending.chop(1);
      if (ending == tag) break;
      end = lines_.Position();
    }
    end = std::min(end, text_.size());
    QByteArrayView lines = text_.sliced(std::min(start, end), std::max<qsizetype>(0, end - start));
    if (lines.endsWith('\n')) lines.chop(1);
    if (lines.endsWith('\r')) lines.chop(1);
    return lines;
  }

  // Each of the two characters is searched for again only once the reader has passed the last
  // one found, so that the whole text is searched once for each.
  void SkipToALineWithBracketOrAngle() {
    const qsizetype at = lines_.Position();
    const auto nextOf = [&](qsizetype& cached, char c) {
      if (cached < at) {
        const qsizetype found = at < text_.size() ? IndexOf(text_.sliced(at), c) : -1;
        cached = found < 0 ? text_.size() : at + found;
      }
      return cached;
    };
    const qsizetype hit = std::min(nextOf(next_bracket_, '['), nextOf(next_angle_, '<'));
    if (hit >= text_.size()) {
      lines_.SkipTo(text_.size());
      return;
    }
    const qsizetype lineStart = text_.first(hit).lastIndexOf('\n') + 1;
    lines_.SkipTo(std::max(at, lineStart));
  }

  QByteArrayView text_;
  LineReader lines_;
  bool headers_only_;
  qsizetype item_start_ = 0;
  qsizetype next_bracket_ = -1;  // of the next "[" found, or the text's size
  qsizetype next_angle_ = -1;    // of the next "<" found, or the text's size
};
}  // namespace

struct IniFile::Data {
  struct Entry {
    QByteArrayView key;  // as it stands in the file or in `owned`
    QByteArrayView value;
  };
  struct Section {
    QByteArray name;
    // The parts of the file that hold the section's entries, read into `entries` only when a
    // look-up or a write needs them; until then the section is read straight from the file.
    mutable std::vector<QByteArrayView> unread;
    mutable std::vector<Entry> entries;
    // Lower-case key to its entry, built at the first look-up by key; the last of equal keys
    // wins.
    mutable std::optional<QHash<QByteArray, std::size_t>> index;
  };

  QFile file;              // mapped while the object lives
  QByteArrayView content;  // the file as read: its mapping, or `read` where it cannot be mapped
  QByteArray read;
  mutable std::deque<QByteArray> owned;  // texts not in `content`: written ones, cleaned values
  std::vector<Section> sections;
  QHash<QByteArray, std::size_t> sectionIndex;  // lower-case name to its section

  QByteArrayView Own(QByteArray text) const {
    owned.push_back(std::move(text));
    return owned.back();
  }

  // A multi-line value's lines joined by single line breaks.
  QByteArrayView ValueOf(const Item& item) const {
    if (!item.multiLine || !item.value.contains('\r')) return item.value;
    QByteArray joined = item.value.toByteArray();
    joined.replace("\r\n", "\n");
    return Own(joined);
  }

  template <class Visit>
  void ReadUnread(const Section& section, Visit&& visit) const {
    for (const QByteArrayView part : section.unread) {
      ItemReader reader(part);
      while (const auto item = reader.Next()) visit(item->name, ValueOf(*item));
    }
  }

  const std::vector<Entry>& EntriesOf(const Section& section) const {
    if (!section.unread.empty()) {
      ReadUnread(section, [&](QByteArrayView key, QByteArrayView value) {
        section.entries.push_back({key, value});
      });
      section.unread.clear();
    }
    return section.entries;
  }

  Section* FindSection(const QByteArray& name) {
    const auto found = sectionIndex.constFind(name.toLower());
    return found == sectionIndex.cend() ? nullptr : &sections[*found];
  }
  const Section* FindSection(const QByteArray& name) const {
    return const_cast<Data*>(this)->FindSection(name);
  }
  Section& SectionNamed(QByteArrayView name) {
    const QByteArray lower = name.toByteArray().toLower();
    const auto found = sectionIndex.constFind(lower);
    if (found != sectionIndex.cend()) return sections[*found];
    sectionIndex.insert(lower, sections.size());
    sections.push_back({name.toByteArray(), {}, {}, std::nullopt});
    return sections.back();
  }

  QHash<QByteArray, std::size_t>& IndexOf(const Section& section) const {
    if (!section.index) {
      const std::vector<Entry>& entries = EntriesOf(section);
      section.index.emplace();
      section.index->reserve(static_cast<qsizetype>(entries.size()));
      for (std::size_t i = 0; i < entries.size(); ++i)
        section.index->insert(entries[i].key.toByteArray().toLower(), i);
    }
    return *section.index;
  }

  const Entry* Find(const QByteArray& sectionName, const QByteArray& key) const {
    const Section* section = FindSection(sectionName);
    if (!section) return nullptr;
    const auto& index = IndexOf(*section);
    const auto found = index.constFind(key.toLower());
    return found == index.cend() ? nullptr : &section->entries[*found];
  }

  void Set(const QByteArray& sectionName, const QByteArray& key, const QByteArray& value) {
    Section& section = SectionNamed(sectionName);
    auto& index = IndexOf(section);
    const QByteArray lower = key.toLower();
    const auto found = index.constFind(lower);
    if (found != index.cend()) {
      section.entries[*found].value = Own(value);
      return;
    }
    index.insert(lower, section.entries.size());
    section.entries.push_back({Own(key), Own(value)});
  }

  void Parse();
  QByteArray Text() const;
};

// Only the section headers are taken at once: each section keeps the parts of the file that
// hold its entries.
void IniFile::Data::Parse() {
  QByteArrayView text = content;
  if (text.startsWith("\xEF\xBB\xBF")) text = text.sliced(3);
  ItemReader reader(text, true);
  SectionNamed({});  // for entries before the first header
  std::size_t current = 0;
  qsizetype partStart = 0;
  while (const auto item = reader.Next()) {
    if (!item->header) continue;
    sections[current].unread.push_back(text.sliced(partStart, reader.ItemStart() - partStart));
    current = static_cast<std::size_t>(&SectionNamed(item->name) - sections.data());
    partStart = reader.Position();
  }
  sections[current].unread.push_back(text.sliced(std::min(partStart, text.size())));
}

QByteArray IniFile::Data::Text() const {
  QByteArray text;
  bool firstSection = true;
  for (const Section& section : sections) {
    const std::vector<Entry>& entries = EntriesOf(section);
    if (section.name.isEmpty() && entries.empty()) continue;
    if (!firstSection) text += '\n';
    firstSection = false;
    if (!section.name.isEmpty()) text += '[' + section.name + "]\n";
    for (const Entry& entry : entries) {
      text += entry.key;
      text += '=';
      if (NeedsMultiLine(entry.value)) {
        text += kMultiLineMark;
        text += kEndOfText;
        text += '\n';
        text += entry.value;
        text += '\n';
        text += kEndOfText;
      } else {
        text += entry.value;
      }
      text += '\n';
    }
  }
  return text;
}

IniFile::IniFile(const QString& fileName) : file_name_(fileName), data_(std::make_unique<Data>()) {
  QFile& file = data_->file;
  file.setFileName(fileName);
  if (!file.open(QIODevice::ReadOnly)) return;
  const qint64 size = file.size();
  const uchar* mapped = size > 0 ? file.map(0, size) : nullptr;
  if (mapped) {
    data_->content = QByteArrayView(mapped, size);
  } else {
    data_->read = file.readAll();
    data_->content = data_->read;
  }
  data_->Parse();
}

IniFile::~IniFile() = default;

QString IniFile::ReadString(const QString& section, const QString& key,
                            const QString& fallback) const {
  const Data::Entry* entry = data_->Find(section.toUtf8(), key.toUtf8());
  return entry ? QString::fromUtf8(entry->value) : fallback;
}

int IniFile::ReadInteger(const QString& section, const QString& key, int fallback) const {
  bool ok = false;
  const int value = ReadString(section, key, QString()).toInt(&ok, 10);
  return ok ? value : fallback;
}

void IniFile::ForEachEntry(
    const QString& section,
    const std::function<void(QByteArrayView key, QByteArrayView value)>& visit) const {
  const Data::Section* found = data_->FindSection(section.toUtf8());
  if (!found) return;
  if (!found->unread.empty()) {
    data_->ReadUnread(*found, visit);
    return;
  }
  for (const Data::Entry& entry : found->entries) visit(entry.key, entry.value);
}

bool IniFile::VisitListedValuesFromTheEnd(const QString& section, ValueVisitor visit,
                                          void* context) const {
  const Data::Section* found = data_->FindSection(section.toUtf8());
  if (!found) return true;
  if (found->unread.size() != 1) return false;
  const QByteArrayView text = found->unread.front();
  qsizetype expected = -1;  // the key of the line above the last one read; -1 before the first
  for (qsizetype end = text.size(); end > 0;) {
    const qsizetype start = LastLineBreakBefore(text, end) + 1;
    const QByteArrayView line = text.sliced(start, end - start);
    end = start - 1;
    if (line.isEmpty()) continue;
    qsizetype keySize = 0;
    const qsizetype key = ListedKey(line, keySize);
    if (key == 0 || (expected >= 0 && key != expected)) return false;
    const QByteArrayView value = line.sliced(keySize + 1);
    if (!IsPlainValue(value)) return false;
    visit(context, value);
    expected = key - 1;
  }
  return expected <= 0;
}

void IniFile::WriteString(const QString& section, const QString& key, const QString& value) {
  data_->Set(section.toUtf8(), key.toUtf8(), value.toUtf8());
}

void IniFile::WriteInteger(const QString& section, const QString& key, int value) {
  WriteString(section, key, QString::number(value));
}

bool IniFile::SectionExists(const QString& section) const {
  return data_->FindSection(section.toUtf8()) != nullptr;
}

void IniFile::EraseSection(const QString& section) {
  Data::Section* found = data_->FindSection(section.toUtf8());
  if (!found) return;
  const QByteArray lower = found->name.toLower();
  const std::size_t at = data_->sectionIndex.take(lower);
  data_->sections.erase(data_->sections.begin() + static_cast<std::ptrdiff_t>(at));
  for (auto& position : data_->sectionIndex)
    if (position > at) --position;
}

bool IniFile::UpdateFile() const {
  return UpdateFile(kSystemCalls);
}

bool IniFile::UpdateFile(const FileWriteCalls& calls) const {
  const QByteArray text = data_->Text();
  QByteArray temporary = QFile::encodeName(file_name_ + ".XXXXXX");
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return false;
  // Flushed to the disk before it replaces the old file: a full disk shows at the latest here.
  bool written = WriteAll(calls, fd, text) && calls.fsync(fd) == 0;
  written = calls.close(fd) == 0 && written;
  if (written && std::rename(temporary.constData(), QFile::encodeName(file_name_).constData()) == 0)
    return true;
  ::unlink(temporary.constData());
  return false;
}
