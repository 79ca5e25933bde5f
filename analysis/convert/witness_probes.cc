/*
 * Builds probe texts on which two regex flavors may disagree about a pattern. The pattern is
 * parsed for its flavor and SampleBuilder walks the tree into a Sample, one Position per
 * character, each holding the sample character and the characters to try in its place; capturing
 * groups are recorded so later backreferences repeat them. AddVariations joins a sample into text
 * and feeds ProbeList the text, line-break and case variants, a doubled copy, one-character
 * substitutions and a trailing combining mark. ProbeList drops repeats and anything over the count
 * or length caps, so whatever is added first survives. WitnessProbes does this for the whole
 * pattern, then each further top-level alternative, then test-text lines and the empty string.
 */
#include "analysis/convert/witness_probes.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "analysis/request_arguments.h"
#include "analysis/tree/parse_pattern.h"
#include "analysis/tree/pattern_node.h"
#include "base/utf16.h"

namespace qx::convert {
namespace {

using tree::GroupKind;
using tree::NodeType;
using tree::PatternNode;

// One character of a sample, and what to try in its place.
struct Position {
  std::u16string text;
  std::vector<std::u16string> alternatives;
};
using Sample = std::vector<Position>;

// Deeper nesting than this adds nothing to a sample: the probes only need
// something the pattern's outer structure matches.
constexpr int kMaxDepth = 64;
// A sample longer than the longest allowed probe could never be added, so the walk stops growing a
// sample at that many positions.
constexpr std::size_t kMaxSamplePositions = kMaxWitnessProbeLength;

std::u16string Of(char32_t c) {
  std::u16string out;
  AppendUtf16(out, c);
  return out;
}

// Returns 0 for empty text and decodes a leading surrogate pair; a lone surrogate comes back as
// its own unit. E.g. 0xD801 0xDC02 gives 0x10000 + (1 << 10) + 2 = 0x10402.
char32_t FirstCodePoint(std::u16string_view text) {
  if (text.empty()) return 0;
  if (text.size() >= 2 && IsHighSurrogate(text[0]) && IsLowSurrogate(text[1])) {
    return 0x10000 + ((static_cast<char32_t>(text[0]) - 0xD800) << 10) + (static_cast<char32_t>(text[1]) - 0xDC00);
  }
  return text[0];
}

// Simple case pairs: ASCII, Latin-1, basic Greek and Cyrillic. Enough to turn
// a sample's letters over; the engines' own tables decide the rest.
bool IsLower(char32_t c) {
  // Latin-1 skips 0xF7 and the Greek range skips 0x3C2, mirroring the gaps at 0xD7 and 0x3A2, so
  // each lower range sits exactly 0x20 above its upper range, which ToUpper and ToLower rely on.
  return (c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) ||
         (c >= 0x430 && c <= 0x44F);
}
bool IsUpper(char32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) ||
         (c >= 0x410 && c <= 0x42F);
}
// One offset of 0x20 covers every listed pair, e.g. 'a' (0x61) becomes 'A' (0x41); characters
// outside the ranges pass through unchanged.
char32_t ToUpper(char32_t c) { return IsLower(c) ? c - 0x20 : c; }
char32_t ToLower(char32_t c) { return IsUpper(c) ? c + 0x20 : c; }

// Steps by code point so surrogate pairs are read whole and re-encoded; a code point at or above
// 0x10000 advances two units.
std::u16string MapCase(std::u16string_view text, bool upper) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = FirstCodePoint(text.substr(i));
    AppendUtf16(out, upper ? ToUpper(c) : ToLower(c));
    i += c >= 0x10000 ? 2 : 1;
  }
  return out;
}

// What tends to expose a difference in place of the character `c`.
std::vector<std::u16string> CharacterAlternatives(char32_t c) {
  // Digits get other-script and full-width digit alternatives; letters get accented letters plus
  // their own other case, and k, K, s and S each get one extra special-cased character.
  if (c >= '0' && c <= '9') return {u"\u0663", u"\u00B2", u"\uFF17"};
  if (IsLower(c)) {
    std::vector<std::u16string> out{u"\u00E9", u"\u00DF", Of(ToUpper(c))};
    if (c == 'k') out.push_back(u"\u212A");
    if (c == 's') out.push_back(u"\u017F");
    return out;
  }
  if (IsUpper(c)) {
    std::vector<std::u16string> out{u"\u00C9", u"\u0130", Of(ToLower(c))};
    if (c == 'K') out.push_back(u"\u212A");
    if (c == 'S') out.push_back(u"\u017F");
    return out;
  }
  switch (c) {
    case ' ': return {u"\u00A0", u"\t", u"\u2028", u"\u3000"};
    case '\n': return {u"\r", u"\r\n", u"\u2028", u"\u0085"};
    case '_': return {u"-"};
    // Characters with nothing listed get no alternatives, so they produce no substitution probes.
    default: return {};
  }
}

