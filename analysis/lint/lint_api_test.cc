// The lint functions through the core's JSON entry, as the page calls them.

#include <gtest/gtest.h>

#include <string>

#include "analysis/core_api.h"
#include "base/json.h"
#include "base/utf16.h"

namespace qx {
namespace {

// Requests are written in UTF-8, converted to UTF-16 for CallCore, and the answer converted back.
// Expectations are therefore whole JSON strings, with keys in the order the functions set them.
std::string Call(std::string_view request) { return Utf16ToUtf8(CallCore(Utf8ToUtf16(request))); }

TEST(LintApi, ColoursAreFlatTriples) {
  // In JSON "\\d" is \d, so the pattern is (a+)\d. Its spans are 0-1, 2-3, 3-4 and 4-6, with
  // colours 2, 3, 2 and 0; the "a" at 1-2 gets no span.
  EXPECT_EQ(Call(R"j({"fn":"colourPattern","flavor":"pcre2","pattern":"(a+)\\d"})j"),
            R"j({"ok":true,"value":{"spans":[0,1,2,2,3,3,3,4,2,4,6,0]}})j");
  // Under the x flag "#c" at 2-4 is a comment with colour 6; the "a" and the space get no span.
  EXPECT_EQ(Call(R"j({"fn":"colourPattern","flavor":"pcre2","pattern":"a #c","flags":"x"})j"),
            R"j({"ok":true,"value":{"spans":[2,4,6]}})j");
  EXPECT_EQ(Call(R"j({"fn":"colourReplacement","flavor":"pomsky-javascript","template":"$1\\n","escapes":true})j"),
            R"j({"ok":true,"value":{"spans":[0,2,2,2,4,0]}})j");
}

TEST(LintApi, LintGivesDiagnosticsAndRisks) {
  // The pattern is (a+)+\3( : the reference \3 spans 5-7 and the open "(" spans 7-8. The risk
  // covers (a+)+ at 0-5, and "advice" is left off.
  EXPECT_EQ(Call(R"j({"fn":"lintPattern","flavor":"pcre2","pattern":"(a+)+\\3(","flags":""})j"),
            R"j({"ok":true,"value":{"diagnostics":[)j"
            R"j({"start":5,"end":7,"message":"There is no group 3","severity":"warning","unfinished":false},)j"
            R"j({"start":7,"end":8,"message":"Missing “)” to close this group","severity":"error","unfinished":true}],)j"
            R"j("risks":[{"start":0,"end":5,"text":"(a+)+","message":"(a+)+ repeats a+, which repeats too, so a run )j"
            R"j(of text can be shared between them in very many ways. When what follows fails, the engine tries them )j"
            R"j(all: on a long enough text it seems to hang.","safer":"(a+)"}]}})j");
  // A Pomsky flavor shows its compiler's diagnostics instead.
  EXPECT_EQ(Call(R"j({"fn":"lintPattern","flavor":"pomsky-pcre2","pattern":"(a+)+("})j"),
            R"j({"ok":true,"value":{"diagnostics":[],"risks":[]}})j");
}

TEST(LintApi, Positions) {
  // Position 1 falls inside \d (0-2), so it counts as 2, and the + at 2-3 is the slot.
  EXPECT_EQ(Call(R"j({"fn":"quantifierSlot","flavor":"pcre2","pattern":"\\d+x","position":1})j"),
            R"j({"ok":true,"value":{"start":2,"end":3}})j");
  EXPECT_EQ(Call(R"j({"fn":"takesQuantifierAt","flavor":"javascript","pattern":"ab","flags":"","position":2})j"),
            R"j({"ok":true,"value":true})j");
  EXPECT_EQ(Call(R"j({"fn":"isSingleAtom","flavor":"javascript","text":"[ab]"})j"), R"j({"ok":true,"value":true})j");
}

TEST(LintApi, BrokenRequestsSayWhatIsMissing) {
  // The first request has no position and the second a negative one; both get the same message. An
  // unknown flavor gets a message without the function's name.
  EXPECT_EQ(Call(R"j({"fn":"quantifierSlot","flavor":"pcre2","pattern":"a"})j"),
            R"j({"ok":false,"error":"The core function “quantifierSlot” needs “position” as a whole number of at least 0."})j");
  EXPECT_EQ(Call(R"j({"fn":"takesQuantifierAt","flavor":"pcre2","pattern":"a","position":-1})j"),
            R"j({"ok":false,"error":"The core function “takesQuantifierAt” needs “position” as a whole number of at least 0."})j");
  EXPECT_EQ(Call(R"j({"fn":"colourPattern","flavor":"klingon","pattern":"a"})j"),
            R"j({"ok":false,"error":"“klingon” is not a flavor id."})j");
  EXPECT_EQ(Call(R"j({"fn":"colourReplacement","flavor":"pcre2","template":"a","escapes":1})j"),
            R"j({"ok":false,"error":"The core function “colourReplacement” needs “escapes” as a boolean."})j");
  // isSingleAtom reads "text", so a "pattern" argument is reported as missing text.
  EXPECT_EQ(Call(R"j({"fn":"isSingleAtom","flavor":"pcre2","pattern":"a"})j"),
            R"j({"ok":false,"error":"The core function “isSingleAtom” needs “text” as a string."})j");
}

}  // namespace
}  // namespace qx
