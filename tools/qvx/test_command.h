// qvx test: a project's tests, or a library's, run in the real engine of
// each flavor, for a user's CI.

#ifndef QX_TOOLS_QVX_TEST_COMMAND_H_
#define QX_TOOLS_QVX_TEST_COMMAND_H_

namespace qvx {

//   qvx test FILE.quilvex
//   qvx test --library FILE.json
// Runs every test string of the project (or of every library entry that has
// tests) through a quilvex-worker, judges each as the Tests tab does, and
// prints one line per string and a closing "N passed, N failed". Exit status
// 0 when every test passes, 1 when any fails (a pattern that can't run, or a
// worker that can't start, fails its tests), 2 when the file can't be read
// (the page's message for it on standard error) or for a usage error.
int TestCommand(int argc, char** argv);

}  // namespace qvx

#endif  // QX_TOOLS_QVX_TEST_COMMAND_H_