Position CharacterPosition(std::u16string text) {
  std::vector<std::u16string> alternatives = CharacterAlternatives(FirstCodePoint(text));
  return {std::move(text), std::move(alternatives)};
}

const std::u16string kWordAlternatives[] = {u"\u00E9", u"\u00DF", u"\u03A9", u"\u0663", u"_"};

// A class escape's sample and the characters on which engines read it apart.
Position ShorthandPosition(char16_t letter) {
  // The first string is the sample and the list holds the substitutions, e.g. \d samples "7" and
  // tries other digits; an unknown letter falls back to "a" with nothing to vary.
  switch (letter) {
    case 'd': return {u"7", {u"\u0663", u"\u00B2", u"\uFF17"}};
    case 'D': return {u"a", {u"\u0663", u"\uFF17"}};
    case 'w': return {u"a", {std::begin(kWordAlternatives), std::end(kWordAlternatives)}};
    case 'W': return {u" ", {u"\u00E9", u"\u03A9", u"\u0663", u"_"}};
    case 's': return {u" ", {u"\u00A0", u"\u2028", u"\u0085", u"\u3000", u"\v", u"\f", u"\r"}};
    case 'S': return {u"a", {u"\u00A0", u"\u2028", u"\u0085", u"\v"}};
    case 'h': return {u" ", {u"\u00A0", u"\u3000", u"\t"}};
    case 'H': return {u"a", {u"\u00A0", u"\t"}};
    case 'v': return {u"\n", {u"\r", u"\u0085", u"\u2028", u"\v"}};
    case 'V': return {u"a", {u"\r", u"\u0085"}};
    case 'R': return {u"\n", {u"\r\n", u"\r", u"\u2028", u"\u0085"}};
    case 'N': return {u"a", {u"\n", u"\r"}};
    case 'X': return {u"a", {u"e\u0301", u"\U0001F600"}};
    default: return {u"a", {}};
  }
}

// Any negated POSIX class samples "@"; unknown names fall back to a letter, as for alpha.
Position PosixPosition(std::u16string_view name, bool negated) {
  if (negated) return {u"@", {u"\n", u"\u00E9"}};
  if (name == u"digit") return {u"7", {u"\u0663"}};
  if (name == u"space" || name == u"blank") return {u" ", {u"\u00A0", u"\t"}};
  if (name == u"upper") return {u"A", {u"\u00C9", u"a"}};
  if (name == u"punct") return {u"!", {u"\u00A1", u"$"}};
  if (name == u"cntrl") return {u"\x01", {u"\u0085"}};
  return {u"a", {u"\u00E9", u"\u03A9", u"A"}};
}

// The dot's alternatives are line breaks, an accented letter and a character outside the Basic
// Multilingual Plane.
const Position kDotPosition{u"a", {u"\r", u"\n", u"\u2028", u"\u0085", u"\u00E9", u"\U0001F600"}};

