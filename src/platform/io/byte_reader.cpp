#include "platform/io/byte_reader.h"

#include <QFile>

bool DecodeMapped(const QString& path, const std::function<void(Bytes*)>& decode, QString* error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    *error = file.errorString();
    return false;
  }
  const uchar* data = file.size() > 0 ? file.map(0, file.size()) : nullptr;
  if (!data && file.size() > 0) {
    *error = file.errorString();
    return false;
  }
  Bytes bytes(data, data ? file.size() : 0);
  try {
    decode(&bytes);
    return true;
  } catch (const Refusal& refusal) {
    *error = refusal.reason;
    return false;
  }
}
