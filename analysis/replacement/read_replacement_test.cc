// What each flavor family's reader makes of its templates, including the same
// text read differently by different flavors.

#include "analysis/replacement/read_replacement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/replacement/testing/token_dump.h"
#include "base/utf16.h"

namespace qx::replacement {
namespace {

using catalogue::Flavor;
using testing::CoverageProblem;
using testing::DumpTokens;
using testing::Numbered;
using Groups = std::vector<tree::GroupEntry>;

// One reading to check: the template is given in UTF-8, and `tokens` is the expected DumpTokens
// rendering of what ReadReplacement makes of it under `flavor`, `groups` and the escapes switch.
struct Case {
  Flavor flavor;
  Groups groups;
  bool escapes;
  const char* template_text;
  const char* tokens;
};

// Builds a group list from (number, name) pairs; a null name gives an unnamed group, so Named({{1,
// nullptr}, {2, u"n"}}) lists group 1 unnamed and group 2 named n.
Groups Named(std::initializer_list<std::pair<int, const char16_t*>> list) {
  Groups groups;
  for (const auto& [number, name] : list) {
    groups.push_back({number, name ? std::optional<std::u16string>(name) : std::nullopt});
  }
  return groups;
}

// Each case must render to the expected dump, and CoverageProblem must answer an empty string for
// the tokens against the template, so a case can fail on how its tokens cover the text even when
// kinds and values match.
void Check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // Converted to UTF-16 because token offsets count UTF-16 units.
    const std::u16string t = Utf8ToUtf16(c.template_text);
    const std::vector<ReplacementToken> tokens = ReadReplacement(t, c.groups, c.escapes, c.flavor);
    // The failure label gives the flavor's catalogue id, marks whether the escapes switch was on,
    // and quotes the template.
    const std::string where = std::string(catalogue::Info(c.flavor).id) + (c.escapes ? " (escapes) " : " ") +
                              "“" + c.template_text + "”";
    EXPECT_EQ(DumpTokens(tokens), c.tokens) << where;
    EXPECT_EQ(CoverageProblem(tokens, t), "") << where;
  }
}

// JavaScript takes the longest number that names an existing group: “$10” is group 10 with ten
// groups but group 1 then text “0” with one. References naming no group stay literal, and `$<`
// only starts a named reference when the pattern has names.
TEST(ReadReplacement, JavaScript) {
  // The cpp-* flavors share this reader but follow libc++: “$10” is a two-digit reference to a
  // missing group 10 rather than group 1 plus text. The Pomsky JavaScript flavor reads exactly as
  // JavaScript.
  Check({
      {Flavor::kJavascript, Numbered(10), false, "$10", "group:10"},
      {Flavor::kJavascript, Numbered(1), false, "$10", "group:1 text\"0\""},
      {Flavor::kJavascript, Numbered(1), false, "$01x", "group:1 text\"x\""},
      {Flavor::kJavascript, Numbered(1), false, "$0", "literal-ref:$0/no-group"},
      {Flavor::kJavascript, Numbered(1), false, "$2$", "literal-ref:$2/no-group text\"$\""},
      {Flavor::kJavascript, Numbered(0), false, "$$ $& $` $' $x",
       "dollar text\" \" match text\" \" before text\" \" after text\" $x\""},
      {Flavor::kJavascript, Numbered(1), false, "$<x>", "literal-ref:$<x>/no-names"},
      {Flavor::kJavascript, Numbered(1), false, "a$<x", "text\"a$<x\""},
      // Without names only the `$<` is literal: a reference inside still counts.
      {Flavor::kJavascript, Numbered(1), false, "$<$1>", "text\"$<\" group:1 text\">\""},
      {Flavor::kJavascript, Named({{1, u"y"}}), false, "$<y>$<z>", "group:<y> missing-name:z"},
      {Flavor::kJavascript, Named({{1, u"y"}}), false, "$<y", "literal-ref:$</unclosed text\"y\""},
      {Flavor::kJavascript, Numbered(1), false, "\\n$1", "text\"\\n\" group:1"},
      {Flavor::kJavascript, Numbered(1), true, "\\n\\x24\\q", "escape\"\n\"(line feed) escape\"$\"(character U+0024) text\"\\q\""},
      // A name must close before the next escape.
      {Flavor::kJavascript, Named({{1, u"n"}}), true, "$<n\\t>", "literal-ref:$</unclosed text\"n\" escape\"\t\"(tab) text\">\""},
      // An escape's `$` never starts a reference.
      {Flavor::kJavascript, Numbered(1), true, "\\u00241", "escape\"$\"(character U+0024) text\"1\""},
      // libc++'s format: always two digits, `$0` the match, `$` before anything else dropped.
      {Flavor::kCppEcmascript, Numbered(1), false, "$10", "missing:10"},
      {Flavor::kCppEcmascript, Numbered(1), false, "$0$1", "match group:1"},
      {Flavor::kCppExtended, Numbered(0), false, "$x$<a>", "text\"$x$<a>\""},
      {Flavor::kPomskyJavascript, Numbered(2), false, "$2", "group:2"},
      {Flavor::kJavascript, Numbered(0), false, "", ""},
  });
}

