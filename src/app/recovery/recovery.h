#pragma once
// Crash recovery. While the window's document has unsaved changes it is written, as
// OpenRaster, to "<process id>.ora" in the recovery folder (beside the settings file), on the
// schedule of RecoverySchedule. The GUI thread only takes a snapshot of the layers (a copy of
// the layer stack, whose bitmaps share their tiles copy-on-write) and a worker thread encodes
// and writes it, atomically, so that a crash during a write leaves the last one intact.
//
// A write after a change takes the layers whose bitmaps did not change from the last write's
// file and compresses only the changed rows of the others, fast (zlib level 1) and on every
// core, so that the file costs little to keep up to date. The first write after the document
// was saved to OpenRaster, or opened from such a file, takes from that file in the same way.
//
// A normal exit, a save and every replacement of the document (New, Open) remove the file. At
// start-up, pictures left by copies of the program that did not end normally are offered,
// newest first; one that cannot be read is moved into "unreadable/" in the folder, never
// deleted. Each running copy holds a lock on "<process id>.lock" for as long as it runs,
// so several copies never take each other's files; the system drops the lock of a copy that
// crashes, which is how its file is told from a running copy's.
//
// The environment variable TARNWICK_RECOVERY_DELAY_MS sets the quiet time before a write
// (5000 ms by default; the least time between two writes is twelve times it), so that the
// end-to-end tests need not wait a minute.
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <cstdint>
#include <memory>

#include "app/recovery/recovery_schedule.h"
#include "platform/io/ora_codec.h"
#include "platform/system/file_lock.h"

class TForm1;
struct LoadResult;

class Recovery : public QObject {
  Q_OBJECT

 public:
  // folder ends with a separator. Start runs once the event loop does.
  Recovery(TForm1& form, const QString& folder);
  ~Recovery() override;

  // Offers the pictures left behind, then keeps the document safe.
  void Start();
  // The document is on disk or was replaced: the recovery file goes.
  void Discard();
  // Normal exit: waits for a write in progress and removes the file and the lock.
  void Finish();
  // An empty record for what the document's OpenRaster file holds: a save to such a file
  // writes it, the record of such a file just read is put into it, and the next Discard makes
  // it what the next write takes from. The worker never uses it.
  oracodec::WriteCache& NewFileRecord() {
    file_.Clear();
    return file_;
  }

  // Takes the snapshot and starts the worker on it: the part of a write the GUI thread does.
  void WriteNow();
  // Waits until a write in progress has ended and takes its result.
  void WaitForWrite();
  // While a save runs: a write in progress is waited for, the window painted meanwhile, and
  // none starts until Resume, so that the save and a recovery write never each hold a copy of
  // the document's pixels at the same time.
  void Pause();
  void Resume();
  bool Writing() const { return job_ != nullptr; }
  QString FilePath() const;

 private:
  struct Job;

  void Tick();
  void WriteEnded(std::uint64_t job);
  // The cache starts from the document's file when a save or an open just recorded it.
  void StartFromFileRecord();
  void RemoveFile();
  void RemoveLoneLocks();
  void OfferLeftPictures();
  // Asks about the picture at path; true when it was opened (and is now this copy's file).
  bool Offer(const QString& path);
  // Moves a picture that cannot be read into the folder for those; where it now is.
  QString SetAside(const QString& path) const;
  // The picture as an untitled document with unsaved changes.
  void OpenRecovered(LoadResult loaded);

  TForm1& form_;
  QString folder_;
  QString name_;  // of this copy's files: its process id and start time
  FileLock lock_;
  RecoverySchedule schedule_;
  QElapsedTimer clock_;
  QTimer timer_;
  std::unique_ptr<Job> job_;  // the write in progress, owned here so that its snapshot is
                              // released on the GUI thread
  std::uint64_t jobs_ = 0;
  bool warned_ = false;
  bool paused_ = false;
  // What the last write left for the next one; used by the worker while a write runs.
  oracodec::WriteCache cache_;
  oracodec::WriteCache file_;  // see NewFileRecord
  QThreadPool pool_;
};

// Pauses the recovery writes of a window (none when recovery is null) for its own lifetime.
class RecoveryPause {
 public:
  explicit RecoveryPause(Recovery* recovery) : recovery_(recovery) {
    if (recovery_) recovery_->Pause();
  }
  ~RecoveryPause() {
    if (recovery_) recovery_->Resume();
  }
  RecoveryPause(const RecoveryPause&) = delete;
  RecoveryPause& operator=(const RecoveryPause&) = delete;

 private:
  Recovery* recovery_;
};
