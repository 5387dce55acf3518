/*
 * Holds a flock on an open descriptor, taken without waiting; the descriptor is the only record
 * that the lock is held.
 */
#include "platform/system/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QFile>

FileLock::FileLock(const QString& path) : path_(path) {}

FileLock::~FileLock() {
  Unlock();
}

bool FileLock::TryLock() {
  if (Locked()) return true;
  const int fd = ::open(QFile::encodeName(path_).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void FileLock::Unlock() {
  if (!Locked()) return;
  ::close(fd_);  // closing the only descriptor releases the lock
  // Makes a second Unlock, such as the destructor's, do nothing.
  fd_ = -1;
}
