// The forms of a Vim pattern that let the Vim helper place its groups.
//
// Vim 9.0's script functions give a group's text, never its place. \zs and
// \ze, though, keep the last place a match passed them, exactly as a group
// keeps its last span, and they change nothing about whether or how a
// pattern matches. So the helper searches a match's attempt once more per
// group, with \zs and \ze around that group, and reads the group's span as
// the match's. This file finds the groups in the pattern as Vim's regexp.c
// reads it (the magic levels \v \m \M \V switching anywhere, collections,
// \%( and \%[ ) and writes those forms.
//
//   VimPatternForms forms = ReadVimPattern(u"\\(a\\)*b");
//   forms.bounds[0] == u"\\(\\zs\\%(a\\)\\ze\\)*b"

#ifndef QX_ENGINES_ADAPTERS_VIM_VIM_PATTERN_H_
#define QX_ENGINES_ADAPTERS_VIM_VIM_PATTERN_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qx::adapters::vim {

struct VimPatternForms {
  // The number of capturing groups \( \) (( ) after \v); Vim refuses a
  // pattern with more than 9, so only the first 9 have forms below.
  std::size_t group_count = 0;
  // Whether the pattern has a lookaround (\@=, \@!, \@<=, \@<!, \@>),
  // the one place a group can lie outside its match's attempt.
  bool lookaround = false;
  // Whether the pattern can match a line break (\n, any \_x, or a
  // collection holding \n): Vim's re_multiline, which lets :s search on
  // from the end of a line after a match there.
  bool multiline = false;
  // The pattern, meaning the same, written so that it still means that
  // inside \%( … \m\) after a column condition: a leading literal * becomes
  // \* and a final lone backslash \\.
  std::u16string wrappable;
  // `wrappable` with the user's own \zs and \ze made empty groups, so a
  // match reports the span of its whole attempt. Equal to `wrappable` when
  // the pattern has neither.
  std::u16string attempt;
  // Per group k (from 1): `attempt` with the group's contents X as
  // \zs\%(X\)\ze, and written for Vim's backtracking engine when the
  // pattern has a lookaround (the NFA engine forgets \zs and \ze there).
  std::vector<std::u16string> bounds;
  // Per group k: `attempt` with the group unable to match anything.
  std::vector<std::u16string> fails;
};

// Reads `pattern` as Vim does with 'magic' on. A pattern Vim refuses still
// gets forms; they are never searched, since Vim reports the error first.
[[nodiscard]] VimPatternForms ReadVimPattern(std::u16string_view pattern);

}  // namespace qx::adapters::vim

#endif  // QX_ENGINES_ADAPTERS_VIM_VIM_PATTERN_H_
