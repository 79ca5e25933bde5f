// The Perl bridge: Perl's patterns to PCRE2's and back, patched span by span
// (the syntaxes are nearly one), and Perl's s/// replacements.

#ifndef QX_ANALYSIS_CONVERT_BRIDGE_PERL_H_
#define QX_ANALYSIS_CONVERT_BRIDGE_PERL_H_

#include <string_view>
#include <vector>

#include "analysis/convert/bridge_common.h"
#include "analysis/convert/conversion.h"
#include "engines/catalogue/catalogue.h"

namespace qx::convert::bridge {

// A Perl pattern as PCRE2 reads it; flags g, u, the letters of imsxn that
// are on, and J when names repeat. Notes name PCRE2.
[[nodiscard]] Translation TranslatePerlToPcre2(std::u16string_view pattern, std::string_view flags);

// A PCRE2 pattern patched for Perl; flags the letters of gimsxn that are on.
[[nodiscard]] Translation TranslatePcre2ToPerl(std::u16string_view pattern, std::string_view flags);

// The notes on Perl's engine for `perl_pattern`, in either direction.
void AddPerlChecks(std::u16string_view perl_pattern, std::string_view flags, Notes& notes);

// After the core step from the hub: the note on negated classes where the
// target (POSIX or a std::regex grammar other than ECMAScript) stops them at
// line breaks under m.
void AddPerlTargetChecks(std::u16string_view perl_pattern, std::string_view flags,
                         catalogue::Flavor target, Notes& notes);

// `pieces` in Perl's s/// syntax (a double-quoted string).
[[nodiscard]] std::u16string WritePerlReplacement(const std::vector<TemplatePiece>& pieces,
                                                  Notes& notes);

// Shared with Ruby and Swift: true for the flavors whose negated classes
// stop at line breaks under m (POSIX, and std::regex's POSIX grammars).
[[nodiscard]] bool NegatedClassesStopAtLineBreaks(catalogue::Flavor target);

// Shared with Ruby: the pattern has a negated class or \P, \W, \D, \S, \H,
// \V.
[[nodiscard]] bool HasNegatedClass(const tree::PatternNode& root);

}  // namespace qx::convert::bridge

#endif  // QX_ANALYSIS_CONVERT_BRIDGE_PERL_H_
