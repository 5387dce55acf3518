#pragma once
// When the recovery file is written. A change is written once the document has been left alone
// for `quiet` milliseconds, or, while the changes go on without such a pause, once the oldest
// unwritten one has waited `interval`; and never sooner than `interval` after the last write
// began, so that a large document is not written over and over.
//
// Times are milliseconds of one monotonic clock; versions are Document::Version() values.
#include <QtGlobal>
#include <cstdint>
#include <optional>

class RecoverySchedule {
 public:
  RecoverySchedule(qint64 quiet, qint64 interval) : quiet_(quiet), interval_(interval) {}

  // The document's version at time now, seen while it has unsaved changes.
  void Observe(std::uint64_t version, qint64 now) {
    if (version == seen_) return;
    seen_ = version;
    last_change_ = now;
    if (!pending_since_) pending_since_ = now;
  }
  bool Due(qint64 now) const {
    if (!pending_since_ || written_ == seen_) return false;
    if (last_write_ && now - *last_write_ < interval_) return false;
    return now - last_change_ >= quiet_ || now - *pending_since_ >= interval_;
  }
  // A write of version began at now.
  void Writing(std::uint64_t version, qint64 now) {
    written_ = version;
    last_write_ = now;
    pending_since_.reset();
  }
  // That write failed: what it held is pending again, from when it began.
  void WriteFailed(std::uint64_t version) {
    if (written_ != version) return;
    written_.reset();
    pending_since_ = last_write_;
  }
  // The document at version is on disk or the file is gone: nothing is pending.
  void Reset(std::uint64_t version) {
    seen_ = version;
    written_.reset();
    pending_since_.reset();
  }
  // The recovery file holds version.
  void Holds(std::uint64_t version) {
    seen_ = version;
    written_ = version;
    pending_since_.reset();
  }

 private:
  qint64 quiet_;
  qint64 interval_;
  std::uint64_t seen_ = 0;
  std::optional<std::uint64_t> written_;
  qint64 last_change_ = 0;
  std::optional<qint64> pending_since_;
  std::optional<qint64> last_write_;
};
