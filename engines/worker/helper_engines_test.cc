// The engines in helper programs, through the real quilvex-worker: it finds
// them in the engines folder beside it, names their real versions, and runs
// and compiles with them.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "base/json.h"
#include "base/utf16.h"
#include "engines/catalogue/catalogue.h"
#include "engines/worker/worker_test_support.h"

namespace qx::worker {
namespace {

// Runs the command through the shell and returns its standard output without trailing newlines; if
// popen fails the result is empty.
std::string CommandOutput(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    ::pclose(pipe);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// The version Cargo.lock pins for `crate`.
std::string LockedVersion(const std::string& crate) {
  // Finds a name line followed directly by its version line. The closing quote after the crate
  // name means "regex" never matches "regex-syntax". The first such entry wins, and an empty
  // string means the crate is not in the lock file.
  std::ifstream lock(QX_TEST_CARGO_LOCK);
  std::stringstream text;
  text << lock.rdbuf();
  const std::string header = "name = \"" + crate + "\"\nversion = \"";
  const std::string all = text.str();
  const std::size_t at = all.find(header);
  if (at == std::string::npos) return "";
  const std::size_t from = at + header.size();
  return all.substr(from, all.find('"', from) - from);
}

// Each test gets a fresh worker; SetUp stops the test with the start error if the worker did not
// start.
class HelperEngines : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(worker_.process()) << worker_.start_error(); }

  // A missing or unparsable message fails the test but returns a null Value, so callers that keep
  // going read null instead of crashing on an empty optional.
  json::Value Next() {
    std::optional<std::string> message = worker_.Next();
    EXPECT_TRUE(message) << "no answer from the worker";
    Result<json::Value> parsed = json::ParseUtf8(message.value_or("null"));
    EXPECT_TRUE(parsed.ok());
    return parsed.ok() ? std::move(parsed).value() : json::Value();
  }

  CollectedWorker worker_;
};

// Asks for the engine list and builds a map from each flavor id to the version of the engine that
// serves it.
TEST_F(HelperEngines, NameTheVersionsThatRun) {
  worker_.process()->Post(R"({"id":7,"engines":true})");
  const json::Value answer = Next();
  std::map<std::string, std::string> versions;
  for (const json::Value& engine : answer.Find(u"engines")->as_array()) {
    for (const json::Value& flavor : engine.Find(u"flavors")->as_array()) {
      versions[Utf16ToUtf8(flavor.as_string())] = Utf16ToUtf8(engine.Find(u"version")->as_string());
    }
  }
  // GOTOOLCHAIN=local makes the go command report the installed toolchain; GOVERSION starts with
  // "go", which is stripped before comparing.
  const std::string go = CommandOutput("GOTOOLCHAIN=local " QX_TEST_GO " env GOVERSION");
  ASSERT_EQ(go.rfind("go", 0), 0u) << go;
  EXPECT_EQ(versions["go"], go.substr(2));
  EXPECT_EQ(versions["rust"], LockedVersion("regex"));
  // The pomsky-javascript flavor reports the version of the pomsky crate, not of a regex engine.
  EXPECT_EQ(versions["pomsky-javascript"], LockedVersion("pomsky"));
  // javascript outside the page runs in node's V8, and says which node.
  EXPECT_EQ(versions["javascript"], "node " + CommandOutput("/usr/bin/node --version").substr(1));
  // Rebuilds the label the page shows, the engine's name followed by its version in parentheses,
  // for whichever engine serves javascript.
  std::string javascript_engine;
  for (const json::Value& engine : answer.Find(u"engines")->as_array()) {
    for (const json::Value& flavor : engine.Find(u"flavors")->as_array()) {
      if (flavor.as_string() == u"javascript") {
        javascript_engine = Utf16ToUtf8(engine.Find(u"name")->as_string()) + " (" + versions["javascript"] + ")";
      }
    }
  }
  EXPECT_EQ(javascript_engine, "JavaScript · V8 (" + versions["javascript"] + ")");
  EXPECT_FALSE(versions["rust"].empty());
  // The titles name the series that runs (Go 1.26, the crate's 1.13), and the
  // page writes the full version in its place.
  for (const auto& [flavor, id] : {std::pair{catalogue::Flavor::kGo, "go"}, std::pair{catalogue::Flavor::kRust, "rust"}}) {
    const std::optional<std::string_view> written = catalogue::TitleVersion(flavor);
    ASSERT_TRUE(written) << id;
    EXPECT_EQ(versions[id].rfind(std::string(*written) + ".", 0), 0u) << id << " runs " << versions[id];
    EXPECT_NE(catalogue::TitleWithVersion(flavor, versions[id]).find(versions[id]), std::string::npos) << id;
  }
}

// In "éx 😀 ax" the é is unit 0 and x unit 1, the emoji takes units 3–4, and a and x are units 6–7.
// Byte or code point offsets would differ after é and after the emoji.
TEST_F(HelperEngines, GoAndRustFindAndReplaceWithUtf16Offsets) {
  for (const char* flavor : {"go", "rust"}) {
    worker_.process()->Post(std::string(R"({"id":1,"flavor":")") + flavor +
                            R"(","source":"(?P<w>\\w)x","flags":"g","text":"éx 😀 ax","replacement":"[${w}]"})");
    // First use of a flavor makes the worker send loading and then loaded before the result.
    EXPECT_EQ(json::SerializeUtf8(Next()), R"({"id":1,"loading":")" + std::string(flavor) + R"("})");
    EXPECT_EQ(json::SerializeUtf8(Next()), R"({"id":1,"loaded":true})");
    const json::Value result = Next();
    ASSERT_TRUE(result.Find(u"ok")->as_bool()) << flavor << ": " << json::SerializeUtf8(result);
    // Go's \w is ASCII: é is no word character there; the crate's \w is Unicode.
    const std::string expected_matches =
        std::string(flavor) == "go"
            ? R"([{"start":6,"end":8,"groups":[{"index":1,"name":"w","start":6,"end":7}]}])"
            : R"([{"start":0,"end":2,"groups":[{"index":1,"name":"w","start":0,"end":1}]},)"
              R"({"start":6,"end":8,"groups":[{"index":1,"name":"w","start":6,"end":7}]}])";
    EXPECT_EQ(json::SerializeUtf8(*result.Find(u"matches")), expected_matches) << flavor;
    const std::u16string replaced = result.Find(u"replaced")->Find(u"text")->as_string();
    // Go leaves "éx" alone because its \w misses é, while Rust wraps the é as well.
    EXPECT_EQ(Utf16ToUtf8(replaced), std::string(flavor) == "go" ? "éx 😀 [a]" : "[é] 😀 [a]") << flavor;
  }
}