// PCRE2 reads `$n`, `${n}`, `$name` and `$<name>` as references and `$0` as the match.
// Conditionals such as `${n:+a:b}`, backslash escapes and case changes are read only with the
// switch on; without it a conditional is refused.
TEST(ReadReplacement, Pcre2) {
  // Group 1 is unnamed and group 2 is named n, so `$n` and `$<n>` both reach group 2 while `$3`
  // names nothing.
  const Groups named = Named({{1, nullptr}, {2, u"n"}});
  Check({
      {Flavor::kPcre2, named, false, "$1${2}$n$<n>$3", "group:1 group:2 group:<n> group:<n> unknown:3"},
      {Flavor::kPcre2, named, false, "$0${0}$10", "match match unknown:10"},
      {Flavor::kPcre2, named, false, "$$ $& $` $' $_ $+ $*MARK ${*MARK}",
       "dollar text\" \" match text\" \" before text\" \" after text\" \" input text\" \" highest text\" \" mark "
       "text\" \" mark"},
      {Flavor::kPcre2, named, false, "a$", "text\"a\" invalid:A lone “$”: write $$ for a dollar sign"},
      {Flavor::kPcre2, named, false, "$-", "invalid:A lone “$”: write $$ for a dollar sign text\"-\""},
      {Flavor::kPcre2, named, true, "${1:+yes:no}", "conditional:1?yes:no"},
      {Flavor::kPcre2, named, true, "${n:-none}${1:+a}", "conditional:2?-:none conditional:1?a:"},
      {Flavor::kPcre2, named, true, "${1:+{a:b}:c}", "conditional:1?{a:b}:c"},
      {Flavor::kPcre2, named, true, "${7:+a:b}", "unknown:7"},
      {Flavor::kPcre2, named, false, "${1:+yes:no}", "invalid:“${1:+yes:no}” isn’t a group reference"},
      // Nothing after an unclosed brace is read.
      {Flavor::kPcre2, named, false, "${1 $2", "invalid:No closing “}”"},
      {Flavor::kPcre2, named, true, "x${1\\}", "text\"x\" invalid:No closing “}”"},
      // Without the switch a backslash is text; with it, PCRE2's escapes and case changes.
      {Flavor::kPcre2, named, false, "\\u$1\\n", "text\"\\u\" group:1 text\"\\n\""},
      {Flavor::kPcre2, named, true, "\\u$1\\E\\U\\L\\l", "case:upperNext group:1 case:end case:upper case:lower case:lowerNext"},
      {Flavor::kPcre2, named, true, "\\Q$1\\E$1\\Qa", "text\"$1\" group:1 text\"a\""},
      {Flavor::kPcre2, named, true, "\\g<1>\\g<n>\\g<9>", "group:1(byName) group:<n> unknown:9"},
      {Flavor::kPcre2, named, true, "\\1\\x41\\x{e9}\\o{101}",
       "escape\"\x01\"(character U+0001) escape\"A\"(character U+0041) escape\"é\"(character U+00E9) "
       "escape\"A\"(character U+0041)"},
      {Flavor::kPcre2, named, true, "\\t\\e", "escape\"\t\"(tab) escape\"\x1B\"(escape character)"},
      {Flavor::kPcre2, named, true, "\\\\\\$\\-", "escape\"\\\"(backslash) escape\"$\"(dollar sign) escape\"-\"(quoted character)"},
      {Flavor::kPcre2, named, true, "\\k\\8\\é", "invalid:“\\k” isn’t an escape PCRE2 knows in a replacement "
       "invalid:“\\8” isn’t an escape PCRE2 knows in a replacement invalid:“\\é” isn’t an escape PCRE2 knows in a replacement"},
      {Flavor::kPcre2, named, true, "\\x{110000}", "invalid:“\\x” isn’t an escape PCRE2 knows in a replacement text\"{110000}\""},
      {Flavor::kPomskyPcre2, named, false, "$n", "group:<n>"},
  });
}

