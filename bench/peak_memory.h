#pragma once
// Resident memory of this process, for the peak-memory benchmarks: the resident set now and its
// high-water mark since the last reset, from /proc/self/status.
#include <malloc.h>

#include <QByteArray>
#include <QFile>

// A field of /proc/self/status in kilobytes ("VmRSS", "VmHWM").
inline long StatusKilobytes(const QByteArray& field) {
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(field + ":"))
      return line.mid(field.size() + 1).trimmed().split(' ')[0].toLong();
  return -1;
}

// Starts a new peak: freed heap goes back to the system (so that new allocations show), and
// the kernel resets the high-water mark of the resident set to its size. Returns that size.
inline long ResetPeak() {
  malloc_trim(0);
  QFile clear("/proc/self/clear_refs");
  if (clear.open(QIODevice::WriteOnly)) clear.write("5");
  return StatusKilobytes("VmRSS");
}
