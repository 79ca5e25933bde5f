// The Ruby and Perl bridges against ruby and perl: PCRE2 patterns written
// for each find on one-line ASCII texts what PCRE2 finds with the original,
// whenever nothing was lost, and each flavor's own patterns converted to
// PCRE2 find what the program finds with them.

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/convert/bridge_test_support.h"
#include "analysis/convert/bridges.h"
#include "analysis/readers/batch_program.h"
#include "base/utf16.h"

namespace qx::convert {
namespace {

using bridge::testing::Utf8;
using catalogue::Flavor;

// Runs PCRE2 (16-bit) once on the text and gives the first match as "start end" in code units. It
// gives "-1 -1" when there is no match and "error" when the pattern doesn't compile, which is the
// format the two scripts print. Letters with no option, such as g, are ignored.
std::string Pcre2First(const std::string& pattern, std::string_view flags, const std::string& text) {
  const std::u16string p = Utf8ToUtf16(pattern);
  const std::u16string t = Utf8ToUtf16(text);
  uint32_t options = 0;
  for (char c : flags) {
    if (c == 'i') options |= PCRE2_CASELESS;
    if (c == 'm') options |= PCRE2_MULTILINE;
    if (c == 's') options |= PCRE2_DOTALL;
    if (c == 'x') options |= PCRE2_EXTENDED;
    if (c == 'n') options |= PCRE2_NO_AUTO_CAPTURE;
    if (c == 'J') options |= PCRE2_DUPNAMES;
    // u maps to UTF together with UCP, so \w, \d and \b read Unicode properties as the bridges
    // expect.
    if (c == 'u') options |= PCRE2_UTF | PCRE2_UCP;
  }
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code_16* code = pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(p.data()), p.size(), options,
                                         &error, &offset, nullptr);
  if (code == nullptr) return "error";
  pcre2_match_data_16* data = pcre2_match_data_create_from_pattern_16(code, nullptr);
  std::string span = "-1 -1";
  if (pcre2_match_16(code, reinterpret_cast<PCRE2_SPTR16>(t.data()), t.size(), 0, 0, data,
                     nullptr) > 0) {
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer_16(data);
    span = std::to_string(ov[0]) + " " + std::to_string(ov[1]);
  }
  pcre2_match_data_free_16(data);
  pcre2_code_free_16(code);
  return span;
}

// Each line: pattern, flags, text, separated by \x01.
constexpr char kRubyScript[] = R"(out = File.readlines(ENV['QX_PATTERNS'], chomp: true).map do |line|
  p, f, t = line.split("\x01", -1)
  opts = 0
  opts |= Regexp::IGNORECASE if f.include?('i')
  opts |= Regexp::MULTILINE if f.include?('m')
  opts |= Regexp::EXTENDED if f.include?('x')
  begin
    m = Regexp.new(p, opts).match(t)
    m ? "#{m.begin(0)} #{m.end(0)}" : '-1 -1'
  rescue RegexpError
    'error'
  end
end
File.write(ENV['QX_RESULTS'], out.join("\n") + "\n")
)";

// Perl gets the flag letters i, m, s, x and n as an inline (?…) prefix. It reports offsets with @-
// and @+, which equal PCRE2's code units on the ASCII texts used.
constexpr char kPerlScript[] = R"(use strict; use warnings;
open(my $in, '<:encoding(UTF-8)', $ENV{QX_PATTERNS}) or die;
open(my $out, '>:encoding(UTF-8)', $ENV{QX_RESULTS}) or die;
while (my $line = <$in>) {
  chomp $line;
  my ($p, $f, $t) = split(/\x01/, $line, -1);
  my $mods = join('', grep { index($f, $_) >= 0 } qw(i m s x n));
  my $re = eval { $mods ne '' ? qr/(?$mods)$p/ : qr/$p/ };
  if (!defined $re) { print $out "error\n"; next; }
  if ($t =~ $re) { print $out "$-[0] $+[0]\n"; } else { print $out "-1 -1\n"; }
}
)";