// Go reads the longest name after `$`, so “$1x” refers to a group called “1x”, which is missing;
// braces end the name, as in “${1}x”. Go keeps malformed `$` forms as text, where Rust's reading
// turns them into missing references.
TEST(ReadReplacement, GoAndRe2) {
  // Group 2 is named word, which lets Rust's `$word` and `${word}` resolve.
  const Groups named = Named({{1, nullptr}, {2, u"word"}});
  // RE2 uses backslashes instead: `\0` is the match, `\1` a group and `\\` a backslash, while any
  // other backslash is refused unless the switch makes it an escape.
  Check({
      {Flavor::kGo, named, false, "$1x", "missing:1x"},
      {Flavor::kGo, named, false, "${1}x", "group:1 text\"x\""},
      {Flavor::kRust, named, false, "$word ${word} $0 $00 $$", "group:<word> text\" \" group:<word> text\" \" match text\" \" match text\" \" dollar"},
      {Flavor::kGo, named, false, "$ ${ ${a-b} $", "text\"$ ${ ${a-b} $\""},
      {Flavor::kRust, named, false, "$ ${ ${a-b}${}$", "text\"$ \" missing: ${a-b missing: text\"$\""},
      {Flavor::kRust, named, false, "${a-b}${ 1 }", "missing:a-b missing: 1 "},
      {Flavor::kGo, named, false, "${name}", "missing:name"},
      {Flavor::kGo, named, true, "\\t$1", "escape\"\t\"(tab) group:1"},
      {Flavor::kGo, named, false, "\\t$1", "text\"\\t\" group:1"},
      {Flavor::kRe2, named, false, "\\0\\1\\3\\\\$1", "match group:1 missing:3 escape\"\\\"(backslash) text\"$1\""},
      {Flavor::kRe2, named, false, "\\n", "invalid:text=\\n"},
      {Flavor::kRe2, named, true, "\\n\\q", "escape\"\n\"(line feed) invalid:text=\\q"},
      {Flavor::kRe2, named, false, "a\\", "text\"a\" invalid:text=\\"},
  });
}

// Python checks every reference against the pattern and refuses unknown ones as Python does; `\0`
// and three-digit forms are octal escapes capped at \377, and `$` means nothing even with the
// switch on.
TEST(ReadReplacement, Python) {
  const Groups named = Named({{1, nullptr}, {2, u"y"}});
  Check({
      {Flavor::kPython, named, false, "\\g<1>\\g<0>\\g<y>", "group:1 match group:<y>"},
      {Flavor::kPython, named, false, "\\g<3>", "invalid:There is no group 3: Python reports an error"},
      {Flavor::kPython, named, false, "\\g<z>", "invalid:There is no group named “z”: Python reports an error"},
      {Flavor::kPython, named, false, "\\1\\10", "group:1 invalid:There is no group 10: Python reports an error"},
      {Flavor::kPython, Numbered(10), false, "\\10", "group:10"},
      {Flavor::kPython, named, false, "\\0\\012\\101", "escape\"\\0\"(null character) escape\"\n\"(character with octal code 012) "
       "escape\"A\"(character with octal code 101)"},
      {Flavor::kPython, named, false, "\\477", "invalid:The octal escape \\477 is above \\377: Python reports an error"},
      {Flavor::kPython, named, false, "\\n\\\\\\q\\-", "escape\"\n\"(line feed) escape\"\\\"(backslash) "
       "invalid:Bad escape \\q: Python doesn’t know it in a replacement text\"\\-\""},
      {Flavor::kPython, named, true, "$1", "text\"$1\""},
  });
}

