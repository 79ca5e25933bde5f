// The pattern editor's colours per family of flavors, and the replacement's.

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>

#include "analysis/lint/colour.h"
#include "analysis/lint/testing/colour_dump.h"
#include "base/utf16.h"

namespace qx::lint {
namespace {

using catalogue::Flavor;

struct PatternCase {
  Flavor flavor;
  std::string_view flags;
  std::string_view pattern;  // UTF-8
  std::string_view colours;  // DumpColours
};

void ExpectPatternColours(std::span<const PatternCase> cases) {
  for (const PatternCase& c : cases) {
    const std::u16string pattern = Utf8ToUtf16(c.pattern);
    EXPECT_EQ(DumpColours(pattern, ColourPattern(c.flavor, pattern, Utf8ToUtf16(c.flags))), c.colours)
        << catalogue::Info(c.flavor).id << " /" << c.pattern << "/" << c.flags;
  }
}

TEST(ColourPattern, JavascriptScanner) {
  constexpr PatternCase kCases[] = {
      {Flavor::kJavascript, "", R"(^(?<year>\d{4})-[^\]a-]+$)",
       R"(anchor'^' group'(?<year>' esc'\d' quant'{4}' group')' class'[^\]a-]' quant'+' anchor'$')"},
      {Flavor::kJavascript, "u", R"((?:a|b)*?\.\u{1F600}\x41\cJ\p{L}\k<n>\12)",
       R"(group'(?:' anchor'|' group')' quant'*?' esc'\.' esc'\u{1F600}' esc'\x41' esc'\cJ' esc'\p{L}' esc'\k<n>' esc'\12')"},
      {Flavor::kJavascript, "", R"((?=x)(?!y)(?<=z)(?<!w)(?i:k)(?-i:m).)",
       R"(group'(?=' group')' group'(?!' group')' group'(?<=' group')' group'(?<!' group')' group'(?i:' group')' group'(?-i:' group')' dot'.')"},
      // A ] right after [ belongs to the class; an unclosed class runs to the end.
      {Flavor::kJavascript, "", "[]a]x[^]b", R"(class'[]a]' class'[^]b')"},
      // {,3} and { 2 } are no quantifiers in JavaScript.
      {Flavor::kJavascript, "", "a{2,}b{,3}c{1,2}?d{ 2 }", R"(quant'{2,}' quant'{1,2}?')"},
      // \x without two hex digits, \u without four: only the letter is part of the escape.
      {Flavor::kJavascript, "", R"(\x4g\u12)", R"(esc'\x' esc'\u')"},
      {Flavor::kJavascript, "", "😀+\\😀", "quant'+' esc'\\😀'"},
      {Flavor::kJavascript, "", "a\\", R"(esc'\')"},
      {Flavor::kCppEcmascript, "", R"(\w+(a)|$)", R"(esc'\w' quant'+' group'(' group')' anchor'|' anchor'$')"},
  };
  ExpectPatternColours(kCases);
}

TEST(ColourPattern, PcreScanner) {
  constexpr PatternCase kCases[] = {
      {Flavor::kPcre2, "", R"((?<n>a)\g{-1}\k'n'(?P=n)(?&n)(?1)(?-1)(?R)(?C1))",
       R"(group'(?<n>' group')' esc'\g{-1}' esc'\k'n'' group'(?P=n)' group'(?&n)' group'(?1)' group'(?-1)' group'(?R)' group'(?C1)')"},
      // \Q…\E: the markers are escapes, the quoted text has no colour.
      {Flavor::kPcre2, "", R"(\Qa.b\E+[[:alpha:]\]x]{2, 3}+)",
       R"(esc'\Q' esc'\E' quant'+' class'[[:alpha:]\]x]' quant'{2, 3}+')"},
      {Flavor::kPcre2, "", R"([\Q]\E]x)", R"(class'[\Q]\E]')"},
      {Flavor::kPcre2, "", R"(\Qab)", R"(esc'\Q')"},
      {Flavor::kPcre2, "", R"(\x{263A}\x4\o{12}\cA\pL\p{Greek}\N{U+263A}\g+2\k{n})",
       R"(esc'\x{263A}' esc'\x4' esc'\o{12}' esc'\cA' esc'\pL' esc'\p{Greek}' esc'\N{U+263A}' esc'\g+2' esc'\k{n}')"},
      {Flavor::kPcre2, "", R"((*atomic:a)(?|b)(?>c)(?'q'd)(?P<p>e)(?P>p)(?*f)(?<*g))",
       R"(group'(*atomic:' group')' group'(?|' group')' group'(?>' group')' group'(?'q'' group')' group'(?P<p>' group')' group'(?P>p)' group'(?*' group')' group'(?<*' group')')"},
      {Flavor::kPcre2, "", R"((?(1)a|b)(?(<n>)c))", R"(group'(?(1)' anchor'|' group')' group'(?(<n>)' group')')"},
      {Flavor::kPcre2, "", "a{,3}b{ 2 }c{x}", R"(quant'{,3}' quant'{ 2 }')"},
      {Flavor::kPerl, "", "(?^i:a)(?i)(?i-s)", R"(group'(?^i:' group')' group'(?i)' group'(?i-s)')"},
      // Extended mode: by the flag, or by an inline switch anywhere.
      {Flavor::kPcre2, "x", "a # note\n(?#c)b", R"(comment'# note' comment'(?#c)')"},
      {Flavor::kPcre2, "", "(?x)a #c", R"(group'(?x)' comment'#c')"},
      {Flavor::kPcre2, "", "(?i-x)a #c", R"(group'(?i-x)')"},
      {Flavor::kPcre2, "", "a#b", ""},
      {Flavor::kGo, "x", "a#b(?x)#c", R"(group'(?x)')"},
      {Flavor::kRe2, "x", "a#b", ""},
      // Python's own escapes, and no quoting.
      {Flavor::kPython, "", R"(\x41\u00e9\N{DASH}\012\1\0\w(?P<n>a)(?P=n)\Q\x4)",
       R"(esc'\x41' esc'\u00e9' esc'\N{DASH}' esc'\012' esc'\1' esc'\0' esc'\w' group'(?P<n>' group')' group'(?P=n)' esc'\Q' esc'\x')"},
      {Flavor::kDotnet, "", R"(\Qa\E)", R"(esc'\Q' esc'\E')"},
      {Flavor::kSwift, "", R"(\Qa*\E.)", R"(esc'\Q' esc'\E' dot'.')"},
      {Flavor::kRuby, "", R"(\h+(?~x))", R"(esc'\h' quant'+' group'(' quant'?' group')')"},
  };
  ExpectPatternColours(kCases);
}

TEST(ColourPattern, TreeColourer) {
  constexpr PatternCase kCases[] = {
      {Flavor::kPosixBre, "", R"(^a\(b*\)\{2\}\.$)",
       R"(anchor'^' group'\(' quant'*' group'\)' quant'\{2\}' esc'\.' anchor'$')"},
      {Flavor::kPosixBre, "", R"(a\|b+)", R"(anchor'\|')"},
      {Flavor::kPosixEre, "", "(a|b)+[[:digit:]].", R"(group'(' anchor'|' group')' quant'+' class'[[:digit:]]' dot'.')"},
      {Flavor::kCppExtended, "", R"(a\.b{2}(c)\1)", R"(esc'\.' quant'{2}' group'(' group')' esc'\1')"},
      {Flavor::kCppBasic, "", R"(\(a\)*)", R"(group'\(' group'\)' quant'*')"},
      // An unclosed group has no closing to colour.
      {Flavor::kPosixEre, "", "(ab", R"(group'(')"},
      {Flavor::kVim, "", R"(\v(a|b)+\d)", R"(esc'\v' group'(' anchor'|' group')' quant'+' esc'\d')"},
      {Flavor::kVim, "", R"(a\|b\&c)", R"(anchor'\|' anchor'\&')"},
      {Flavor::kVim, "", R"(\%d97x\%x41\%[ab]\<f\>)", R"(esc'\%d97' esc'\%x41' group'\%[' group']' esc'\<' esc'\>')"},
      {Flavor::kVim, "", R"(a\zsb\%5l)", R"(esc'\zs' anchor'\%5l')"},
      {Flavor::kLua, "", "^%d+%.(%a)%b()%f[%w]^$", R"(anchor'^' esc'%d' quant'+' esc'%.' group'(' esc'%a' group')' esc'%b()' anchor'%f' class'[%w]' anchor'$')"},
      {Flavor::kEmacs, "", R"(\(?:a\|b\)\{2\}\w\b)", R"(group'\(?:' anchor'\|' group'\)' quant'\{2\}' esc'\w' esc'\b')"},
      {Flavor::kVbscript, "", R"(\x41b\x4(a|b))", R"(esc'\x41' esc'\x4' group'(' anchor'|' group')')"},
  };
  ExpectPatternColours(kCases);
}

TEST(ColourPattern, PomskyScanner) {
  constexpr PatternCase kCases[] = {
      {Flavor::kPomskyPcre2, "", "let x = 'a'+ lazy; # c\nx", R"(esc'let' quant'+' quant'lazy' comment'# c')"},
      {Flavor::kPomskyJavascript, "", R"(:name('a' | "b\"c") [ascii_digit '] x'] {2, 3} Start End . C U+1F600)",
       R"(group':name(' group'|' group')' class'[ascii_digit '] x']' quant'{2, 3}' anchor'Start' anchor'End' dot'.' dot'C' esc'U+1F600')"},
      {Flavor::kPomskyRust, "", "<% %> !% % ^ $ << >> ::name :(x) Codepoint Grapheme G",
       R"(anchor'<%' anchor'%>' anchor'!%' anchor'%' anchor'^' anchor'$' group'<<' group'>>' group'::' group':(' group')' dot'Codepoint' dot'Grapheme' dot'G')"},
      {Flavor::kPomskyPython, "", "enable lazy; disable unicode; 'a'* greedy atomic('b') regex 'x' test {}",
       R"(esc'enable' esc'lazy' esc'disable' esc'unicode' quant'*' quant'greedy' esc'atomic' group'(' group')' esc'regex' esc'test')"},
      {Flavor::kPomskyRe2, "", "'unclosed ( string", ""},
  };
  ExpectPatternColours(kCases);
}

