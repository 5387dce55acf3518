#pragma once
// A file's bytes for our own decoders, read front to back and never past the end, and the
// refusal that ends a decode from deep inside its loops. Internal to platform/io.
#include <QString>
#include <QtGlobal>
#include <functional>

// Why a file is refused; thrown by the decoders, caught by DecodeMapped.
struct Refusal {
  QString reason;
};

[[noreturn]] inline void Refuse(const QString& reason) {
  throw Refusal{reason};
}

class Bytes {
 public:
  Bytes(const uchar* data, qint64 size) : data_(data), size_(size) {}

  const uchar* Data() const { return data_; }
  qint64 Size() const { return size_; }
  qint64 Position() const { return at_; }
  qint64 Remaining() const { return size_ - at_; }
  void Seek(qint64 at) {
    if (at < 0 || at > size_) Refuse(QStringLiteral("the file is truncated"));
    at_ = at;
  }
  // Refuses the file unless count more bytes are there.
  void Require(qint64 count) const {
    if (count < 0 || count > size_ - at_) Refuse(QStringLiteral("the file is truncated"));
  }
  const uchar* Take(qint64 count) {
    Require(count);
    const uchar* taken = data_ + at_;
    at_ += count;
    return taken;
  }
  int Byte() { return *Take(1); }
  int U16LE() {
    const uchar* p = Take(2);
    return p[0] | p[1] << 8;
  }
  // The next byte without taking it; -1 at the end.
  int Peek() const { return at_ < size_ ? data_[at_] : -1; }

 private:
  const uchar* data_;
  qint64 size_;
  qint64 at_ = 0;
};

struct DecodedImage;

// Maps the file at path (no copy) and runs decode over its bytes into *out. False with *error
// set, and *out left without pixels, when the file cannot be read or decode refuses it.
bool DecodeMapped(const QString& path, const std::function<void(Bytes*, DecodedImage*)>& decode,
                  DecodedImage* out, QString* error);