// sed, Vim and Emacs share backslash references but differ elsewhere. In sed any other escaped
// character stands for itself; Vim adds `~`, case changes and a leading `\=` expression; Emacs
// refuses backslashes it does not know and treats bare `&` and `~` as text.
TEST(ReadReplacement, SedVimEmacs) {
  // Two groups, so `\3` and `\5` fall outside them.
  const Groups two = Numbered(2);
  Check({
      {Flavor::kPosixEre, two, false, "&\\1\\3\\n\\t", "match group:1 missing:3 escape\"\n\"(line feed) escape\"\t\"(tab)"},
      {Flavor::kPosixBre, two, false, "\\&\\\\\\x\\0", "escape\"&\"(ampersand) escape\"\\\"(backslash) escape\"x\"(“x”) escape\"0\"(“0”)"},
      {Flavor::kPosixEre, two, false, "$1~", "text\"$1~\""},
      {Flavor::kVim, two, false, "\\=submatch(0)", "expression"},
      {Flavor::kVim, two, false, "a\\=b", "text\"a\" escape\"=\"(“=”) text\"b\""},
      {Flavor::kVim, two, false, "&\\0~\\2\\5", "match match tilde group:2 missing:5"},
      {Flavor::kVim, two, false, "\\r\\n\\t", "escape\"\n\"(line break) escape\"\\0\"(NUL character) escape\"\t\"(tab)"},
      {Flavor::kVim, two, false, "\\u\\U\\L\\e\\E\\l", "case:u case:U case:L case:e case:E case:l"},
      {Flavor::kVim, two, false, "\\&\\~\\\\", "escape\"&\"(ampersand) escape\"~\"(tilde) escape\"\\\"(backslash)"},
      {Flavor::kEmacs, two, false, "\\&\\1\\\\\\?", "match group:1 backslash query"},
      {Flavor::kEmacs, two, false, "&~\\n", "text\"&~\" invalid:Invalid use of `\\' in replacement text"},
      {Flavor::kEmacs, two, false, "a\\", "text\"a\" invalid:Invalid use of `\\' in replacement text"},
      {Flavor::kEmacs, two, false, "\\0\\3", "invalid:Invalid use of `\\' in replacement text missing:3"},
  });
}

// Lua uses `%`: with no groups, `%0` and `%1` are both the whole match, `%%` is a percent sign,
// and any other `%` is refused.
TEST(ReadReplacement, Lua) {
  Check({
      {Flavor::kLua, Numbered(0), false, "%1%0", "match match"},
      {Flavor::kLua, Numbered(1), false, "%1%2", "group:1 invalid:ref=2"},
      {Flavor::kLua, Numbered(1), false, "%%%x%", "percent invalid:ref=x invalid:ref="},
      {Flavor::kLua, Numbered(1), false, "$1\\1", "text\"$1\\1\""},
  });
}

