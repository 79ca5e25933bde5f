// The catalogue's data and its helpers. The rows below are written out for
// every flavor but the Pomsky ones; those are made by one rule from their
// target when the table is first used.

#include "engines/catalogue/catalogue.h"

#include <array>
#include <cassert>

namespace qx::catalogue {
namespace {

// Each flag table lists its letters in button order with g first, and EffectiveFlags walks that
// order, so reordering a table changes the flag string an engine receives. Letters must not repeat
// within a table. Row and FlavorInfo hold spans into these arrays, which works because
// namespace-scope constexpr arrays live for the whole program.
constexpr Flag kJavascriptFlags[] = {
    {'g', "global: find all matches"},
    {'i', "ignore case"},
    {'m', "multiline: ^ and $ match at line breaks"},
    {'s', "dotAll: . matches line breaks"},
    {'u', "unicode"},
    {'v', "unicodeSets: unicode, plus classes with && and -- and string properties (instead of u)"},
    {'y', "sticky: match only at lastIndex"},
};
// u and U are different letters here. EffectiveFlags compares chars exactly, so a selection of
// "uU" comes out as "Uu", because U comes before u in this table. The pomsky-pcre2 flavor shows
// this same table.
constexpr Flag kPcre2Flags[] = {
    {'g', "find all matches"},
    {'i', "caseless"},
    {'m', "multiline: ^ and $ match at line breaks"},
    {'s', "dotall: . matches line breaks"},
    {'x', "extended: whitespace and # comments are ignored"},
    {'n', "no auto capture: plain (…) groups don’t capture"},
    {'U', "ungreedy: quantifiers are lazy unless followed by ?"},
    {'J', "duplicate names: groups may share a name"},
    {'u', "Unicode properties: \\d, \\w, \\s, \\b and [[:alpha:]] know every script"},
};
// Only the go row uses this table. RE2 has its own table below, with an extra l.
constexpr Flag kGoFlags[] = {
    {'g', "find all matches"},
    {'i', "case insensitive"},
    {'m', "multi-line: ^ and $ match at line breaks"},
    {'s', "let . match \\n"},
    {'U', "ungreedy: quantifiers are lazy unless followed by ?"},
};
// The pomsky-re2 flavor shares this table through FromPomskyRow, so an edit here changes both
// flavors.
constexpr Flag kRe2Flags[] = {
    {'g', "find all matches (as GlobalReplace walks the text)"},
    {'i', "case insensitive (set_case_sensitive(false))"},
    {'m', "multi-line: ^ and $ match at line breaks ((?m))"},
    {'s', "let . match \\n (set_dot_nl)"},
    {'U', "ungreedy: quantifiers are lazy unless followed by ? ((?U))"},
    {'l', "longest match: the leftmost longest, as POSIX (set_longest_match)"},
};
// w and d mean something different here than in other tables. A letter's meaning belongs to the
// flavor, and only letters found in the flavor's own table get past EffectiveFlags.
constexpr Flag kIcuFlags[] = {
    {'g', "find all matches (find() in a loop rather than once)"},
    {'i', "UREGEX_CASE_INSENSITIVE (NSRegularExpression’s caseInsensitive), with Unicode’s full case folding"},
    {'m', "UREGEX_MULTILINE (anchorsMatchLines): ^ and $ match at line breaks"},
    {'s', "UREGEX_DOTALL (dotMatchesLineSeparators): . matches line breaks"},
    {'x', "UREGEX_COMMENTS (allowCommentsAndWhitespace): whitespace and # comments are ignored"},
    {'w', "UREGEX_UWORD (useUnicodeWordBoundaries): \\b as Unicode’s word boundaries (UAX #29), so “don’t” is one word"},
    {'d', "UREGEX_UNIX_LINES (useUnixLineSeparators): only \\n ends a line, for ., ^ and $"},
};
// Both python and pomsky-python use this table.
constexpr Flag kPythonFlags[] = {
    {'g', "find all matches (finditer rather than search)"},
    {'i', "IGNORECASE"},
    {'m', "MULTILINE: ^ and $ match at line breaks"},
    {'s', "DOTALL: . matches \\n"},
    {'x', "VERBOSE: whitespace and # comments are ignored"},
    {'a', "ASCII: \\d, \\w, \\s and \\b stick to ASCII"},
};
// Both dotnet and pomsky-dotnet use this table. Its r flag appears in no other table.
constexpr Flag kDotnetFlags[] = {
    {'g', "find all matches (Matches rather than Match)"},
    {'i', "IgnoreCase"},
    {'m', "Multiline: ^ and $ match at line breaks"},
    {'s', "Singleline: . matches \\n"},
    {'x', "IgnorePatternWhitespace: whitespace and # comments are ignored"},
    {'n', "ExplicitCapture: plain (…) groups don’t capture"},
    {'r', "RightToLeft: search from the end of the text backwards"},
};
// u and U are distinct flags here, as in PCRE2. pomsky-java shows these same buttons.
constexpr Flag kJavaFlags[] = {
    {'g', "find all matches (find() in a loop rather than once)"},
    {'i', "CASE_INSENSITIVE"},
    {'m', "MULTILINE: ^ and $ match at line breaks"},
    {'s', "DOTALL: . matches line breaks"},
    {'x', "COMMENTS: whitespace and # comments are ignored"},
    {'u', "UNICODE_CASE: ignoring case knows every script, not just ASCII"},
    {'U', "UNICODE_CHARACTER_CLASS: \\d, \\w, \\s and \\b know every script"},
    {'d', "UNIX_LINES: only \\n ends a line, for ., ^ and $"},
};
// R is uppercase and only Rust has it. pomsky-rust shares this table, so selecting "RUxg" there
// gives "gxUR".
constexpr Flag kRustFlags[] = {
    {'g', "find all matches (find_iter rather than find)"},
    {'i', "case_insensitive"},
    {'m', "multi_line: ^ and $ match at line breaks"},
    {'s', "dot_matches_new_line: . matches \\n"},
    {'x', "ignore_whitespace: whitespace and # comments are ignored"},
    {'U', "swap_greed: quantifiers are lazy unless followed by ?"},
    {'R', "crlf: ^, $ and . treat \\r\\n as a line break"},
};
// Both POSIX rows use this table. It has no s or x, so selecting "gimsx" narrows to "gim".
constexpr Flag kPosixFlags[] = {
    {'g', "find all matches"},
    {'i', "REG_ICASE: ignore case"},
    {'m', "REG_NEWLINE: ^ and $ match at line breaks, and . and [^…] never match one"},
};
// Of the C++ grammars, only ECMAScript gets an m flag. The other five share kCppFlags, which has
// none.
constexpr Flag kCppEcmascriptFlags[] = {
    {'g', "find all matches (sregex_iterator)"},
    {'i', "icase: ignore case"},
    {'m', "multiline: ^ and $ match at line breaks (C++17)"},
    {'w', "wregex: std::wregex on a std::wstring, whole characters rather than UTF-8 bytes"},
};
// Lua offers only g, so any selection comes out as either "" or "g".
constexpr Flag kLuaFlags[] = {
    {'g', "find all matches (string.gsub, or string.gmatch, rather than string.find)"},
};
// There is no s here: in this table m is the flag that lets a dot take line breaks.
constexpr Flag kRubyFlags[] = {
    {'g', "find all matches (#scan and #gsub), not just the first (#match and #sub)"},
    {'i', "ignore case (Regexp::IGNORECASE)"},
    {'m', "let . match line breaks too (Regexp::MULTILINE; ^ and $ always work line by line in Ruby)"},
    {'x', "ignore whitespace and # comments in the pattern (Regexp::EXTENDED)"},
};
// Perl's own letters, each matching one of its regex modifiers.
constexpr Flag kPerlFlags[] = {
    {'g', "find all matches (m//g and s///g), not just the first"},
    {'i', "ignore case (/i)"},
    {'m', "multiline: ^ and $ match at line breaks (/m)"},
    {'s', "single line: . matches line breaks (/s)"},
    {'x', "ignore whitespace and # comments in the pattern (/x)"},
    {'n', "plain (…) groups don’t capture (/n)"},
};
// Emacs has only two flags, so other selected letters have no effect.
constexpr Flag kEmacsFlags[] = {
    {'g', "every match (as M-x replace-regexp replaces them), not just the first"},
    {'i', "ignore case (case-fold-search; off when the pattern has a capital, as Emacs’s search-upper-case has it; and the replacement’s case follows the match’s)"},
};
// Swift's table is the longest: nine letters, including both u and U.
constexpr Flag kSwiftFlags[] = {
    {'g', "find all matches (matches(of:) and replacing(_:with:)), not just the first (firstMatch(of:))"},
    {'i', "ignore case (.ignoresCase())"},
    {'m', "multiline: ^ and $ match at line breaks (.anchorsMatchLineEndings())"},
    {'s', ". matches line breaks too (.dotMatchesNewlines())"},
    {'x', "ignore whitespace and # comments in the pattern ((?x))"},
    {'n', "plain (…) groups don’t capture ((?n))"},
    {'U', "quantifiers lazy unless marked ? (.repetitionBehavior(.reluctant))"},
    {'u', "match Unicode scalars, not whole characters (.matchingSemantics(.unicodeScalar))"},
    {'w', "\\b between \\w and \\W, not at Unicode’s word boundaries, which keep don’t whole (.wordBoundaryKind(.simple))"},
};
// Vim's case flag can be overridden by markers in the pattern itself, as its description says.
constexpr Flag kVimFlags[] = {
    {'g', "every match in a line (:s’s g), not just the first"},
    {'i', "ignore case (the 'ignorecase' option; \\c and \\C in the pattern win)"},
};
// VBScript has three flags, matching the three RegExp properties.
constexpr Flag kVbscriptFlags[] = {
    {'g', "Global = True: every match (Execute and Replace), not just the first"},
    {'i', "IgnoreCase = True"},
    {'m', "MultiLine = True: ^ and $ match at line breaks"},
};
// Five C++ rows share this table: basic, extended, awk, grep and egrep. Without m, selecting "gmw"
// on cpp-basic gives "gw".
constexpr Flag kCppFlags[] = {
    {'g', "find all matches (sregex_iterator)"},
    {'i', "icase: ignore case"},
    {'w', "wregex: std::wregex on a std::wstring, whole characters rather than UTF-8 bytes"},
};

// A flavor written out in full.
struct Row {
  // Must equal the row's position in kRows. RowsAreInCatalogueOrder checks this at compile time so
  // that Info can index the table directly.
  Flavor flavor;
  // Becomes FlavorInfo::id. It is also the suffix of Pomsky ids, and IsCppFlavor tests it for the
  // "cpp-" prefix, so a C++ row's id must keep that prefix.
  std::string_view id;
  // A Pomsky flavor reuses its target's label in its own label, in its title (twice) and as its
  // engine dialect.
  std::string_view label;
  // TitleVersion's list must contain the version exactly as written here. If a version changes
  // here and not there, TitleWithVersion finds nothing to replace.
  std::string_view title;
  // Points at one of the static flag tables above. FromRow and FromPomskyRow copy the span, not
  // the flags.
  std::span<const Flag> flags;
  // Of the written rows, only javascript and pcre2 set this.
  bool debugger;
  // Rows with the same engine->id form one EngineFamily. An empty record leaves the flavor in a
  // family of its own.
  std::optional<EngineRecord> engine;
  // Only the vbscript row sets this.
  bool legacy;
  // Empty only for javascript among the written rows, which leaves 23 named flavors.
  std::optional<std::string_view> engine_check_name;
};

// clang-format off
constexpr Row kRows[] = {
    {Flavor::kJavascript, "javascript", "JavaScript",
     "JavaScript (ECMAScript 2025), as in browsers and Node",
     kJavascriptFlags, /*debugger=*/true, {}, /*legacy=*/false, {}},
    // Titles that name an engine version name the one that runs here (Debian 12,
    // crates.io, the installed Go toolchain), not the newest release.
    {Flavor::kPcre2, "pcre2", "PCRE2",
     "PCRE2 10.42, as in PHP, R, nginx and grep -P",
     kPcre2Flags, /*debugger=*/true, {}, /*legacy=*/false, "PHP’s PCRE2"},
    {Flavor::kGo, "go", "Go",
     "Go’s regexp package (RE2 syntax), as in Go 1.26; close to RE2 in C++ and Rust’s regex",
     kGoFlags, /*debugger=*/false, {}, /*legacy=*/false, "Go’s regexp"},
    {Flavor::kRe2, "re2", "RE2",
     "Google’s RE2 (C++), as in Google Sheets’ REGEXMATCH, BigQuery and Cloud Logging: Go’s syntax (its author’s), linear time, no lookarounds or backreferences",
     kRe2Flags, /*debugger=*/false, {}, /*legacy=*/false, "Google’s RE2"},
    {Flavor::kIcu, "icu", "ICU",
     "ICU’s regex (C++), as NSRegularExpression on Apple’s systems, MySQL 8’s REGEXP, LibreOffice and R’s stringi: Java’s syntax, Unicode throughout",
     kIcuFlags, /*debugger=*/false, {}, /*legacy=*/false, "ICU’s regex"},
    {Flavor::kPython, "python", "Python",
     "Python’s re module, as in Python 3.11",
     kPythonFlags, /*debugger=*/false, {}, /*legacy=*/false, "Python’s re"},
    // .NET itself does not run here; Mono's copy of the .NET implementation does.
    {Flavor::kDotnet, "dotnet", ".NET",
     ".NET’s System.Text.RegularExpressions, as in C#, F# and PowerShell (Mono 6.8’s)",
     kDotnetFlags, /*debugger=*/false, {}, /*legacy=*/false, ".NET’s Regex"},
    {Flavor::kJava, "java", "Java",
     "Java’s java.util.regex, as in Java, Kotlin and Scala on the JVM",
     kJavaFlags, /*debugger=*/false, {}, /*legacy=*/false, "Java’s Pattern"},
    {Flavor::kRust, "rust", "Rust",
     "Rust’s regex crate (1.13), as in ripgrep: no lookarounds or backreferences, so it never backtracks",
     kRustFlags, /*debugger=*/false, {}, /*legacy=*/false, "Rust’s regex crate"},
    {Flavor::kPosixEre, "posix-ere", "POSIX ERE",
     "POSIX extended regular expressions, as in grep -E, sed -E, awk and C’s regcomp (musl’s): the leftmost longest match",
     kPosixFlags, /*debugger=*/false, EngineRecord{"posix", "POSIX", "ERE"}, /*legacy=*/false, "POSIX regexec (ERE)"},
    {Flavor::kPosixBre, "posix-bre", "POSIX BRE",
     "POSIX basic regular expressions, as in grep, sed and ed (musl’s regcomp): \\( \\) and \\{ \\} are the operators, ( and { are characters",
     kPosixFlags, /*debugger=*/false, EngineRecord{"posix", "POSIX", "BRE"}, /*legacy=*/false, "POSIX regexec (BRE)"},
    {Flavor::kCppEcmascript, "cpp-ecmascript", "C++ ECMAScript",
     "C++’s std::regex in its default grammar, ECMAScript as it was in 1999 (libc++): no lookbehind, named groups or s flag",
     kCppEcmascriptFlags, /*debugger=*/false, EngineRecord{"cpp", "C++ std::regex", "ECMAScript"}, /*legacy=*/false, "C++’s std::regex"},
    {Flavor::kCppBasic, "cpp-basic", "C++ basic",
     "C++’s std::regex::basic: POSIX basic regular expressions (libc++), strictly, without GNU’s additions",
     kCppFlags, /*debugger=*/false, EngineRecord{"cpp", "C++ std::regex", "basic"}, /*legacy=*/false, "C++’s std::regex (basic)"},
    {Flavor::kCppExtended, "cpp-extended", "C++ extended",
     "C++’s std::regex::extended: POSIX extended regular expressions (libc++), strictly, with backreferences",
     kCppFlags, /*debugger=*/false, EngineRecord{"cpp", "C++ std::regex", "extended"}, /*legacy=*/false, "C++’s std::regex (extended)"},
    {Flavor::kCppAwk, "cpp-awk", "C++ awk",
     "C++’s std::regex::awk: extended, with awk’s escapes (\\n, \\t, octal \\101)",
     kCppFlags, /*debugger=*/false, EngineRecord{"cpp", "C++ std::regex", "awk"}, /*legacy=*/false, "C++’s std::regex (awk)"},
    {Flavor::kCppGrep, "cpp-grep", "C++ grep",
     "C++’s std::regex::grep: basic, with a line break between alternatives",
     kCppFlags, /*debugger=*/false, EngineRecord{"cpp", "C++ std::regex", "grep"}, /*legacy=*/false, "C++’s std::regex (grep)"},
    {Flavor::kCppEgrep, "cpp-egrep", "C++ egrep",
     "C++’s std::regex::egrep: extended, with a line break between alternatives",
     kCppFlags, /*debugger=*/false, EngineRecord{"cpp", "C++ std::regex", "egrep"}, /*legacy=*/false, "C++’s std::regex (egrep)"},
    {Flavor::kLua, "lua", "Lua",
     "Lua 5.4’s patterns (string.find, string.gmatch, string.gsub): not regular expressions, but %a classes, %b() balanced, %f frontiers and lazy -",
     kLuaFlags, /*debugger=*/false, {}, /*legacy=*/false, "Lua’s string library"},
    {Flavor::kRuby, "ruby", "Ruby",
     "Ruby’s Regexp (Onigmo, Ruby 3.1): \\h for hex digits, \\g<name> to call a group, (?~…) absent, m for a dot that takes line breaks, and ^ and $ always a line’s",
     kRubyFlags, /*debugger=*/false, {}, /*legacy=*/false, "Ruby’s Regexp (Onigmo)"},
    {Flavor::kPerl, "perl", "Perl",
     "Perl 5.36’s regular expressions (qr//, m//g, s///g), the original PCRE follows: recursion, \\K, verbs, (*pla:…), and a replacement read as a double-quoted string ($1, $+{name}, \\u)",
     kPerlFlags, /*debugger=*/false, {}, /*legacy=*/false, "Perl’s own"},
    // Emacs* is checked against the GNU Emacs installed beside it, which is 28.
    {Flavor::kEmacs, "emacs", "Emacs*",
     "Emacs* (not GNU Emacs): Quilvex’s own engine for Emacs’s regular expressions, checked against Emacs 28. Found and replaced as M-x replace-regexp does: \\( \\), \\| and \\{ \\} with a backslash, \\w and \\sC by the syntax table, \\_< for symbols",
     kEmacsFlags, /*debugger=*/false, {}, /*legacy=*/false, "Emacs* (Quilvex’s own Emacs engine)"},
    // No Swift runtime can run here, so the flavor is Quilvex's own engine and
    // its label and title say so, as Emacs* and VBScript* do.
    {Flavor::kSwift, "swift", "Swift*",
     "Swift* (not Apple’s): Quilvex’s own engine for Swift’s Regex (the standard library’s, not NSRegularExpression), found and replaced as matches(of:) and replacing(_:with:) do: it matches whole characters (é with a combining accent is one), and the replacement is text as it is",
     kSwiftFlags, /*debugger=*/false, {}, /*legacy=*/false, "Swift* (Quilvex’s own Swift Regex engine)"},
    {Flavor::kVim, "vim", "Vim",
     "Vim’s own regular expressions (regexp.c), searched and replaced as :%s does: \\( \\), \\{-}, \\zs, \\@<=, and \\v, \\m, \\M and \\V for how much is magic",
     kVimFlags, /*debugger=*/false, {}, /*legacy=*/false, "Vim’s regexp.c"},
    {Flavor::kVbscript, "vbscript", "VBScript*",
     "VBScript* (not Microsoft’s): Quilvex’s own engine for VBScript.RegExp, “Microsoft VBScript Regular Expressions 5.5”, as VB6, VBA (Excel, Access and Word macros) and VBScript use it, checked against Windows’ own. JavaScript’s syntax of about 1999: lookahead, lazy repetition and backreferences, but no lookbehind, named groups or \\p{…}",
     kVbscriptFlags, /*debugger=*/false, {}, /*legacy=*/true, "VBScript* (Quilvex’s own VBScript.RegExp engine)"},
};
// clang-format on

// A Pomsky flavor: Pomsky compiles its pattern to the target's dialect.
struct PomskyRow {
  // Must equal the Pomsky row's position plus the number of written rows. The first Pomsky flavor
  // therefore sits right after kVbscript.
  Flavor flavor;
  // FromPomskyRow indexes kRows with this, so it has to name a written row. The static_assert
  // below enforces that.
  Flavor target;
};

// Listed in the same order as the Pomsky enumerators. Each entry's target supplies the flags,
// labels and id suffix.
constexpr PomskyRow kPomskyRows[] = {
    {Flavor::kPomskyPcre2, Flavor::kPcre2},   {Flavor::kPomskyJavascript, Flavor::kJavascript},
    {Flavor::kPomskyJava, Flavor::kJava},     {Flavor::kPomskyDotnet, Flavor::kDotnet},
    {Flavor::kPomskyPython, Flavor::kPython}, {Flavor::kPomskyRuby, Flavor::kRuby},
    {Flavor::kPomskyRust, Flavor::kRust},     {Flavor::kPomskyRe2, Flavor::kRe2},
};

// Runs at compile time. It returns false at the first rule broken: a written row out of position,
// a Pomsky row out of position, a Pomsky target outside kRows, or a total that differs from
// kFlavorCount.
constexpr bool RowsAreInCatalogueOrder() {
  for (std::size_t i = 0; i < std::size(kRows); ++i) {
    // For example, swapping the go and re2 rows puts kRe2 (3) at index 2, which fails the build.
    if (static_cast<std::size_t>(kRows[i].flavor) != i) return false;
  }
  for (std::size_t i = 0; i < std::size(kPomskyRows); ++i) {
    // The eight Pomsky rows occupy indices 24 to 31, after the 24 written rows.
    if (static_cast<std::size_t>(kPomskyRows[i].flavor) != std::size(kRows) + i) return false;
    // Rules out one Pomsky flavor targeting another, which kRows could not index.
    if (static_cast<std::size_t>(kPomskyRows[i].target) >= std::size(kRows)) return false;
  }
  // Without this check, a slot in Table could stay default-constructed while Info still hands it
  // out.
  return std::size(kRows) + std::size(kPomskyRows) == kFlavorCount;
}
// Turns any ordering mistake in the rows into a build error instead of a wrong lookup at run time.
static_assert(RowsAreInCatalogueOrder(), "a row is out of catalogue order");

// Copies the row's views into owning strings, while the flags span still points at the static
// table. A written row never has a Pomsky target.
FlavorInfo FromRow(const Row& row) {
  return FlavorInfo{row.flavor,
                    std::string(row.id),
                    std::string(row.label),
                    std::string(row.title),
                    row.flags,
                    row.debugger,
                    row.engine,
                    /*pomsky_target=*/std::nullopt,
                    row.legacy,
                    row.engine_check_name};
}

// Derives every field from the target row. For kPomskyRust, the target is kRust, so the id is
// "pomsky-rust", the label is "Pomsky → Rust" and the dialect is "Rust". Every Pomsky flavor gets
// engine id "pomsky", which puts all eight in one EngineFamily.
FlavorInfo FromPomskyRow(const PomskyRow& pomsky) {
  // This index is in range because the static_assert requires every target to be below the number
  // of written rows.
  const Row& target = kRows[static_cast<std::size_t>(pomsky.target)];
  std::string title = "Pomsky, a regular expression language written to be read, compiled to a ";
  title += target.label;
  title += " regex that runs in ";
  title += target.label;
  title += "’s engine";
  // Only the JavaScript target gets this suffix; every other Pomsky title ends at "engine".
  if (pomsky.target == Flavor::kJavascript) title += " (with the u flag, which Pomsky writes for)";
  // There is no debugger and no engine check name, whatever the target row has. The flags are the
  // target's span itself.
  return FlavorInfo{pomsky.flavor,
                    "pomsky-" + std::string(target.id),
                    "Pomsky → " + std::string(target.label),
                    std::move(title),
                    target.flags,
                    /*debugger=*/false,
                    EngineRecord{"pomsky", "Pomsky", target.label},
                    pomsky.target,
                    /*legacy=*/false,
                    std::nullopt};
}

// Built in place and never moved, so views into it stay valid for good.
const std::array<FlavorInfo, kFlavorCount>& Table() {
  // A function-local static is initialised once, on the first call, and C++ makes that
  // initialisation thread-safe. Every later call returns the same array.
  static const std::array<FlavorInfo, kFlavorCount> table = [] {
    // Starts default-constructed. The two loops then assign every slot, since the static_assert
    // guarantees the counts add up to kFlavorCount.
    std::array<FlavorInfo, kFlavorCount> built;
    // Slot i takes row i, which is the flavor whose enum value is i.
    for (std::size_t i = 0; i < std::size(kRows); ++i) built[i] = FromRow(kRows[i]);
    for (std::size_t i = 0; i < std::size(kPomskyRows); ++i) {
      // The Pomsky slots follow the written ones at the same offsets the static_assert checked.
      built[std::size(kRows) + i] = FromPomskyRow(kPomskyRows[i]);
    }
    return built;
  }();
  return table;
}

// substr clamps at the end of text, so a prefix longer than the text compares unequal instead of
// throwing. An empty prefix always matches.
bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

// A span over the whole static table in enum order. It stays valid for the life of the program.
std::span<const FlavorInfo> Flavors() { return Table(); }

// Converts the enum straight to an index. This relies on the row order the static_assert
// guarantees.
const FlavorInfo& Info(Flavor flavor) {
  const std::size_t index = static_cast<std::size_t>(flavor);
  // This is only an assert, so it checks nothing when NDEBUG is defined.
  assert(index < kFlavorCount && "not a flavor");
  return Table()[index];
}

// Scans all 32 entries and compares whole strings byte for byte. "pcre2 " and "PCRE2" do not
// match, and because ids are unique, at most one entry can.
std::optional<Flavor> FlavorFromId(std::string_view id) {
  for (const FlavorInfo& info : Table()) {
    if (info.id == id) return info.flavor;
  }
  return std::nullopt;
}

// "cpp" and "pomsky" are engine ids, not flavor ids, so they give false.
bool IsFlavorId(std::string_view value) { return FlavorFromId(value).has_value(); }

// A flavor with no engine record comes back alone. Otherwise the whole table is scanned in
// catalogue order for the same engine id, including the flavor itself. kCppAwk gives the six cpp-*
// flavors, and kPomskyRe2 gives all eight Pomsky flavors, kPomskyPcre2 first.
std::vector<Flavor> EngineFamily(Flavor flavor) {
  const FlavorInfo& info = Info(flavor);
  if (!info.engine) return {flavor};
  std::vector<Flavor> family;
  for (const FlavorInfo& other : Table()) {
    if (other.engine && other.engine->id == info.engine->id) family.push_back(other.flavor);
  }
  return family;
}

// A written flavor has no target, so it maps to itself.
Flavor RunFlavor(Flavor flavor) { return Info(flavor).pomsky_target.value_or(flavor); }

// The order comes from the flavor's table, not from the selection, and each table letter is tested
// once, so repeats in selected collapse. Tracing kPcre2 with "Jgi": g is found, i is found, m, s,
// x, n and U are not, J is found, and u is not, which gives "giJ".
std::string EffectiveFlags(Flavor flavor, std::string_view selected) {
  std::string flags;
  for (const Flag& flag : Info(flavor).flags) {
    if (selected.find(flag.letter) != std::string_view::npos) flags.push_back(flag.letter);
  }
  return flags;
}

// Compares enum values, so the Pomsky flavors never count as POSIX.
bool IsPosixFlavor(Flavor flavor) {
  return flavor == Flavor::kPosixEre || flavor == Flavor::kPosixBre;
}

// Only go and re2 qualify. pomsky-re2 is a separate enum value, so it gives false here; RunFlavor
// maps it to kRe2 first.
bool IsGoFamily(Flavor flavor) { return flavor == Flavor::kGo || flavor == Flavor::kRe2; }

// Decided by id prefix, so it matches the six cpp-* rows. A new C++ row needs that prefix.
bool IsCppFlavor(Flavor flavor) { return StartsWith(Info(flavor).id, "cpp-"); }

// Every Pomsky id is built as "pomsky-" plus its target's id, so this matches exactly the eight
// Pomsky rows.
bool IsPomskyFlavor(Flavor flavor) { return StartsWith(Info(flavor).id, "pomsky-"); }

std::optional<std::string_view> EngineCheckName(Flavor flavor) {
  return Info(flavor).engine_check_name;
}

std::optional<std::string_view> TitleVersion(Flavor flavor) {
  // As the titles above write them.
  static constexpr std::pair<Flavor, std::string_view> kWritten[] = {
      {Flavor::kPcre2, "10.42"}, {Flavor::kGo, "1.26"},   {Flavor::kPython, "3.11"},
      {Flavor::kDotnet, "6.8"},  {Flavor::kRust, "1.13"}, {Flavor::kRuby, "3.1"},
      {Flavor::kPerl, "5.36"}, {Flavor::kLua, "5.4"},
  };
  // Each version listed above must appear verbatim in that flavor's title. Flavors not listed,
  // such as java, give nullopt.
  for (const auto& [written_for, version] : kWritten) {
    if (written_for == flavor) return version;
  }
  return std::nullopt;
}

// Works on a copy of the title and replaces the first occurrence of the written version. With
// kPcre2 and "10.45", "10.42" is found at byte 6, after "PCRE2 ", and the result reads "PCRE2
// 10.45, as in PHP, R, nginx and grep -P".
std::string TitleWithVersion(Flavor flavor, std::string_view version) {
  std::string title = Info(flavor).title;
  std::optional<std::string_view> written = TitleVersion(flavor);
  if (!written || version.empty()) return title;
  // If the written version does not appear in the title, npos leaves the title as it was.
  const size_t at = title.find(*written);
  if (at != std::string::npos) title.replace(at, written->size(), version);
  return title;
}

}  // namespace qx::catalogue
