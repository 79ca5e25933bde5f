// What an explanation needs to know besides the tree: the flavor, and what its
// flags change in the meaning of `.`, `$`, `\w` and the quantifiers.

#ifndef QX_ANALYSIS_EXPLAIN_EXPLAIN_CONTEXT_H_
#define QX_ANALYSIS_EXPLAIN_EXPLAIN_CONTEXT_H_

#include <span>
#include <string_view>

#include "analysis/tree/pattern_node.h"
#include "engines/catalogue/catalogue.h"

namespace qx::explain {

struct ExplainContext {
  // The flavor that reads the pattern: a Pomsky flavor's target, since the
  // tree is of the regex Pomsky compiles to.
  catalogue::Flavor flavor = catalogue::Flavor::kJavascript;
  bool ignore_case = false;        // flag i (in Emacs, unless the pattern has a capital)
  bool multiline = false;          // ^ and $ are a line's (m, or always in Ruby and Emacs)
  bool dot_all = false;            // . takes line breaks
  bool ucp = false;                // \d, \w, \s and POSIX classes know every script
  // Narrowings switched on inline (PCRE2's aD … aT, Swift's D S W P, Ruby's
  // a): each keeps one kind of class to ASCII even where `ucp` holds.
  bool ascii_digit = false;        // \d
  bool ascii_space = false;        // \s
  bool ascii_word = false;         // \w
  bool ascii_posix = false;        // every POSIX class
  bool ascii_posix_digit = false;  // [[:digit:]] and [[:xdigit:]]
  bool ungreedy = false;           // quantifiers lazy unless followed by ?
  bool unix_lines = false;         // Java's and ICU's d: only \n ends a line
  bool crlf = false;               // Rust's R: \r is a line break too
  bool simple_boundaries = false;  // Swift's w: \b between \w and \W
  bool scalars = false;            // Swift's u: Unicode scalars, not whole characters
  bool wide = false;               // std::regex's w: whole characters, not UTF-8 bytes
  // The pattern's capturing groups (to tell a reference to a missing group)
  // and its text; both must outlive the context.
  std::span<const tree::GroupEntry> groups;
  std::u16string_view source;
};

// The context of a pattern read as `flavor` under the flag letters `flags`.
[[nodiscard]] ExplainContext MakeExplainContext(catalogue::Flavor flavor, std::u16string_view flags,
                                                std::span<const tree::GroupEntry> groups,
                                                std::u16string_view source);

// Whether the shorthand of `letter` (\d, \w, \s or their capitals) knows every
// script here: `ucp`, unless an inline switch keeps that kind to ASCII.
[[nodiscard]] bool ShorthandKnowsEveryScript(const ExplainContext& context, char16_t letter);
// Whether the POSIX class `name` ([[:alpha:]] and kin) knows every script
// here. Ruby's do by default, whatever `ucp` says.
[[nodiscard]] bool PosixKnowsEveryScript(const ExplainContext& context, std::u16string_view name);

}  // namespace qx::explain

#endif  // QX_ANALYSIS_EXPLAIN_EXPLAIN_CONTEXT_H_