// One pattern with its flags, tried on each of its texts; each text becomes one line sent to the
// program.
struct Probe {
  const char* pattern;
  const char* flags;
  std::vector<const char*> texts;
};

// PCRE2 patterns to send through a bridge and back to the program.
const Probe kPcre2Probes[] = {
    {"a+?b", "", {"xaaab", "b"}},
    {"(?:ab)*c", "", {"ababc", "abac"}},
    {R"(\bcat\b)", "", {"a cat!", "concat cat"}},
    {"[^a-c]x", "", {"ax dx", "cx"}},
    {"(a|bc)+d", "", {"abcad", "bcbd"}},
    {"x{2,3}", "", {"xxxx", "x"}},
    {R"(\d+\.\d*)", "", {"pi 3.14", "7."}},
    {R"((\w)\1)", "", {"abba", "xyz"}},
    {"^ab", "", {"abc", "cab"}},
    {"ab$", "", {"cab", "abc"}},
    {"^b", "m", {"b"}},
    {"a.c", "s", {"abc"}},
    {R"(\h+x)", "", {"a \tx"}},
    {"(a)(?<n>b)\\1", "", {"aba", "abb"}},
    {R"(\Qa.b\E)", "", {"axb a.b"}},
    {"a{b", "", {"a{b"}},
    {"(?i)ab", "", {"xAB"}},
    {"[[:alpha:]]+", "", {"12ab3"}},
    {R"(\x41\x{42})", "", {"xAB"}},
    {"(?=ab)a", "", {"aab"}},
    {"a++b", "", {"aab"}},
    {"(?>a+)b", "", {"aab"}},
};

