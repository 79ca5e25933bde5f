// The explanation's shape: rows, spans, badges and marks, the JSON the page
// receives, and depth.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "analysis/core_api.h"
#include "analysis/explain/explain_json.h"
#include "analysis/explain/explain_pattern.h"
#include "analysis/explain/phrases.h"
#include "analysis/explain/testing/explain_cases.h"
#include "base/json.h"

namespace qx::explain {
namespace {

using catalogue::Flavor;

// Each line of `TextOf` reads "[badge glyph] label @start-end", indented two spaces per level. The
// quantified literal spans 0-2 and its quantifier row only 1-2.
TEST(ExplainPattern, AQuantifiedCharacterIsOneRowWithTheQuantifierBelow) {
  const std::vector<ExplainItem> items = Explain(Flavor::kJavascript, "", "a+");
  EXPECT_EQ(TextOf(items),
            "[literal] Match the character “a” literally (case sensitive)  @0-2\n"
            "  [quantifier `+`] Between one and unlimited times, as many times as possible, giving back as "
            "needed (greedy)  @1-2\n");
}

// Both flavors are checked, since Vim takes its own path through the shorthand and quantifier
// code.
TEST(ExplainPattern, AnEmptyPatternHasNoRows) {
  EXPECT_TRUE(Explain(Flavor::kPcre2, "", "").empty());
  EXPECT_TRUE(Explain(Flavor::kVim, "", "").empty());
}

TEST(ExplainPattern, TheSpecimenSentences) {
  // Each case gives flavor, flags, pattern, a dotted path to one row and the label expected there.
  // "0.0" is the first child of the first row, so for \d{3} path 0 is the shorthand and 0.0 its
  // quantifier.
  constexpr LabelCase kCases[] = {
      {Flavor::kPcre2, "", "abc", "0", "Match the characters “abc” literally (case sensitive)"},
      {Flavor::kPcre2, "i", "abc", "0", "Match the characters “abc” literally (case insensitive)"},
      {Flavor::kPcre2, "i", "12-", "0", "Match the characters “12-” literally"},
      {Flavor::kPcre2, "", " ", "0", "Match a space literally"},
      {Flavor::kPcre2, "", "\\t", "0", "Match a tab character"},
      {Flavor::kPcre2, "", "\\d{3}", "0", "Match a digit (0–9)"},
      {Flavor::kPcre2, "", "\\d{3}", "0.0", "Exactly three times"},
      {Flavor::kPcre2, "", "a{1}", "0.0", "Exactly one time"},
      {Flavor::kPcre2, "", "a{2}+", "0.0", "Exactly two times, without giving back (possessive)"},
      {Flavor::kPcre2, "u", "\\d{3}", "0", "Match a decimal digit in any script"},
      {Flavor::kPcre2, "", "a{2,}", "0.0",
       "At least two times, as many times as possible, giving back as needed (greedy)"},
      {Flavor::kPcre2, "", "a{0,12}?", "0.0",
       "Between zero and 12 times, as few times as possible, expanding as needed (lazy)"},
      {Flavor::kPcre2, "", "a*+", "0.0",
       "Between zero and unlimited times, as many times as possible, without giving back (possessive)"},
      {Flavor::kJavascript, "", "[^]", "0", "Match any single character"},
      {Flavor::kJavascript, "", "[]", "0", "Match nothing (an empty class never matches)"},
      {Flavor::kJavascript, "", "\\p{Greek}", "0",
       "Needs the u flag: without it this matches the text “\\p{Greek}”, not a Unicode property"},
      {Flavor::kJavascript, "u", "\\p{Script=Greek}", "0", "Match a character in the Greek script"},
      {Flavor::kJavascript, "u", "\\P{Script=Old_Italic}", "0",
       "Match a character that is not in the Old Italic script"},
      {Flavor::kJavascript, "u", "\\p{Lu}", "0", "Match a character that is a Unicode uppercase letter"},
      {Flavor::kJavascript, "u", "\\P{L}", "0", "Match a character that is not a Unicode letter"},
      {Flavor::kJavascript, "u", "\\p{scx=Hira}", "0", "Match a character in the Hira script (extensions)"},
      {Flavor::kPcre2, "", "\\p{Greek}", "0", "Match a character with the Unicode property Greek"},
      {Flavor::kPcre2, "", "(a|)", "0.0.1", "Alternative 2 (empty, always matches)"},
      {Flavor::kPcre2, "", "a|b|c", "0", "Match one of these three alternatives"},
      {Flavor::kPcre2, "", "a|b", "0", "Match either of these alternatives"},
      {Flavor::kPcre2, "", "a|b", "0.1.0", "Match the character “b” literally (case sensitive)"},
      {Flavor::kPcre2, "", "(?i-s:x)", "0", "Group with modes: case insensitive on, dot matches line breaks off"},
      {Flavor::kPerl, "", "(?^)", "0", "From here to the end of the group: i, m, n, s and x reset to off"},
      {Flavor::kPcre2, "", "(?^xx:a)", "0",
       "Group with modes: i, m, n, s and x reset to off, whitespace and # comments ignored, also in classes, on"},
      {Flavor::kPcre2, "", "(?aD)", "0", "From here to the end of the group: ASCII-only \\d on"},
      {Flavor::kPcre2, "", "(*LIMIT_MATCH=100000)", "0", "Setting: limit the match to 100,000"},
      {Flavor::kPcre2, "", "(*LIMIT_HEAP=5)a", "0", "Setting: limit the heap to 5"},
      {Flavor::kPcre2, "", "a(*THEN:x)", "1",
       "If what follows fails, backtrack to the next alternative of the enclosing group, setting the mark “x”"},
      {Flavor::kPcre2, "", "(*:m)(*SKIP:m)", "0",
       "Set the mark “m”, for (*SKIP:m) and to report which way the match went"},
      {Flavor::kPcre2, "", "(*:m)(*SKIP:m)", "1",
       "If what follows fails, start the next try where the mark “m” was set"},
      {Flavor::kPcre2, "", "(*NO_DOTSTAR_ANCHOR)", "0",
       "Setting: don’t treat .* at the start as anchored (an optimization)"},
      {Flavor::kPcre2, "", "(a", "0", "Capturing group 1"},
      {Flavor::kPcre2, "", "(a", "0.1", "Not closed yet: add “)”"},
      {Flavor::kPcre2, "", "[a", "0.1", "Not closed yet: add “]”"},
      {Flavor::kPcre2, "", "a\\", "1", "Unfinished escape: add a character after “\\”"},
      {Flavor::kPcre2, "", "(?#note)", "0", "Comment: note"},
      {Flavor::kPcre2, "", "(?C1)", "0",
       "Callout: calls back into the program running the pattern (Quilvex has nothing to call)"},
      {Flavor::kPcre2, "", "(?|(a)|(b))", "0",
       "Branch reset group: each alternative numbers its groups from the same number"},
      {Flavor::kPcre2, "", "(*sr:\\d+)", "0",
       "Script run: every character must come from one script (no mixing Latin and Cyrillic, say)"},
      {Flavor::kRuby, "", "(?~abc)", "0",
       "Match anything that doesn’t contain what’s below (the absent operator): the longest such run"},
      {Flavor::kPcre2, "", "[a-f]", "0.0", "A character in the range “a” to “f” (case sensitive)"},
      {Flavor::kPcre2, "", "[0-9\\t]", "0.0", "A character in the range “0” to “9”"},
      {Flavor::kPcre2, "", "[0-9\\t]", "0.1", "A tab character"},
      // A note that brings its own article isn't given a second one.
      {Flavor::kCppAwk, "", "a\\t", "1", "Match the tab character"},
      {Flavor::kPosixEre, "", "\\1", "0", "Match the digit 1 (ERE has no backreferences)"},
      {Flavor::kPcre2, "", "[\\d]", "0.0", "A digit (0–9)"},
      {Flavor::kPcre2, "", "[x]", "0.0", "The character “x” (case sensitive)"},
      {Flavor::kJava, "", "[a-z&&[^aeiou]]", "0.1", "Intersected with"},
      {Flavor::kJava, "", "[a-z&&[^aeiou]]", "0.2", "Match a single character NOT in the list below"},
      {Flavor::kDotnet, "", "(?<o>a)(?<c-o>b)", "1",
       "Balancing group: match, then take the last capture of group “o” off its stack (failing if it has none), "
       "and capture what lay between as group “c” (group 2)"},
      {Flavor::kDotnet, "", "(a)(?<-1>b)", "1",
       "Balancing group: match, then take the last capture of group 1 off its stack (failing if it has none)"},
  };
  // Reads each case and compares the label found at its path.
  ExpectLabels(kCases);
}

TEST(ExplainPattern, BadgesGlyphsVariantsAndMarks) {
  // The last field lists the badge, then any glyph, variant and marks such as warn or unfinished.
  // For example, "quantifier {2,5}? lazy" matches the glyph and variant set by `QuantifierRow`.
  constexpr LookCase kCases[] = {
      {Flavor::kPcre2, "", "abc", "0", "literal"},
      {Flavor::kPcre2, "", "\\t", "0", "char"},
      {Flavor::kPcre2, "", "\\D", "0", "shorthand \\D negated"},
      {Flavor::kPcre2, "", "\\h", "0", "shorthand \\h"},
      {Flavor::kPcre2, "", "\\P{L}", "0", "property \\P negated"},
      {Flavor::kJavascript, "", "\\p{L}", "0", "property \\p warn"},
      {Flavor::kPcre2, "", "[^a]", "0", "class [^ ] negated"},
      {Flavor::kPcre2, "", "[[:^alpha:]]", "0.0", "class [:^:] negated"},
      {Flavor::kPcre2, "", ".", "0", "dot"},
      {Flavor::kPcre2, "", "a{2,5}?", "0.0", "quantifier {2,5}? lazy"},
      {Flavor::kPcre2, "", "a{3,}+", "0.0", "quantifier {3,}+ possessive"},
      {Flavor::kPcre2, "", "a??", "0.0", "quantifier ?? lazy"},
      {Flavor::kPcre2, "", "\\B", "0", "anchor \\B negated"},
      {Flavor::kPcre2, "", "(?<=a)", "0", "lookaround ?<="},
      {Flavor::kPcre2, "", "(?!a)", "0", "lookaround ?! negated"},
      {Flavor::kPcre2, "", "(?<n>a)\\k<n>", "1", "backref \\k<>"},
      {Flavor::kPcre2, "", "(a)\\1", "1", "backref \\1"},
      {Flavor::kPcre2, "", "\\2(a)(b)", "0", "backref \\2"},
      {Flavor::kPcre2, "", "(?R)", "0", "backref (?R)"},
      {Flavor::kPcre2, "", "(a)(?1)", "1", "backref (?1)"},
      {Flavor::kPcre2, "", "(?<n>a)(?&n)", "1", "backref (?&)"},
      {Flavor::kPcre2, "", "(*ACCEPT)", "0", "verb (*ACC)"},
      {Flavor::kPcre2, "", "(?#x)", "0", "comment"},
      {Flavor::kPcre2, "", "(?i)", "0", "group (?i)"},
      {Flavor::kPcre2, "", "(?:a)", "0", "group (?:)"},
      {Flavor::kPcre2, "", "(a)", "0", "group"},
      {Flavor::kPcre2, "", "(a", "0.1", "literal … unfinished"},
      {Flavor::kPcre2, "", "a\\", "1", "literal \\… unfinished"},
      {Flavor::kPcre2, "", "a)", "1", "error warn"},
      {Flavor::kPcre2, "", "a|b", "0", "alternation"},
  };
  // Checks each case's badge, glyph, variant and marks at its path.
  ExpectLooks(kCases);
}

TEST(ExplainPattern, RowsSpanWhatTheyDescribe) {
  // The quantified row covers target and quantifier; its quantifier row only
  // the quantifier; alternatives their own text.
  const std::vector<ExplainItem> items = Explain(Flavor::kPcre2, "", "x(ab|c)*?");
  // In "x(ab|c)*?" the offsets are x 0, ( 1, a 2, b 3, | 4, c 5, ) 6, * 7 and ? 8. So the
  // quantified group spans 1-9, its quantifier 7-9, the alternation 2-6 and the alternative "c"
  // 5-6.
  ASSERT_EQ(items.size(), 2u);
  const ExplainItem& group = items[1];
  EXPECT_EQ(group.start, 1u);
  EXPECT_EQ(group.end, 9u);
  ASSERT_EQ(group.children.size(), 2u);
  EXPECT_EQ(group.children[1].start, 7u);
  EXPECT_EQ(group.children[1].end, 9u);
  const ExplainItem& alternation = group.children[0];
  EXPECT_EQ(alternation.start, 2u);
  EXPECT_EQ(alternation.end, 6u);
  EXPECT_EQ(alternation.children[1].start, 5u);
  EXPECT_EQ(alternation.children[1].end, 6u);
}

TEST(ExplainPattern, BackreferencesAndCallsToMissingGroupsWarn) {
  constexpr LabelCase kCases[] = {
      {Flavor::kPcre2, "", "(a)\\1", "1", "Match the same text as most recently captured by group 1"},
      {Flavor::kPcre2, "", "(?<word>a)\\k<word>", "1",
       "Match the same text as most recently captured by group “word”"},
      {Flavor::kDotnet, "", "\\k<x>", "0", "Backreference to group “x”, which does not exist"},
      {Flavor::kPcre2, "", "(a)(?1)", "1", "Match group 1’s pattern again here (a subroutine call)"},
      {Flavor::kPcre2, "", "(?R)", "0", "Recurse: match the whole pattern again here"},
      {Flavor::kRuby, "", "(?<w>a)\\g<w>", "1", "Match group “w”’s pattern again here (a subroutine call)"},
  };
  ExpectLabels(kCases);
  // PCRE2 refuses a reference to a group that is nowhere; a tree that holds
  // one anyway still says what is wrong.
  tree::PatternNode root(tree::NodeType::kSequence, 0, 4);
  tree::PatternNode backref(tree::NodeType::kBackref, 0, 2);
  backref.number = 3;
  tree::PatternNode call(tree::NodeType::kRecursion, 2, 4);
  call.number = 2;
  root.children.push_back(std::move(backref));
  root.children.push_back(std::move(call));
  // The group list passed is empty, so `GroupExists` fails for both and each becomes a warning
  // row.
  const std::vector<ExplainItem> items = ExplainTree(root, MakeExplainContext(Flavor::kPcre2, u"", {}, u"\\3\\2"));
  EXPECT_EQ(TextOf(items),
            "[error warn] Backreference to group 3, which does not exist  @0-2\n"
            "[error warn] Call to group 2, which does not exist  @2-4\n");
}

// A conditional's branch rows span only their own text, so "b" sits at 9-10 and "c" at 11-12. A
// lookaround condition appears as a child row ahead of the branch.
TEST(ExplainPattern, Conditionals) {
  EXPECT_EQ(TextOf(Explain(Flavor::kPcre2, "", "(a)?(?(1)b|c)")),
            "[group] Capturing group 1  @0-4\n"
            "  [literal] Match the character “a” literally (case sensitive)  @1-2\n"
            "  [quantifier `?`] Between zero and one time, as many times as possible, giving back as needed "
            "(greedy)  @3-4\n"
            "[group `(?()`] Conditional: if group 1 has matched  @4-13\n"
            "  [alternation] If group 1 has matched: match this  @9-10\n"
            "    [literal] Match the character “b” literally (case sensitive)  @9-10\n"
            "  [alternation] Otherwise: match this  @11-12\n"
            "    [literal] Match the character “c” literally (case sensitive)  @11-12\n");
  EXPECT_EQ(TextOf(Explain(Flavor::kPcre2, "", "(?(?=x)y)")),
            "[group `(?()`] Conditional: if the condition holds  @0-9\n"
            "  [lookaround `?=`] Condition: assert that what follows matches (positive lookahead)  @2-7\n"
            "    [literal] Match the character “x” literally (case sensitive)  @5-6\n"
            "  [alternation] If the condition holds: match this  @7-8\n"
            "    [literal] Match the character “y” literally (case sensitive)  @7-8\n");
  // Conditions by recursion, version and named group each get their own label.
  constexpr LabelCase kCases[] = {
      {Flavor::kPcre2, "", "(?(DEFINE)(?<d>\\d))", "0",
       "Conditional: Definitions only: never matched here, but its groups can be called with (?&name) or (?1)"},
      {Flavor::kPcre2, "", "(?(DEFINE)(?<d>\\d))", "0.0", "Named capturing group “d” (group 1)"},
      {Flavor::kPcre2, "", "(?(R)a)", "0", "Conditional: if inside a recursion"},
      {Flavor::kPcre2, "", "(a)(?(R1)a)", "1", "Conditional: if inside a recursion into group 1"},
      {Flavor::kPcre2, "", "(?(VERSION>=10.4)a)", "0", "Conditional: if the PCRE2 version is at least 10.4"},
      {Flavor::kPcre2, "", "(?(VERSION=10)a)", "0", "Conditional: if the PCRE2 version is exactly 10"},
      {Flavor::kPcre2, "", "(?<n>a)(?(<n>)b)", "1", "Conditional: if group “n” has matched"},
  };
  ExpectLabels(kCases);
}

TEST(ExplainPattern, TheJsonThePageReceives) {
  // The request sets the U flag, so "\D*?" comes out greedy with glyph "*", as `ModeOf` decides.
  // Absent fields such as a greedy row's variant are left out of the JSON.
  const std::u16string answer =
      CallCore(u"{\"fn\":\"explainPattern\",\"flavor\":\"pcre2\",\"flags\":\"U\",\"pattern\":\"\\\\D*?(\"}");
  EXPECT_EQ(Utf16ToUtf8(answer),
            R"j({"ok":true,"value":[)j"
            R"j({"start":0,"end":4,"badge":"shorthand","glyph":"\\D","variant":"negated",)j"
            R"j("label":"Match a character that is not a digit (0–9)","children":[)j"
            R"j({"start":2,"end":4,"badge":"quantifier","glyph":"*",)j"
            R"j("label":"Between zero and unlimited times, as many times as possible, giving back as needed (greedy)",)j"
            R"j("children":[]}]},)j"
            R"j({"start":4,"end":5,"badge":"group","label":"Capturing group 1","children":[)j"
            R"j({"start":4,"end":5,"badge":"literal","glyph":"…","label":"Not closed yet: add “)”","unfinished":true,)j"
            R"j("children":[]}]}]})j");
  // A request without "pattern" is refused with a message naming the missing field.
  const std::u16string refused = CallCore(u"{\"fn\":\"explainPattern\",\"flavor\":\"pcre2\"}");
  EXPECT_NE(Utf16ToUtf8(refused).find("needs “pattern”"), std::string::npos) << Utf16ToUtf8(refused);
}

TEST(ExplainPattern, DeepNestingNeedsNoDeepStack) {
  // Far deeper than a recursive walk could go on a small stack: the walk,
  // the JSON and the rows' destruction all keep their own stacks.
  constexpr int kDepth = 100'000;
  // A source of 100,000 nested groups around one "a"; each group becomes a row with a single
  // child.
  const std::string deep = std::string(kDepth, '(') + "a" + std::string(kDepth, ')');
  const std::vector<ExplainItem> items = Explain(Flavor::kPcre2, "", deep);
  ASSERT_EQ(items.size(), 1u);
  const ExplainItem* row = &items[0];
  int depth = 1;
  while (!row->children.empty()) {
    row = &row->children[0];
    ++depth;
  }
  // The depth counts one row per group plus the literal at the bottom.
  EXPECT_EQ(depth, kDepth + 1);
  EXPECT_EQ(Utf16ToUtf8(row->label), "Match the character “a” literally (case sensitive)");
  // Converting the whole deep tree to JSON must also finish.
  const json::Value value = ExplainItemsToJson(items);
  EXPECT_TRUE(value.is_array());
}

// Every row lies inside the pattern and inside its parent, and says
// something, whatever the reader made of the input: the readers' fuzz corpus,
// in every flavor, with and without flags.
TEST(ExplainPattern, EveryRowOfTheFuzzCorpusLiesInsideItsParent) {
  // Counts the corpus files read, so an empty corpus fails below instead of passing with nothing
  // checked.
  std::size_t inputs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(QX_FUZZ_CORPUS)) {
    std::ifstream file(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::u16string source;
    // The first two bytes of each file are skipped. The rest are read as little-endian UTF-16
    // units, and a trailing odd byte is dropped.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      source.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                             static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    ++inputs;
    for (const catalogue::FlavorInfo& info : catalogue::Flavors()) {
      // The second set turns many flags on at once, so each input is read both with none and with
      // all of them.
      for (std::u16string_view flags : {u"", u"imsxnuUawd"}) {
        const tree::ParsedPattern parsed = tree::ParsePattern(info.flavor, source, flags);
        const std::vector<ExplainItem> items = ExplainPattern(parsed, flags, info.flavor, source);
        struct Frame {
          const ExplainItem* row;
          std::uint32_t start, end;
        };
        // An explicit stack of rows, each carrying its parent's span. Top-level rows are checked
        // against the whole source, 0 to its size.
        std::vector<Frame> stack;
        for (const ExplainItem& item : items) stack.push_back({&item, 0, static_cast<std::uint32_t>(source.size())});
        while (!stack.empty()) {
          const Frame frame = stack.back();
          stack.pop_back();
          const ExplainItem& row = *frame.row;
          // A row fails if it starts before or ends after its parent, ends before it starts, or
          // has an empty label.
          if (row.start < frame.start || row.end > frame.end || row.start > row.end || row.label.empty()) {
            ADD_FAILURE() << entry.path() << " in " << info.id << ": row “" << Utf16ToUtf8(row.label) << "” @"
                          << row.start << "-" << row.end << " outside " << frame.start << "-" << frame.end;
            // After the first failure, the rest of this flavor and flag pair is dropped so one bad
            // tree reports once.
            stack.clear();
            break;
          }
          for (const ExplainItem& child : row.children) stack.push_back({&child, row.start, row.end});
        }
      }
    }
  }
  EXPECT_GT(inputs, 0u);
}

// `ShownGlyph` falls back to the badge's own glyph when a row has none or when its glyph is too
// long. Six units fit; the nine of "\(?12: \)" do not.
TEST(ExplainPattern, ShownGlyphFallsBackToTheBadgesOwn) {
  ExplainItem row(0, 1, Badge::kGroup, u"x");
  EXPECT_EQ(ShownGlyph(row), u"( )");
  row.glyph = u"\\%( \\)";
  EXPECT_EQ(ShownGlyph(row), u"\\%( \\)");  // six characters fit
  row.glyph = u"\\(?12: \\)";
  EXPECT_EQ(ShownGlyph(row), u"( )");
}

TEST(Phrases, TheArticleGoesByTheSoundOfTheWordAfterIt) {
  // Each case gives a noun and the phrase `WithArticle` should make of it. Phrases that already
  // start with an article or "any" come back unchanged.
  constexpr std::pair<std::string_view, std::string_view> kCases[] = {
      {"escape character", "an escape character"},
      {"uppercase letter", "an uppercase letter"},
      {"ASCII character", "an ASCII character"},
      {"octal digit", "an octal digit"},
      {"digit", "a digit"},
      {"Unicode character named SNOWMAN", "a Unicode character named SNOWMAN"},
      {"user-perceived character", "a user-perceived character"},
      {"unknown character", "an unknown character"},
      {"hour", "an hour"},
      // Phrases that bring their own stay as they are.
      {"the tab character", "the tab character"},
      {"a space", "a space"},
      {"an identifier character", "an identifier character"},
      {"any character", "any character"},
  };
  for (const auto& [noun, expected] : kCases) {
    EXPECT_EQ(Utf16ToUtf8(WithArticle(Utf8ToUtf16(noun))), expected) << noun;
  }
}

}  // namespace
}  // namespace qx::explain
