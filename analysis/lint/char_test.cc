/*
 * Answers, for a pattern part that stands for one character, which of a fixed list of probe
 * characters it accepts, as a bitset indexed like the probe array. SingleCharacterTest unwraps the
 * node and answers the commonest texts at once. Otherwise it re-reads the part's source as a
 * one-character JavaScript pattern and maps the resulting node through NodeProbes, ClassProbes and
 * ShorthandProbes. One piece it cannot answer, even a single class item, makes the whole answer
 * nullopt.
 */
#include "analysis/lint/char_test.h"

#include <array>

#include "analysis/tree/parse_pattern.h"
#include "base/utf16.h"

namespace qx::lint {
namespace {

using tree::NodeType;
using tree::PatternNode;

// Printable ASCII from space to tilde comes first, then the extra characters the header lists; bit
// k of every ProbeSet means probes[k], so reordering changes every stored set.
constexpr std::array<char32_t, kProbeCount> MakeProbes() {
  std::array<char32_t, kProbeCount> probes{};
  std::size_t k = 0;
  for (char32_t c = 0x20; c <= 0x7E; ++c) probes[k++] = c;
  for (char32_t c : {0x09, 0x0A, 0x0D, 0xE9, 0xC9, 0xDF, 0x3A9, 0x663, 0xA0}) probes[k++] = c;
  return probes;
}

constexpr std::array<char32_t, kProbeCount> kProbes = MakeProbes();

// Bit k is set exactly when pred accepts kProbes[k]; complementing the result, as the negated
// shorthands do, flips only within the probe list.
template <typename Pred>
ProbeSet ProbesWhere(Pred pred) {
  ProbeSet set;
  for (std::size_t k = 0; k < kProbeCount; ++k) set[k] = pred(kProbes[k]);
  return set;
}

// The set holding just `c`, empty when `c` is no probe.
ProbeSet OneProbe(char32_t c) {
  ProbeSet set;
  for (std::size_t k = 0; k < kProbeCount; ++k) {
    if (kProbes[k] == c) set.set(k);
  }
  return set;
}

bool IsAsciiLetterCp(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
bool IsAsciiDigitCp(char32_t c) { return c >= U'0' && c <= U'9'; }

// JavaScript's \s: its white space and line terminators.
bool IsJsSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// Takes the letter after the backslash; anything but a single d, D, w, W, s or S gives nullopt. \d
// and \w are ASCII-only, and the uppercase forms are complements over the probes, so \D accepts ٣.
std::optional<ProbeSet> ShorthandProbes(std::u16string_view letter) {
  if (letter.size() != 1) return std::nullopt;
  switch (letter[0]) {
    case u'd': return ProbesWhere(IsAsciiDigitCp);
    case u'D': return ~ProbesWhere(IsAsciiDigitCp);
    case u'w': return ProbesWhere([](char32_t c) { return IsAsciiLetterCp(c) || IsAsciiDigitCp(c) || c == U'_'; });
    case u'W': return ~ProbesWhere([](char32_t c) { return IsAsciiLetterCp(c) || IsAsciiDigitCp(c) || c == U'_'; });
    case u's': return ProbesWhere(IsJsSpace);
    case u'S': return ~ProbesWhere(IsJsSpace);
    default: return std::nullopt;
  }
}

// The one code point of a char node, or nullopt for a char known only by
// name or holding more than one.
std::optional<char32_t> CodePointOf(const PatternNode& node) {
  const std::u16string& text = node.text;
  if (text.size() == 1) return text[0];
  if (text.size() == 2 && IsHighSurrogate(text[0]) && IsLowSurrogate(text[1])) {
    // Combines a surrogate pair by the UTF-16 rule: D800 followed by DC00 gives 0x10000.
    return 0x10000 + ((static_cast<char32_t>(text[0]) - 0xD800) << 10) + (static_cast<char32_t>(text[1]) - 0xDC00);
  }
  return std::nullopt;
}

// \h, \q and their kin: an escaped letter that stands for itself, which
// JavaScript's Unicode mode refuses (the reader lets it through).
bool IsLetterIdentityEscape(const PatternNode& node, std::u16string_view text) {
  // True only when the node spans exactly two source units, a backslash and an ASCII letter, and
  // its decoded text is that same letter; \n decodes to another character and is not caught.
  return node.end == node.start + 2 && node.end <= text.size() && text[node.start] == u'\\' &&
         ((text[node.start + 1] >= u'a' && text[node.start + 1] <= u'z') ||
          (text[node.start + 1] >= u'A' && text[node.start + 1] <= u'Z')) &&
         node.text.size() == 1 && node.text[0] == text[node.start + 1];
}

std::optional<ProbeSet> ClassProbes(const PatternNode& node, std::u16string_view text) {
  if (node.unterminated) return std::nullopt;
  ProbeSet set;
  for (const PatternNode& item : node.children) {
    switch (item.type) {
      case NodeType::kChar: {
        const std::optional<char32_t> c = CodePointOf(item);
        // Any item that cannot be answered fails the whole class, so a class is either fully known
        // or unknown.
        if (!c || IsLetterIdentityEscape(item, text)) return std::nullopt;
        set |= OneProbe(*c);
        break;
      }
      case NodeType::kRange: {
        if (item.children.size() != 2) return std::nullopt;
        const std::optional<char32_t> from = CodePointOf(item.children[0]);
        const std::optional<char32_t> to = CodePointOf(item.children[1]);
        if (!from || !to || IsLetterIdentityEscape(item.children[0], text) ||
            IsLetterIdentityEscape(item.children[1], text)) {
          return std::nullopt;
        }
        // Compares code points inclusively, so [a-c] sets the a, b and c probes.
        set |= ProbesWhere([&](char32_t p) { return p >= *from && p <= *to; });
        break;
      }
      case NodeType::kShorthand: {
        const std::optional<ProbeSet> part = ShorthandProbes(item.text);
        if (!part) return std::nullopt;
        set |= *part;
        break;
      }
      case NodeType::kProperty: {
        std::optional<ProbeSet> part = PropertyProbes(item.text);
        // A \p read as literal text, or a name with no table entry, gives up on the whole class.
        if (!part || item.literal) return std::nullopt;
        set |= item.negated ? ~*part : *part;
        break;
      }
      default:
        // Nested classes and set operations exist only under the v flag,
        // which the reading never uses; anything else is no character.
        return std::nullopt;
    }
  }
  // Negation applies once, to the union of all items: [^a-c\d] accepts d but neither a nor 0.
  return node.negated ? ~set : set;
}

// `text` is what the node was read from.
std::optional<ProbeSet> NodeProbes(const PatternNode& node, std::u16string_view text) {
  switch (node.type) {
    case NodeType::kChar: {
      const std::optional<char32_t> c = CodePointOf(node);
      if (!c || IsLetterIdentityEscape(node, text)) return std::nullopt;
      return OneProbe(*c);
    }
    // The dot accepts every probe, line terminators included, since SingleCharacterTest reads it
    // under the s flag.
    case NodeType::kDot: return ProbeSet().set();
    case NodeType::kShorthand: return ShorthandProbes(node.text);
    case NodeType::kProperty: {
      if (node.literal) return std::nullopt;
      std::optional<ProbeSet> set = PropertyProbes(node.text);
      if (!set) return std::nullopt;
      return node.negated ? ~*set : *set;
    }
    case NodeType::kClass: return ClassProbes(node, text);
    default: return std::nullopt;
  }
}

// Descends through sequences of exactly one item, so a root wrapping a lone class yields the
// class; longer sequences stay and are rejected by the caller.
const PatternNode& Unwrap(const PatternNode& node) {
  const PatternNode* at = &node;
  while (at->type == NodeType::kSequence && at->children.size() == 1) at = &at->children[0];
  return *at;
}

}  // namespace

std::span<const char32_t, kProbeCount> Probes() { return kProbes; }

ProbeSet CharacterProbes(char32_t c) { return OneProbe(c); }

const ProbeSet& ChoiceProbes() {
  // Built once, on first call, as a function-local static; intersecting with it limits the choice
  // check to these eleven probes.
  static const ProbeSet kChoice = ProbesWhere([](char32_t c) {
    return c == U'a' || c == U'Z' || c == U'0' || c == U'_' || c == U' ' || c == U'\t' || c == U'\n' ||
           c == U'.' || c == U'-' || c == 0xE9 || c == U'!';
  });
  return kChoice;
}

std::optional<ProbeSet> SingleCharacterTest(const PatternNode& node, std::u16string_view source) {
  const PatternNode& part = Unwrap(node);
  switch (part.type) {
    case NodeType::kChar:
    case NodeType::kClass:
    case NodeType::kShorthand:
    case NodeType::kDot:
    case NodeType::kProperty: break;
    default: return std::nullopt;
  }
  // Keeps the substring below inside source and refuses an empty span.
  if (part.end > source.size() || part.start >= part.end) return std::nullopt;
  const std::u16string_view text = source.substr(part.start, part.end - part.start);
  // The common one-character texts read the same in every flavor: answered
  // without a parse, which the choice check would otherwise make for every
  // alternative.
  if (text.size() == 1 && std::u16string_view(u"\\^$.*+?()[]{}|/").find(text[0]) == std::u16string_view::npos &&
      !IsSurrogate(text[0])) {
    // A lone a, for instance, returns its probe here; metacharacters, the slash and surrogate
    // halves fall through to the fuller reading.
    return OneProbe(text[0]);
  }
  if (text == u".") return ProbeSet().set();
  if (text.size() == 2 && text[0] == u'\\') {
    // Other two-unit escapes, such as \h, fall through to the parse.
    if (std::optional<ProbeSet> shorthand = ShorthandProbes(text.substr(1))) return shorthand;
  }
  // The text is read as JavaScript under u, plus s for a dot, so its meaning follows JavaScript
  // rather than the flavor it was written in.
  const tree::ParsedPattern parsed = tree::ParsePattern(catalogue::Flavor::kJavascript, text,
                                                        part.type == NodeType::kDot ? u"us" : u"u");
  const PatternNode& root = parsed.root;
  // Exactly one node must cover the whole text; "ab" reads as two items and gives nullopt.
  if (root.type != NodeType::kSequence || root.children.size() != 1) return std::nullopt;
  const PatternNode& only = root.children[0];
  if (only.start != 0 || only.end != text.size()) return std::nullopt;
  return NodeProbes(only, text);
}

}  // namespace qx::lint
