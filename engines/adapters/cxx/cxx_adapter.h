// The six `cpp-` flavors' adapter: libc++'s std::regex in the helper program
// quilvex-cxx (engines/cxx), which links libc++ in, apart from the worker's
// libstdc++.
//
// The helper lives in the engines folder (build/share/quilvex/engines) and is
// started when the adapter loads, as a child in the worker's process group.
// The flavor's dialect picks the grammar (ECMAScript, basic, extended, awk,
// grep, egrep); i is icase, m multiline (ECMAScript only), w std::wregex on
// the text's characters. Offsets come back as UTF-8 bytes, or code points
// with w. Matches are those of std::regex_iterator; a replacement is each
// match's format() (ECMAScript's $&, $1, $$, $`, $').
//
// Messages: std::regex's error codes 1 to 13 have a sentence each. libc++'s
// deep recursion can overflow the helper's stack: the helper dies, the run
// answers "The match ran out of stack: std::regex recurses as it goes along
// the text", and the next run gets a fresh helper.

#ifndef QX_ENGINES_ADAPTERS_CXX_CXX_ADAPTER_H_
#define QX_ENGINES_ADAPTERS_CXX_CXX_ADAPTER_H_

#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "engines/adapters/engine_adapter.h"

namespace qx::adapters::cxx {

// The grammar's index for a dialect: its place in ECMAScript, basic,
// extended, awk, grep, egrep; ECMAScript for any other.
[[nodiscard]] int GrammarIndex(std::u16string_view dialect);

// The sentence for a std::regex error code, or "std::regex failed".
[[nodiscard]] std::string ErrorCodeMessage(int code);

[[nodiscard]] std::string HelperProgram(const std::string& engines_folder);

// libc++'s version as the helper reports it ("14"); empty when it can't run.
[[nodiscard]] std::string HelperVersion(const std::string& engines_folder);

// Starts the helper. Fails with "Couldn’t load the C++ engine ({status})".
[[nodiscard]] Result<std::unique_ptr<EngineAdapter>> LoadCxxAdapter(const std::string& engines_folder);

}  // namespace qx::adapters::cxx

#endif  // QX_ENGINES_ADAPTERS_CXX_CXX_ADAPTER_H_
