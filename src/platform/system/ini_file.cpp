#include "platform/system/ini_file.h"

#include <unistd.h>
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

// Values stay UTF-8 bytes, so no conversion library is needed; the class's member
// definitions are compiled here, in this one file, rather than linked from the library.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

namespace {
std::string Utf8(const QString& text) {
  return text.toStdString();
}

const FileWriteCalls kSystemCalls{::write, ::fsync, ::close};

// Every byte, going on after a short write; false at the first write that fails or writes
// nothing.
bool WriteAll(const FileWriteCalls& calls, int fd, const std::string& text) {
  const char* data = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t written = calls.write(fd, data, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  return true;
}
}  // namespace

struct IniFile::Data {
  // UTF-8, one value per key, and multi-line values so that a value with a line break or
  // with blanks at either end is written in a form that reads back unchanged.
  CSimpleIniA ini{true, false, true};
  Data() { ini.SetSpaces(false); }  // "key=value", as Windows writes it
};

IniFile::IniFile(const QString& fileName) : file_name_(fileName), data_(std::make_unique<Data>()) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return;
  const QByteArray content = file.readAll();
  data_->ini.LoadData(content.constData(), static_cast<std::size_t>(content.size()));
}

IniFile::~IniFile() = default;

QString IniFile::ReadString(const QString& section, const QString& key,
                            const QString& fallback) const {
  const char* value = data_->ini.GetValue(Utf8(section).c_str(), Utf8(key).c_str(), nullptr);
  return value ? QString::fromUtf8(value) : fallback;
}

int IniFile::ReadInteger(const QString& section, const QString& key, int fallback) const {
  bool ok = false;
  const int value = ReadString(section, key, QString()).toInt(&ok, 10);
  return ok ? value : fallback;
}

void IniFile::WriteString(const QString& section, const QString& key, const QString& value) {
  data_->ini.SetValue(Utf8(section).c_str(), Utf8(key).c_str(), Utf8(value).c_str());
}

void IniFile::WriteInteger(const QString& section, const QString& key, int value) {
  WriteString(section, key, QString::number(value));
}

bool IniFile::SectionExists(const QString& section) const {
  return data_->ini.SectionExists(Utf8(section).c_str());
}

void IniFile::EraseSection(const QString& section) {
  data_->ini.Delete(Utf8(section).c_str(), nullptr);
}

bool IniFile::UpdateFile() const {
  return UpdateFile(kSystemCalls);
}

bool IniFile::UpdateFile(const FileWriteCalls& calls) const {
  std::string text;
  if (data_->ini.Save(text, false) < 0) return false;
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