// Perl reads the template as an interpolated string: anything that looks like a variable,
// subscript or method arrow is its own token, captures resolve against the groups, and Perl's own
// errors appear as invalid tokens.
TEST(ReadReplacement, Perl) {
  // Groups 1 and 3 share the name a, so `$+{a}` resolves a name held by two groups.
  const Groups groups = Named({{1, u"a"}, {2, nullptr}, {3, u"a"}});
  Check({
      {Flavor::kPerl, groups, false, "\\u$1", "case:upperNext group:1"},
      {Flavor::kPerl, groups, false, "$1[0]$x$1", "variable:$1[0] variable:$x group:1"},
      {Flavor::kPerl, groups, false, "$1->{k}${1}[0]", "variable:$1->{k} group:1 text\"[0]\""},
      {Flavor::kPerl, groups, false, "${2}$ 3$4", "group:2 group:3 missing:4"},
      {Flavor::kPerl, groups, false, "$+{a}$+{b}$+$^N", "group:<a>+3 missing:b last closed"},
      {Flavor::kPerl, groups, false, "$&$`$'$'x", "match before after variable:$'x"},
      {Flavor::kPerl, groups, false, "$01", "invalid:Numeric variables with more than one digit may not start with 0"},
      {Flavor::kPerl, groups, false, "$0 $$ $; $^W ${name} $a::b @x @{y} @- $#a $#{a}",
       "variable:$0 text\" \" variable:$$ text\" \" variable:$; text\" \" variable:$^W text\" \" variable:${name} "
       "text\" \" variable:$a::b text\" \" variable:@x text\" \" variable:@{y} text\" \" variable:@- text\" \" "
       "variable:$#a text\" \" variable:$#{a}"},
      // `::` belongs to the name wherever it stands (`$::x` is `$main::x`).
      {Flavor::kPerl, groups, false, "$::x:y $x:: $::: @::a $a::$b",
       "variable:$::x text\":y \" variable:$x:: text\" \" variable:$:: text\": \" variable:@::a text\" \" "
       "variable:$a:: variable:$b"},
      {Flavor::kPerl, groups, false, "$#", "invalid:$# is no longer supported as of Perl 5.30"},
      {Flavor::kPerl, groups, false, "$*x", "invalid:$* is no longer supported as of Perl 5.30 text\"x\""},
      {Flavor::kPerl, groups, false, "$ #", "invalid:Final $ should be \\$ or $name"},
      {Flavor::kPerl, groups, false, "a$  ", "text\"a\" invalid:Final $ should be \\$ or $name"},
      {Flavor::kPerl, groups, false, "${1 $2", "invalid:Missing right curly or square bracket"},
      {Flavor::kPerl, groups, false, "$1[0 $2", "invalid:Missing right curly or square bracket"},
      {Flavor::kPerl, groups, false, "\\1\\12\\9x\\t\\e", "group:1 escape\"\n\"(character) missing:9 text\"x\" escape\"\t\"(tab) "
       "escape\"\x1B\"(escape character)"},
      {Flavor::kPerl, groups, false, "\\U\\L\\l\\F\\Q\\E", "case:upper case:lower case:lowerNext case:fold case:quote case:end"},
      {Flavor::kPerl, groups, false, "\\x{1_F600}\\x41\\N{U+E9}\\o{101}\\0",
       "escape\"😀\"(character) escape\"A\"(character) escape\"é\"(character) escape\"A\"(character) escape\"\\0\"(character)"},
      {Flavor::kPerl, groups, false, "\\x{110000}", "invalid:A character beyond Unicode"},
      {Flavor::kPerl, groups, false, "\\N{LATIN SMALL LETTER E}",
       "invalid:Quilvex’s Perl can’t look up characters by name: write \\N{U+hhhh}"},
      {Flavor::kPerl, groups, false, "\\ca\\c[", "escape\"\x01\"(control character Ctrl+A) escape\"\x1B\"(control character Ctrl+[)"},
      {Flavor::kPerl, groups, false, "\\$1\\q", "text\"$1q\""},
      {Flavor::kPerl, groups, true, "a@b.c", "text\"a\" variable:@b text\".c\""},
      {Flavor::kPerl, groups, false, "50% @ x", "text\"50% @ x\""},
  });
}

