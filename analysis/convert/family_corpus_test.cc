// The family core over the readers' fuzz corpus, between every pair of family
// flavors: no input may crash it, a note is never given twice, and a pattern
// that read cleanly and converted without a `lost` note must read cleanly in
// the target too.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include "analysis/convert/family_test_support.h"
#include "analysis/tree/parse_pattern.h"

namespace qx::convert::testing {
namespace {

constexpr catalogue::Flavor kFamily[] = {
    catalogue::Flavor::kJavascript, catalogue::Flavor::kPcre2,    catalogue::Flavor::kPython,
    catalogue::Flavor::kDotnet,     catalogue::Flavor::kJava,     catalogue::Flavor::kIcu,
    catalogue::Flavor::kGo,         catalogue::Flavor::kRe2,      catalogue::Flavor::kRust,
    catalogue::Flavor::kPosixEre,   catalogue::Flavor::kPosixBre,
};

// The corpus file as the fuzz target reads it: a flavor byte, a flags byte,
// then UTF-16 units. Only the units are used here.
std::u16string PatternOf(const std::vector<std::uint8_t>& bytes) {
  std::u16string pattern;
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
    pattern.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
  }
  return pattern;
}

// Some readers take a backwards range like [z-a], a reference to a group
// that is not there, or a group name that is no identifier without an error
// mark, though the engines refuse them
// (or read the reference as something else); such a source is not a clean one.
bool ReaderLenient(const tree::ParsedPattern& parsed) {
  std::vector<const tree::PatternNode*> stack{&parsed.root};
  while (!stack.empty()) {
    const tree::PatternNode* node = stack.back();
    stack.pop_back();
    if (node->type == tree::NodeType::kRange && node->children.size() == 2 &&
        node->children[0].text > node->children[1].text) {
      return true;
    }
    if (node->type == tree::NodeType::kGroup && node->name &&
        node->name->find_first_not_of(u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") !=
            std::u16string::npos) {
      return true;
    }
    if (node->type == tree::NodeType::kBackref && node->number &&
        (parsed.groups.empty() || *node->number > parsed.groups.back().number)) {
      return true;
    }
    for (const tree::PatternNode& child : node->children) stack.push_back(&child);
  }
  return false;
}

TEST(FamilyCorpus, EveryPairKeepsItsPromises) {
  const std::filesystem::path corpus = QX_FUZZ_CORPUS;
  std::vector<std::u16string> patterns;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    std::ifstream file(entry.path(), std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    patterns.push_back(PatternOf(bytes));
  }
  // A few of the constructs the corpus may lack, so every pair sees them.
  for (const char* extra : {
           "(?<y>\\d{4})-(\\d\\d)\\k<y>", "(?i)a(?x: b )[^\\W\\d]+?\\b$", "(?:ab)+(c)\\1",
           "[[:alpha:]][a-z&&[^b]]\\p{Lu}\\h\\R\\N", "\\Aa++\\Z|x{2,5}?", "(?m)^a$|\\Gb\\Kc", "[\\]\\[\\-^]+[-a][a-]",
           "\\x{263A}\\u263A\\t\\n\\r\\f\\v\\e\\a\\0\\cA", "(?P<n>a)(?P=n)(?(n)b|c)", "(?=a)(?!b)(?<=c)(?<!d)(?>e)",
           "a*?b+?c??d{2}?e{2,}?f{2,3}?", "a*+b++c?+d{2,3}+", "[\\d\\D][\\w\\W][\\s\\S]\\d\\D\\w\\W\\s\\S",
           "\\p{Greek}\\P{L}\\p{Script=Latin}\\pL\\p{^Lu}", "(?i:a)(?-i:b)(?s-m:.)(?x:  c d )", "a{,3}b{3,}c{3}",
           "[[:^alpha:]][[:digit:][:space:]]", "(a)|(?<n>b)\\2\\1\\k<n>\\g{-1}", "\\b\\B\\<\\>\\A\\z\\Z$^",
           "(?#comment)a # tail", "a.b\\.c\\\\d", "\\Qa.b*c\\E+", "(?|(a)|(b))(?R)(?1)", "(*SKIP)(*FAIL)|x",
           "[😀-😃]😀+\\x{1F600}", "(?u:\\w)(?-u:\\w)(?a:\\w)", "[\\p{L}--[a-z]][\\w&&\\d][\\w~~a]", "(?x) a\\ b [ ] \\# ",
           "\\N{LATIN SMALL LETTER A}\\x41\\101\\o{101}", "(?(DEFINE)(?<d>\\d))(?&d)", "(?<a-b>x)(?<c>)"}) {
    patterns.push_back(Utf8ToUtf16(extra));
  }
  ASSERT_GT(patterns.size(), 5u) << "no corpus in " << corpus;
  int unclean = 0;
  for (const std::u16string& pattern : patterns) {
    for (const char* flags : {"g", "gimsx"}) {
      for (catalogue::Flavor from : kFamily) {
        const std::string from_flags = catalogue::EffectiveFlags(from, flags);
        const tree::ParsedPattern parsed = tree::ParsePattern(from, pattern, AsciiToUtf16(from_flags));
        const bool clean = tree::TreeParsesCleanly(parsed.root) && !ReaderLenient(parsed);
        for (catalogue::Flavor to : kFamily) {
          if (from == to) continue;
          ConversionInput input;
          input.pattern = pattern;
          input.flags = flags;
          const Conversion c = ConvertFamily(input, from, to);
          std::set<std::u16string> seen;
          bool lost = false;
          for (const ConversionNote& note : c.notes) {
            EXPECT_TRUE(seen.insert(note.message).second) << "twice: " << Utf8(note.message);
            lost = lost || note.severity == NoteSeverity::kLost;
          }
          if (clean && !lost && !tree::ParsesCleanly(to, c.pattern, AsciiToUtf16(c.flags))) {
            ADD_FAILURE() << catalogue::Info(from).id << " → " << catalogue::Info(to).id << " /" << flags << ": "
                          << Utf8(pattern).substr(0, 200) << "\n  wrote " << Utf8(c.pattern).substr(0, 200)
                          << " /" << c.flags;
            if (++unclean > 30) return;
          }
        }
      }
    }
  }
}

// Long patterns of one construct repeated, between pairs that write each
// construct differently: every part is written, and none of the per-part
// look-ups (groups for references, leading switches, notes seen) walks the
// whole pattern again.
TEST(FamilyCorpus, LongPatternsConvertWhole) {
  auto repeat = [](std::string_view part, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += part;
    return out;
  };
  std::string references = repeat("(a)", 3000);
  for (int i = 0; i < 20000; ++i) references += "\\" + std::to_string(i % 3000 + 1);
  struct Long {
    const char* from;
    const char* to;
    std::string pattern;
    std::size_t min_length;  // of the converted pattern
  };
  const std::vector<Long> cases = {
      {"pcre2", "posix-bre", references, references.size()},
      {"dotnet", "python", references, references.size()},
      {"pcre2", "javascript", repeat("(?i)a", 20000), 20000},
      {"pcre2", "javascript", repeat("\\x{1}", 20000), 20000 * 4},
      {"javascript", "posix-ere", repeat("[a-z\\d]*?", 20000), 20000 * 10},
      {"posix-ere", "dotnet", repeat("\\W\\<a", 20000), 20000 * 8},
  };
  for (const Long& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " → " + c.to + ": " + c.pattern.substr(0, 20));
    const Conversion converted = Family(c.from, c.to, c.pattern.c_str(), "m");
    EXPECT_GE(converted.pattern.size(), c.min_length);
    EXPECT_LT(converted.notes.size(), 40u);
  }
}

}  // namespace
}  // namespace qx::convert::testing
