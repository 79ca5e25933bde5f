// ConvertPattern's dispatch, the ICU word-boundary pass and the core's JSON
// entry point.

#include <gtest/gtest.h>

#include "analysis/convert/family_test_support.h"
#include "analysis/core_api.h"

namespace qx::convert::testing {
namespace {

// Builds an input with no replacement; the ids are turned into flavors through F.
Conversion Convert(const char* from, const char* to, const char* pattern, const char* flags) {
  ConversionInput input;
  input.pattern = Utf8ToUtf16(pattern);
  input.flags = flags;
  return ConvertPattern(input, F(from), F(to));
}

// The first note comes from the family converter and the second from WordBoundaryPass, which shows
// the pass runs last and appends after the converter's notes.
TEST(ConvertPattern, IcuWordBoundaries) {
  const Conversion from_icu = Convert("icu", "javascript", "\\bx", "w");
  EXPECT_EQ(from_icu.flags, "");
  EXPECT_EQ(Notes(from_icu.notes),
            (std::vector<std::string>{"differs: \\b knows only ASCII letters in JavaScript",
                                      "differs: \\b in ICU follows Unicode’s word boundaries, where “don’t” is one "
                                      "word; in JavaScript it’s simply between a word character and another"}));
  // Without \b nothing is said, and w never carries over.
  const Conversion plain = Convert("icu", "pcre2", "x", "iw");
  // w is dropped even though the pattern has no \b, and the PCRE2 flag rules turn the remaining
  // "i" into "iu".
  EXPECT_EQ(plain.flags, "iu");
  EXPECT_TRUE(plain.notes.empty());
  // JavaScript's \b is not Unicode-aware, so no w is added for ICU.
  EXPECT_EQ(Convert("javascript", "icu", "\\bx", "").flags, "");
}

TEST(ConvertPattern, FamilyPairsGoToTheCore) {
  // A PCRE2-to-Python pair has no bridge and is handled by the family core.
  const Conversion c = Convert("pcre2", "python", "(?<y>\\d)", "g");
  // The named group is rewritten to Python's (?P<…>) spelling.
  EXPECT_EQ(Utf8(c.pattern), "(?P<y>\\d)");
  // Python's flag rules add a to the given g.
  EXPECT_EQ(c.flags, "ga");
  EXPECT_TRUE(c.changed);
}

// Round-trips a JSON request through the UTF-16 core entry point.
std::string Call(std::string_view request) { return Utf16ToUtf8(CallCore(Utf8ToUtf16(request))); }

TEST(ConvertPatternApi, AnswersAndErrors) {
  // The possessive a++ becomes greedy with a note, and the replacement's $0 becomes JavaScript's
  // $&.
  EXPECT_EQ(Call(R"j({"fn":"convertPattern","pattern":"a++","flags":"g","from":"pcre2","to":"javascript",)j"
                 R"j("replacement":"$0","replacementEscapes":false})j"),
            R"j({"ok":true,"value":{"pattern":"a+","flags":"g","replacement":"$&","replacementEscapes":false,)j"
            R"j("notes":[{"message":"JavaScript has no possessive quantifiers like ++, so they become greedy ones",)j"
            R"j("severity":"differs"}],"changed":true}})j");
  // A same-flavor call copies the input: empty notes, changed false, and no replacement fields in
  // the answer.
  EXPECT_EQ(Call(R"j({"fn":"convertPattern","pattern":"a","from":"pcre2","to":"pcre2"})j"),
            R"j({"ok":true,"value":{"pattern":"a","flags":"","notes":[],"changed":false}})j");
  EXPECT_EQ(Call(R"j({"fn":"convertPattern","pattern":"a","from":"pcre3","to":"pcre2"})j"),
            R"j({"ok":false,"error":"“pcre3” is not a flavor id."})j");
  // A Pomsky flavor id is refused by the API before ConvertPattern is called.
  EXPECT_EQ(Call(R"j({"fn":"convertPattern","pattern":"a","from":"pcre2","to":"pomsky-pcre2"})j"),
            R"j({"ok":false,"error":"“pomsky-pcre2” is a Pomsky flavor: compile the Pomsky source first and )j"
            R"j(convert its regex."})j");
  // A missing pattern and a non-string replacement are each reported by field name.
  EXPECT_EQ(Call(R"j({"fn":"convertPattern","from":"pcre2","to":"java"})j"),
            R"j({"ok":false,"error":"The core function “convertPattern” needs “pattern” as a string."})j");
  EXPECT_EQ(Call(R"j({"fn":"convertPattern","pattern":"a","from":"pcre2","to":"java","replacement":1})j"),
            R"j({"ok":false,"error":"The core function “convertPattern” needs “replacement” as a string."})j");
}

}  // namespace
}  // namespace qx::convert::testing
