/*
 * Checks GtkAccelerator against a table of page notations, covering modifier order, named and
 * function keys, and the empty result for empty input, an unknown modifier or a missing key.
 */
#include "host/window/menu_bar.h"

#include <gtest/gtest.h>

namespace quilvex::host {
namespace {

TEST(GtkAccelerator, TranslatesThePagesNotation) {
  struct Case {
    const char* shell;
    const char* gtk;
  };
  const Case cases[] = {
      {"CmdOrCtrl+N", "<Control>n"},
      {"Shift+CmdOrCtrl+G", "<Shift><Control>g"},
      {"Alt+CmdOrCtrl+O", "<Alt><Control>o"},
      {"CmdOrCtrl+Comma", "<Control>comma"},
      {"CmdOrCtrl+Backslash", "<Control>backslash"},
      {"F11", "F11"},
      {"F1", "F1"},
      {"", ""},
      {"Hyper+X", ""},
      {"CmdOrCtrl+", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(GtkAccelerator(c.shell), c.gtk) << c.shell;
}

}  // namespace
}  // namespace quilvex::host
