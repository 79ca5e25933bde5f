// qvx code: the code generator on the command line.

#ifndef QX_TOOLS_QVX_CODE_COMMAND_H_
#define QX_TOOLS_QVX_CODE_COMMAND_H_

namespace qvx {

//   qvx code --lang L --kind test|findall|replace|tests --flavor F [--flags L]
//            [--replace T] [--escapes] [--should-match S]... [--should-not-match S]...
//            [--json] PATTERN
// Prints the code (UTF-8, ending in a line feed) and each note on standard
// error as "note: …"; with --json, the core's generateCode answer as one line
// instead. Exit status 0 on success, 1 when the core refuses, 2 for a usage
// error (a missing option, an unknown flavor, language or kind).
int CodeCommand(int argc, char** argv);

}  // namespace qvx

#endif  // QX_TOOLS_QVX_CODE_COMMAND_H_
