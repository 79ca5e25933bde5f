/*
 * Checks ParsePattern and the tree helpers from outside. It covers spans in UTF-16 units, literal
 * folding, group numbering per flavor, leading modes, the clean-parse verdict, path lookup, choice
 * of reader, the JSON form, stack use on very deep or long input, and the CallCore JSON entry.
 * Most cases compare a compact dump of the tree, or its JSON, against an expected string.
 */
#include "analysis/tree/pattern_node.h"

#include <gtest/gtest.h>

#include <string>

#include "analysis/core_api.h"
#include "analysis/tree/parse_pattern.h"
#include "analysis/tree/testing/tree_cases.h"
#include "analysis/tree/tree_json.h"
#include "base/json.h"
#include "base/utf16.h"

namespace qx::tree {
namespace {

using catalogue::Flavor;

// Test patterns are written in UTF-8 and converted here, so the spans expected below count UTF-16
// units.
ParsedPattern Parse(Flavor flavor, std::string_view pattern, std::string_view flags = "") {
  return ParsePattern(flavor, Utf8ToUtf16(pattern), Utf8ToUtf16(flags));
}

TEST(ParsePattern, SpansCoverTheTextInUtf16Units) {
  // Worked spans: in "a\tb" the escape covers 1-3, both the backslash and the t. In "😀+" the emoji
  // takes 0-2 and the quantified node 0-3. In "a|" the empty second branch is a sequence at 2-2,
  // just after the bar.
  constexpr TreeCase kCases[] = {
      {Flavor::kJavascript, "", "", "@0-0"},
      {Flavor::kJavascript, "", "abc", "lit{abc}@0-3@0-3"},
      {Flavor::kJavascript, "", "a\\tb",
       "char{a}@0-1 char{U+0009~tab character}@1-3 char{b}@3-4@0-4"},
      {Flavor::kJavascript, "", "ab*", "char{a}@0-1 rep{0,inf char{b}@1-2}@1-3@0-3"},
      {Flavor::kJavascript, "", "😀+", "rep{1,inf char{U+1F600}@0-2}@0-3@0-3"},
      {Flavor::kJavascript, "", "(a", "capture#1!{seq{char{a}@1-2}@1-2}@0-2@0-2"},
      {Flavor::kJavascript, "", "[a", "cls!{char{a}@1-2}@0-2@0-2"},
      {Flavor::kPcre2, "", "a|", "alt{seq{char{a}@0-1}@0-1|seq{}@2-2}@0-2"},
      {Flavor::kPcre2, "", "(?:x|)", "noncapture{alt{seq{char{x}@3-4}@3-4|seq{}@5-5}@3-5}@0-6@0-6"},
      {Flavor::kPcre2, "", "\\d{2,3}?", "rep{2,3? sh{d}@0-2}@0-8@0-8"},
  };
  ExpectTrees(kCases, /*spans=*/true);
}

TEST(ParsePattern, QuantifierSpanIsItsOwnText) {
  ParsedPattern parsed = Parse(Flavor::kPcre2, "a{2,5}?b");
  const PatternNode& quantified = parsed.root.children[0];
  ASSERT_EQ(quantified.type, NodeType::kQuantified);
  // The quantifier's own span, 1-7, covers "{2,5}?" including the lazy '?'. The node's span also
  // takes in its target, starting at 0.
  EXPECT_EQ(quantified.quantifier_start, 1u);
  EXPECT_EQ(quantified.quantifier_end, 7u);
  EXPECT_EQ(quantified.min, 2);
  EXPECT_EQ(quantified.max, 5);
  EXPECT_TRUE(quantified.lazy);
}

TEST(FoldLiterals, FoldsRunsOfPlainCharsOnly) {
  constexpr TreeCase kCases[] = {
      // A noted char breaks a run and stays a char; a lone char stays a char.
      {Flavor::kPcre2, "", "ab\\ncd\\x41e", "lit{ab} char{U+000A~line feed character} lit{cd} "
                                            "char{A~character “A” with code 0x41} char{e}"},
      // An identity escape has no note, so it folds with its neighbours.
      {Flavor::kPcre2, "", "a\\.b", "lit{a.b}"},
      {Flavor::kPcre2, "", "x😀y", "lit{x😀y}"},
      // Class items never fold.
      {Flavor::kPcre2, "", "[abc]", "cls{char{a} char{b} char{c}}"},
  };
  // "x😀y" folds into one literal although the emoji is two code units, because each char holds one
  // code point whatever its length.
  ExpectTrees(kCases);
}

TEST(GroupNumbering, FollowsEachFlavorsRules) {
  const struct {
    Flavor flavor;
    std::string_view flags;
    std::string_view pattern;
    std::string_view groups;
    std::string_view tree;
  } kCases[] = {
      {Flavor::kDotnet, "", "(?<x>a)(b)", "1 2<x>", "named#2<x>{seq{char{a}}} capture#1{seq{char{b}}}"},
      {Flavor::kDotnet, "", "(?<x>a)(b)(?<x>c)(?<y>d)", "1 2<x> 3<y>",
       "named#2<x>{seq{char{a}}} capture#1{seq{char{b}}} named#2<x>{seq{char{c}}} "
       "named#3<y>{seq{char{d}}}"},
      {Flavor::kRuby, "", "(?<x>a)(b)", "1<x>", "named#1<x>{seq{char{a}}} noncapture{seq{char{b}}}"},
      {Flavor::kRuby, "", "(a)(b)", "1 2", "capture#1{seq{char{a}}} capture#2{seq{char{b}}}"},
      {Flavor::kPcre2, "", "(?|(a)|(b)(c))(d)", "1 2 3",
       "branchReset{alt{seq{capture#1{seq{char{a}}}}|seq{capture#1{seq{char{b}}} "
       "capture#2{seq{char{c}}}}}} capture#3{seq{char{d}}}"},
      {Flavor::kPcre2, "", "(?|(?<n>a)|(b))", "1<n>",
       "branchReset{alt{seq{named#1<n>{seq{char{a}}}}|seq{capture#1{seq{char{b}}}}}}"},
      // The n mode: plain groups don't capture, named ones still do.
      {Flavor::kPcre2, "n", "(a)(?<b>c)", "1<b>", "noncapture{seq{char{a}}} named#1<b>{seq{char{c}}}"},
      {Flavor::kPerl, "", "(?n)(a)", "", "flags{n} noncapture{seq{char{a}}}"},
      {Flavor::kJavascript, "n", "(a)", "1", "capture#1{seq{char{a}}}"},
  };
  // In the .NET cases, unnamed groups are numbered before named ones: in "(?<x>a)(b)", b is 1 and
  // x is 2. A repeated name reuses its number, so y gets 3. In the PCRE2 branch reset, each
  // alternative restarts at 1, and the group after it takes 3.
  for (const auto& c : kCases) {
    ParsedPattern parsed = Parse(c.flavor, c.pattern, c.flags);
    EXPECT_EQ(DumpGroups(parsed), c.groups) << c.pattern;
    EXPECT_EQ(DumpTree(parsed.root), c.tree) << c.pattern;
  }
}

TEST(LeadingModes, TakesAdjacentSwitchesFromTheStart) {
  const struct {
    Flavor flavor;
    std::string_view pattern;
    std::u16string_view letters;
    std::u16string_view source;
  } kCases[] = {
      {Flavor::kPcre2, "(?i)(?m)abc", u"im", u"(?i)(?m)"},
      {Flavor::kPcre2, "a(?i)b", u"", u""},
      {Flavor::kPcre2, "(?i)a|(?m)b", u"i", u"(?i)"},
      {Flavor::kPcre2, "(?i-m)(?^x)(?i)", u"ix", u"(?i-m)(?^x)(?i)"},
      // A gap (a comment) ends the run.
      {Flavor::kPcre2, "(?i)(?#c)(?m)", u"i", u"(?i)"},
      {Flavor::kPcre2, "(?i:a)", u"", u""},
  };
  // "(?i:a)" is a group with its own body, not a switch, so it yields no letters and no source.
  for (const auto& c : kCases) {
    const std::u16string source = Utf8ToUtf16(c.pattern);
    LeadingModes modes = FindLeadingModes(Parse(c.flavor, c.pattern).root, source);
    EXPECT_EQ(modes.letters, c.letters) << c.pattern;
    EXPECT_EQ(modes.source, c.source) << c.pattern;
  }
}

TEST(ParsesCleanly, RefusesErrorsAnywhereTheWalkOrAClassReaches) {
  const struct {
    Flavor flavor;
    std::string_view flags;
    std::string_view pattern;
    bool clean;
  } kCases[] = {
      {Flavor::kPcre2, "", "(a|b)+[c-e]", true},
      {Flavor::kPcre2, "", "((a)", false},                   // unterminated group
      {Flavor::kPcre2, "", "x[a", false},                    // unterminated class
      {Flavor::kJava, "", "[a[b[\\q]]]", false},             // error deep in nested classes
      {Flavor::kJava, "", "[a[b[c]]", false},                // unterminated nested class
      {Flavor::kPcre2, "", "(?(?=a\\)b|c)", false},          // unterminated assertion
      {Flavor::kPcre2, "", "(?(?=[a)b|c)", false},           // error inside the assertion
      {Flavor::kPcre2, "", "(?(?=a)b|c)", true},
      {Flavor::kGo, "", "(?=a)", false},
      {Flavor::kJavascript, "", "(?<=a)b", true},
      {Flavor::kPcre2, "", "\\", false},
      {Flavor::kLua, "", "(%", false},
      {Flavor::kEmacs, "", "\\(a", false},                  // unterminated group
      {Flavor::kVim, "", "\\v(a)", true},
  };
  // A construct the flavor does not accept counts as unclean, as lookahead does in Go, while
  // lookbehind in JavaScript reads cleanly. A pattern made of a lone backslash is also unclean.
  for (const auto& c : kCases) {
    EXPECT_EQ(ParsesCleanly(c.flavor, Utf8ToUtf16(c.pattern), Utf8ToUtf16(c.flags)), c.clean)
        << catalogue::Info(c.flavor).id << " " << c.pattern;
  }
}

TEST(NodePathAt, DescendsThroughTheFirstChildHoldingTheOffset) {
  ParsedPattern parsed = Parse(Flavor::kPcre2, "x(ab)+");
  std::vector<NodeType> types;
  // At offset 3 the path goes root sequence, quantified (1-6), group (1-5), body sequence (2-4),
  // literal ab (2-4).
  for (const PatternNode* node : NodePathAt(parsed.root, 3)) types.push_back(node->type);
  EXPECT_EQ(types, (std::vector<NodeType>{NodeType::kSequence, NodeType::kQuantified,
                                          NodeType::kGroup, NodeType::kSequence,
                                          NodeType::kLiteral}));
  // At a boundary the first child that contains the offset wins: offset 1 is
  // the end of `x` and the start of the group.
  EXPECT_EQ(NodePathAt(parsed.root, 1)[1]->type, NodeType::kChar);
  // The path has two entries because a char has no NodeChildren to descend into.
  EXPECT_EQ(NodePathAt(parsed.root, 1).size(), 2u);
}

TEST(ParsePattern, ChoosesTheReaderByRunFlavor) {
  constexpr TreeCase kCases[] = {
      {Flavor::kLua, "", "(%a+)", "capture#1{seq{rep{1,inf sh{a}}}}"},
      {Flavor::kVim, "", "\\(a\\)", "capture#1{seq{char{a}}}"},
      {Flavor::kEmacs, "", "\\(a\\)", "capture#1{seq{char{a}}}"},
      {Flavor::kPosixBre, "", "a", "char{a}"},
      // Pomsky flavors are read as the regex of their target.
      {Flavor::kPomskyPcre2, "", "(?|(a))", "branchReset{seq{capture#1{seq{char{a}}}}}"},
      {Flavor::kPomskyJavascript, "u", "\\p{L}", "prop{L}"},
  };
  // The "u" flag reaches the JavaScript target of the Pomsky flavor, which is why \p{L} reads as a
  // property.
  ExpectTrees(kCases);
}

TEST(ParsedPatternJson, UsesThePagesFieldNames) {
  ParsedPattern parsed = Parse(Flavor::kPcre2, "(?<y>\\t)+?[^a-b]");
  // In the JSON, the children take the page's names: items, target, body, from and to. The
  // quantifier span is nested, and "max" is left out when there is no upper bound, as for "+?".
  // The class "[^a-b]" spans 10-16.
  EXPECT_EQ(
      Utf16ToUtf8(json::Serialize(ParsedPatternToJson(parsed))),
      R"({"root":{"type":"sequence","start":0,"end":16,"items":[)"
      R"({"type":"quantified","start":0,"end":10,"min":1,"lazy":true,"possessive":false,)"
      R"("quantifier":{"start":8,"end":10},"target":{"type":"group","start":0,"end":8,)"
      R"("kind":"named","body":{"type":"sequence","start":5,"end":7,"items":[)"
      R"({"type":"char","start":5,"end":7,"value":"\t","note":"tab character"}]},)"
      R"("unterminated":false,"number":1,"name":"y"}},)"
      R"({"type":"class","start":10,"end":16,"negated":true,"items":[{"type":"range","start":12,)"
      R"("end":15,"from":{"type":"char","start":12,"end":13,"value":"a"},)"
      R"("to":{"type":"char","start":14,"end":15,"value":"b"}}],"unterminated":false}]},)"
      R"("groups":[{"number":1,"name":"y"}]})");
}

TEST(ParsedPatternJson, CarriesConditionsAndErrors) {
  ParsedPattern parsed = Parse(Flavor::kPcre2, "(?(?=a)b)\\q");
  const std::string text = Utf16ToUtf8(json::Serialize(ParsedPatternToJson(parsed)));
  // The condition spans 2-7, the "(?=a)" lookahead, and the unknown escape \q spans 9-11.
  EXPECT_NE(text.find(R"("condition":{"kind":"assert","start":2,"end":7,"assertion":{"type":"group")"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(R"({"type":"error","start":9,"end":11,"message":"\\q isn’t an escape PCRE2 knows"})"),
            std::string::npos)
      << text;
}

// Deep nesting and long patterns must neither overflow the stack nor take
// quadratic time: parsing, walking, copying, serialising and destroying a tree.
TEST(ParsePattern, BoundsStackForDeepAndLongPatterns) {
  // The 100,000 nested groups give 100,000 capture entries. The path to the central 'a' has 2 ×
  // 100,000 + 2 entries: the root sequence, a group and its body sequence for each level, then the
  // char.
  const std::size_t depth = 100'000;
  std::u16string nested(depth, u'(');
  nested += u'a';
  nested += std::u16string(depth, u')');
  {
    // Parsing, the clean check, the path lookup, Clone, serialising, and destroying at the end of
    // the block all run on this tree. Any of them recursing once per level would overrun the call
    // stack here.
    ParsedPattern parsed = ParsePattern(Flavor::kPcre2, nested, u"");
    EXPECT_EQ(parsed.groups.size(), depth);
    EXPECT_TRUE(TreeParsesCleanly(parsed.root));
    EXPECT_EQ(NodePathAt(parsed.root, static_cast<std::uint32_t>(depth)).size(), 2 * depth + 2);
    PatternNode copy = parsed.root.Clone();
    EXPECT_EQ(copy.end, parsed.root.end);
    const std::u16string json = json::Serialize(ParsedPatternToJson(parsed));
    EXPECT_GT(json.size(), depth);
  }
  // Unclosed, and nested classes in a flavor with set operations.
  EXPECT_FALSE(ParsesCleanly(Flavor::kPcre2, std::u16string(depth, u'('), u""));
  // 100,000 open brackets in Java make classes nested that deep, unterminated. When they are all
  // closed around an 'a' the pattern is clean.
  EXPECT_FALSE(ParsesCleanly(Flavor::kJava, std::u16string(depth, u'['), u""));
  EXPECT_TRUE(ParsesCleanly(Flavor::kJava,
                            std::u16string(depth, u'[') + u"a" + std::u16string(depth, u']'), u""));
  // Deep quantifier chains (Ruby wraps each further quantifier).
  EXPECT_TRUE(ParsesCleanly(Flavor::kRuby, u"a" + std::u16string(depth, u'*'), u""));
  // A long flat pattern.
  std::u16string flat;
  while (flat.size() < 200'000) flat += u"(?:ab|c\\d+)[x-z]";
  // The loop appends the 16-unit chunk 12,500 times and stops at exactly 200,000 units, giving a
  // wide, shallow tree.
  EXPECT_TRUE(ParsesCleanly(Flavor::kPcre2, flat, u""));
}

TEST(CallCore, ParsesThroughTheJsonEntry) {
  // A request is a JSON object naming fn, flavor, pattern and optional flags. The answer wraps the
  // result as {"ok":true,"value":…} or {"ok":false,"error":…}.
  const std::string answer = Utf16ToUtf8(CallCore(
      uR"q({"fn":"parsePattern","flavor":"javascript","flags":"u","pattern":"\\p{L}"})q"));
  EXPECT_EQ(answer,
            R"q({"ok":true,"value":{"root":{"type":"sequence","start":0,"end":5,"items":[)q"
            R"q({"type":"property","start":0,"end":5,"negated":false,"body":"L"}]},"groups":[]}})q");
  EXPECT_EQ(Utf16ToUtf8(CallCore(uR"q({"fn":"parsesCleanly","flavor":"go","pattern":"(?=a)"})q")),
            R"q({"ok":true,"value":false})q");
  EXPECT_EQ(Utf16ToUtf8(CallCore(
                uR"q({"fn":"leadingModes","flavor":"pcre2","pattern":"(?i)(?m)abc"})q")),
            R"q({"ok":true,"value":{"letters":"im","source":"(?i)(?m)"}})q");
  // A missing pattern gets the message built by request::Needs, naming the function and what it
  // needs.
  EXPECT_EQ(Utf16ToUtf8(CallCore(uR"q({"fn":"parsePattern","flavor":"pcre2"})q")),
            R"q({"ok":false,"error":"The core function “parsePattern” needs “pattern” as a string."})q");
  // Absent or null flags read as no flags, but a number is refused with the same wording as a
  // missing string.
  EXPECT_EQ(Utf16ToUtf8(CallCore(
                uR"q({"fn":"parsesCleanly","flavor":"pcre2","pattern":"a","flags":1})q")),
            R"q({"ok":false,"error":"The core function “parsesCleanly” needs “flags” as a string."})q");
  // A lone surrogate is one code unit and survives as a char.
  EXPECT_EQ(Utf16ToUtf8(CallCore(
                uR"q({"fn":"parsePattern","flavor":"pcre2","pattern":"\ud800+"})q")),
            R"q({"ok":true,"value":{"root":{"type":"sequence","start":0,"end":2,"items":[)q"
            R"q({"type":"quantified","start":0,"end":2,"min":1,"lazy":false,"possessive":false,)q"
            R"q("quantifier":{"start":1,"end":2},"target":{"type":"char","start":0,"end":1,)q"
            R"q("value":"\ud800"}}]},"groups":[]}})q");
}

}  // namespace
}  // namespace qx::tree
