// qvx convert: the converter on the command line.

#ifndef QX_TOOLS_QVX_CONVERT_COMMAND_H_
#define QX_TOOLS_QVX_CONVERT_COMMAND_H_

namespace qvx {

//   qvx convert --from F --to G [--flags L] [--replace T] [--escapes] PATTERN
// Prints the core's convertPattern answer as one line of JSON. Exit status 0
// on success, 1 when the core refuses (a Pomsky flavor), 2 for a usage error
// (a missing option, an unknown flavor id).
int ConvertCommand(int argc, char** argv);

}  // namespace qvx

#endif  // QX_TOOLS_QVX_CONVERT_COMMAND_H_
