// Which colouring a flavor's pattern gets.

#include "analysis/lint/colour.h"
#include "analysis/lint/scanners.h"

namespace qx::lint {

using catalogue::Flavor;

std::vector<ColourSpan> ColourPattern(Flavor flavor, std::u16string_view pattern, std::u16string_view flags) {
  // Pomsky flavors are checked before the switch, which names none of them, so they never reach
  // the PCRE default.
  if (catalogue::IsPomskyFlavor(flavor)) return ScanPomsky(pattern);
  switch (flavor) {
    case Flavor::kJavascript:
    case Flavor::kCppEcmascript: return ScanJavascript(pattern);
    case Flavor::kPosixEre:
    case Flavor::kPosixBre:
    case Flavor::kCppBasic:
    case Flavor::kCppExtended:
    case Flavor::kCppAwk:
    case Flavor::kCppGrep:
    case Flavor::kCppEgrep:
    case Flavor::kLua:
    case Flavor::kVim:
    case Flavor::kEmacs:
    case Flavor::kVbscript: return ColourTree(pattern, flavor);
    // Every other flavor takes the PCRE scanner; extended mode is on when an x appears anywhere in
    // flags, and no other letter is examined.
    default: return ScanPcre(pattern, flavor, flags.find(u'x') != std::u16string_view::npos);
  }
}

}  // namespace qx::lint
