/*
 * Describes the file type from the format table; empty when none matches.
 */
#include "platform/io/io_params.h"

#include "platform/io/format_registry.h"

QString IOParams::FileTypeStr() const {
  const ImageFormat* format = formats::ByFileType(FileType);
  return format ? format->Description : QString();
}
