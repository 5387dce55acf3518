#pragma once
// An INI file held in memory: sections headed by their name in square brackets, one
// "key=value" line per entry. Sections and keys are compared without regard to ASCII case;
// values are UTF-8 text kept exactly, leading and trailing blanks and line breaks included.
//
// The file is read once, when the object is made (a missing or unreadable file reads as
// empty), and written only by UpdateFile, whole and atomically: a temporary file beside it
// replaces it once every write, the flush to the disk and the close have succeeded, so a failed
// write (a full disk) leaves the old file byte for byte as it was, and no temporary behind.
#include <sys/types.h>
#include <QString>
#include <memory>

// The system calls that write and finish the temporary file; tests put failing ones in their
// place. A replacement close must close the descriptor, whatever it answers.
struct FileWriteCalls {
  ssize_t (*write)(int fd, const void* data, size_t size);
  int (*fsync)(int fd);
  int (*close)(int fd);
};

class IniFile {
 public:
  explicit IniFile(const QString& fileName);
  ~IniFile();
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;

  const QString& FileName() const { return file_name_; }

  QString ReadString(const QString& section, const QString& key, const QString& fallback) const;
  // The value as a decimal integer; fallback when the key is missing or not an integer.
  int ReadInteger(const QString& section, const QString& key, int fallback) const;
  void WriteString(const QString& section, const QString& key, const QString& value);
  void WriteInteger(const QString& section, const QString& key, int value);
  bool SectionExists(const QString& section) const;
  // Removes the section with all its keys.
  void EraseSection(const QString& section);

  // Writes the whole file; false when it cannot be written.
  bool UpdateFile() const;
  bool UpdateFile(const FileWriteCalls& calls) const;

 private:
  struct Data;
  QString file_name_;
  std::unique_ptr<Data> data_;
};
