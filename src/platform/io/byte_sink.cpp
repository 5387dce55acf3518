#include "platform/io/byte_sink.h"

#include <fcntl.h>

#include <QFileDevice>

// A short write is followed by one more, which then fails with the system's reason.
bool ByteSink::Write(const void* data, qint64 size) {
  if (!Ok()) return false;
  const char* bytes = static_cast<const char*>(data);
  for (qint64 done = 0; done < size;) {
    const qint64 written = device_->write(bytes + done, size - done);
    if (written <= 0) {
      error_ = device_->errorString();
      if (error_.isEmpty()) error_ = QStringLiteral("the file cannot be written");
      return false;
    }
    done += written;
  }
  written_ += size;
  StartWriteBack();
  return true;
}

// The file's pages go to the disk while the rest is encoded, so that the sync before the file
// takes its name finds little left to do.
void ByteSink::StartWriteBack() {
  constexpr qint64 kStep = 1 << 20;
  auto* file = qobject_cast<QFileDevice*>(device_);
  if (!file || written_ - started_ < kStep) return;
  sync_file_range(file->handle(), started_, written_ - started_, SYNC_FILE_RANGE_WRITE);
  started_ = written_;
}