TEST_F(HelperEngines, CompilesPomskyWithUtf16Spans) {
  // A compile without errors answers with the regex and an empty diagnostics list; the raw string
  // uses )x" delimiters because the JSON contains )".
  worker_.process()->Post(R"x({"id":3,"pomsky":"'😀' | :n(['0'-'9'])","target":"javascript"})x");
  EXPECT_EQ(json::SerializeUtf8(Next()),
            R"x({"id":3,"pomsky":{"regex":"\\u{1F600}|(?<n>[0-9])","diagnostics":[]}})x");

  // The unknown variable x is at byte 9, and at unit 7: the emoji is four
  // bytes and two units.
  worker_.process()->Post(R"({"id":4,"pomsky":"'😀' | x","target":"rust"})");
  const json::Value failed = Next();
  const json::Value& compiled = *failed.Find(u"pomsky");
  EXPECT_TRUE(compiled.Find(u"regex")->is_null());
  const json::Value& first = compiled.Find(u"diagnostics")->as_array().at(0);
  EXPECT_TRUE(first.Find(u"error")->as_bool());
  EXPECT_EQ(first.Find(u"start")->as_number(), 7);
  EXPECT_EQ(first.Find(u"end")->as_number(), 8);

  // A target Pomsky does not serve gets a null regex and an error message, not diagnostics.
  worker_.process()->Post(R"({"id":5,"pomsky":"'a'","target":"go"})");
  EXPECT_EQ(json::SerializeUtf8(Next()),
            R"x({"id":5,"pomsky":null,"error":"Pomsky doesn’t compile to go"})x");
}

}  // namespace
}  // namespace qx::worker

namespace qx::worker {
namespace {

// Every engine that counts in its own units (UTF-8 bytes, code points) must
// answer in UTF-16 units at each encoding boundary: an "x" after U+007F,
// U+0080, U+07FF, U+0800, U+FFFF, a pair and a lone surrogate.
TEST_F(HelperEngines, EveryEngineAnswersInUtf16UnitsAtEachEncodingBoundary) {
  // One character of each encoding size: 1 unit for each BMP character and the lone surrogate, 2
  // for the pair.
  const std::u16string characters[] = {u"\u007f", u"\u0080", u"\u07ff", u"\u0800", u"\uffff",
                                       u"\U0001F600", std::u16string{0xD800}};
  std::u16string text;
  std::vector<double> expected;
  // Each x's expected start is the text's length right after its character: 1, 3, 5, 7, 9, 12 (the
  // pair adds two units) and 14.
  for (const std::u16string& character : characters) {
    text += character;
    expected.push_back(static_cast<double>(text.size()));
    text += u"x";
  }
  const char* flavors[] = {"go", "re2", "rust", "python", "ruby", "perl", "lua", "vim",
                           "posix-ere", "cpp-ecmascript", "icu", "java", "dotnet", "pcre2"};
  // Each request gets its own id, starting at 101, so answers from different flavors cannot be
  // mistaken for one another.
  double id = 100;
  for (const char* flavor : flavors) {
    json::Object request{{u"id", json::Value(++id)},        {u"flavor", json::Value(Utf8ToUtf16(flavor))},
                         {u"source", json::Value(u"x")},    {u"flags", json::Value(u"g")},
                         {u"text", json::Value(text)}};
    worker_.process()->Post(json::SerializeUtf8(json::Value(std::move(request))));
    json::Value answer;
    // Skips loading and loaded messages until one carries "ok"; a null from a failed read also
    // ends the loop and then fails the next check.
    do answer = Next();
    while (answer.is_object() && answer.Find(u"ok") == nullptr);
    ASSERT_TRUE(answer.is_object()) << flavor;
    const json::Value* matches = answer.Find(u"matches");
    ASSERT_NE(matches, nullptr) << flavor << ": " << json::SerializeUtf8(answer);
    std::vector<double> starts;
    for (const json::Value& match : matches->as_array()) starts.push_back(match.Find(u"start")->as_number());
    EXPECT_EQ(starts, expected) << flavor;
  }
}

}  // namespace
}  // namespace qx::worker
