#pragma once
// An exclusive advisory lock on a file (flock), held from TryLock until Unlock or destruction.
// The system drops it when the holding process ends, however it ends (a crash, SIGKILL), so a
// lock that can be taken tells that its last holder is gone. Locks of one process on separate
// FileLock objects exclude each other too.
#include <QString>

class FileLock {
 public:
  explicit FileLock(const QString& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Creates the file when it is missing; false when another holder has the lock or the file
  // cannot be opened.
  bool TryLock();
  void Unlock();
  bool Locked() const { return fd_ >= 0; }
  const QString& Path() const { return path_; }

 private:
  QString path_;
  int fd_ = -1;
};