// Ruby reads `\1`-style numbers and `\k<name>`. A numbered reference is marked ignored when the
// pattern has names and also when it names no group, and `\k<n>` still resolves when two groups
// share the name.
TEST(ReadReplacement, Ruby) {
  Check({
      {Flavor::kRuby, Named({{1, u"n"}}), false, "\\1\\k<n>", "numbered-ignored:1 group:<n>"},
      {Flavor::kRuby, Numbered(1), false, "\\1\\2\\0\\&", "group:1 numbered-ignored:2 match match"},
      {Flavor::kRuby, Named({{1, u"n"}, {2, u"n"}}), false, "\\k<n>", "group:<n>"},
      {Flavor::kRuby, Numbered(1), false, "\\k<m>\\k<", "missing-name:m text\"\\k<\""},
      {Flavor::kRuby, Numbered(1), false, "\\`\\'\\+\\\\\\n$1", "before after last backslash text\"\\n$1\""},
  });
}

// .NET uses every digit after `$`, so “$12” is missing without group 12. VBScript takes two digits
// only when they name a group, else one, and leaves other `$` forms as text. Java takes digits
// while they still name a group and refuses references to groups that do not exist. Swift reads
// `$` as text.
TEST(ReadReplacement, DotnetVbscriptJava) {
  Check({
      // Every digit counts: .NET inserts "$12" as written when there is no group 12.
      {Flavor::kDotnet, Numbered(1), false, "$12", "missing:$12"},
      {Flavor::kDotnet, Numbered(0), false, "$1x", "missing:$1 text\"x\""},
      {Flavor::kDotnet, Numbered(12), false, "$12", "group:12"},
      {Flavor::kDotnet, Named({{1, u"y"}}), false, "${y}${0}${z}${00}", "group:<y> match missing:${z} match"},
      {Flavor::kDotnet, Numbered(0), false, "$$$&$`$'$+$_$x${", "dollar match before after last input text\"$x${\""},
      {Flavor::kVbscript, Numbered(1), false, "$1$10$2$0", "group:1 group:1 text\"0$2$0\""},
      {Flavor::kVbscript, Numbered(10), false, "$10$01", "group:10 group:1"},
      {Flavor::kVbscript, Numbered(1), true, "\\t$1\\x24", "escape\"\t\"(tab) group:1 escape\"$\"(character U+0024)"},
      {Flavor::kJava, Numbered(1), false, "$12", "group:1 text\"2\""},
      {Flavor::kJava, Numbered(1), false, "$9", "invalid:There is no group 9: Java refuses the replacement"},
      {Flavor::kJava, Named({{1, u"y"}}), false, "${y}${z}$0",
       "group:<y> invalid:There is no group named “z”: Java refuses the replacement match"},
      {Flavor::kJava, Numbered(0), false, "\\$x$", "escaped\"$\" text\"x\" invalid:A $ must start a group reference ($1, ${name}); "
       "write \\$ for a dollar sign"},
      {Flavor::kIcu, Numbered(0), false, "a\\", "text\"a\" invalid:A backslash at the end escapes nothing: Java refuses it"},
      {Flavor::kSwift, Numbered(1), false, "$1\\n", "text\"$1\\n\""},
      {Flavor::kSwift, Numbered(1), true, "$1\\n", "text\"$1\" escape\"\n\"(line feed)"},
  });
}

