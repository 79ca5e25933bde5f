// The Ruby bridge: Ruby's (Onigmo's) patterns to PCRE2's and back, patched
// span by span, and Ruby's gsub replacements.

#ifndef QX_ANALYSIS_CONVERT_BRIDGE_RUBY_H_
#define QX_ANALYSIS_CONVERT_BRIDGE_RUBY_H_

#include <string_view>
#include <vector>

#include "analysis/convert/bridge_common.h"
#include "analysis/convert/conversion.h"
#include "engines/catalogue/catalogue.h"

namespace qx::convert::bridge {

// A Ruby pattern as PCRE2 reads it: flags g, m (when it has ^ or $, always
// a line's in Ruby), u, i, s (Ruby's m), x, n (with named groups), J.
[[nodiscard]] Translation TranslateRubyToPcre2(std::u16string_view pattern, std::string_view flags);

// A PCRE2 pattern patched for Ruby; flags g, i, m (PCRE2's s), x.
[[nodiscard]] Translation TranslatePcre2ToRuby(std::u16string_view pattern, std::string_view flags);

// The notes on Onigmo's engine for `ruby_pattern`, in either direction.
void AddRubyChecks(std::u16string_view ruby_pattern, std::string_view flags, Notes& notes);

// After the core step from the hub to `target`.
void AddRubyTargetChecks(std::u16string_view ruby_pattern, std::string_view flags,
                         catalogue::Flavor target, Notes& notes);

// `pieces` in Ruby's gsub syntax; groups by the names `ruby_pattern` gives
// them (unnamed ones are \n).
[[nodiscard]] std::u16string WriteRubyReplacement(const std::vector<TemplatePiece>& pieces,
                                                  std::u16string_view ruby_pattern, Notes& notes);

}  // namespace qx::convert::bridge

#endif  // QX_ANALYSIS_CONVERT_BRIDGE_RUBY_H_