// Walks a parsed tree and appends positions, keeping the samples of capturing groups by number and
// name so that a backreference later in the same walk repeats its group's sample. The maps carry
// over between calls, so each independent sample uses a fresh builder.
class SampleBuilder {
 public:
  void Add(const PatternNode& node, Sample& out, int depth) {
    if (depth > kMaxDepth || out.size() >= kMaxSamplePositions) return;
    switch (node.type) {
      case NodeType::kSequence:
      case NodeType::kOptionalSequence:
        for (const PatternNode& item : node.children) Add(item, out, depth + 1);
        return;
      case NodeType::kAlternation:
      case NodeType::kAnd:
        // Only the first branch is sampled; further top-level branches get their own samples from
        // WitnessProbes, nested ones get none.
        if (!node.children.empty()) Add(node.children[0], out, depth + 1);
        return;
      case NodeType::kGroup: AddGroup(node, out, depth); return;
      case NodeType::kQuantified: {
        if (node.children.empty()) return;
        // Repeats at least once, at most three times, and never beyond the maximum: {2,} gives 2,
        // {500} gives 3, * gives 1 and {0} gives 0.
        std::int64_t times = std::min<std::int64_t>(std::max<std::int64_t>(node.min, 1), 3);
        if (node.max && *node.max < times) times = *node.max;
        // The body is sampled once and copied, so a group inside is recorded even when times is 0,
        // and every copy carries the same alternatives.
        Sample once;
        Add(node.children[0], once, depth + 1);
        for (std::int64_t i = 0; i < times; ++i) Append(once, out);
        return;
      }
      case NodeType::kChar:
        if (!node.text.empty()) out.push_back(CharacterPosition(node.text));
        return;
      case NodeType::kEquivalence:
        // Only the first code point of the equivalence text is used.
        if (!node.text.empty()) out.push_back(CharacterPosition(node.text.substr(0, FirstCodePoint(node.text) >= 0x10000 ? 2 : 1)));
        return;
      case NodeType::kLiteral:
        for (std::size_t i = 0; i < node.text.size();) {
          // Each code point becomes its own position, a surrogate pair taking two units.
          const std::size_t width = FirstCodePoint(std::u16string_view(node.text).substr(i)) >= 0x10000 ? 2 : 1;
          out.push_back(CharacterPosition(node.text.substr(i, width)));
          i += width;
        }
        return;
      case NodeType::kDot: out.push_back(kDotPosition); return;
      case NodeType::kShorthand:
        // An empty shorthand text is sampled like \w.
        out.push_back(ShorthandPosition(node.text.empty() ? u'w' : node.text[0]));
        return;
      case NodeType::kProperty:
        // Negated properties sample a digit and others a letter, whatever the property is.
        out.push_back(node.negated ? Position{u"7", {u"\u0663"}} : Position{u"a", {u"\u00E9", u"\u03A9", u"A"}});
        return;
      case NodeType::kPosix: out.push_back(PosixPosition(node.text, node.negated)); return;
      case NodeType::kClass: AddClass(node, out, depth); return;
      case NodeType::kBackref: {
        const Sample* group = nullptr;
        // A number takes precedence over a name; a reference to a group not yet walked, or
        // unknown, adds nothing.
        if (node.number) {
          auto found = by_number_.find(*node.number);
          if (found != by_number_.end()) group = &found->second;
        } else if (node.name) {
          auto found = by_name_.find(*node.name);
          if (found != by_name_.end()) group = &found->second;
        }
        if (group != nullptr) Append(*group, out);
        return;
      }
      case NodeType::kBalanced:
        // Lua's %bxy: the node's text is the pair of delimiters.
        if (!node.text.empty()) {
          const std::size_t first = FirstCodePoint(node.text) >= 0x10000 ? 2 : 1;
          out.push_back(CharacterPosition(node.text.substr(0, first)));
          // The second delimiter is whatever follows the first code point.
          if (node.text.size() > first) out.push_back(CharacterPosition(node.text.substr(first)));
        }
        return;
      default: return;  // anchors, flags, comments, verbs: no characters
    }
  }

 private:
  // Copies positions until the sample is full and drops the rest.
  static void Append(const Sample& from, Sample& to) {
    for (const Position& p : from) {
      if (to.size() >= kMaxSamplePositions) return;
      to.push_back(p);
    }
  }

  void AddGroup(const PatternNode& node, Sample& out, int depth) {
    switch (node.group_kind) {
      case GroupKind::kLookahead:
      case GroupKind::kNegLookahead:
      case GroupKind::kLookbehind:
      case GroupKind::kNegLookbehind:
      // Lookarounds and absent groups consume nothing here, so they add no positions and record no
      // sample.
      case GroupKind::kAbsent: return;
      default: break;
    }
    if (node.children.empty()) return;
    Sample body;
    Add(node.children[0], body, depth + 1);
    // Only these kinds are recorded; a later group with the same number or name replaces the
    // earlier sample.
    if (node.group_kind == GroupKind::kCapture || node.group_kind == GroupKind::kNamed ||
        node.group_kind == GroupKind::kBalancing) {
      if (node.number) by_number_[*node.number] = body;
      if (node.name) by_name_[*node.name] = body;
    }
    Append(body, out);
  }

  void AddClass(const PatternNode& node, Sample& out, int depth) {
    // A negated class gets a fixed sample with line-break and accented alternatives, whatever it
    // excludes.
    if (node.negated) {
      out.push_back({u"@", {u"\n", u"\u00E9", u"\u2028"}});
      return;
    }
    // The class is sampled by the first item that yields a position: set operators are skipped, a
    // range gives its first endpoint, e.g. [b-d] gives "b", and other items go through Add.
    for (const PatternNode& item : node.children) {
      switch (item.type) {
        case NodeType::kSetop: continue;
        case NodeType::kRange:
          if (!item.children.empty() && !item.children[0].text.empty()) {
            out.push_back(CharacterPosition(item.children[0].text));
            return;
          }
          continue;
        default: {
          const std::size_t before = out.size();
          Add(item, out, depth + 1);
          if (out.size() > before) return;
        }
      }
    }
  }

  std::map<std::int64_t, Sample> by_number_;
  std::map<std::u16string, Sample> by_name_;
};

