#include "platform/io/byte_sink.h"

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
  return true;
}
