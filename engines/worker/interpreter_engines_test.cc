// The engines that run in the system's interpreters (Ruby, Perl, Vim), through the real
// quilvex-worker: each loads on first use, names the interpreter's own
// version, finds and replaces around "é" and an emoji in UTF-16 offsets.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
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

// Each test gets a fresh worker; SetUp stops the test with the start error if the worker did not
// start.
class InterpreterEngines : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(worker_.process()) << worker_.start_error(); }

  json::Value Next() {
    std::optional<std::string> message = worker_.Next();
    EXPECT_TRUE(message) << "no answer from the worker";
    Result<json::Value> parsed = json::ParseUtf8(message.value_or("null"));
    EXPECT_TRUE(parsed.ok());
    return parsed.ok() ? std::move(parsed).value() : json::Value();
  }

  CollectedWorker worker_;
};

// Builds a map from flavor id to the version the worker reports, then compares each entry with
// what the interpreter itself prints.
TEST_F(InterpreterEngines, NameTheVersionsThatRun) {
  worker_.process()->Post(R"({"id":7,"engines":true})");
  const json::Value answer = Next();
  std::map<std::string, std::string> versions;
  for (const json::Value& engine : answer.Find(u"engines")->as_array()) {
    for (const json::Value& flavor : engine.Find(u"flavors")->as_array()) {
      versions[Utf16ToUtf8(flavor.as_string())] = Utf16ToUtf8(engine.Find(u"version")->as_string());
    }
  }
  // For each engine, a command that asks the system's interpreter for its own version, in the same
  // form the worker reports it.
  const struct {
    catalogue::Flavor flavor;
    const char* id;
    const char* asked;
  } kEngines[] = {
      {catalogue::Flavor::kRuby, "ruby", "/usr/bin/ruby --disable-gems -e 'print RUBY_VERSION'"},
      {catalogue::Flavor::kPerl, "perl", "/usr/bin/perl -e 'printf q{%vd}, $^V'"},
      {catalogue::Flavor::kVim, "vim",
       "/usr/bin/vim -u NONE -i NONE -N -n -es -c \"call writefile([printf('%d.%d.%s', v:version / 100, "
       "v:version % 100, matchstr(execute('version'), 'Included patches: 1-\\zs\\d\\+'))], '/dev/stdout')\" -c 'qa!'"},
  };
  for (const auto& e : kEngines) {
    const std::string runs = CommandOutput(e.asked);
    // Empty output means the interpreter is missing or the command failed, and the comparison
    // below would be meaningless.
    ASSERT_FALSE(runs.empty()) << e.id;
    EXPECT_EQ(versions[e.id], runs) << e.id;
    // A title that names a version names the series that runs; the page
    // writes the full version in its place. Vim's title names none.
    const std::optional<std::string_view> written = catalogue::TitleVersion(e.flavor);
    // With no version in the title, TitleWithVersion must give back the plain catalogue title.
    if (!written) {
      EXPECT_EQ(catalogue::TitleWithVersion(e.flavor, runs), catalogue::Info(e.flavor).title) << e.id;
      continue;
    }
    // The running version must start with the title's series followed by a dot.
    EXPECT_EQ(runs.rfind(std::string(*written) + ".", 0), 0u) << e.id << " runs " << runs;
    EXPECT_NE(catalogue::TitleWithVersion(e.flavor, runs).find(runs), std::string::npos) << e.id;
  }
}

// Source and replacement are pasted into a JSON string as they are, so each backslash is written
// twice to reach the engine as one.
TEST_F(InterpreterEngines, FindAndReplaceWithUtf16Offsets) {
  const struct {
    const char* flavor;
    const char* source;
    const char* replacement;
    const char* matches;
    const char* replaced;
  } kCases[] = {
      {"ruby", R"((?<w>\\p{L})x)", R"([\\k<w>])",
       R"([{"start":0,"end":2,"groups":[{"index":1,"name":"w","start":0,"end":1}]},)"
       R"({"start":6,"end":8,"groups":[{"index":1,"name":"w","start":6,"end":7}]}])",
       "[é] 😀 [a]"},
      {"perl", R"((?<w>\\w)x)", R"([\\u$+{w}])",
       R"([{"start":0,"end":2,"groups":[{"index":1,"name":"w","start":0,"end":1}]},)"
       R"({"start":6,"end":8,"groups":[{"index":1,"name":"w","start":6,"end":7}]}])",
       "[É] 😀 [A]"},
      {"vim", R"(\\(\\k\\)x)", R"([\\u\\1])",
       R"([{"start":0,"end":2,"groups":[{"index":1,"start":0,"end":1}]},)"
       R"({"start":6,"end":8,"groups":[{"index":1,"start":6,"end":7}]}])",
       "[É] 😀 [A]"},
  };
  // Each case uses the next id, and each flavor is used for the first time here, so the loading
  // and loaded messages come first.
  int id = 1;
  for (const auto& c : kCases) {
    worker_.process()->Post(std::string(R"({"id":)") + std::to_string(id) + R"(,"flavor":")" + c.flavor +
                            R"(","source":")" + c.source + R"(","flags":"g","text":"éx 😀 ax","replacement":")" +
                            c.replacement + R"("})");
    EXPECT_EQ(json::SerializeUtf8(Next()), R"({"id":)" + std::to_string(id) + R"(,"loading":")" + c.flavor + R"("})");
    EXPECT_EQ(json::SerializeUtf8(Next()), R"({"id":)" + std::to_string(id) + R"(,"loaded":true})");
    const json::Value result = Next();
    ASSERT_TRUE(result.Find(u"ok")->as_bool()) << c.flavor << ": " << json::SerializeUtf8(result);
    EXPECT_EQ(json::SerializeUtf8(*result.Find(u"matches")), c.matches) << c.flavor;
    EXPECT_EQ(Utf16ToUtf8(result.Find(u"replaced")->Find(u"text")->as_string()), c.replaced) << c.flavor;
    ++id;
  }
}

}  // namespace
}  // namespace qx::worker
