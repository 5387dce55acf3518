#pragma once
// The per-user folders the program keeps its files in. Both return the folder with a trailing
// separator and raise an AppError when no absolute folder can be found.
#include <QString>

// The XDG state folder: $XDG_STATE_HOME when absolute, else ~/.local/state/.
QString GetLocalAppDataFolder();
// The XDG documents folder, else the home folder when that folder does not exist.
QString GetDocumentsFolder();
