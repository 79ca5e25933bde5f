// The `ruby` flavor's adapter: Ruby's Regexp (Onigmo) in the system's Ruby,
// running the helper program engines/ruby/quilvex_ruby.rb, which the worker
// starts on first use and keeps.
//
// i, x and m are Onigmo's option bits (1, 2, 4). Matches are String#scan's
// (String#match's without g), each match's replacement what String#gsub
// makes of the template (\0, \&, \1–\9, \k<name>, \`, \', \\). Offsets come
// back as bytes of the text's UTF-8 and leave as UTF-16 (Utf8OffsetMap). A syntax
// error reads "{message}: /{pattern}/{options}", options the letters m, i, x
// present, in that order, as Ruby writes them. A helper that dies in a call
// (Onigmo out of stack) is reported and replaced on the next call.

#ifndef QX_ENGINES_ADAPTERS_RUBY_RUBY_ADAPTER_H_
#define QX_ENGINES_ADAPTERS_RUBY_RUBY_ADAPTER_H_

#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "engines/adapters/engine_adapter.h"

namespace qx::adapters::ruby {

// The command that runs the helper from `engines_folder`.
[[nodiscard]] std::vector<std::string> HelperCommand(const std::string& engines_folder);

// RUBY_VERSION of the interpreter that runs ("3.1.2"); empty when it can't run.
[[nodiscard]] std::string RubyVersion();

// Starts the helper. Fails with "Couldn’t load the Ruby engine ({status})".
[[nodiscard]] Result<std::unique_ptr<EngineAdapter>> LoadRubyAdapter(std::vector<std::string> command);

}  // namespace qx::adapters::ruby

#endif  // QX_ENGINES_ADAPTERS_RUBY_RUBY_ADAPTER_H_