// Converts each PCRE2 probe into the flavor and skips probes whose notes mark anything lost. The
// other program must then find the span that PCRE2 finds with the unconverted pattern. Every line
// goes to one program run, and answers are matched back by index.
void CheckThroughProgram(Flavor flavor, const std::string& command, const char* script) {
  std::vector<std::string> lines, expected, labels;
  for (const Probe& probe : kPcre2Probes) {
    ConversionInput input{Utf8ToUtf16(probe.pattern), probe.flags, std::nullopt, false};
    Conversion c = ConvertThroughBridge(input, Flavor::kPcre2, flavor);
    const bool lost = std::any_of(c.notes.begin(), c.notes.end(), [](const ConversionNote& n) {
      return n.severity == NoteSeverity::kLost;
    });
    if (lost) continue;
    const std::string written = Utf8(c.pattern);
    for (const char* text : probe.texts) {
      lines.push_back(written + "\x01" + c.flags + "\x01" + text);
      expected.push_back(Pcre2First(probe.pattern, probe.flags, text));
      labels.push_back(std::string(probe.pattern) + " as " + written + " /" + c.flags + " on \"" +
                       text + "\"");
    }
  }
  // Requires that enough probes survive the kLost skip, so the test still checks something.
  ASSERT_GT(lines.size(), 25u);
  const readers::BatchAnswer answer = readers::RunBatch(command, script, lines);
  ASSERT_TRUE(answer.ok) << answer.failure;
  ASSERT_EQ(answer.lines.size(), lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(answer.lines[i], expected[i]) << labels[i];
}

// The reverse direction: the program runs its own pattern, and PCRE2 runs the converted pattern
// with the converted flags. Probes with lost notes aren't skipped here.
void CheckFromProgram(Flavor flavor, const std::vector<Probe>& probes, const std::string& command,
                      const char* script) {
  std::vector<std::string> lines, expected, labels;
  for (const Probe& probe : probes) {
    ConversionInput input{Utf8ToUtf16(probe.pattern), probe.flags, std::nullopt, false};
    Conversion c = ConvertThroughBridge(input, flavor, Flavor::kPcre2);
    for (const char* text : probe.texts) {
      lines.push_back(std::string(probe.pattern) + "\x01" + probe.flags + "\x01" + text);
      expected.push_back(Pcre2First(Utf8(c.pattern), c.flags, text));
      labels.push_back(std::string(probe.pattern) + " as " + Utf8(c.pattern) + " /" + c.flags +
                       " on \"" + text + "\"");
    }
  }
  const readers::BatchAnswer answer = readers::RunBatch(command, script, lines);
  ASSERT_TRUE(answer.ok) << answer.failure;
  ASSERT_EQ(answer.lines.size(), lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(expected[i], answer.lines[i]) << labels[i];
}

// Returns an empty string when ruby isn't found, which the tests assert on. The single quotes keep
// a path with spaces whole, and the script path is read from QX_SCRIPT when the command runs.
std::string RubyCommand() {
  const std::string ruby = readers::FindProgram("ruby");
  return ruby.empty() ? "" : "'" + ruby + "' --disable-gems \"$QX_SCRIPT\"";
}

std::string PerlCommand() {
  const std::string perl = readers::FindProgram("perl");
  return perl.empty() ? "" : "'" + perl + "' \"$QX_SCRIPT\"";
}

TEST(BridgesAgainstTheirPrograms, RubyFindsWhatPcre2Finds) {
  const std::string command = RubyCommand();
  ASSERT_FALSE(command.empty()) << "ruby is missing: it comes with ./quilvex setup";
  CheckThroughProgram(Flavor::kRuby, command, kRubyScript);
}

TEST(BridgesAgainstTheirPrograms, PerlFindsWhatPcre2Finds) {
  const std::string command = PerlCommand();
  ASSERT_FALSE(command.empty()) << "perl is missing";
  CheckThroughProgram(Flavor::kPerl, command, kPerlScript);
}

TEST(BridgesAgainstTheirPrograms, RubyPatternsFindInPcre2WhatRubyFinds) {
  const std::string command = RubyCommand();
  ASSERT_FALSE(command.empty()) << "ruby is missing: it comes with ./quilvex setup";
  // Each probe covers one difference that the Ruby bridge patches: \h as a hex digit, ^ and $ as
  // line anchors, Ruby's m as PCRE2's s, && intersections, \k references, ASCII shorthands and
  // scoped or inline modes.
  const std::vector<Probe> probes = {
      {R"(\h+)", "", {"xz0fa"}},
      {R"(\H+)", "", {"0fxyz"}},
      {"^b", "", {"b", "ab"}},
      {"a$", "", {"ba", "ab"}},
      {"a.b", "m", {"axb"}},
      {"[a-z&&[^aeiou]]+", "", {"aebcd"}},
      {"[^a-z&&b]", "", {"bz9"}},
      {R"((?<y>\d+)-\k<y>)", "", {"1-2 3-3"}},
      {R"((a)\k<1>)", "", {"xaa"}},
      {R"(\d\w\s)", "", {"a1b c"}},
      {R"((?m:.)b)", "", {"ab"}},
      {"a(?i)b", "", {"aB"}},
  };
  CheckFromProgram(Flavor::kRuby, probes, command, kRubyScript);
}

TEST(BridgesAgainstTheirPrograms, PerlPatternsFindInPcre2WhatPerlFinds) {
  const std::string command = PerlCommand();
  ASSERT_FALSE(command.empty()) << "perl is missing";
  // Perl-only syntax that the Perl bridge rewrites for PCRE2, such as \o{…}, \N{U+…}, \g{name},
  // (?xx), and a literal brace or a reversed count.
  const std::vector<Probe> probes = {
      {R"(\o{101}+)", "", {"xAAB"}},
      {"a{b", "", {"xa{b"}},
      {"(?=a)?b", "", {"b"}},
      {"a{3,2}|c", "", {"aaac"}},
      {R"(\N{U+42}+)", "", {"aBB"}},
      {R"((?<n>a)\g{n})", "", {"xaa"}},
      {"(?xx)a [b c]", "", {"ab ac"}},
      {R"(\d+)", "", {"ab12"}},
      // (?aa) becomes PCRE2's (?a), which Debian's PCRE2 10.42 doesn't read
      // yet (10.43 does), so it isn't among these.
  };
  CheckFromProgram(Flavor::kPerl, probes, command, kPerlScript);
}

}  // namespace
}  // namespace qx::convert
