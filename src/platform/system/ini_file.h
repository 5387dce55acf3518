#pragma once
// An INI file held in memory: sections headed by their name in square brackets, one
// "key=value" line per entry. Sections and keys are compared without regard to ASCII case;
// values are UTF-8 text kept exactly, leading and trailing blanks and line breaks included
// (such a value is written as "key=<<<END_OF_TEXT", its lines, then "END_OF_TEXT"). Reading
// costs time in proportion to the file's length: a section is indexed by key only when a key
// is first looked up in it.
//
// The file is read once, when the object is made (a missing or unreadable file reads as
// empty), and written only by UpdateFile, whole and atomically: a temporary file beside it
// replaces it once every write, the flush to the disk and the close have succeeded, so a failed
// write (a full disk) leaves the old file byte for byte as it was, and no temporary behind.
#include <sys/types.h>

#include <QByteArrayView>
#include <QString>
#include <functional>
#include <memory>
#include <type_traits>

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
  // Every entry of the section in the file's order, key and value as UTF-8 bytes; the views
  // hold until the object changes. Reads a long section without building its index.
  void ForEachEntry(
      const QString& section,
      const std::function<void(QByteArrayView key, QByteArrayView value)>& visit) const;
  // A numbered list as it is written, one "n=value" line for each n = 1, 2, ..., N in turn,
  // read from its end: calls visit(value) for N, N - 1, ..., 1 and answers true when the
  // section holds just such lines (and blank ones), their values neither empty, nor multi-line,
  // nor with blanks around them. False at the first line of any other form (visit has been
  // called for the lines below it then), or when the section's entries have been read already.
  // About half the time a line of ForEachEntry: a recent-files list of 200,000 entries is read
  // in about a millisecond and a half.
  template <class Visit>
  bool ForEachListedValueFromTheEnd(const QString& section, Visit&& visit) const {
    using Visitor = std::remove_reference_t<Visit>;
    return VisitListedValuesFromTheEnd(
        section,
        [](void* context, QByteArrayView value) { (*static_cast<Visitor*>(context))(value); },
        &visit);
  }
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
  // A plain function and its context rather than a std::function, whose call costs as much
  // again as the reading of a short line.
  using ValueVisitor = void (*)(void* context, QByteArrayView value);
  bool VisitListedValuesFromTheEnd(const QString& section, ValueVisitor visit, void* context) const;

  QString file_name_;
  std::unique_ptr<Data> data_;
};
