// Program entry: the application object, the main window, the message loop.
// Command-line arguments are ignored.
#include "app/uMain.h"
#include "platform/controls/tarnwick_application.h"

int main(int argc, char** argv) {
  TarnwickApplication app(argc, argv);
  TForm1 form;
  form.show();
  return TarnwickApplication::exec();
}
