// Program entry: the application object, the main window, the message loop. Files named on
// the command line are opened once the window is on screen.
#include "app/uMain.h"
#include "platform/controls/tarnwick_application.h"

int main(int argc, char** argv) {
  TarnwickApplication app(argc, argv);
  TForm1 form;
  form.show();
  form.OpenAtStartUp(TarnwickApplication::arguments().mid(1));
  return TarnwickApplication::exec();
}
