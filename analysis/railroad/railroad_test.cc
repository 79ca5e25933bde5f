// The diagram's pieces and their sizes, its texts, titles, every flavor's
// trees, and depth.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

#include "analysis/explain/explain_pattern.h"
#include "analysis/railroad/display_text.h"
#include "analysis/railroad/layout_railroad.h"
#include "analysis/railroad/node_layout.h"
#include "analysis/railroad/railroad_api.h"
#include "analysis/railroad/railroad_box.h"
#include "analysis/tree/parse_pattern.h"
#include "base/json.h"
#include "base/utf16.h"

namespace qx::railroad {
namespace {

using catalogue::Flavor;

std::string Utf8(std::u16string_view text) { return Utf16ToUtf8(text); }

// --- Pieces --------------------------------------------------------------

struct Size {
  // Width, the heights above and below the line the piece enters on, and exit, the vertical offset
  // at which it leaves. The defaulted == compares all four exactly.
  double width, up, down, exit;
  friend bool operator==(const Size&, const Size&) = default;
};

// gtest calls this to print a Size in failure messages, in place of raw bytes.
void PrintTo(const Size& s, std::ostream* os) {
  *os << "{w " << s.width << ", up " << s.up << ", down " << s.down << ", exit " << s.exit << "}";
}

// Copies the four measures of the box with the given id out of the pieces that made it.
Size SizeOf(const RailroadPieces& pieces, PieceId id) {
  const RailroadBox& box = pieces[id];
  return {box.width, box.up, box.down, box.exit};
}

TEST(RailroadPieces, SizesFollowTheConstants) {
  // At 7.2 units a character: "abc" is ceil(21.6) + 16 = 38 wide, "abcde"
  // exactly 36 + 16 (no rounding up of a product's float noise).
  struct Case {
    const char* name;
    std::function<PieceId(RailroadPieces&)> make;
    Size expected;
  };
  const auto abc = [](RailroadPieces& p) { return p.Box(u"abc", u"literal", true, Span{0, 3}); };
  const auto abcde = [](RailroadPieces& p) { return p.Box(u"abcde", u"literal", true, Span{0, 5}); };
  // Three boxes of 38 wrapped where two fit on a row (38 + 12 + 38 = 88).
  const auto wrapped = [abc](RailroadPieces& p) { return p.Wrap({abc(p), abc(p), abc(p)}, 88 + 60); };
  // The sums these sizes follow. A row puts 12 between non-empty pieces and drops empties (38 + 12
  // + 52 = 102). A choice adds 40 to its widest alternative and stacks the others below, 12 apart
  // (down 11 + 12 + 11 + 11 = 45). An optional or a loop also adds 40 (117 + 40 = 157; 26 letters
  // give 188 + 16 + 40 = 244). A frame adds 16 to the wider of body and caption, plus 22 above and
  // 8 below (43 + 16 = 59, 11 + 22 = 33).
  const Case cases[] = {
      {"box", abc, {38, 11, 11, 0}},
      {"box of a whole product", abcde, {52, 11, 11, 0}},
      {"empty", [](RailroadPieces& p) { return p.Empty(); }, {0, 0, 0, 0}},
      {"row", [&](RailroadPieces& p) { return p.Row({abc(p), p.Empty(), abcde(p)}); }, {102, 11, 11, 0}},
      {"row of one", [&](RailroadPieces& p) { return p.Row({p.Empty(), abc(p)}); }, {38, 11, 11, 0}},
      {"choice", [&](RailroadPieces& p) { return p.Choice({abc(p), abcde(p)}); }, {92, 11, 45, 0}},
      {"choice of three",
       [&](RailroadPieces& p) { return p.Choice({abc(p), abc(p), abc(p)}); },
       {78, 11, 79, 0}},
      {"choice of empties is 12 wide inside",
       [&](RailroadPieces& p) { return p.Choice({p.Empty(), p.Empty()}); },
       {52, 0, 12, 0}},
      {"optional", [&](RailroadPieces& p) { return p.Optional(abc(p)); }, {78, 26, 11, 0}},
      // "any number of times": 19 × 7.2 × 0.85 = 116.28 → 117.
      {"loop wide caption",
       [&](RailroadPieces& p) { return p.Loop(abc(p), u"any number of times", false); },
       {157, 11, 45, 0}},
      {"loop narrow caption",
       [&](RailroadPieces& p) { return p.Loop(p.Box(u"abcdefghijklmnopqrstuvwxyz", u"literal", true, {}), u"x", false); },
       {244, 11, 45, 0}},
      // "group 1": 7 × 7.2 × 0.85 = 42.84 → 43.
      {"frame", [&](RailroadPieces& p) { return p.Frame(abc(p), u"group 1", u"capture", Span{0, 5}); }, {59, 33, 19, 0}},
      {"wrapped into two rows", wrapped, {128, 11, 57, 46}},
      {"one row when it fits", [abc](RailroadPieces& p) { return p.Wrap({abc(p), abc(p)}, 88 + 60); }, {88, 11, 11, 0}},
      {"row after a wrapped piece sits lower",
       [&](RailroadPieces& p) { return p.Row({wrapped(p), abc(p)}); },
       {178, 11, 57, 46}},
      {"frame keeps the exit", [&](RailroadPieces& p) { return p.Frame(wrapped(p), u"g", u"group", {}); }, {144, 33, 65, 46}},
      {"return to the line", [&](RailroadPieces& p) { return p.ReturnToLine(wrapped(p)); }, {148, 11, 57, 0}},
      {"choice returns each alternative",
       [&](RailroadPieces& p) { return p.Choice({wrapped(p), abc(p)}); },
       {188, 11, 91, 0}},
  };
  // In the wrapped cases, the second row leaves 46 below the entry and reaches 57 down. A row
  // after it keeps that exit and adds 12 + 38 (178). ReturnToLine spends 20 more width to bring
  // the exit back to 0 (148). A choice does this to each alternative before adding its 40 (188).
  // Each case gets its own RailroadPieces at 7.2 units a character.
  for (const Case& c : cases) {
    RailroadPieces pieces(7.2);
    EXPECT_EQ(SizeOf(pieces, c.make(pieces)), c.expected) << c.name;
  }
}

// --- Node table ----------------------------------------------------------

struct Drawn {
  std::string svg;
  double width;
  double height;
};

// Parses the pattern with its flavor and flags, then lays it out under the optional width limit,
// which is none by default. Only an m among the flags sets multiline, which turns the ^ and $
// captions into their line forms. The SVG is returned as UTF-8.
Drawn Diagram(Flavor flavor, std::u16string_view pattern, std::u16string_view flags = u"",
              std::optional<double> width = std::nullopt) {
  const tree::ParsedPattern parsed = tree::ParsePattern(flavor, pattern, flags);
  RailroadOptions options;
  options.width = width;
  options.flavor = flavor;
  options.multiline = flags.find(u'm') != std::u16string_view::npos;
  RailroadDiagram diagram = LayoutRailroad(parsed.root, options);
  return {Utf8(diagram.svg), diagram.width, diagram.height};
}

// Collects the content of each text element in order, from the > after each <text to the next
// </text>. The content stays XML-escaped, which is why the expected texts below hold &amp; and
// &lt;.
std::vector<std::string> Texts(const std::string& svg) {
  std::vector<std::string> texts;
  for (std::size_t at = svg.find("<text"); at != std::string::npos; at = svg.find("<text", at + 1)) {
    const std::size_t open = svg.find('>', at) + 1;
    texts.push_back(svg.substr(open, svg.find("</text>", open) - open));
  }
  return texts;
}

TEST(RailroadNodes, TextsOfTheBoxesAndCaptions) {
  struct Case {
    Flavor flavor;
    const char16_t* flags;
    const char16_t* pattern;
    std::vector<std::string> texts;
  };
  // Texts longer than 28 characters end in an ellipsis after 27. A quantifier puts its count
  // caption before its body. Comments and callouts draw nothing. {1} and {0,1} draw only the body,
  // and {0} draws a single never box.
  const Case cases[] = {
      {Flavor::kPcre2, u"", u"a b", {"a␣b"}},
      {Flavor::kPcre2, u"", u".\\d\\D\\w\\W\\s\\S\\h\\H\\v\\V\\R\\X\\N",
       {"any character", "digit", "not a digit", "word character", "not a word character", "whitespace",
        "not whitespace", "horizontal space", "not horizontal space", "vertical space", "not vertical space",
        "line break", "one character (grapheme)", "not a line break"}},
      {Flavor::kPcre2, u"", u"\\p{Greek}\\P{L}", {"\\p{Greek}", "not \\P{L}"}},
      {Flavor::kPcre2, u"", u"[^a-c\\d[:^alpha:]]", {"none of a–c \\d [:^alpha:]"}},
      {Flavor::kJava, u"", u"[a[bc]&&[^d]]", {"one of a [b c] &amp;&amp; [^d]"}},
      {Flavor::kPcre2, u"", u"^$", {"start", "end"}},
      {Flavor::kPcre2, u"m", u"^$", {"start of line", "end of line"}},
      {Flavor::kPcre2, u"", u"\\A\\Z\\z\\G\\K\\b\\B",
       {"start of text", "end of text (or before a fi…", "end of text", "where the last match ended",
        "match starts here", "word boundary", "not a word boundary"}},
      {Flavor::kPcre2, u"", u"(?<x>a)\\k<x>\\1(?R)(?1)(?&x)",
       {"“x” (group 1)", "a", "same as “x”", "same as group 1", "the whole pattern again", "group 1 again",
        "group x again"}},
      {Flavor::kPcre2, u"", u"(*COMMIT)(*MARK:m)(?i)", {"(*COMMIT)", "(*MARK:m)", "modes i"}},
      {Flavor::kPcre2, u"", u"(?#note)a(?C1)", {"a"}},
      {Flavor::kPcre2, u"", u"a{3}b{2,}c{1,}d{0,}e{0,4}f{1}g{0,1}",
       {"3 times", "a", "2 or more times", "b", "1 or more times", "c", "any number of times", "d", "0–4 times",
        "e", "f", "g"}},
      {Flavor::kPcre2, u"", u"a*?b++", {"any number of times, lazy", "a", "1 or more times, possessive", "b"}},
      {Flavor::kPcre2, u"", u"(?>a)(?i:b)(?|c)(?(1)d|e)(?(?=f)g)",
       {"atomic: no going back into it", "a", "modes i", "b", "branch reset", "c", "if group 1 matched", "d", "e",
        "if", "g"}},
      {Flavor::kDotnet, u"", u"(?<a-b>x)(?<-b>y)", {"balancing a−b", "x", "balancing−b", "y"}},
      {Flavor::kRuby, u"", u"(?~ab)", {"anything without", "ab"}},
      {Flavor::kPcre2, u"", u"(*sr:a)", {"one script", "a"}},
      {Flavor::kLua, u"", u"%a%d%bxy", {"%a", "digit", "balanced x…y"}},
      {Flavor::kEmacs, u"", u"\\sw\\w", {"\\sw", "word character"}},
      {Flavor::kVim, u"", u"\\h\\X\\d\\_.", {"\\h", "\\X", "digit", "any character, line breaks …"}},
      {Flavor::kVim, u"", u"\\%23l\\%<5c\\%'m\\%V", {"line 23", "column &lt; 5", "mark m", "visual"}},
      {Flavor::kVim, u"", u"a\\&b", {"all of these here", "a", "b"}},
      {Flavor::kPcre2, u"", u"a\\", {"a", "⚠ Pattern ends with a backs…"}},
      {Flavor::kPcre2, u"", u"()", {"group 1", "nothing"}},
      {Flavor::kPcre2, u"", u"a{0}", {"never (0 times)"}},
      {Flavor::kPcre2, u"", u"a<b&\"c>", {"a&lt;b&amp;&quot;c&gt;"}},
      {Flavor::kPcre2, u"", u"abcdefghijklmnopqrstuvwxyz0123", {"abcdefghijklmnopqrstuvwxyz0…"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Texts(Diagram(c.flavor, c.pattern, c.flags).svg), c.texts) << Utf8(c.pattern);
  }
}

// a* has both a loop and a bypass, while a+ has only a loop. a{2,5}? is a lazy loop with no
// bypass, since its minimum is above zero. (?:a|b)? counts one bypass, because the joins of its
// choice have two arcs, not four.
TEST(RailroadNodes, WhatShowsAFrameALoopOrABypass) {
  struct Case {
    const char16_t* pattern;
    int frames, loops, lazy, bypasses;
  };
  // A bypass is the only path that starts with a quarter curve upwards.
  const Case cases[] = {
      {u"abc", 0, 0, 0, 0},     {u"a?", 0, 0, 0, 1},      {u"a*", 0, 1, 0, 1},  {u"a+", 0, 1, 0, 0},
      {u"a{2,5}?", 0, 1, 1, 0}, {u"a*?", 0, 1, 1, 1},     {u"(?:ab)", 0, 0, 0, 0}, {u"(ab)", 1, 0, 0, 0},
      {u"(?=a)", 1, 0, 0, 0},   {u"(?:a|b)?", 0, 0, 0, 1}, {u"a{1}", 0, 0, 0, 0},
  };
  // Counts occurrences of what anywhere in the SVG. The search resumes one past each hit, so
  // overlapping hits count too.
  const auto count = [](const std::string& svg, const std::string& what) {
    int n = 0;
    for (std::size_t at = svg.find(what); at != std::string::npos; at = svg.find(what, at + 1)) ++n;
    return n;
  };
  for (const Case& c : cases) {
    const std::string svg = Diagram(Flavor::kPcre2, c.pattern).svg;
    EXPECT_EQ(count(svg, "class=\"rr-frame"), c.frames) << Utf8(c.pattern);
    EXPECT_EQ(count(svg, "rr-loop"), c.loops) << Utf8(c.pattern);
    EXPECT_EQ(count(svg, "rr-lazy"), c.lazy) << Utf8(c.pattern);
    // Every subpath of every path: M{x} {y} then its commands.
    std::vector<std::string> subpaths;
    // Splits every path's d attribute into subpaths, each beginning at an M. at + 3 skips the d="
    // itself.
    for (std::size_t at = svg.find("d=\""); at != std::string::npos; at = svg.find("d=\"", at + 1)) {
      const std::string d = svg.substr(at + 3, svg.find('"', at + 3) - at - 3);
      for (std::size_t m = d.find('M'); m != std::string::npos;) {
        const std::size_t next = d.find('M', m + 1);
        subpaths.push_back(d.substr(m, next == std::string::npos ? std::string::npos : next - m));
        m = next;
      }
    }
    int bypasses = 0;
    for (const std::string& d : subpaths) {
      // A bypass starts with a quarter curve that rises, anticlockwise, and
      // has four (a join back from a choice or a wrapped row has two).
      const std::size_t arc = d.find_first_of("AHV", 1);
      // The first command after the start point must be an arc with radii 10, no rotation, small
      // arc and sweep flag 0. Otherwise the subpath is not a bypass.
      if (arc == std::string::npos || d.compare(arc, 12, "A10 10 0 0 0") != 0) continue;
      if (std::count(d.begin(), d.end(), 'A') != 4) continue;
      // The start y is the number after the first space, for example 16 in M28 16H48. stod stops
      // at the next command letter.
      const double y = std::stod(d.substr(d.find(' ') + 1));
      const std::size_t after = d.find_first_of("AHV", arc + 1);
      // This is the end point of the first arc, between its 13 parameter characters and the next
      // command. SVG y grows downward, so a smaller y means the curve rises.
      const std::string end = d.substr(arc + 13, after - arc - 13);
      if (std::stod(end.substr(end.find(' ') + 1)) < y) ++bypasses;
    }
    EXPECT_EQ(bypasses, c.bypasses) << Utf8(c.pattern) << "\n" << svg;
  }
}

// A minimum of 0 with no maximum reads as any number, and equal bounds give a single count. The
// bounds print in the order given, so (5, 2) is not swapped.
TEST(RailroadNodes, CountTexts) {
  EXPECT_EQ(Utf8(CountText(0, std::nullopt)), "any number of times");
  EXPECT_EQ(Utf8(CountText(1, std::nullopt)), "1 or more times");
  EXPECT_EQ(Utf8(CountText(7, std::nullopt)), "7 or more times");
  EXPECT_EQ(Utf8(CountText(4, 4)), "4 times");
  EXPECT_EQ(Utf8(CountText(2, 5)), "2–5 times");
  EXPECT_EQ(Utf8(CountText(5, 2)), "5–2 times");
}

// --- Texts ----------------------------------------------------------------

TEST(RailroadText, DisplayTextShowsWhatIsInvisible) {
  struct Case {
    std::u16string_view in;
    std::string out;
  };
  // A space becomes ␣, a no-break space ⍽, named controls their escapes and other controls \xNN. A
  // lone high surrogate becomes U+FFFD, while a surrogate pair and é pass through unchanged.
  const Case cases[] = {
      {u"a b", "a␣b"},
      {u"a\u00A0b", "a⍽b"},
      {u"\n\r\t\f\v", "\\n\\r\\t\\f\\v"},
      {u"\x01\x7F", "\\x01\\x7F"},
      {std::u16string_view(u"a\xD800" "b", 3), "a\uFFFDb"},
      {u"😀é", "😀é"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8(DisplayText(c.in)), c.out) << c.out;
}

// Exactly 28 characters are kept whole. 29 become 27 plus an ellipsis, so the cut text still
// counts 28.
TEST(RailroadText, CutAt28Characters) {
  const std::u16string exactly(28, u'x');
  EXPECT_EQ(CutText(exactly), exactly);
  EXPECT_EQ(Utf8(CutText(exactly + u"y")), std::string(27, 'x') + "…");
  // Characters are code points: 28 emoji (56 units) are not cut.
  std::u16string emoji;
  for (int i = 0; i < 28; ++i) emoji += u"😀";
  EXPECT_EQ(CutText(emoji), emoji);
  // 27 emoji of two units each plus the one-unit ellipsis give 55 units.
  EXPECT_EQ(CutText(emoji + u"a").size(), 27 * 2 + 1);
}

// Cells follow a monospace display: CJK characters and emoji take two cells, while ␣, … and
// accented letters take one.
TEST(RailroadText, CellsCountWideCharactersTwice) {
  EXPECT_EQ(TextCells(u"abc"), 3u);
  EXPECT_EQ(TextCells(u"日本"), 4u);
  EXPECT_EQ(TextCells(u"😀a"), 3u);
  EXPECT_EQ(TextCells(u"␣…é"), 3u);
}

TEST(RailroadText, XmlEscapingAndNumbers) {
  std::u16string out;
  // The double quote is escaped and the apostrophe is left as it is.
  AppendXmlEscaped(out, u"a&b<c>d\"e'");
  EXPECT_EQ(Utf8(out), "a&amp;b&lt;c&gt;d&quot;e'");
  out.clear();
  // The explicit length 6 keeps the lone low surrogate in the view. It and U+0001 become U+FFFD,
  // while the tab and the emoji pair pass through.
  AppendXmlEscaped(out, std::u16string_view(u"\x01\t😀\xDC00.", 6));
  EXPECT_EQ(Utf8(out), "\uFFFD\t😀\uFFFD.");
  // Numbers round to two decimals and drop trailing zeros. -0.001 rounds to zero and prints with
  // no minus, and 0.996 rounds up to 1.
  const std::pair<double, std::string> numbers[] = {
      {12, "12"}, {12.5, "12.5"}, {2.1, "2.1"}, {3.14159, "3.14"}, {-0.001, "0"}, {-3.25, "-3.25"}, {0.996, "1"},
  };
  for (const auto& [value, text] : numbers) {
    std::u16string written;
    AppendNumber(written, value);
    EXPECT_EQ(Utf8(written), text) << value;
  }
}

// --- The whole diagram ----------------------------------------------------

TEST(RailroadDiagram, TheRootAndTheStops) {
  const Drawn drawn = Diagram(Flavor::kPcre2, u"abc");
  // One box of 38: picture 82 wide, 22 + 32 high; the end stop at
  // 28 + 38 + 6 = 72, so the SVG is 88 wide.
  EXPECT_EQ(drawn.width, 88);
  EXPECT_EQ(drawn.height, 54);
  EXPECT_EQ(drawn.svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"rr\" width=\"88\" height=\"54\" "
                            "viewBox=\"0 0 88 54\">", 0),
            0u);
  // Both stops sit at y 27, which is 16 plus the box's 11 above the line. The start stop is at x
  // 16, and the end stop is at the 72 worked above.
  EXPECT_NE(drawn.svg.find("<circle class=\"rr-stop\" cx=\"16\" cy=\"27\" r=\"4\"/>"), std::string::npos);
  EXPECT_NE(drawn.svg.find("<circle class=\"rr-stop\" cx=\"72\" cy=\"27\" r=\"4\"/>"), std::string::npos);
  // The box's group carries its span in the pattern, UTF-16 units 0 to 3.
  EXPECT_NE(drawn.svg.find("<g class=\"rr-part rr-literal\" data-start=\"0\" data-end=\"3\">"), std::string::npos);
  EXPECT_EQ(drawn.svg.substr(drawn.svg.size() - 6), "</svg>");

  // Nothing to draw (a comment alone): a track from 28 to 48 between the stops.
  const Drawn empty = Diagram(Flavor::kPcre2, u"(?#x)");
  // Width 70 comes from the end stop at 48 + 6 = 54, plus the same 16 that takes 72 to 88 for abc.
  EXPECT_NE(empty.svg.find("M28 16H48"), std::string::npos) << empty.svg;
  EXPECT_EQ(empty.width, 70);
}

TEST(RailroadDiagram, NarrowsToTheWidthAvailable) {
  // Twenty alternations in a row: far too wide for 500 units in one row.
  std::u16string pattern;
  for (int i = 0; i < 20; ++i) pattern += u"(?:ab|cd)x";
  const Drawn wide = Diagram(Flavor::kPcre2, pattern);
  // The same pattern again, this time limited to 500 units.
  const Drawn narrow = Diagram(Flavor::kPcre2, pattern, u"", 500);
  EXPECT_GT(wide.width, 2000);
  EXPECT_LE(narrow.width, 500);
  EXPECT_GT(narrow.height, wide.height);
  // The end stop sits at the level of the last row, below the start stop.
  const std::size_t first = narrow.svg.find("<circle class=\"rr-stop\" cx=\"16\" cy=\"");
  const std::size_t last = narrow.svg.rfind("<circle class=\"rr-stop\"");
  // Reads the number in the first cy attribute at or after the given offset.
  const auto cy = [&](std::size_t at) {
    const std::size_t from = narrow.svg.find("cy=\"", at) + 4;
    return std::stod(narrow.svg.substr(from, narrow.svg.find('"', from) - from));
  };
  // The end stop lies more than 100 units below the start stop.
  EXPECT_GT(cy(last), cy(first) + 100);

  // A width that cannot be met leaves the narrowest drawing found.
  const Drawn impossible = Diagram(Flavor::kPcre2, u"abcdefghijklmnopqrstuvwxyz", u"", 50);
  // A single box cannot wrap, so the result equals the diagram drawn with no limit at all.
  EXPECT_EQ(impossible.width, Diagram(Flavor::kPcre2, u"abcdefghijklmnopqrstuvwxyz").width);
}

// Thirty a\d pairs inside one capture make the frame's inner sequence wrap for the whole to fit in
// 400.
TEST(RailroadDiagram, NestedSequencesWrapInsideTheirFrames) {
  std::u16string body;
  for (int i = 0; i < 30; ++i) body += u"a\\d";
  const Drawn drawn = Diagram(Flavor::kPcre2, u"x(" + body + u")y", u"", 400);
  EXPECT_LE(drawn.width, 400);
  EXPECT_NE(drawn.svg.find("rr-frame rr-capture"), std::string::npos);
}

TEST(RailroadDiagram, ALayoutKeptFromOtherWidthsIsTheLayoutMadeAfresh) {
  // One layouter serves every narrowing pass; what it keeps for one width
  // must never leak into another's.
  const char16_t* patterns[] = {
      u"(?:ab|cd)x(?:ef|gh)+y[a-z]{2,}(z(?:w\\d)*)",
      u"\\d+-\\d+-(?:abc|def)-[a-z]+-\\w+-\\s*-x{2,3}",
      u"((((a1b2c3d4e5f6)x)y)z)",
  };
  // The widths run from wide down to below zero. So the shared layouter has laid out at every
  // width, the degenerate ones included, before any comparison.
  const double widths[] = {900, 400, 250, 130, 60, 10, -100};
  for (const char16_t* pattern : patterns) {
    const tree::ParsedPattern parsed = tree::ParsePattern(Flavor::kPcre2, pattern, u"");
    RailroadPieces shared_pieces(7.2);
    NodeLayouter shared(shared_pieces, {});
    // This first pass only fills whatever the shared layouter keeps; its results are discarded.
    for (double width : widths) (void)shared.Layout(parsed.root, width);
    for (double width : widths) {
      RailroadPieces fresh_pieces(7.2);
      NodeLayouter fresh(fresh_pieces, {});
      std::u16string from_shared, from_fresh;
      // Both drawings start at origin 0,0 and are compared as SVG text.
      shared_pieces.Draw(shared.Layout(parsed.root, width), 0, 0, nullptr, from_shared, from_shared);
      fresh_pieces.Draw(fresh.Layout(parsed.root, width), 0, 0, nullptr, from_fresh, from_fresh);
      EXPECT_EQ(Utf8(from_shared), Utf8(from_fresh)) << Utf8(pattern) << " at " << width;
    }
  }
}

// --- The core function -----------------------------------------------------

json::Value Request(std::u16string_view flavor, std::u16string_view pattern) {
  // A minimal request with a flavor id and a pattern. Tests add other keys with Set.
  json::Value request = json::Object();
  request.Set(u"flavor", flavor);
  request.Set(u"pattern", pattern);
  return request;
}

// A refused call returns its message with a prefix, so the expectation's output shows why the call
// failed.
std::string Svg(const Result<json::Value>& answer) {
  if (!answer.ok()) return "error: " + answer.error().message;
  return Utf8(answer.value().Find(u"svg")->as_string());
}

TEST(RailroadApi, TitlesAreTheExplanationsLabels) {
  const std::u16string pattern = u"(a)[bc]";
  const tree::ParsedPattern parsed = tree::ParsePattern(Flavor::kPcre2, pattern, u"");
  // The explanation items are in pattern order: the capture (0–3), then the class (3–7).
  const std::vector<explain::ExplainItem> items = explain::ExplainPattern(parsed, u"", Flavor::kPcre2, pattern);
  ASSERT_EQ(items.size(), 2u);
  const std::string svg = Svg(RailroadDiagramFn(Request(u"pcre2", pattern)));
  std::u16string group_title, class_title;
  // The labels are escaped as attribute text before being searched for.
  AppendXmlEscaped(group_title, items[0].label);
  AppendXmlEscaped(class_title, items[1].label);
  EXPECT_NE(svg.find("rr-frame rr-capture\" data-start=\"0\" data-end=\"3\" data-title=\"" + Utf8(group_title) + "\""),
            std::string::npos)
      << svg;
  EXPECT_NE(svg.find("rr-part rr-class\" data-start=\"3\" data-end=\"7\" data-title=\"" + Utf8(class_title) + "\""),
            std::string::npos)
      << svg;

  json::Value without = Request(u"pcre2", pattern);
  // With titles false, no data-title attribute is written anywhere.
  without.Set(u"titles", false);
  EXPECT_EQ(Svg(RailroadDiagramFn(without)).find("data-title"), std::string::npos);
}

TEST(RailroadApi, ArgumentsAndAnswers) {
  const Result<json::Value> empty = RailroadDiagramFn(Request(u"pcre2", u""));
  ASSERT_TRUE(empty.ok());
  // An empty pattern gives an empty svg and zero sizes, not a track between two stops.
  EXPECT_EQ(Utf8(json::Serialize(empty.value())), R"({"svg":"","width":0,"height":0})");

  json::Value wide = Request(u"pcre2", u"abc");
  wide.Set(u"charWidth", 10);  // 30 + 16 = 46 wide a box
  // Explicit JSON nulls for width and flags are accepted as absent.
  wide.Set(u"width", json::Value());
  wide.Set(u"flags", json::Value());
  const Result<json::Value> answer = RailroadDiagramFn(wide);
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  // 96 is the box's 46 placed from 28, plus 6 to the end stop, plus 16.
  EXPECT_EQ(answer.value().Find(u"width")->as_number(), 96);
  EXPECT_NE(Svg(answer).find("width=\"46\" height=\"22\""), std::string::npos);

  // A Pomsky flavor reads the compiled regex as its target does.
  EXPECT_EQ(Svg(RailroadDiagramFn(Request(u"pomsky-pcre2", u"\\h"))), Svg(RailroadDiagramFn(Request(u"pcre2", u"\\h"))));

  struct Bad {
    const char* what;
    std::u16string_view key;
    json::Value value;
    const char* message;
  };
  // Each bad value is set alone on an otherwise valid request. charWidth 0 fails because it must
  // be positive.
  const Bad bads[] = {
      {"flavor", u"flavor", json::Value(u"klingon"), "“klingon” is not a flavor id."},
      {"pattern", u"pattern", json::Value(3), "The core function “railroadDiagram” needs “pattern” as a string."},
      {"width", u"width", json::Value(u"wide"), "The core function “railroadDiagram” needs “width” as a number."},
      {"charWidth", u"charWidth", json::Value(0), "The core function “railroadDiagram” needs “charWidth” as a positive number."},
      {"titles", u"titles", json::Value(1), "The core function “railroadDiagram” needs “titles” as a boolean."},
  };
  for (const Bad& bad : bads) {
    json::Value request = Request(u"pcre2", u"a");
    request.Set(bad.key, bad.value);
    const Result<json::Value> refused = RailroadDiagramFn(request);
    ASSERT_FALSE(refused.ok()) << bad.what;
    EXPECT_EQ(refused.error().message, bad.message);
  }
}

// --- Every flavor, and depth ----------------------------------------------

// Well formed enough for the page: every group closed, every text closed.
void ExpectBalanced(const std::string& svg, const std::string& what) {
  // Checks only tag counts and the outer svg element, not the order in which tags nest.
  const auto count = [&](const std::string& s) {
    int n = 0;
    for (std::size_t at = svg.find(s); at != std::string::npos; at = svg.find(s, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("<g "), count("</g>")) << what;
  EXPECT_EQ(count("<text"), count("</text>")) << what;
  EXPECT_EQ(svg.rfind("<svg ", 0), 0u) << what;
  EXPECT_EQ(svg.substr(svg.size() - 6), "</svg>") << what;
}

TEST(RailroadFlavors, EveryFlavorsTreeDraws) {
  struct Case {
    Flavor flavor;
    const char16_t* pattern;
  };
  // Each pattern uses syntax of its own flavor at width 400. No warning sign may appear, so each
  // reader must accept its pattern, and at least one part must be drawn.
  const Case cases[] = {
      {Flavor::kPosixBre, u"^\\(ab*\\)\\{2,3\\}[[:digit:]]\\1$"},
      {Flavor::kPosixEre, u"(a|b)+[^[:space:]]?x{2}"},
      {Flavor::kCppGrep, u"ab*\nc\\(d\\)"},
      {Flavor::kCppEgrep, u"a|b\n(c)+"},
      {Flavor::kCppBasic, u"a\\{1,2\\}[[=e=]]"},
      {Flavor::kVim, u"\\v(foo|bar)+\\zsbaz\\ze\\_s*\\%[abc]\\<x\\>"},
      {Flavor::kVim, u"foo\\(bar\\)\\@=\\%#\\%'a"},
      {Flavor::kLua, u"^%d+%.?%b()%f[%a]x-[%w_]*$"},
      {Flavor::kEmacs, u"\\(?:a\\|b\\)\\{2\\}\\sw\\_<x\\_>\\`y\\'"},
      {Flavor::kPython, u"(?P<x>a)(?P=x)(?(x)b|c)\\Z"},
      {Flavor::kDotnet, u"(?<o>\\()(?<-o>\\))(?>a)"},
      {Flavor::kJava, u"[a-z&&[^aeiou]]\\p{IsLatin}"},
      {Flavor::kRuby, u"(?<n>a)\\g<n>(?~b)\\h"},
      {Flavor::kRust, u"\\b{start-half}a\\b{end-half}"},
      {Flavor::kVbscript, u"(a)\\1|\\bx"},
      {Flavor::kJavascript, u"(?<=a)b(?!c)\\k<d>(?<d>e)"},
      {Flavor::kGo, u"(?i)a*?(?P<x>b)"},
      {Flavor::kSwift, u"\\y\\Y(?<x>a)"},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(catalogue::Info(c.flavor).id) + " " + Utf8(c.pattern);
    const Drawn drawn = Diagram(c.flavor, c.pattern, u"", 400);
    ExpectBalanced(drawn.svg, what);
    EXPECT_EQ(drawn.svg.find("⚠"), std::string::npos) << what << "\n" << drawn.svg;
    EXPECT_NE(drawn.svg.find("rr-part"), std::string::npos) << what;
  }
  // Every flavor draws a pattern that may mean anything to it.
  for (const catalogue::FlavorInfo& info : catalogue::Flavors()) {
    // The same pattern goes through every flavor in the catalogue, where some flavors may read it
    // with warnings. Only balance is checked here.
    ExpectBalanced(Diagram(info.flavor, u"(a|b)*\\w[x-z]{2}$", u"", 300).svg, info.id);
  }
}

// Whatever a reader made of the input, the diagram is a well-formed SVG
// whose spans lie inside the pattern: the readers' fuzz corpus in every
// flavor, at a narrow width so that rows wrap.
TEST(RailroadFlavors, EveryDiagramOfTheFuzzCorpusIsWellFormed) {
  // Each corpus file is read whole as bytes.
  for (const auto& entry : std::filesystem::directory_iterator(QX_FUZZ_CORPUS)) {
    std::ifstream file(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::u16string source;
    // From byte 2 on, each pair of bytes forms one UTF-16 unit, low byte first. An odd final byte
    // is dropped.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      source.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                             static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    for (const catalogue::FlavorInfo& info : catalogue::Flavors()) {
      const std::string what = entry.path().filename().string() + " in " + std::string(info.id);
      const tree::ParsedPattern parsed = tree::ParsePattern(info.flavor, source, u"");
      RailroadOptions options;
      options.width = 300;
      options.flavor = info.flavor;
      const std::u16string svg = LayoutRailroad(parsed.root, options).svg;
      // XML 1.0 forbids control characters other than tab, LF and CR, and also U+FFFE and U+FFFF.
      const auto bad = std::find_if(svg.begin(), svg.end(), [](char16_t unit) {
        return (unit < 0x20 && unit != u'\t' && unit != u'\n' && unit != u'\r') || unit == 0xFFFE || unit == 0xFFFF;
      });
      EXPECT_EQ(bad, svg.end()) << what;
      const std::string text = Utf8(svg);
      ExpectBalanced(text, what);
      for (std::size_t at = text.find(" data-start=\""); at != std::string::npos;
           at = text.find(" data-start=\"", at + 1)) {
        // 13 and 10 are the lengths of ' data-start="' and 'data-end="'. stoul stops at the
        // closing quote, and each span is compared with the count of UTF-16 units.
        const std::size_t start = std::stoul(text.substr(at + 13));
        const std::size_t end = std::stoul(text.substr(text.find("data-end=\"", at) + 10));
        if (start > end || end > source.size()) {
          ADD_FAILURE() << what << ": span " << start << "-" << end << " outside the pattern";
          // Only the first bad span of each file and flavor is reported.
          break;
        }
      }
    }
  }
}

// Each construct is nested 5000 deep and drawn both with no limit and at 600. The drawing must
// stay balanced and have a positive width.
TEST(RailroadDepth, DeepNestingDrawsWithoutRecursion) {
  constexpr int kDepth = 5000;
  struct Case {
    const char* name;
    Flavor flavor;
    std::u16string pattern;
  };
  const auto nest = [](std::u16string_view open, std::u16string_view middle, std::u16string_view close) {
    std::u16string text;
    for (int i = 0; i < kDepth; ++i) text += open;
    text += middle;
    for (int i = 0; i < kDepth; ++i) text += close;
    return text;
  };
  const Case cases[] = {
      {"groups", Flavor::kPcre2, nest(u"(", u"a", u")")},
      {"repeated groups", Flavor::kPcre2, nest(u"(?:", u"a", u")*")},
      {"alternatives", Flavor::kPcre2, nest(u"(?:a|", u"b", u")")},
      {"sequences", Flavor::kPcre2, nest(u"(?:ab", u"c", u"d)")},
      {"classes", Flavor::kJava, nest(u"[a", u"b", u"]")},
  };
  for (const Case& c : cases) {
    // The empty optional means no width limit, and 600 makes rows wrap.
    for (std::optional<double> width : {std::optional<double>(), std::optional<double>(600)}) {
      const Drawn drawn = Diagram(c.flavor, c.pattern, u"", width);
      ExpectBalanced(drawn.svg, c.name);
      EXPECT_GT(drawn.width, 0) << c.name;
    }
  }
  // The whole call too, titles (and so the explanation) included.
  json::Value request = json::Object();
  request.Set(u"flavor", u"pcre2");
  request.Set(u"pattern", cases[0].pattern);
  request.Set(u"width", 600);
  // Titles are on unless turned off, so the explanation also runs on the 5000-deep groups.
  const Result<json::Value> answer = RailroadDiagramFn(request);
  ASSERT_TRUE(answer.ok());
  const std::string svg = Utf8(answer.value().Find(u"svg")->as_string());
  ExpectBalanced(svg, "groups through the core function");
  EXPECT_NE(svg.find("data-title"), std::string::npos);
}

}  // namespace
}  // namespace qx::railroad
