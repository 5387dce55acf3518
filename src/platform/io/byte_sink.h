#pragma once
// Where a streaming writer puts its bytes: the temporary file of a save, opened unbuffered so
// that every failure shows at the write that meets it. The first failure is kept and every byte
// after it dropped, so that an encoder that goes on after a short write (the disk filled up)
// still ends in that failure, with the system's reason.
#include <QIODevice>
#include <QString>

class ByteSink {
 public:
  explicit ByteSink(QIODevice* device) : device_(device) {}
  ByteSink(const ByteSink&) = delete;
  ByteSink& operator=(const ByteSink&) = delete;

  // Every byte, or false (now or after an earlier failure).
  bool Write(const void* data, qint64 size);
  bool Ok() const { return error_.isEmpty(); }
  const QString& Error() const { return error_; }

 private:
  void StartWriteBack();

  QIODevice* device_;
  QString error_;
  qint64 written_ = 0;
  qint64 started_ = 0;  // bytes whose write-back has been started
};
