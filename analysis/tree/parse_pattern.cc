/*
 * Picks a reader for a pattern and returns the tree it builds. The requested flavor is first
 * mapped through RunFlavor, so a Pomsky flavor reaches its target's reader. Flavors with no case
 * of their own fall through to the shared family reader, which gets options built from the run
 * flavor and the flags. ParsesCleanly reads the whole tree and then hands its root to
 * TreeParsesCleanly.
 */
#include "analysis/tree/parse_pattern.h"

#include "analysis/readers/cpp_ecmascript.h"
#include "analysis/readers/emacs_reader.h"
#include "analysis/readers/family_reader.h"
#include "analysis/readers/lua_reader.h"
#include "analysis/readers/posix_reader.h"
#include "analysis/readers/std_regex_reader.h"
#include "analysis/readers/vbscript_reader.h"
#include "analysis/readers/vim_reader.h"

namespace qx::tree {

using catalogue::Flavor;

ParsedPattern ParsePattern(Flavor flavor, std::u16string_view source, std::u16string_view flags) {
  // Switching on `run` rather than on `flavor` is what sends a Pomsky flavor to the same reader as
  // its target, as the test reading kPomskyPcre2 branch resets shows.
  const Flavor run = catalogue::RunFlavor(flavor);
  switch (run) {
    // Only the std::regex ECMAScript reader and the family reader get `flags`. The POSIX, other
    // std::regex, VBScript, Lua, Vim and Emacs readers read the source alone, so flag letters have
    // no effect for those flavors.
    case Flavor::kPosixEre: return readers::ReadPosix(source, /*bre=*/false);
    case Flavor::kPosixBre: return readers::ReadPosix(source, /*bre=*/true);
    case Flavor::kCppEcmascript: return readers::ReadCppEcmascript(source, flags);
    case Flavor::kCppBasic: return readers::ReadStdRegex(source, readers::StdGrammar::kBasic);
    case Flavor::kCppExtended: return readers::ReadStdRegex(source, readers::StdGrammar::kExtended);
    case Flavor::kCppAwk: return readers::ReadStdRegex(source, readers::StdGrammar::kAwk);
    case Flavor::kCppGrep: return readers::ReadStdRegex(source, readers::StdGrammar::kGrep);
    case Flavor::kCppEgrep: return readers::ReadStdRegex(source, readers::StdGrammar::kEgrep);
    case Flavor::kVbscript: return readers::ReadVbscript(source);
    case Flavor::kLua: return readers::LuaReader(source).Read();
    case Flavor::kVim: return readers::VimReader(source).Read();
    case Flavor::kEmacs: return readers::EmacsReader(source).Read();
    default: break;
  }
  // What is left is the Perl-like family: RunFlavor has turned a Pomsky
  // flavor into its target.
  return readers::ReadFamily(source, readers::FamilyOptionsFor(run, flags));
}

// The full tree is built and then thrown away. A caller that needs both the tree and the verdict
// can call ParsePattern and TreeParsesCleanly itself and read the pattern only once.
bool ParsesCleanly(Flavor flavor, std::u16string_view source, std::u16string_view flags) {
  return TreeParsesCleanly(ParsePattern(flavor, source, flags).root);
}

}  // namespace qx::tree
