#pragma once
// Files handed to the program from outside (a file manager, the command line) arrive as paths
// or as file:// URLs; only files on this machine are ever opened, nothing is fetched.
#include <QString>

class QUrl;

// The local path a file URL names: no host, or "localhost". Empty for any other URL.
QString LocalFileOf(const QUrl& url);
