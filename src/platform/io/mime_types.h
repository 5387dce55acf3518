#pragma once
// The MIME types of the image files this program reads, as the shared MIME database names
// them, so that the desktop can offer the program for those files.
#include <QString>
#include <QStringList>

namespace formats {

// The MIME type of files with this extension (with or without the dot, in any case); empty
// when the extension has no type of its own in the shared MIME database.
QString MimeTypeOfExtension(const QString& extension);
// The MIME types of every readable format's extensions, each once, in the table's order.
QStringList ReadableMimeTypes();

}  // namespace formats
