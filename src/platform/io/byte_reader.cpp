/*
 * Runs a decoder over a memory-mapped file and turns a Refusal thrown inside it into a false
 * return.
 */
#include "platform/io/byte_reader.h"

#include <QFile>

#include "platform/io/codecs.h"

bool DecodeMapped(const QString& path, const std::function<void(Bytes*, DecodedImage*)>& decode,
                  DecodedImage* out, QString* error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    *error = file.errorString();
    return false;
  }
  // Mapping zero bytes would fail, so an empty file reaches decode as null with size 0, where
  // Take(1) refuses.
  const uchar* data = file.size() > 0 ? file.map(0, file.size()) : nullptr;
  if (!data && file.size() > 0) {
    *error = file.errorString();
    return false;
  }
  Bytes bytes(data, data ? file.size() : 0);
  try {
    // The mapping ends when file is destroyed, so *out must not keep pointers into it.
    decode(&bytes, out);
    return true;
  } catch (const Refusal& refusal) {
    *error = refusal.reason;
    *out = DecodedImage();
    return false;
  }
}
