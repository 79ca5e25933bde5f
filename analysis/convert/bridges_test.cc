/*
 * Exercises the bridges through their public entry points and their translate and check functions.
 * PatternsAndNotes runs table rows through ConvertThroughBridge and compares the pattern, the
 * flags and, where a row lists them, the note messages. PicksTheBridge checks which flavor
 * BridgedFlavor chooses, and Replacements converts templates along with their patterns.
 * DeepNestingIsSafe feeds each translation and checker 20000 levels of groups, and
 * EveryPairAnswers converts every non-Pomsky pair with a bridged side. Rows are written in UTF-8:
 * inputs go through Utf8ToUtf16, and results are compared after Utf8 from the test support header.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/convert/bridge_emacs.h"
#include "analysis/convert/bridge_lua.h"
#include "analysis/convert/bridge_perl.h"
#include "analysis/convert/bridge_ruby.h"
#include "analysis/convert/bridge_swift.h"
#include "analysis/convert/bridge_test_support.h"
#include "analysis/convert/bridge_vbscript.h"
#include "analysis/convert/bridge_vim.h"
#include "analysis/convert/bridges.h"
#include "base/utf16.h"

namespace qx::convert {
namespace {

using bridge::testing::Messages;
using bridge::testing::Utf8;
using catalogue::Flavor;

// One conversion case: the source and target flavors, the pattern and flag letters going in, the
// pattern and flags expected out, and the expected note messages in the order the converter adds
// them.
struct Row {
  Flavor from;
  Flavor to;
  const char* pattern;
  const char* flags;
  const char* want;
  const char* want_flags;
  std::vector<std::string> notes;  // empty: not checked
};

// Shared by the rows that carry Vim's \< and \> to PCRE2 and to JavaScript, where each becomes \b
// joined to a lookaround for \w.
const char kVimWord[] =
    "Vim’s \\< and \\> count é and the other letters beyond ASCII as word characters "
    "('iskeyword'); \\b only a–z, A–Z, 0–9 and _";

// Flags are compared exactly, so rows also pin letters the bridge adds or drops. For example,
// Vim's g comes out as gm in PCRE2, Emacs's and Ruby's g as gmu, and PCRE2's m is gone in
// std::regex::extended.
TEST(ConvertThroughBridge, PatternsAndNotes) {
  const Row rows[] = {
      {Flavor::kVim, Flavor::kPcre2, R"(foo\zsbar)", "g", R"(foo\Kbar)", "gm", {}},
      {Flavor::kVim, Flavor::kPcre2, R"(\<word\>)", "g", R"(\b(?=\w)word\b(?<=\w))", "gm",
       {kVimWord}},
      {Flavor::kVim, Flavor::kJavascript, R"(\<\d\+\>)", "g", R"(\b(?=\w)\d+\b(?<=\w))", "gm",
       {kVimWord}},
      {Flavor::kPcre2, Flavor::kVim, "^a$", "g", R"(\%^a\%$)", "g", {}},
      {Flavor::kPcre2, Flavor::kVim, "^a$", "gm", "^a$", "g",
       {"Vim reads the text as lines that each end in a line break: at the very end, where the "
        "text ends with one or doesn’t, its $, \\n and \\_ match otherwise than the others"}},
      {Flavor::kPcre2, Flavor::kVim, "a", "",  "a", "",
       {"Without g Vim takes the first match in every line, PCRE2 the first in the text"}},
      {Flavor::kJavascript, Flavor::kVim, "a+?(?:ab)*$", "g", R"(a\{-1,}\%(ab\)*\%$)", "g", {}},
      // The core's notes name the hub; to Vim they name Vim.
      {Flavor::kPython, Flavor::kVim, "(?P<n>a)", "g", R"(\(a\))", "g",
       {"Vim has no named groups: this one is numbered"}},
      {Flavor::kJavascript, Flavor::kVbscript, R"((?<y>\d+)\k<y>)", "g", R"((\d+)\1)", "g",
       {"VBScript has no named groups, so they are numbered here"}},
      {Flavor::kVbscript, Flavor::kPython, R"((\d+).\s)", "gi", R"(((?a:\d)+).\s)", "gi",
       {"VBScript’s . (here) matches anything but \\n, a \\r (as in Windows’ line breaks) and "
        "U+2028 and U+2029 too",
        "VBScript’s \\s (here) is only the ASCII spaces [\\t\\n\\v\\f\\r ], not U+00A0, U+FEFF and "
        "the other Unicode spaces",
        "In JavaScript . also stops at \\r and the Unicode line separators; in Python only at \\n"}},
      {Flavor::kJavascript, Flavor::kVbscript, "a.", "g", "a.", "g",
       {"VBScript’s . matches anything but \\n, a \\r (as in Windows’ line breaks) and U+2028 and "
        "U+2029 too"}},
      {Flavor::kLua, Flavor::kJavascript, "%d+", "g", R"(\d+)", "g", {}},
      {Flavor::kLua, Flavor::kPcre2, "%a+%s", "g", R"([A-Za-z]+[\t-\r ])", "g", {}},
      {Flavor::kJavascript, Flavor::kLua, "a{2,4}", "", "aaa?a?", "", {}},
      {Flavor::kJavascript, Flavor::kLua, "cat|dog", "", "cat", "",
       {"Lua has no alternation (|): only the first alternative is kept"}},
      {Flavor::kLua, Flavor::kVim, "%a+", "g", R"([A-Za-z]\+)", "g", {}},
      {Flavor::kJavascript, Flavor::kCppGrep, "a|b", "", "a\nb", "", {}},
      {Flavor::kJavascript, Flavor::kCppEcmascript, R"((?<y>a)\k<y>.)", "gs", R"((a)\1[\s\S])", "g",
       {"std::regex has no named groups, so they are numbered here",
        "std::regex has no s flag: . is written [\\s\\S] there",
        "std::regex reads the text as bytes (UTF-8, as a std::string holds it): é is two, so ., "
        "[^…] and the like can match half of one, and é itself or \\u00e9 may not match"}},
      {Flavor::kPcre2, Flavor::kCppExtended, R"(\d+\s)", "m", "[[:digit:]]+[[:space:]]", "",
       {"std::regex::extended has no multiline mode: ^ and $ are the text’s start and end there, "
        "and . and [^…] match line breaks",
        "std::regex’s classes know only ASCII (the C locale)"}},
      {Flavor::kCppBasic, Flavor::kCppGrep, R"(a\+b)", "w", R"(a\{1,\}b)", "w", {}},
      {Flavor::kPcre2, Flavor::kCppAwk, R"(a\tb)", "", R"(a\011b)", "", {}},
      {Flavor::kJavascript, Flavor::kCppBasic, "a^b$c", "", "a^b$c", "",
       {"C++ basic reads ^ as an anchor only at the start of the pattern, a group or an alternative",
        "C++ basic reads $ as an anchor only at the end of the pattern, a group or an alternative",
        "std::regex::basic reads ^ as an anchor only at the very start, and $ only at the very "
        "end; elsewhere they are characters"}},
      // egrep takes | as extended does, inside groups too.
      {Flavor::kJavascript, Flavor::kCppEgrep, "(a|b)c", "", "(a|b)c", "", {}},
      {Flavor::kJavascript, Flavor::kCppGrep, "(a|b)c", "", R"(\(a\|b\)c)", "",
       {"POSIX takes the longest match of all the alternatives; the Perl family takes the first "
        "alternative that matches, so a|ab finds a there, ab in POSIX",
        "std::regex::grep separates alternatives only by line breaks, so not inside a group",
        "Not converted: Mismatched \\( and \\)"}},
      // Two grammars of one hub: awk's \101 is a character, egrep's a reference.
      {Flavor::kCppAwk, Flavor::kCppEgrep, R"(a\101)", "w", "aA", "w", {}},
      {Flavor::kJavascript, Flavor::kCppEcmascript, "(?<=a)b", "", "(?<=a)b", "",
       {"std::regex has no lookbehind, so this pattern won’t compile in C++",
        "Not converted: std::regex’s ECMAScript has no lookbehind"}},
      // Emacs's translation notes name the target.
      {Flavor::kEmacs, Flavor::kPcre2, R"(\(?3:x\))", "g", "(x)", "gmu",
       {"PCRE2 numbers its groups in order: Emacs’s \\(?3:…\\) is group 1 there"}},
      {Flavor::kEmacs, Flavor::kJavascript, R"(\(?3:x\))", "g", "(x)", "gm",
       {"JavaScript numbers its groups in order: Emacs’s \\(?3:…\\) is group 1 there"}},
      // The core's notes on the hub step name the bridged flavor.
      {Flavor::kJavascript, Flavor::kEmacs, "a*", "g", "a*", "g",
       {"This pattern can match an empty string, and JavaScript and Emacs* step past empty "
        "matches differently, so the list of matches may differ",
        "This pattern can match an empty string, and Emacs steps past empty matches its own way "
        "and never matches at the very end (nor in an empty text), so the list of matches may "
        "differ"}},
      {Flavor::kPerl, Flavor::kJavascript, R"(\o{101}+)", "g", "A+", "g", {}},
      {Flavor::kPerl, Flavor::kPosixEre, "[^a]", "m", "[^a]", "m",
       {"With m, [^…] in POSIX ERE doesn’t match line breaks either",
        "Perl’s [^…] and \\W take line breaks; there, with m, they don’t"}},
      // Python's \d knows every script, with a only ASCII; Perl's every script unless (?a).
      {Flavor::kPython, Flavor::kPerl, R"((?P<y>\d+))", "g", R"((?<y>\d+))", "g", {}},
      {Flavor::kPython, Flavor::kPerl, R"((?P<y>\d+))", "ga", R"((?a)(?<y>\d+))", "g", {}},
      {Flavor::kRuby, Flavor::kPcre2, "^a", "g", "^a", "gmu", {}},
      {Flavor::kPcre2, Flavor::kRuby, "(a)(?<n>b)", "g", "(?<_1>a)(?<n>b)", "g",
       {"Ruby doesn’t capture unnamed groups in a pattern with named ones, so they are named _1, "
        "_2… here"}},
      // d: Java's ^ then follows only \n, as Ruby's does.
      {Flavor::kRuby, Flavor::kJava, "^a", "", "^a", "md",
       {"Java’s ^ (with MULTILINE) doesn’t match at the very end of the text, so not in an empty "
        "one; Ruby’s does"}},
      {Flavor::kSwift, Flavor::kJavascript, R"(\u{e9}+$)", "g", "é+$", "g", {}},
      {Flavor::kJava, Flavor::kSwift, R"(\bcat\b)", "g", R"((?DSW)\bcat\b)", "gw", {}},
      // Swift's ASCII switches become PCRE2's, which Vim's ASCII classes make needless.
      {Flavor::kSwift, Flavor::kVim, R"((?DSW)\d+)", "g", R"(\d\+)", "g", {}},
      {Flavor::kSwift, Flavor::kVim, R"((?DW)\d+)", "g", R"(\d\+)", "g", {}},
      {Flavor::kEmacs, Flavor::kVim, R"(\(a\|b\)\{2\})", "g", R"(\(a\|b\)\{2})", "g", {}},
  };
  for (const Row& r : rows) {
    // Names the row's flavor ids and pattern, so a failing expectation says which row broke.
    SCOPED_TRACE(std::string(catalogue::Info(r.from).id) + " to " + catalogue::Info(r.to).id +
                 ": " + r.pattern);
    // No replacement is given here, so only the pattern, the flags and the notes are converted.
    // Replacements are covered by their own test below.
    ConversionInput input{Utf8ToUtf16(r.pattern), r.flags, std::nullopt, false};
    Conversion c = ConvertThroughBridge(input, r.from, r.to);
    // Compared as UTF-8 so that rows can write é and the curly quotes of note messages directly.
    EXPECT_EQ(Utf8(c.pattern), r.want);
    EXPECT_EQ(c.flags, r.want_flags);
    // Rows with an empty notes list are skipped here. A row that expects no notes at all therefore
    // cannot say so.
    if (!r.notes.empty()) {
      EXPECT_EQ(Messages(c.notes), r.notes);
    }
    // Checks one direction of the changed flag: whenever the pattern or the flags differ from the
    // input, changed must be set.
    EXPECT_TRUE(c.changed || (c.pattern == input.pattern && c.flags == input.flags));
  }
}

// Vim beats Lua because it comes first in BridgedFlavor's order, and Emacs beats the awk grammar
// because named flavors come before std::regex grammars. A single grammar is chosen on either
// side, and with two grammars the source's wins (basic over awk). Two family flavors give nullopt.
TEST(ConvertThroughBridge, PicksTheBridge) {
  EXPECT_EQ(BridgedFlavor(Flavor::kLua, Flavor::kVim), Flavor::kVim);
  EXPECT_EQ(BridgedFlavor(Flavor::kCppAwk, Flavor::kEmacs), Flavor::kEmacs);
  EXPECT_EQ(BridgedFlavor(Flavor::kPcre2, Flavor::kCppAwk), Flavor::kCppAwk);
  EXPECT_EQ(BridgedFlavor(Flavor::kCppBasic, Flavor::kCppAwk), Flavor::kCppBasic);
  EXPECT_EQ(BridgedFlavor(Flavor::kPcre2, Flavor::kJavascript), std::nullopt);
}

// Each case converts a pattern and a template with flags g, and only the template's text is
// checked. In the Vim case, & is the whole match and becomes $0. Writing to Vim turns $0 into &
// and escapes a literal & as \&. Writing to Lua doubles a literal % and writes groups as %1 and
// the whole match as %0.
TEST(ConvertThroughBridge, Replacements) {
  struct Rep {
    Flavor from;
    Flavor to;
    const char* pattern;
    const char* replacement;
    const char* want;
  };
  const Rep reps[] = {
      {Flavor::kVim, Flavor::kPcre2, R"(\(a\)b)", R"(\1-&)", "$1-$0"},
      {Flavor::kPcre2, Flavor::kVim, "(a)b", "$1&$0", R"(\1\&&)"},
      {Flavor::kJavascript, Flavor::kLua, "(a)b", "$1%$&", "%1%%%0"},
      {Flavor::kLua, Flavor::kJavascript, "(a)b", "%1%%", "$1%"},
      {Flavor::kJavascript, Flavor::kVbscript, "(?<n>a)", "$<n>", "$1"},
      {Flavor::kJavascript, Flavor::kCppEcmascript, "(?<y>a)", "$<y>-$&", "$1-$&"},
      {Flavor::kEmacs, Flavor::kPcre2, R"(\(a\))", R"(<\1\&>)", "<$1$0>"},
      {Flavor::kPcre2, Flavor::kRuby, "(a)(?<n>b)", "$1${n}", R"(\k<_1>\k<n>)"},
      {Flavor::kPerl, Flavor::kPcre2, "(a)", "[$1]", "[$1]"},
      {Flavor::kPcre2, Flavor::kPerl, "(?<n>a)", "$n.$0", "$+{n}.$&"},
      {Flavor::kPcre2, Flavor::kEmacs, "(a)", R"(\$1$0)", R"(\\\1\&)"},
  };
  for (const Rep& r : reps) {
    SCOPED_TRACE(r.replacement);
    ConversionInput input{Utf8ToUtf16(r.pattern), "g", Utf8ToUtf16(r.replacement), false};
    Conversion c = ConvertThroughBridge(input, r.from, r.to);
    // An ASSERT rather than an EXPECT, so an absent replacement ends the test before it is
    // dereferenced.
    ASSERT_TRUE(c.replacement.has_value());
    EXPECT_EQ(Utf8(*c.replacement), r.want);
  }
}

}  // namespace
}  // namespace qx::convert

namespace qx::convert::bridge {
namespace {

// Wraps a single a in depth copies of open and close. For example, Nested(u"(?:", u")", 2) is
// u"(?:(?:a))".
std::u16string Nested(std::u16string_view open, std::u16string_view close, int depth) {
  std::u16string out;
  for (int i = 0; i < depth; ++i) out += open;
  out += u"a";
  for (int i = 0; i < depth; ++i) out += close;
  return out;
}

// Deep nesting reaches neither the stack's end nor an endless loop: each
// translation gives an answer (what lies past the writers' depth limit is
// copied as written).
TEST(BridgeTranslations, DeepNestingIsSafe) {
  // Deep enough that a writer recursing once per level would run past the usual stack.
  constexpr int kDepth = 20000;
  const std::u16string pcre = Nested(u"(?:", u")", kDepth);
  const std::u16string js = Nested(u"(?:", u")", kDepth);
  // Each flavor gets its own non-capturing group syntax: Vim's \%( … \) and, below, Emacs's \(?: …
  // \).
  EXPECT_FALSE(TranslateVimToPcre2(Nested(u"\\%(", u"\\)", kDepth), "").pattern.empty());
  EXPECT_FALSE(TranslatePcre2ToVim(pcre, "").pattern.empty());
  EXPECT_FALSE(TranslateEmacsToPcre2(Nested(u"\\(?:", u"\\)", kDepth), "").pattern.empty());
  EXPECT_FALSE(TranslatePcre2ToEmacs(pcre, "").pattern.empty());
  EXPECT_FALSE(TranslateLuaToJavascript(Nested(u"(", u")", 30), "").pattern.empty());
  EXPECT_FALSE(TranslateJavascriptToLua(js, "").pattern.empty());
  EXPECT_FALSE(TranslateVbscriptToJavascript(js, "").pattern.empty());
  EXPECT_FALSE(TranslateJavascriptToVbscript(js, "").pattern.empty());
  EXPECT_FALSE(TranslateRubyToPcre2(pcre, "").pattern.empty());
  EXPECT_FALSE(TranslatePcre2ToRuby(pcre, "").pattern.empty());
  EXPECT_FALSE(TranslatePerlToPcre2(pcre, "").pattern.empty());
  EXPECT_FALSE(TranslatePcre2ToPerl(pcre, "").pattern.empty());
  EXPECT_FALSE(TranslateSwiftToPcre2(pcre, "").pattern.empty());
  EXPECT_FALSE(TranslatePcre2ToSwift(pcre, "", u"PCRE2").pattern.empty());
  // The Add*Checks calls have no expectation. They pass by returning, and the notes they gather
  // are dropped.
  Notes notes;
  AddVimChecks(Nested(u"\\%(", u"\\)", kDepth), "g", u"PCRE2", notes);
  AddPerlChecks(pcre, "", notes);
  AddRubyChecks(pcre, "g", notes);
  AddVbscriptChecks(js, "i", false, notes);
}

}  // namespace
}  // namespace qx::convert::bridge

namespace qx::convert {
namespace {

// Every pair with a bridged flavor on a side gives an answer, whichever
// bridges it passes through (two bridged flavors, a grammar and a bridge),
// and the answer reads back in the target without a crash.
TEST(ConvertThroughBridge, EveryPairAnswers) {
  // Small patterns that touch alternation inside a group, anchors, a negated class, a counted
  // repeat and a capture. Each is sent with replacement x, so every pair also converts a template.
  const char* patterns[] = {"(a|b)*c", "^x$", "[^a-z]+", "a{2,3}", "(x)y"};
  int pairs = 0;
  for (const catalogue::FlavorInfo& a : catalogue::Flavors()) {
    // Pomsky flavors are skipped on both sides, since ConvertThroughBridge is only reached with
    // run flavors.
    if (catalogue::IsPomskyFlavor(a.flavor)) continue;
    for (const catalogue::FlavorInfo& b : catalogue::Flavors()) {
      if (catalogue::IsPomskyFlavor(b.flavor) || a.flavor == b.flavor) continue;
      // Pairs without a bridged side belong to the family core and are not counted.
      if (!BridgedFlavor(a.flavor, b.flavor)) continue;
      ++pairs;
      for (const char* p : patterns) {
        SCOPED_TRACE(a.id + " to " + b.id + ": " + p);
        ConversionInput input{Utf8ToUtf16(p), "g", Utf8ToUtf16("x"), false};
        Conversion c = ConvertThroughBridge(input, a.flavor, b.flavor);
        EXPECT_FALSE(c.pattern.empty());
        EXPECT_TRUE(c.replacement.has_value());
        // Each returned flag letter must be one of the target's catalogue flags, as
        // Conversion::flags promises.
        for (char flag : c.flags) {
          const auto& flags = catalogue::Info(b.flavor).flags;
          EXPECT_TRUE(std::any_of(flags.begin(), flags.end(),
                                  [&](const catalogue::Flag& f) { return f.letter == flag; }))
              << "flag " << flag;
        }
      }
    }
  }
  // A floor on the pair count, so that a catalogue or BridgedFlavor change leaving few pairs
  // bridged fails here instead of passing on a handful of cases.
  EXPECT_GT(pairs, 300);
}

}  // namespace
}  // namespace qx::convert
