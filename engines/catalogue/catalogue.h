// The flavor catalogue: the one table of the regex dialects a user can pick.
//
// Everything else keys its per-flavor behaviour on a Flavor from here: the
// menus and flag buttons of the page, the worker's choice of engine, the
// readers, explanations, converter and code generator. The catalogue is static
// data plus pure helpers; it holds no state. The page receives all of it, rules
// included, from the core's "catalogue" call and keeps no copy of any rule.
//
//   const FlavorInfo& pcre2 = Info(Flavor::kPcre2);
//   std::string flags = EffectiveFlags(Flavor::kPcre2, "Jgi");  // "giJ"
//
// Texts are UTF-8.

#ifndef QX_ENGINES_CATALOGUE_CATALOGUE_H_
#define QX_ENGINES_CATALOGUE_CATALOGUE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qx::catalogue {

// In catalogue order, which is significant: families list their members in
// it and menus break ties by it.
enum class Flavor : std::uint8_t {
  kJavascript,
  kPcre2,
  kGo,
  kRe2,
  kIcu,
  kPython,
  kDotnet,
  kJava,
  kRust,
  kPosixEre,
  kPosixBre,
  kCppEcmascript,
  kCppBasic,
  kCppExtended,
  kCppAwk,
  kCppGrep,
  kCppEgrep,
  kLua,
  kRuby,
  kPerl,
  kEmacs,
  kSwift,
  kVim,
  kVbscript,
  kPomskyPcre2,
  kPomskyJavascript,
  kPomskyJava,
  kPomskyDotnet,
  kPomskyPython,
  kPomskyRuby,
  kPomskyRust,
  kPomskyRe2,
};

inline constexpr std::size_t kFlavorCount = 32;

// A flag the flavor understands: its letter (case matters: u and U differ)
// and the description shown as the flag button's tooltip.
struct Flag {
  char letter;
  std::string_view description;
};

// Present when several flavors are dialects of one engine.
struct EngineRecord {
  std::string_view id;       // groups the family
  std::string_view label;    // names the engine in the engine menu
  std::string_view dialect;  // names this member in the dialect menu
};

struct FlavorInfo {
  Flavor flavor;
  std::string id;     // the key: stored workspaces and share links carry it
  std::string label;  // short name for menus and messages
  std::string title;  // one sentence, the menus' tooltip
  // In button order, `g` first. A Pomsky flavor's are its target's.
  std::span<const Flag> flags;
  bool debugger;  // the Debug panel can step through its matches
  std::optional<EngineRecord> engine;
  std::optional<Flavor> pomsky_target;  // whose engine runs the compiled pattern
  bool legacy;                          // listed under "Legacy" in the menu
  // How the code generator's check names the engine; none for `javascript`
  // and the Pomsky flavors.
  std::optional<std::string_view> engine_check_name;
};

// Every flavor, in catalogue order; built on first use, never changed.
[[nodiscard]] std::span<const FlavorInfo> Flavors();

[[nodiscard]] const FlavorInfo& Info(Flavor flavor);

// The flavor whose id is exactly `id` (case-sensitive), or nullopt.
[[nodiscard]] std::optional<Flavor> FlavorFromId(std::string_view id);

// True when `value` is the id of a catalogue entry. Stored workspaces, library
// imports and share links reject any other flavor.
[[nodiscard]] bool IsFlavorId(std::string_view value);

// With an engine record: every flavor of the same engine id, in catalogue
// order; else just `flavor`. The first element represents the family in the
// engine menu.
[[nodiscard]] std::vector<Flavor> EngineFamily(Flavor flavor);

// The Pomsky target when there is one, else `flavor`: what runs, parses as a
// regex, colours a replacement or generates code.
[[nodiscard]] Flavor RunFlavor(Flavor flavor);

// The letters of the flavor's flags, in the flavor's order, that occur among
// `selected`. The user's selection is kept across flavor changes; only this
// ever reaches an engine, so a letter the flavor lacks has no effect.
[[nodiscard]] std::string EffectiveFlags(Flavor flavor, std::string_view selected);

[[nodiscard]] bool IsPosixFlavor(Flavor flavor);   // posix-ere, posix-bre
[[nodiscard]] bool IsGoFamily(Flavor flavor);      // go, re2: Go's syntax
[[nodiscard]] bool IsCppFlavor(Flavor flavor);     // the id begins with "cpp-"
[[nodiscard]] bool IsPomskyFlavor(Flavor flavor);  // the id begins with "pomsky-"

// The name of the engine in the code generator's "Checking in {name}…", or
// nullopt for flavors that have none.
[[nodiscard]] std::optional<std::string_view> EngineCheckName(Flavor flavor);

// The engine version that `flavor`'s title names as it is written, or nullopt
// when the title names none. The worker reports the version that really runs;
// TitleWithVersion puts it in its place.
[[nodiscard]] std::optional<std::string_view> TitleVersion(Flavor flavor);

// `flavor`'s title naming `version` in place of the one written in it; the
// title unchanged when it names no version or `version` is empty.
[[nodiscard]] std::string TitleWithVersion(Flavor flavor, std::string_view version);

}  // namespace qx::catalogue

#endif  // QX_ENGINES_CATALOGUE_CATALOGUE_H_
