#pragma once
// The libraries the program is built on, each with the version it runs with, for the About box.
#include <QStringList>

// "Qt 6.4.2", "ImageMagick 6.9.11", ... one entry per library.
QStringList LibraryVersions();
