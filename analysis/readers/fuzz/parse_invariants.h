// What must hold for every parse, whatever the input: the fuzz target and its
// corpus replay check it.
//
// An input is one byte choosing the flavor, one byte choosing flag letters,
// then the pattern as UTF-16 code units (little-endian pairs; lone surrogates
// and all), so any bytes make a valid case.

#ifndef QX_ANALYSIS_READERS_FUZZ_PARSE_INVARIANTS_H_
#define QX_ANALYSIS_READERS_FUZZ_PARSE_INVARIANTS_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace qx::readers {

// Parses the input as described above, then walks the tree. Returns an empty
// string when every invariant holds, else a description of the first broken
// one: a span outside the pattern or its parent, children out of order or
// overlapping, a root not covering the pattern, a group list out of order,
// JSON that doesn't read back, a std::regex error that isn't the single last
// item reaching the end, a VBScript error number where the pattern parses
// cleanly (or none where it doesn't), a Vim refusal that isn't one error
// over the rest of the pattern, FirstEmacsError disagreeing with
// parsesCleanly. Emacs's group list may repeat a number.
[[nodiscard]] std::string CheckParseInvariants(const std::uint8_t* data, std::size_t size);

}  // namespace qx::readers

#endif  // QX_ANALYSIS_READERS_FUZZ_PARSE_INVARIANTS_H_
