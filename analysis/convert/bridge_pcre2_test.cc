// The bridges against PCRE2 itself: patterns converted from a bridged flavor
// to PCRE2 find what the bridged flavor's engine finds, and PCRE2 patterns
// taken through a bridged flavor and back find what they found before.

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/convert/bridge_test_support.h"
#include "analysis/convert/bridges.h"
#include "base/utf16.h"

namespace qx::convert {
namespace {

using bridge::testing::Messages;
using bridge::testing::Utf8;
using catalogue::Flavor;

// Owns the compiled code, so every return from FirstMatch frees it, including the early return
// after a failed compile.
struct Compiled {
  pcre2_code_16* code = nullptr;
  std::string error;
  ~Compiled() { pcre2_code_free_16(code); }
};

// The first match's span in `text`, or nullopt; compiles under the flag letters.
std::optional<std::pair<std::size_t, std::size_t>> FirstMatch(std::u16string_view pattern,
                                                             std::string_view flags,
                                                             std::u16string_view text,
                                                             std::string* error) {
  // Each flag letter maps to a PCRE2 compile option. Letters with no option here, such as g, are
  // ignored, since only the first match is looked for.
  uint32_t options = 0;
  for (char c : flags) {
    switch (c) {
      case 'i': options |= PCRE2_CASELESS; break;
      case 'm': options |= PCRE2_MULTILINE; break;
      case 's': options |= PCRE2_DOTALL; break;
      case 'x': options |= PCRE2_EXTENDED; break;
      case 'n': options |= PCRE2_NO_AUTO_CAPTURE; break;
      case 'U': options |= PCRE2_UNGREEDY; break;
      case 'J': options |= PCRE2_DUPNAMES; break;
      case 'u': options |= PCRE2_UTF | PCRE2_UCP; break;
      default: break;
    }
  }
  int code_error = 0;
  PCRE2_SIZE offset = 0;
  Compiled compiled;
  // The length is passed explicitly, so the UTF-16 view needs no terminating zero.
  compiled.code = pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(pattern.data()), pattern.size(),
                                   options, &code_error, &offset, nullptr);
  if (compiled.code == nullptr) {
    // On a failed compile, the error number becomes a message in a 256-unit buffer, and the view
    // reads it up to its terminating zero.
    PCRE2_UCHAR16 buffer[256];
    pcre2_get_error_message_16(code_error, buffer, 256);
    *error = Utf8(std::u16string_view(reinterpret_cast<const char16_t*>(buffer)));
    return std::nullopt;
  }
  // Match data sized from the pattern has room for every capture group. The match starts at offset
  // 0 with no match options.
  pcre2_match_data_16* data = pcre2_match_data_create_from_pattern_16(compiled.code, nullptr);
  const int rc = pcre2_match_16(compiled.code, reinterpret_cast<PCRE2_SPTR16>(text.data()),
                                text.size(), 0, 0, data, nullptr);
  std::optional<std::pair<std::size_t, std::size_t>> span;
  // A positive code means a match. Any negative code, whether no match or a matching error, leaves
  // the span empty. ovector[0] and ovector[1] are the start and end of the whole match, in code
  // units.
  if (rc > 0) {
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer_16(data);
    span = std::make_pair(static_cast<std::size_t>(ovector[0]), static_cast<std::size_t>(ovector[1]));
  }
  pcre2_match_data_free_16(data);
  return span;
}

// PCRE2 reads the ASCII switches (?a), (?aD) … from 10.43 on; the converter
// writes them for the newest PCRE2, and Debian's 10.42 refuses them. Rows
// whose result holds one are checked only where the library knows them.
constexpr bool kAsciiSwitchesKnown = PCRE2_MAJOR > 10 || PCRE2_MINOR >= 43;

// A plain text search, so (?a, (?aD) and any longer switch that begins with (?a all count.
bool NeedsAsciiSwitches(std::u16string_view pattern) {
  return pattern.find(u"(?a") != std::u16string_view::npos;
}

// Gives the matched text, or "(none)" when there is no match, so a missed match compares as text
// against the expected value. For example, span {3, 5} in "a42 17 b" gives "17".
std::string Found(std::u16string_view text, std::optional<std::pair<std::size_t, std::size_t>> span) {
  if (!span) return "(none)";
  return Utf8(text.substr(span->first, span->second - span->first));
}

// Each row converts a pattern from a bridged flavor to PCRE2 and compiles it under the converted
// flags. Its first match must equal what that flavor's own engine finds. For example, Vim's
// foo\zsbar must find only "bar" in "foobar", so the conversion has to keep \zs as the match
// start.
TEST(BridgesAgainstPcre2, ConvertedPatternsFindWhatTheFlavorFinds) {
  struct Row {
    Flavor from;
    const char* pattern;
    const char* flags;
    const char* text;
    const char* found;  // what the bridged flavor's own engine finds first
  };
  const Row rows[] = {
      {Flavor::kVim, R"(\<\d\+\>)", "g", "a42 17 b", "17"},
      {Flavor::kVim, R"(foo\zsbar)", "g", "foobar", "bar"},
      {Flavor::kVim, R"(foo\zebar)", "g", "foobar", "foo"},
      {Flavor::kVim, R"(\(ab\)\{2}c)", "g", "xabababc", "ababc"},
      {Flavor::kVim, R"(a\{-1,}b)", "g", "aaab", "aaab"},
      {Flavor::kVim, R"(\v(\w+)\s+\1)", "g", "say the the end", "the the"},
      {Flavor::kVim, R"(^b)", "g", "a\nb", "b"},
      {Flavor::kVim, R"(fu\%[nction])", "g", "func()", "func"},
      {Flavor::kVim, R"(\a\+\d)", "g", "..ab7", "ab7"},
      {Flavor::kVim, R"([[:upper:]]\l)", "gi", "aB Cd", "Cd"},
      {Flavor::kLua, "%a+%d", "g", "..xy7", "xy7"},
      {Flavor::kLua, "%b()", "g", "a(b)c", "(b)"},
      {Flavor::kLua, "%f[%w]%w+", "g", "  hello", "hello"},
      {Flavor::kLua, "a-b", "g", "aaab", "aaab"},
      {Flavor::kLua, "[%a_][%w_]*", "g", "1 _x1", "_x1"},
      {Flavor::kEmacs, R"(\(?:ab\)+\_>)", "g", "abab-x", "abab"},
      {Flavor::kEmacs, R"(\sw+)", "g", "  word", "word"},
      {Flavor::kEmacs, R"([[:digit:]]\{2\})", "g", "a123", "12"},
      {Flavor::kRuby, R"(\h+)", "g", "xz0fa", "0fa"},
      {Flavor::kRuby, "^b", "g", "a\nb", "b"},
      {Flavor::kRuby, "a.b", "m", "a\nb", "a\nb"},
      {Flavor::kRuby, "[a-z&&[^aeiou]]+", "g", "aebcd", "bcd"},
      {Flavor::kPerl, R"(\o{101}+)", "g", "xAAB", "AA"},
      {Flavor::kPerl, "a{b", "g", "xa{b", "a{b"},
      {Flavor::kPerl, "(?=a)?b", "g", "b", "b"},
      {Flavor::kSwift, R"(\u{41}+)", "g", "xAAB", "AA"},
      {Flavor::kSwift, "a$", "", "ba", "a"},
      {Flavor::kSwift, "(?DW)\\w+", "", "é_ab", "_ab"},
      {Flavor::kVbscript, R"((a)\1x)", "g", "aax", "aax"},
      {Flavor::kCppBasic, R"(\(ab\)*c)", "", "xababc", "ababc"},
      {Flavor::kCppEcmascript, R"((\d+)-\1)", "", "1-2 3-3", "3-3"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(catalogue::Info(r.from).id) + ": " + r.pattern);
    ConversionInput input{Utf8ToUtf16(r.pattern), r.flags, std::nullopt, false};
    Conversion c = ConvertThroughBridge(input, r.from, Flavor::kPcre2);
    // The skip comes after the conversion because only the converted text shows whether it holds
    // an ASCII switch the linked library can't read.
    if (!kAsciiSwitchesKnown && NeedsAsciiSwitches(c.pattern)) continue;
    std::string error;
    const std::u16string text = Utf8ToUtf16(r.text);
    const auto span = FirstMatch(c.pattern, c.flags, text, &error);
    // An empty error also shows that PCRE2 accepted the converted pattern. The pattern is streamed
    // into the failure message for diagnosis.
    EXPECT_EQ(error, "") << Utf8(c.pattern);
    EXPECT_EQ(Found(text, span), r.found) << Utf8(c.pattern) << " /" << c.flags;
  }
}

// Every PCRE2 row goes to each of the five bridged flavors and back again. On every text, the
// returned pattern's first match must equal the original's. The flags make the trip as well: the
// result is compiled under back.flags, not the row's flags.
TEST(BridgesAgainstPcre2, RoundTripsThroughABridgedFlavorFindTheSame) {
  struct Row {
    const char* pattern;
    const char* flags;
    std::vector<const char*> texts;
  };
  const Row rows[] = {
      {"a+?b", "", {"aaab", "b", "ab"}},
      {"(?:ab)*c", "", {"ababc", "c", "abac"}},
      {"^a$", "m", {"b\na\nc", "a", "ba"}},
      {R"(\bcat\b)", "", {"a cat!", "concat", "cat"}},
      {"[^a-c]x", "", {"ax dx", "\nx"}},
      {"(a|bc)+d", "", {"abcad", "bcbd", "d"}},
      {"x{2,3}", "", {"xxxx", "x"}},
      {R"(\d+\.\d*)", "", {"pi 3.14", "7."}},
      {"(\\w)\\1", "", {"abba", "xyz"}},
  };
  const Flavor bridged[] = {Flavor::kVim, Flavor::kEmacs, Flavor::kRuby, Flavor::kPerl,
                            Flavor::kSwift};
  for (Flavor x : bridged) {
    for (const Row& r : rows) {
      SCOPED_TRACE(std::string(catalogue::Info(x).id) + ": " + r.pattern);
      ConversionInput input{Utf8ToUtf16(r.pattern), r.flags, std::nullopt, false};
      Conversion there = ConvertThroughBridge(input, Flavor::kPcre2, x);
      ConversionInput back_input{there.pattern, there.flags, std::nullopt, false};
      Conversion back = ConvertThroughBridge(back_input, x, Flavor::kPcre2);
      if (!kAsciiSwitchesKnown && NeedsAsciiSwitches(back.pattern)) continue;
      for (const char* t : r.texts) {
        const std::u16string text = Utf8ToUtf16(t);
        std::string error;
        const auto before = FirstMatch(input.pattern, r.flags, text, &error);
        // An original pattern that PCRE2 itself refuses makes the row meaningless, so this stops
        // the test instead of comparing against nothing.
        ASSERT_EQ(error, "");
        // FirstMatch writes the error only when a compile fails, so after the assert above the
        // string stays empty unless the returned pattern fails.
        const auto after = FirstMatch(back.pattern, back.flags, text, &error);
        EXPECT_EQ(error, "") << Utf8(there.pattern) << " -> " << Utf8(back.pattern);
        EXPECT_EQ(Found(text, after), Found(text, before))
            << "on \"" << t << "\": " << Utf8(there.pattern) << " -> " << Utf8(back.pattern) << " /"
            << back.flags;
      }
    }
  }
}

}  // namespace
}  // namespace qx::convert
