// The self-test mode (QUILVEX_SELFTEST): the page runs one pattern in every
// engine it lists and reports each answer; the host prints the report and exits.
#ifndef QUILVEX_HOST_WINDOW_SELFTEST_H_
#define QUILVEX_HOST_WINDOW_SELFTEST_H_

#include <functional>
#include <string>

namespace quilvex::host {

// The script the page runs; it ends by emitting the `selftest` event.
extern const char kSelfTestScript[];

// Starts the self-test thread: after 3 seconds it hands the script (or, for
// the window's own tests, the file named by QUILVEX_SELFTEST_SCRIPT) to
// `run_in_page` (on the main thread); when no report came 90 seconds later it
// prints "SELFTEST timed out" and ends the process with status 1.
void StartSelfTest(std::function<void(std::string script)> run_in_page);

}  // namespace quilvex::host

#endif  // QUILVEX_HOST_WINDOW_SELFTEST_H_
