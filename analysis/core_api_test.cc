/*
 * Drives CallCore through its JSON text interface and checks what comes back. Call parses each
 * answer, and CallOk and CallError build on it by checking the "ok" member and unwrapping "value"
 * or "error", so each test states only a request and its expected result. The tests cover refused
 * requests with their exact messages, the catalogue's flavor records, a table of requests with
 * serialized answers, and the raw answer text, where a lone surrogate must come through.
 */
#include "analysis/core_api.h"

#include <gtest/gtest.h>

#include "base/json.h"
#include "base/utf16.h"

namespace qx {
namespace {

using json::Value;

// Calls the core and parses its answer, which must always be valid JSON.
Value Call(std::u16string_view request) {
  // Parsing here checks that every reply, a refusal included, is valid JSON; on failure an empty
  // Value is returned so that the caller's own expectations still run and report.
  Result<Value> answer = json::Parse(CallCore(request));
  EXPECT_TRUE(answer.ok()) << answer.error().message;
  return answer.ok() ? std::move(answer).value() : Value();
}

// Expects "ok" to be true and returns "value"; a missing value gives an empty Value, which then
// fails the caller's comparison instead of stopping the test.
Value CallOk(std::u16string_view request) {
  Value answer = Call(request);
  const Value* ok = answer.Find(u"ok");
  EXPECT_TRUE(ok != nullptr && ok->as_bool()) << Utf16ToUtf8(json::Serialize(answer));
  const Value* value = answer.Find(u"value");
  return value != nullptr ? *value : Value();
}

// A refusal must have "ok" false and no "value" member at all; an "error" that is absent or not a
// string gives "", so the message comparison fails visibly.
std::string CallError(std::u16string_view request) {
  Value answer = Call(request);
  const Value* ok = answer.Find(u"ok");
  EXPECT_TRUE(ok != nullptr && !ok->as_bool()) << Utf16ToUtf8(json::Serialize(answer));
  EXPECT_EQ(answer.Find(u"value"), nullptr);
  const Value* error = answer.Find(u"error");
  return error != nullptr && error->is_string() ? Utf16ToUtf8(error->as_string()) : "";
}

// Messages are compared word for word. Function names and flavor ids are matched exactly, so
// "Catalogue" and "PCRE2" are refused. A group number of 1e300 is refused just as a group without
// a number is.
TEST(CallCore, RefusesBadRequestsWithAMessage) {
  const struct {
    std::u16string_view request;
    std::string_view error;
  } kCases[] = {
      {u"{\"fn\": ", "Bad JSON at offset 7 (the end of the text): expected a value."},
      {u"[\"catalogue\"]", "A core request must be a JSON object."},
      {u"{}", "A core request needs “fn”, the name of a function, as a string."},
      {u"{\"fn\": 3}", "A core request needs “fn”, the name of a function, as a string."},
      {u"{\"fn\": \"explode\"}", "The core has no function “explode”."},
      {u"{\"fn\": \"Catalogue\"}", "The core has no function “Catalogue”."},
      {u"{\"fn\": \"effectiveFlags\", \"selected\": \"g\"}",
       "The core function “effectiveFlags” needs “flavor” as a string."},
      {u"{\"fn\": \"effectiveFlags\", \"flavor\": \"pcre2\"}",
       "The core function “effectiveFlags” needs “selected” as a string."},
      {u"{\"fn\": \"effectiveFlags\", \"flavor\": \"PCRE2\", \"selected\": \"g\"}",
       "“PCRE2” is not a flavor id."},
      {u"{\"fn\": \"isFlavorId\"}", "The core function “isFlavorId” needs “value”."},
      {u"{\"fn\": \"decodeReplacementEscapes\", \"text\": null}",
       "The core function “decodeReplacementEscapes” needs “text” as a string."},
      {u"{\"fn\": \"replacementEscapes\"}",
       "The core function “replacementEscapes” needs “text” as a string."},
      {u"{\"fn\": \"webEngineName\"}",
       "The core function “webEngineName” needs “userAgent” as a string."},
      {uR"({"fn":"readReplacement","flavor":"go","template":"$1"})",
       "The core function “readReplacement” needs “groups” or “pattern”."},
      {uR"({"fn":"readReplacement","flavor":"go","template":"$1","groups":[{"name":"x"}]})",
       "The core function “readReplacement” needs “groups” as a list of {number, name?}."},
      {uR"({"fn":"readReplacement","flavor":"go","template":"$1","groups":[{"number":1e300}]})",
       "The core function “readReplacement” needs “groups” as a list of {number, name?}."},
      {uR"J({"fn":"readReplacement","flavor":"go","pattern":"(a)"})J",
       "The core function “readReplacement” needs “template” as a string."},
  };
  // Each failure message carries the request text, so a mismatch names the case that produced it.
  for (const auto& c : kCases) EXPECT_EQ(CallError(c.request), c.error) << Utf16ToUtf8(c.request);
}

// The catalogue has 32 flavors and a menu order of the same length that ends with vbscript.
// Optional members must be absent rather than null, which the nullptr checks below rely on.
TEST(CallCore, CatalogueCarriesEveryFieldThePageUses) {
  const Value catalogue = CallOk(u"{\"fn\":\"catalogue\"}");
  const Value* flavors = catalogue.Find(u"flavors");
  const Value* menu_order = catalogue.Find(u"menuOrder");
  ASSERT_TRUE(flavors != nullptr && flavors->is_array());
  ASSERT_TRUE(menu_order != nullptr && menu_order->is_array());
  ASSERT_EQ(flavors->as_array().size(), 32u);
  ASSERT_EQ(menu_order->as_array().size(), 32u);
  EXPECT_EQ(menu_order->as_array().back().as_string(), u"vbscript");

  // An unknown id records a failure and returns a static empty Value, so the lambda can return a
  // reference on every path.
  auto find = [&](std::u16string_view id) -> const Value& {
    for (const Value& flavor : flavors->as_array()) {
      if (flavor.Find(u"id")->as_string() == id) return flavor;
    }
    ADD_FAILURE() << "no flavor " << Utf16ToUtf8(id);
    static const Value none;
    return none;
  };

  // A plain flavor: optional members absent, not null.
  const Value& pcre2 = find(u"pcre2");
  // Flags are [letter, description] pairs in a fixed order: g comes first and J is at index 7.
  EXPECT_EQ(json::Serialize(*pcre2.Find(u"flags")->as_array().begin()),
            u"[\"g\",\"find all matches\"]");
  EXPECT_EQ(pcre2.Find(u"flags")->as_array()[7].as_array()[0].as_string(), u"J");
  EXPECT_TRUE(pcre2.Find(u"debugger")->as_bool());
  EXPECT_EQ(pcre2.Find(u"engine"), nullptr);
  EXPECT_EQ(pcre2.Find(u"pomsky"), nullptr);
  EXPECT_EQ(pcre2.Find(u"legacy"), nullptr);
  EXPECT_EQ(json::Serialize(*pcre2.Find(u"family")), u"[\"pcre2\"]");
  EXPECT_EQ(pcre2.Find(u"runFlavor")->as_string(), u"pcre2");
  EXPECT_EQ(pcre2.Find(u"menuSortKey")->as_string(), u"pcre2");
  EXPECT_EQ(pcre2.Find(u"engineCheckName")->as_string(), u"PHP’s PCRE2");

  // A Pomsky flavor: engine and target present, no check name, non-ASCII label.
  const Value& pomsky = find(u"pomsky-dotnet");
  // A Pomsky flavor runs as its target (dotnet), sorts under "pomsky", has no engineCheckName and
  // takes its target's flag list exactly.
  EXPECT_EQ(pomsky.Find(u"label")->as_string(), u"Pomsky → .NET");
  EXPECT_EQ(json::Serialize(*pomsky.Find(u"engine")),
            u"{\"id\":\"pomsky\",\"label\":\"Pomsky\",\"dialect\":\".NET\"}");
  EXPECT_EQ(json::Serialize(*pomsky.Find(u"pomsky")), u"{\"target\":\"dotnet\"}");
  EXPECT_EQ(pomsky.Find(u"runFlavor")->as_string(), u"dotnet");
  EXPECT_EQ(pomsky.Find(u"menuSortKey")->as_string(), u"pomsky");
  EXPECT_EQ(pomsky.Find(u"engineCheckName"), nullptr);
  EXPECT_EQ(json::Serialize(*pomsky.Find(u"flags")), json::Serialize(*find(u"dotnet").Find(u"flags")));

  EXPECT_TRUE(find(u"vbscript").Find(u"legacy")->as_bool());
  // cpp-grep's family lists six ids, against one for pcre2.
  EXPECT_EQ(find(u"cpp-grep").Find(u"family")->as_array().size(), 6u);
}

// Answers are compared as serialized text, so member order and number formatting count. For
// example, posix-ere keeps only "gim" of "gimsx", and pcre2 drops é from "Jgié" and gives the rest
// back as "giJ" rather than in the order selected.
TEST(CallCore, AnswersEachFunction) {
  const struct {
    std::u16string_view request;
    std::u16string_view value;  // serialized
  } kCases[] = {
      {uR"({"fn":"effectiveFlags","flavor":"posix-ere","selected":"gimsx"})", uR"("gim")"},
      {uR"({"fn":"effectiveFlags","flavor":"pcre2","selected":"Jgi\u00e9"})", uR"("giJ")"},
      {uR"({"fn":"isFlavorId","value":"pcre2"})", u"true"},
      {uR"({"fn":"isFlavorId","value":"PCRE2"})", u"false"},
      {uR"({"fn":"isFlavorId","value":7})", u"false"},
      {uR"({"fn":"isFlavorId","value":null})", u"false"},
      {uR"({"fn":"decodeReplacementEscapes","text":"\\t\ud800\\u{1F600}"})",
       u"\"\\t\\ud800\U0001F600\""},
      {uR"({"fn":"replacementEscapes","text":"a\\x24&"})",
       uR"([{"start":1,"end":5,"value":"$","name":"character U+0024"}])"},
      {uR"({"fn":"replacementEscapes","text":"plain"})", u"[]"},
      {uR"({"fn":"webEngineName","userAgent":"Mozilla/5.0 AppleWebKit/605.1.15"})",
       uR"("JavaScriptCore")"},
      {uR"({"fn":"webEngineName","userAgent":"curl/8"})", u"null"},
      {uR"J({"fn":"patternSummary","flavor":"pcre2","pattern":"(?i)(?m)(?<y>a)(b)"})J",
       uR"J({"groups":[{"number":1,"name":"y"},{"number":2}],"leadingModes":{"letters":"im","source":"(?i)(?m)"}})J"},
      {uR"J({"fn":"patternSummary","flavor":"javascript","pattern":"a(?i)b","flags":"g"})J",
       uR"J({"groups":[],"leadingModes":{"letters":"","source":""}})J"},
      // Groups from the pattern, read as the flavor reads it…
      {uR"J({"fn":"readReplacement","flavor":"javascript","template":"$1$<y>$2","pattern":"(?<y>a)"})J",
       uR"J([{"kind":"group","start":0,"end":2,"group":{"number":1,"name":"y"}},)J"
       uR"J({"kind":"group","start":2,"end":6,"group":{"number":1,"name":"y"},"byName":true},)J"
       uR"J({"kind":"literal-ref","start":6,"end":8,"value":"$2","reason":"no-group"}])J"},
      // … or as the page already holds them; the escapes switch reaches the reader.
      {uR"J({"fn":"readReplacement","flavor":"pcre2","template":"\\n$2","escapes":true,"groups":[{"number":2}]})J",
       uR"J([{"kind":"escape","start":0,"end":2,"value":"\n","name":"line feed"},)J"
       uR"J({"kind":"group","start":2,"end":4,"group":{"number":2}}])J"},
      {uR"J({"fn":"railroadDiagram","flavor":"pcre2","pattern":"","width":600})J",
       uR"J({"svg":"","width":0,"height":0})J"},
  };
  // Each request is sent through CallOk, so a refused request fails here before its value is
  // compared.
  for (const auto& c : kCases) {
    EXPECT_EQ(json::Serialize(CallOk(c.request)), c.value) << Utf16ToUtf8(c.request);
  }
}

// The answer as the page reads it: raw units, lone surrogates escaped.
TEST(CallCore, AnswerTextKeepsLoneSurrogates) {
  EXPECT_EQ(CallCore(uR"({"fn":"decodeReplacementEscapes","text":"\udc00\\n"})"),
            uR"({"ok":true,"value":"\udc00\n"})");
}

}  // namespace
}  // namespace qx
