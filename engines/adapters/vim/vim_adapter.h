// The `vim` flavor's adapter: Vim's own regexp engine in the installed vim
// (`vim -u NONE -i NONE -N -n -es`), running engines/vim/quilvex_vim.vim,
// one long-lived Vim per worker, started on first use and replaced after it
// dies.
//
// Matches are those :%s finds in the text read as a buffer (lines split at
// line feeds, a final line feed ending the last line): per line, every
// match with g, else the first one of every line (EveryLine). i sets
// 'ignorecase' (\c and \C in the pattern win). The replacement is read by
// :s's rules with 'magic' on: &, \0–\9, \u \U \l \L \e \E, \r (a line
// break), \n (a NUL), \t, \b; ~ (the previous :s replacement) inserts
// nothing, since no run has one; a replacement starting with \= (a Vim
// expression) is refused and nothing is evaluated. The escapes switch is
// never applied. When the last match ends at the end of a text that ends
// with a line feed, its replacement gets a line feed (the text keeps its
// final line break, as Vim writes a file). A syntax error is Vim's own
// message ("E54: Unmatched \("). Offsets come back as UTF-8 bytes and leave
// as UTF-16 (Utf8OffsetMap); a lone surrogate reaches Vim as U+FFFD and a
// NUL as Vim's buffer holds one.
//
// Known difference from :%s itself: after a match that spans a line break,
// :s searches on in a line already replaced, so a lookbehind or \< there
// sees the replacement; here it sees the text as it was.

#ifndef QX_ENGINES_ADAPTERS_VIM_VIM_ADAPTER_H_
#define QX_ENGINES_ADAPTERS_VIM_VIM_ADAPTER_H_

#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "engines/adapters/engine_adapter.h"

namespace qx::adapters::vim {

// The command that runs the helper script from `engines_folder`.
[[nodiscard]] std::vector<std::string> HelperCommand(const std::string& engines_folder);

// The version of the vim that runs, with its patch level ("9.0.1378");
// empty when it can't run.
[[nodiscard]] std::string VimVersion();

// Starts Vim on the helper. Fails with "Couldn’t load the Vim engine ({status})".
[[nodiscard]] Result<std::unique_ptr<EngineAdapter>> LoadVimAdapter(std::vector<std::string> command);

// The refusal of a replacement that starts with \=.
inline constexpr char kExpressionRefused[] =
    "Quilvex runs no expression in a Vim replacement, so one that starts with \\= is refused: it expands &, \\0–\\9, "
    "\\u, \\U, \\l, \\L, \\e, \\E, \\r, \\n, \\t and \\b, and ~ (the previous replacement) inserts nothing.";

}  // namespace qx::adapters::vim

#endif  // QX_ENGINES_ADAPTERS_VIM_VIM_ADAPTER_H_
