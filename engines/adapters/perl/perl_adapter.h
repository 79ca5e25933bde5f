// The `perl` flavor's adapter: Perl's own regular expressions in the
// system's perl, running the helper program engines/perl/quilvex_perl.pl
// (package Quilvex), which the worker starts on first use and keeps.
//
// The pattern is compiled as qr// with the flag letters among i, m, s, x, n;
// matches are m//g's walk (one m// without g); offsets come back as bytes of
// the text's UTF-8 and leave as UTF-16 (Utf8OffsetMap). A replacement is read as
// the double-quoted string of s/// — $1, ${1}, $+{name}, $&, $`, $', \1–\9,
// \u, \l, \U…\E, \L…\E, \Q, \F and the character escapes — by the helper's
// own reader, which runs no code: anything that would interpolate a variable
// or an expression (@{[ … ]}, ${\ … }, $x, $1->[0]) is refused with a
// message, and Perl refuses (?{ }) and (??{ }) in a pattern by itself, as
// `use re 'eval'` is never on. A helper that dies in a call is reported and
// replaced; the next call compiles the last pattern again.

#ifndef QX_ENGINES_ADAPTERS_PERL_PERL_ADAPTER_H_
#define QX_ENGINES_ADAPTERS_PERL_PERL_ADAPTER_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "engines/adapters/engine_adapter.h"

namespace qx::adapters::perl {

// Perl's message as the user sees it: empty lines and "Execution of (eval n)"
// lines dropped; only the lines that aren't "syntax error at (eval n)" kept
// when there are such; each line without its " at (eval n) line m" ending
// (with ", within string", ", at end of line" or ", at EOF", and a full
// stop), " at (eval n) line m, near \"" turned into " near \""; U+0001
// removed; joined with line feeds and trimmed.
[[nodiscard]] std::string CleanMessage(std::string_view message);

// The command that runs the helper from `engines_folder`.
[[nodiscard]] std::vector<std::string> HelperCommand(const std::string& engines_folder);

// The version of the perl that runs ("5.36.0"); empty when it can't run.
[[nodiscard]] std::string PerlVersion();

// Starts the helper. Fails with "Couldn’t load the Perl engine ({status})".
[[nodiscard]] Result<std::unique_ptr<EngineAdapter>> LoadPerlAdapter(std::vector<std::string> command);

}  // namespace qx::adapters::perl

#endif  // QX_ENGINES_ADAPTERS_PERL_PERL_ADAPTER_H_
