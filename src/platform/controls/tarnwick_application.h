#pragma once
// The application object: its name, its event settings, and the catch for what a widget event
// handler throws (shown in the standard error box, see errors.h).
#include <QApplication>

class TarnwickApplication : public QApplication {
 public:
  TarnwickApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};