std::u16string Joined(const Sample& sample) {
  std::u16string out;
  for (const Position& p : sample) out += p.text;
  return out;
}

class ProbeList {
 public:
  // Once full, every further Add is ignored, so probes added earlier win.
  bool full() const { return probes_.size() >= kMaxWitnessProbes; }
  void Add(std::u16string text) {
    if (full() || text.size() > kMaxWitnessProbeLength) return;
    // Repeats are dropped through the set while the vector keeps the order of first arrival.
    if (seen_.insert(text).second) probes_.push_back(std::move(text));
  }
  // Moves the list out, so it is called once, at the end.
  std::vector<std::u16string> Take() { return std::move(probes_); }

 private:
  std::vector<std::u16string> probes_;
  std::set<std::u16string> seen_;
};

void AddVariations(const Sample& sample, ProbeList& probes) {
  const std::u16string s = Joined(sample);
  // An empty sample, e.g. from a pattern of anchors only, adds no variations; the empty string is
  // added once at the end instead.
  if (s.empty()) return;
  probes.Add(s);
  probes.Add(s + u"\n");
  probes.Add(u"\n" + s);
  probes.Add(s + u"\r\n");
  probes.Add(u" " + s);
  probes.Add(MapCase(s, true));
  probes.Add(MapCase(s, false));
  probes.Add(s + s);
  // offset is where the current position's text starts in s, so each alternative replaces exactly
  // that one character: for "ks" the s alternatives splice in at offset 1.
  std::size_t offset = 0;
  for (const Position& p : sample) {
    for (const std::u16string& other : p.alternatives) {
      probes.Add(s.substr(0, offset) + other + s.substr(offset + p.text.size()));
    }
    offset += p.text.size();
  }
  // Appends an e with a combining mark after the sample.
  probes.Add(s + u"e\u0301");
}

}  // namespace

std::vector<std::u16string> WitnessProbes(catalogue::Flavor flavor, std::u16string_view pattern,
                                          std::u16string_view flags, std::u16string_view text) {
  ProbeList probes;
  const tree::ParsedPattern parsed = tree::ParsePattern(flavor, pattern, flags);
  {
    SampleBuilder builder;
    Sample whole;
    // The whole-pattern sample goes first, so its probes lead the list and survive the count cap.
    builder.Add(parsed.root, whole, 0);
    AddVariations(whole, probes);
  }
  if (parsed.root.type == NodeType::kAlternation) {
    // Index 0 was already sampled as part of the whole pattern, since an alternation samples its
    // first branch.
    for (std::size_t i = 1; i < parsed.root.children.size() && !probes.full(); ++i) {
      // Each alternative on its own; groups before it still give their samples.
      SampleBuilder builder;
      Sample alternative;
      builder.Add(parsed.root.children[i], alternative, 0);
      AddVariations(alternative, probes);
    }
  }
  std::size_t lines = 0;
  // `start <= size` lets the last line be read when the text does not end in a newline, and a
  // trailing CR is dropped so CR LF lines match LF ones. Only non-empty lines count toward
  // kWitnessTextLines, including those ProbeList drops as repeats or as too long.
  for (std::size_t start = 0; start <= text.size() && lines < kWitnessTextLines;) {
    std::size_t end = text.find(u'\n', start);
    if (end == std::u16string_view::npos) end = text.size();
    std::u16string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    if (!line.empty()) {
      probes.Add(std::u16string(line));
      ++lines;
    }
    start = end + 1;
  }
  // The empty string goes last, and only if the list still has room.
  probes.Add(u"");
  return probes.Take();
}

// Reads flavor, pattern and flags through the shared argument helpers and returns their errors
// unchanged; text is optional and null counts as absent.
Result<json::Value> WitnessProbesFn(const json::Value& request) {
  constexpr std::string_view kFn = "witnessProbes";
  Result<catalogue::Flavor> flavor = request::FlavorArgument(request, kFn);
  if (!flavor.ok()) return flavor.error();
  Result<std::u16string_view> pattern = request::StringArgument(request, kFn, u"pattern");
  if (!pattern.ok()) return pattern.error();
  Result<std::u16string_view> flags = request::FlagsArgument(request, kFn);
  if (!flags.ok()) return flags.error();
  std::u16string_view text;
  if (const json::Value* t = request.Find(u"text"); t != nullptr && !t->is_null()) {
    if (!t->is_string()) return request::Needs(kFn, "“text” as a string");
    text = t->as_string();
  }
  json::Array list;
  for (std::u16string& probe : WitnessProbes(flavor.value(), pattern.value(), flags.value(), text)) {
    list.emplace_back(std::move(probe));
  }
  json::Value answer = json::Object();
  answer.Set(u"probes", std::move(list));
  return answer;
}

}  // namespace qx::convert
