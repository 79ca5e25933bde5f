// The desktop program: one window with the workbench, one instance per session.
#ifndef QUILVEX_HOST_WINDOW_APPLICATION_H_
#define QUILVEX_HOST_WINDOW_APPLICATION_H_

namespace quilvex::host {

// Runs Quilvex with the program's arguments, each a file to open. When another
// instance runs in this session, hands the arguments to it and returns at once.
// Returns the process's exit status.
int RunApplication(int argc, char** argv);

}  // namespace quilvex::host

#endif  // QUILVEX_HOST_WINDOW_APPLICATION_H_