// The same text, read by each flavor that differs on it.
TEST(ReadReplacement, FlavorsDifferOnTheSameText) {
  // One unnamed group, for the numeric comparisons.
  const Groups one = Numbered(1);
  // One group named name, for the `${name}` and `\k<name>` comparisons.
  const Groups named = Named({{1, u"name"}});
  Check({
      {Flavor::kJavascript, one, false, "$10", "group:1 text\"0\""},
      {Flavor::kPcre2, one, false, "$10", "unknown:10"},
      {Flavor::kGo, one, false, "$10", "missing:10"},
      {Flavor::kDotnet, one, false, "$10", "missing:$10"},
      {Flavor::kJava, one, false, "$10", "group:1 text\"0\""},
      {Flavor::kPerl, one, false, "$10", "missing:10"},
      {Flavor::kCppEcmascript, one, false, "$10", "missing:10"},

      {Flavor::kRuby, one, false, "\\0", "match"},
      {Flavor::kVim, one, false, "\\0", "match"},
      {Flavor::kRe2, one, false, "\\0", "match"},
      {Flavor::kPython, one, false, "\\0", "escape\"\\0\"(null character)"},
      {Flavor::kPosixEre, one, false, "\\0", "escape\"0\"(“0”)"},
      {Flavor::kEmacs, one, false, "\\0", "invalid:Invalid use of `\\' in replacement text"},
      {Flavor::kPerl, one, false, "\\0", "escape\"\\0\"(character)"},

      {Flavor::kGo, named, false, "${name}", "group:<name>"},
      {Flavor::kPcre2, named, false, "${name}", "group:<name>"},
      {Flavor::kDotnet, named, false, "${name}", "group:<name>"},
      {Flavor::kJava, named, false, "${name}", "group:<name>"},
      {Flavor::kPerl, named, false, "${name}", "variable:${name}"},
      {Flavor::kJavascript, named, false, "${name}", "text\"${name}\""},

      {Flavor::kPcre2, one, false, "$+", "highest"},
      {Flavor::kDotnet, one, false, "$+", "last"},
      {Flavor::kPerl, one, false, "$+", "last"},
      {Flavor::kJavascript, one, false, "$+", "text\"$+\""},

      {Flavor::kRuby, named, false, "\\k<name>", "group:<name>"},
      {Flavor::kPcre2, named, true, "\\k<name>", "invalid:“\\k” isn’t an escape PCRE2 knows in a replacement text\"<name>\""},
      {Flavor::kPython, named, false, "\\k<name>", "invalid:Bad escape \\k: Python doesn’t know it in a replacement text\"<name>\""},

      {Flavor::kPython, one, false, "\\g<1>", "group:1"},
      {Flavor::kPcre2, one, true, "\\g<1>", "group:1(byName)"},
      {Flavor::kRuby, one, false, "\\g<1>", "text\"\\g<1>\""},

      {Flavor::kLua, one, false, "%0", "match"},
      {Flavor::kJavascript, one, false, "%0", "text\"%0\""},

      {Flavor::kPerl, one, false, "\\u$1", "case:upperNext group:1"},
      {Flavor::kPcre2, one, true, "\\u$1", "case:upperNext group:1"},
      {Flavor::kJavascript, one, true, "\\u$1", "text\"\\u\" group:1"},
      {Flavor::kVim, one, false, "\\u\\1", "case:u group:1"},

      {Flavor::kPcre2, one, true, "${1:+a:b}", "conditional:1?a:b"},
      {Flavor::kGo, one, true, "${1:+a:b}", "text\"${1:+a:b}\""},

      {Flavor::kVim, one, false, "~\\r", "tilde escape\"\n\"(line break)"},
      {Flavor::kPosixEre, one, false, "~\\r", "text\"~\" escape\"r\"(“r”)"},
      {Flavor::kPython, one, false, "~\\r", "text\"~\" escape\"\r\"(carriage return)"},

      {Flavor::kEmacs, one, false, "\\&\\?", "match query"},
      {Flavor::kPosixEre, one, false, "\\&\\?", "escape\"&\"(ampersand) escape\"?\"(“?”)"},
      {Flavor::kVim, one, false, "\\&\\?", "escape\"&\"(ampersand) escape\"?\"(“?”)"},
  });
}

