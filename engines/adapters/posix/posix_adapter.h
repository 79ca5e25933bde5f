// The `posix-ere` and `posix-bre` flavors' adapter: musl's regcomp and
// regexec, in the helper program quilvex-posix (engines/posix), which is
// linked statically with musl so that no GNU extension changes what a
// pattern means.
//
// The helper lives in the engines folder (build/share/quilvex/engines) and is
// started when the adapter loads, as a child in the worker's process group;
// it is started again if it dies. The dialect "ERE" compiles with
// REG_EXTENDED; i is REG_ICASE and m REG_NEWLINE. Offsets come back as UTF-8
// byte offsets; groups have no names. A replacement follows sed's rules, read
// by the analysis core's sed reader and expanded by ExpandSedTemplate: & the
// match, \1 to \9 a group, \n and \t, a backslash quoting any other
// character.

#ifndef QX_ENGINES_ADAPTERS_POSIX_POSIX_ADAPTER_H_
#define QX_ENGINES_ADAPTERS_POSIX_POSIX_ADAPTER_H_

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "engines/adapters/engine_adapter.h"
#include "engines/protocol/run_messages.h"

namespace qx::adapters::posix {

// The helper's path in `engines_folder`.
[[nodiscard]] std::string HelperProgram(const std::string& engines_folder);

// musl's version, as the helper reports it; empty when it can't be run.
[[nodiscard]] std::string HelperVersion(const std::string& engines_folder);

// Starts the helper. Fails with "Couldn’t load the POSIX engine ({status})".
[[nodiscard]] Result<std::unique_ptr<EngineAdapter>> LoadPosixAdapter(const std::string& engines_folder);

}  // namespace qx::adapters::posix

#endif  // QX_ENGINES_ADAPTERS_POSIX_POSIX_ADAPTER_H_
