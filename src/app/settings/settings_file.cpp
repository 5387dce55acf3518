// The settings file: window placement and the recent-files list.
#include "app/uMain.h"

void TForm1::LoadSettings(const QString& iniFileName) { Q_UNUSED(iniFileName); }

void TForm1::SaveSettings(const QString& iniFileName) { Q_UNUSED(iniFileName); }