// An emoji (a surrogate pair, two UTF-16 units), then “$1”, then a nine-unit braced escape, so the
// tokens span 0–2, 2–4 and 4–13; the JSON checks that kind, offsets, value, name and group all
// reach the output.
TEST(ReadReplacement, OffsetsAreUtf16AndFieldsReachJson) {
  const std::u16string t = u"😀$1\\u{1F600}";
  const std::vector<ReplacementToken> tokens = ReadReplacement(t, Numbered(1), true, Flavor::kJavascript);
  ASSERT_EQ(tokens.size(), 3u);
  // Ends at 2, not 1: offsets count UTF-16 units, not code points.
  EXPECT_EQ(tokens[0].end, 2u);
  EXPECT_EQ(tokens[1].start, 2u);
  EXPECT_EQ(tokens[1].end, 4u);
  EXPECT_EQ(tokens[2].value, u"😀");
  EXPECT_EQ(json::SerializeUtf8(TokensToJson(tokens)),
            R"([{"kind":"text","start":0,"end":2,"value":"😀"},)"
            R"({"kind":"group","start":2,"end":4,"group":{"number":1}},)"
            R"({"kind":"escape","start":4,"end":13,"value":"😀","name":"character U+1F600"}])");
  // A named conditional and a named reference: `${y:-n}` carries the group and its unset text, and
  // `$<y>` is flagged as reached by name.
  const std::vector<ReplacementToken> conditional =
      ReadReplacement(u"${y:-n}$<y>", {{1, u"y"}}, true, Flavor::kPcre2);
  EXPECT_EQ(json::SerializeUtf8(TokensToJson(conditional)),
            R"([{"kind":"conditional","start":0,"end":7,"group":{"number":1,"name":"y"},"unset":"n"},)"
            R"({"kind":"group","start":7,"end":11,"group":{"number":1,"name":"y"},"byName":true}])");
}

// The template mixes the match, three group references, an escape and an escaped ampersand.
// Against match “ab” with group 1 “a”, group 2 not taking part and group 3 beyond the captures
// list, it expands to “[ab|a|||\n&]”.
TEST(ExpandSedTemplate, GivesTextsEscapesTheMatchAndTheCaptures) {
  const std::vector<ReplacementToken> tokens = ReadReplacement(u"[&|\\1|\\2|\\3|\\n\\&]", Numbered(3), false,
                                                               Flavor::kPosixEre);
  // Two entries for three groups: the nullopt empties group 2 and the short list empties group 3.
  const std::optional<std::u16string_view> captures[] = {u"a", std::nullopt};
  EXPECT_EQ(ExpandSedTemplate(tokens, u"ab", captures), u"[ab|a|||\n&]");
}

// Concatenates `piece` `times` times; zero or fewer gives an empty string.
std::u16string Repeat(std::u16string_view piece, int times) {
  std::u16string out;
  for (int k = 0; k < times; ++k) out += piece;
  return out;
}

// Long and hostile templates never read out of bounds and stay covered.
TEST(ReadReplacement, EveryReaderCoversHostileTemplates) {
  // Lone sigils and backslashes, openers with no closer, lone surrogates beside a sigil, and runs
  // of tens of thousands of openers.
  const std::u16string hostile[] = {
      u"\\", u"$", u"%", u"${", u"$+{", u"\\x{", u"\\g<", u"${{{{", u"$1[[[[", u"@{", u"\\N{", u"\\c",
      u"\xD800$", u"$\xDC00", u"\\\xD83D\xDE00", std::u16string(100000, u'{'), std::u16string(50000, u'$') + u"1",
      Repeat(u"$<", 30000), Repeat(u"\\g<", 30000), Repeat(u"\\o{", 30000), Repeat(u"${", 30000),
      Repeat(u"\\k<", 30000), Repeat(u"$1[", 30000),
  };
  // Every catalogue flavor, Pomsky ones included, is tried with the switch off and on.
  for (const catalogue::FlavorInfo& info : catalogue::Flavors()) {
    for (bool escapes : {false, true}) {
      for (const std::u16string& t : hostile) {
        const std::vector<ReplacementToken> tokens = ReadReplacement(t, Numbered(2), escapes, info.flavor);
        // A template read as an expression is left out of the coverage check.
        if (!tokens.empty() && tokens[0].kind == TokenKind::kExpression) continue;
        // The label keeps only the first ten units so failures on the long inputs stay readable.
        EXPECT_EQ(CoverageProblem(tokens, t), "") << info.id << " " << Utf16ToUtf8(t.substr(0, 10));
      }
    }
  }
}

}  // namespace
}  // namespace qx::replacement