// Nothing a user can type makes a scanner stop short of the end or produce
// a bad span: every flavor over a few awkward texts.
TEST(ColourPattern, EveryFlavorGivesOrderedSpansOnBrokenText) {
  constexpr std::string_view kTexts[] = {"", "\\", "(", "[", "(?", "(?<", "{", "a{1,", "\\Q", "(?#", "[[:", "\\p{",
                                         "\\x{", "'", "\"\\", "#", "%", "\\%", "\\%[", "\\(", "😀\\"};
  for (const catalogue::FlavorInfo& info : catalogue::Flavors()) {
    for (std::string_view text : kTexts) {
      const std::u16string pattern = Utf8ToUtf16(text);
      for (std::u16string_view flags : {u"", u"x"}) {
        const std::string dump = DumpColours(pattern, ColourPattern(info.flavor, pattern, flags));
        EXPECT_EQ(dump.find("BAD SPAN"), std::string::npos) << info.id << " /" << text << "/ " << dump;
      }
    }
  }
}

struct ReplacementCase {
  Flavor flavor;
  bool escapes;
  std::string_view template_text;  // UTF-8
  std::string_view colours;        // DumpColours
};

TEST(ColourReplacement, EachFlavorsReferencesAndEscapes) {
  constexpr ReplacementCase kCases[] = {
      {Flavor::kRuby, false, R"(\k<n>\1\&\`\'\+\\\n)", R"(group'\k<n>' group'\1' group'\&' group'\`' group'\'' group'\+' esc'\\')"},
      {Flavor::kPerl, false, R"($1\u$x\t${2}$&)", R"(group'$1' esc'\u' group'$x' esc'\t' group'${2}' group'$&')"},
      {Flavor::kSwift, false, R"(a\n\x41)", ""},
      {Flavor::kSwift, true, R"(a\n\x41\u{1F600}\q)", R"(esc'\n' esc'\x41' esc'\u{1F600}')"},
      {Flavor::kEmacs, false, R"(\&\1\0\?\\)", R"(group'\&' group'\1' esc'\0' esc'\?' esc'\\')"},
      {Flavor::kVim, false, R"(&~\0\1\r\u)", R"(group'&' group'~' group'\0' group'\1' esc'\r' esc'\u')"},
      {Flavor::kLua, false, "%1%%%a", R"(group'%1' esc'%%' esc'%a')"},
      {Flavor::kRe2, false, R"(\1\\\n$1)", R"(group'\1' esc'\\' esc'\n')"},
      {Flavor::kRe2, true, R"(\x41)", R"(esc'\x41')"},
      {Flavor::kPosixEre, false, R"(&\1\n\&)", R"(group'&' group'\1' esc'\n' esc'\&')"},
      {Flavor::kPosixBre, false, R"(\0)", R"(esc'\0')"},
      {Flavor::kDotnet, false, R"($$$&$`$'$+$_$12${name}$x\n)",
       R"(esc'$$' group'$&' group'$`' group'$'' group'$+' group'$_' group'$12' group'${name}')"},
      {Flavor::kVbscript, false, R"($123$&\n)", R"(group'$12' group'$&')"},
      {Flavor::kVbscript, true, R"($1\n)", R"(group'$1' esc'\n')"},
      {Flavor::kJava, false, R"($12${n}\$$x)", R"(group'$12' group'${n}' esc'\$')"},
      {Flavor::kIcu, false, R"(\\$0)", R"(esc'\\' group'$0')"},
      {Flavor::kPcre2, false, R"($$$1${2}$<n>$*MARK$name$+\n)",
       R"(esc'$$' group'$1' group'${2}' group'$<n>' group'$*MARK' group'$name' group'$+')"},
      {Flavor::kPcre2, true, R"(\U$1\E\x{41}\o{101}\g<1>\101\n\$)",
       R"(esc'\U' group'$1' esc'\E' esc'\x{41}' esc'\o{101}' esc'\g<1>' esc'\101' esc'\n' esc'\$')"},
      {Flavor::kPcre2, true, R"(${1:+a:b})", R"(group'${1:+a:b}')"},
      // Python: \g<…> and one or two digits refer to groups; \0 and three
      // octal digits are characters.
      {Flavor::kPython, false, R"(\g<1>\g<n>\12\0\012\n\q)", R"(group'\g<1>' group'\g<n>' group'\12' esc'\0' esc'\012' esc'\n' esc'\q')"},
      {Flavor::kGo, false, R"($1x${2}$$\n)", R"(group'$1x' group'${2}' esc'$$')"},
      {Flavor::kGo, true, R"(\n)", R"(esc'\n')"},
      {Flavor::kRust, false, "$name", R"(group'$name')"},
      {Flavor::kJavascript, false, R"($1$123$<n>$&$`$'$$\n$x)", R"(group'$1' group'$12' group'$<n>' group'$&' group'$`' group'$'' esc'$$')"},
      {Flavor::kJavascript, true, R"(\n\t\u{41})", R"(esc'\n' esc'\t' esc'\u{41}')"},
      {Flavor::kCppBasic, false, "$2", R"(group'$2')"},
      // A Pomsky flavor's replacement is its target's.
      {Flavor::kPomskyPython, false, R"(\g<1>)", R"(group'\g<1>')"},
      {Flavor::kPomskyRuby, false, R"(\k<n>$1)", R"(group'\k<n>')"},
  };
  for (const ReplacementCase& c : kCases) {
    const std::u16string text = Utf8ToUtf16(c.template_text);
    EXPECT_EQ(DumpColours(text, ColourReplacement(c.flavor, text, c.escapes)), c.colours)
        << catalogue::Info(c.flavor).id << " " << c.template_text << (c.escapes ? " (escapes)" : "");
  }
}

}  // namespace
}  // namespace qx::lint
