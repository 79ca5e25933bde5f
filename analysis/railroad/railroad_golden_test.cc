// Whole diagrams, one per kind of construct, compared byte for byte with the
// SVG files in testing/. Run with QX_UPDATE_GOLDEN=1 to write them anew, then
// read the differences before committing them.
//
// Laid out without titles, so rewording the explanation leaves them alone.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "analysis/railroad/railroad_api.h"
#include "base/json.h"
#include "base/utf16.h"

namespace qx::railroad {
namespace {

// One recorded diagram: the request's flavor, flags, pattern and width, plus the file name the
// output is compared with.
struct GoldenCase {
  const char* name;  // the file testing/{name}.svg
  const char* flavor;
  const char* flags;
  const char* pattern;
  // At 0 the request gets no width field, so the layout is unbounded; only the wrapped case uses a
  // width.
  double width;  // 0: unbounded
};

// Each name must be unique, because it names the file. Two cases sharing a name would overwrite
// each other when updating and be compared with the same file.
constexpr GoldenCase kGoldens[] = {
    {"sequence", "pcre2", "", "abc", 0},
    {"sequence_parts", "pcre2", "", "a b\\d.x", 0},
    {"alternation", "pcre2", "", "cat|horse|", 0},
    {"optional", "pcre2", "", "a?", 0},
    {"star", "pcre2", "", "a*", 0},
    {"plus", "pcre2", "", "ab+", 0},
    {"lazy_range", "pcre2", "", "a{2,5}?", 0},
    {"possessive", "pcre2", "", "a{3,}+", 0},
    {"never", "pcre2", "", "a{0}", 0},
    {"noncapture", "pcre2", "", "(?:ab)", 0},
    {"capture", "pcre2", "", "(ab)", 0},
    {"named", "pcre2", "", "(?<year>\\d{4})", 0},
    {"lookarounds", "pcre2", "", "(?=a)(?!b)(?<=c)(?<!d)", 0},
    {"atomic", "pcre2", "", "(?>a+)", 0},
    {"empty_group", "pcre2", "", "()", 0},
    {"nested_loop", "pcre2", "", "((a|b)c)*", 0},
    {"classes", "pcre2", "", "[a-z\\d[:alpha:]][^\"&<>]\\p{Lu}\\W", 0},
    {"anchors", "pcre2", "", "^\\bword\\B$\\A\\z", 0},
    {"anchors_multiline", "pcre2", "m", "^a$", 0},
    {"backrefs", "pcre2", "", "(a)\\1(?<n>b)\\k<n>(?R)(?1)", 0},
    {"verbs_and_modes", "pcre2", "", "(*SKIP)(?i)a(*MARK:x)", 0},
    {"wrapped", "pcre2", "", "\\d+-\\d+-(?:abc|def)-[a-z]+-\\w+-\\s*-x{2,3}", 300},
    {"error", "pcre2", "", "a\\", 0},
    {"vim_optional_sequence", "vim", "", "fo\\%[obar]\\&f", 0},
    {"lua_balanced_frontier", "lua", "", "%b()%f[%w]x", 0},
};

std::filesystem::path GoldenPath(const GoldenCase& golden) {
  // QX_RAILROAD_GOLDEN_DIR must be defined when this test is compiled.
  return std::filesystem::path(QX_RAILROAD_GOLDEN_DIR) / (std::string(golden.name) + ".svg");
}

// Titles are off. A failed request is turned into "error: " plus its message, so a failure is
// itself compared with the recorded file. On success a newline is added after the svg.
std::string Draw(const GoldenCase& golden) {
  json::Value request = json::Object();
  request.Set(u"flavor", Utf8ToUtf16(golden.flavor));
  request.Set(u"pattern", Utf8ToUtf16(golden.pattern));
  request.Set(u"flags", Utf8ToUtf16(golden.flags));
  if (golden.width > 0) request.Set(u"width", golden.width);
  request.Set(u"titles", false);
  Result<json::Value> answer = RailroadDiagramFn(request);
  if (!answer.ok()) return "error: " + answer.error().message;
  // Relies on a successful answer always holding an svg string.
  return Utf16ToUtf8(answer.value().Find(u"svg")->as_string()) + "\n";
}

TEST(RailroadGolden, EachConstructDrawsAsRecorded) {
  const char* update = std::getenv("QX_UPDATE_GOLDEN");
  // Only the exact value "1" turns on updating; any other value compares as usual.
  const bool updating = update != nullptr && std::string(update) == "1";
  for (const GoldenCase& golden : kGoldens) {
    SCOPED_TRACE(golden.name);
    const std::string drawn = Draw(golden);
    const std::filesystem::path path = GoldenPath(golden);
    if (updating) {
      // In update mode the file is written and nothing is compared, so the test passes whatever is
      // drawn.
      std::ofstream(path, std::ios::binary) << drawn;
      continue;
    }
    std::ifstream file(path, std::ios::binary);
    // ASSERT ends the whole test at the first missing file, so cases after it go unchecked in that
    // run.
    ASSERT_TRUE(file) << "no golden file " << path << " (run with QX_UPDATE_GOLDEN=1)";
    std::stringstream recorded;
    recorded << file.rdbuf();
    // The pattern is added to the failure message, next to the case name from SCOPED_TRACE.
    EXPECT_EQ(drawn, recorded.str()) << golden.pattern;
  }
}

}  // namespace
}  // namespace qx::railroad
