/*
 * Lists the regex engines the worker can offer. Each entry pairs a display name, the flavor ids
 * that requests use, a loader that builds the adapter and a function that reports the version.
 * Many loaders and version functions are lambdas that call EnginesFolder only when they run, not
 * when the list is built. BuiltInPomsky pairs the Rust helper's path with a function that reads
 * pomsky's version from that helper's --version output.
 */
#include "engines/worker/engine_registry.h"

#include "engines/adapters/go/go_adapter.h"
#include "engines/adapters/helper/helper_engine.h"
#include "engines/adapters/cxx/cxx_adapter.h"
#include "engines/adapters/icu/icu_adapter.h"
#include "engines/adapters/icu/icu_module.h"
#include "engines/adapters/packages/dotnet_adapter.h"
#include "engines/adapters/packages/java_adapter.h"
#include "engines/adapters/packages/javascript_adapter.h"
#include "engines/adapters/packages/package_process.h"
#include "engines/adapters/packages/python_adapter.h"
#include "engines/adapters/lua/lua_adapter.h"
#include "engines/adapters/lua/lua_module.h"
#include "engines/adapters/pcre2/pcre2_adapter.h"
#include "engines/adapters/perl/perl_adapter.h"
#include "engines/adapters/posix/posix_adapter.h"
#include "engines/adapters/pcre2/pcre2_module.h"
#include "engines/adapters/re2/re2_adapter.h"
#include "engines/adapters/re2/re2_module.h"
#include "engines/adapters/ruby/ruby_adapter.h"
#include "engines/adapters/rust/rust_adapter.h"
#include "engines/adapters/vim/vim_adapter.h"

namespace qx::worker {

// Entries come back in the order they are pushed.
std::vector<EngineEntry> BuiltInEngines() {
  std::vector<EngineEntry> engines;
  // The fields are display name, flavor ids, loader and version function.
  engines.push_back({
      "PCRE2",
      {"pcre2"},
      &adapters::pcre2::LoadPcre2Adapter,
      [] {
        // "10.42 2022-12-11": the release, then its date.
        const std::string full = adapters::pcre2::LibraryVersion();
        // Keeps what comes before the first space. If there is no space, find gives npos and
        // substr keeps the whole string.
        return full.substr(0, full.find(' '));
      },
  });
  // RE2 and ICU load in-process, so the library functions are used directly, with no helper path.
  engines.push_back({"RE2", {"re2"}, &adapters::re2::LoadRe2Adapter, &adapters::re2::LibraryVersion});
  engines.push_back({"ICU", {"icu"}, &adapters::icu::LoadIcuAdapter, &adapters::icu::LibraryVersion});
  engines.push_back({"Lua", {"lua"}, [] { return adapters::lua::LoadLuaAdapter(); }, &adapters::lua::LibraryVersion});
  // One entry can serve several flavors. POSIX ERE and BRE share one loader and one helper
  // version.
  engines.push_back({"POSIX",
                     {"posix-ere", "posix-bre"},
                     [] { return adapters::posix::LoadPosixAdapter(adapters::EnginesFolder()); },
                     [] { return adapters::posix::HelperVersion(adapters::EnginesFolder()); }});
  // All six std::regex grammars share one helper and one version function.
  engines.push_back({"C++",
                     {"cpp-ecmascript", "cpp-basic", "cpp-extended", "cpp-awk", "cpp-grep", "cpp-egrep"},
                     [] { return adapters::cxx::LoadCxxAdapter(adapters::EnginesFolder()); },
                     [] { return adapters::cxx::HelperVersion(adapters::EnginesFolder()); }});
  // Python, JavaScript, Java and .NET load through EnginesFolder, and each reports its version
  // from its own function.
  engines.push_back({"Python",
                     {"python"},
                     [] { return adapters::python::LoadPythonAdapter(adapters::EnginesFolder()); },
                     &adapters::python::PythonVersion});
  // The page's own javascript run code in node's V8 (the page itself runs
  // javascript on its web engine, never here).
  engines.push_back({"JavaScript · V8",
                     {"javascript"},
                     [] { return adapters::javascript::LoadJavaScriptAdapter(adapters::EnginesFolder()); },
                     &adapters::javascript::NodeVersion});
  engines.push_back({"Java",
                     {"java"},
                     [] { return adapters::java::LoadJavaAdapter(adapters::EnginesFolder()); },
                     &adapters::java::JavaVersion});
  engines.push_back({".NET",
                     {"dotnet"},
                     [] { return adapters::dotnet::LoadDotnetAdapter(adapters::EnginesFolder()); },
                     &adapters::dotnet::DotnetVersion});
  // Go's regexp is part of Go's standard library: its version is Go's.
  engines.push_back({"Go",
                     {"go"},
                     [] { return adapters::go::LoadGoAdapter(adapters::EnginesFolder() + "/quilvex-go"); },
                     [] { return adapters::HelperVersion(adapters::EnginesFolder() + "/quilvex-go"); }});
  // The regex crate's version; the helper's second line is pomsky's.
  engines.push_back({"Rust",
                     {"rust"},
                     [] { return adapters::rust::LoadRustAdapter(adapters::EnginesFolder() + "/quilvex-rust"); },
                     [] { return adapters::HelperVersion(adapters::EnginesFolder() + "/quilvex-rust"); }});
  // Onigmo is Ruby's own: its version is the interpreter's.
  engines.push_back({"Ruby",
                     {"ruby"},
                     [] { return adapters::ruby::LoadRubyAdapter(adapters::ruby::HelperCommand(adapters::EnginesFolder())); },
                     &adapters::ruby::RubyVersion});
  engines.push_back({"Perl",
                     {"perl"},
                     [] { return adapters::perl::LoadPerlAdapter(adapters::perl::HelperCommand(adapters::EnginesFolder())); },
                     &adapters::perl::PerlVersion});
  // Vim's regexp.c in the installed vim: the version with its patch level.
  engines.push_back({"Vim",
                     {"vim"},
                     [] { return adapters::vim::LoadVimAdapter(adapters::vim::HelperCommand(adapters::EnginesFolder())); },
                     &adapters::vim::VimVersion});
  // The list is rebuilt on each call; nothing is cached here.
  return engines;
}

PomskyEntry BuiltInPomsky() {
  // The path is captured by value, so the version function can still use it after BuiltInPomsky
  // returns.
  const std::string program = adapters::EnginesFolder() + "/quilvex-rust";
  return {program, [program] {
            // quilvex-rust prints regex's version, then pomsky's.
            const std::optional<std::string> printed = adapters::OutputOf({program, "--version"});
            // If the helper cannot be run, the version is empty.
            if (!printed) return std::string();
            // If there is no newline, npos + 1 wraps to 0, which gives an empty version. For
            // output "r\np\n", second is 2, the next newline is at 3, and substr(2, 1) gives "p".
            // With no second newline, substr runs to the end.
            const std::size_t second = printed->find('\n') + 1;
            return second == 0 ? std::string() : printed->substr(second, printed->find('\n', second) - second);
          }};
}

}  // namespace qx::worker
