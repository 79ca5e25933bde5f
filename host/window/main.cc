// quilvex: the desktop workbench. Every argument is a file to open.
#include <glib.h>

#include "host/window/application.h"

int main(int argc, char** argv) {
  // File dialogs go through the desktop portal unless the user chose otherwise.
  g_setenv("GTK_USE_PORTAL", "1", /*overwrite=*/FALSE);
  return quilvex::host::RunApplication(argc, argv);
}
