// The reader of the twelve Perl-like flavors: javascript, pcre2, perl, ruby,
// icu, java, dotnet, python, rust, go, re2 and swift.
//
// One reader knows the union of their syntax; FamilyOptions, chosen from the
// flavor and its flags, decides what each accepts and in which words it
// refuses the rest. Refusals are error nodes in place; the reader never fails.
//
//   ParsedPattern parsed = ReadFamily(u"(?<y>\\d{4})", FamilyOptionsFor(Flavor::kPcre2, u""));

#ifndef QX_ANALYSIS_READERS_FAMILY_READER_H_
#define QX_ANALYSIS_READERS_FAMILY_READER_H_

#include <string_view>

#include "analysis/tree/pattern_node.h"
#include "engines/catalogue/catalogue.h"

namespace qx::readers {

struct FamilyOptions {
  // One of the twelve flavors the family reader knows.
  catalogue::Flavor flavor = catalogue::Flavor::kJavascript;
  bool unicode = false;  // javascript: flag u or v
  bool sets = false;     // javascript: flag v (the other flavors decide by themselves)
  bool extended = false;
  bool no_auto_capture = false;
  bool ignore_case = false;
};

// True for the flavors ReadFamily reads.
[[nodiscard]] bool IsFamilyFlavor(catalogue::Flavor flavor);

// The options of `flavor` under the flag letters `flags`.
// REQUIRES: IsFamilyFlavor(flavor).
[[nodiscard]] FamilyOptions FamilyOptionsFor(catalogue::Flavor flavor, std::u16string_view flags);

// Reads `source` into a tree and runs the flavor's checks over the whole tree
// (Perl's and Ruby's references and lookbehinds, Swift's references, .NET's and
// Ruby's group numbers, ICU's wording). The group list is sorted by number.
[[nodiscard]] tree::ParsedPattern ReadFamily(std::u16string_view source,
                                             const FamilyOptions& options);

}  // namespace qx::readers

#endif  // QX_ANALYSIS_READERS_FAMILY_READER_H_
