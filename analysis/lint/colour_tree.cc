// The tree colourer: the flavors whose syntax a scanner cannot follow
// (posix-ere, posix-bre, the std::regex grammars but ECMAScript, lua, vim,
// emacs, vbscript). In BRE a `+` is a character and `\+` a quantifier, in Vim
// the meaning of nearly every character depends on \v, \m and \V, so the
// colours come from the reader's own tree.

#include <algorithm>
#include <vector>

#include "analysis/lint/scanners.h"
#include "analysis/tree/parse_pattern.h"

namespace qx::lint {
namespace {

using catalogue::Flavor;
using tree::AnchorKind;
using tree::NodeType;
using tree::PatternNode;

// How many characters separate two alternatives: \| in BRE-like syntaxes,
// | elsewhere; Vim's gap is coloured whole (\| or |, by its magic mode).
std::size_t SeparatorWidth(Flavor flavor) {
  switch (flavor) {
    case Flavor::kPosixBre:
    case Flavor::kCppBasic:
    case Flavor::kCppGrep:
    case Flavor::kEmacs: return 2;
    default: return 1;
  }
}

// Past Vim's numbered character escape at `at` (\%d123, \%x41, \%u20AC,
// \%U0001F600, \%o101), or `at` when there is none.
std::size_t PastVimCodeEscape(std::u16string_view p, std::size_t at) {
  if (at + 2 >= p.size() || p[at] != u'\\' || p[at + 1] != u'%') return at;
  const std::size_t digits = at + 3;
  std::size_t end = digits;
  switch (p[at + 2]) {
    case u'd': end = SkipWhile(p, digits, p.size(), IsAsciiDigit); break;
    case u'x': end = SkipWhile(p, digits, 2, IsHexDigit); break;
    case u'u': end = SkipWhile(p, digits, 4, IsHexDigit); break;
    case u'U': end = SkipWhile(p, digits, 8, IsHexDigit); break;
    case u'o': end = SkipWhile(p, digits, 4, IsOctalDigit); break;
    default: return at;
  }
  return end > digits ? end : at;
}

// The escapes written inside a char or literal: the escape character with
// the character after it, or with a \xH or \xHH code; Vim's numbered escapes
// whole.
void ColourCharacters(std::u16string_view p, const PatternNode& node, Flavor flavor, SpanSink& out) {
  const char16_t escape = flavor == Flavor::kLua ? u'%' : u'\\';
  const std::size_t end = std::min<std::size_t>(node.end, p.size());
  std::size_t i = node.start;
  while (i < end) {
    if (p[i] != escape || i + 1 >= end) {
      i = CharEnd(p, i);
      continue;
    }
    std::size_t past = i + 1;
    if (flavor == Flavor::kVim) past = std::max(PastVimCodeEscape(p, i), i + 1);
    if (past == i + 1 && escape == u'\\' && p[i + 1] == u'x') {
      const std::size_t hex_end = SkipWhile(p, i + 2, std::min<std::size_t>(2, end - (i + 2)), IsHexDigit);
      if (hex_end > i + 2) past = hex_end;
    }
    if (past == i + 1) past = CharEnd(p, i + 1);
    out.Add(i, std::min(past, end), Colour::kEscape);
    i = past;
  }
}

}  // namespace

std::vector<ColourSpan> ColourTree(std::u16string_view p, Flavor flavor) {
  const tree::ParsedPattern parsed = tree::ParsePattern(flavor, p, u"");
  SpanSink out;
  std::vector<const PatternNode*> stack{&parsed.root};
  const auto push_all = [&stack](const std::vector<PatternNode>& nodes) {
    for (const PatternNode& child : nodes) stack.push_back(&child);
  };
  while (!stack.empty()) {
    const PatternNode& node = *stack.back();
    stack.pop_back();
    switch (node.type) {
      case NodeType::kSequence: push_all(node.children); break;
      case NodeType::kAlternation:
      case NodeType::kAnd:
        for (std::size_t k = 0; k + 1 < node.children.size(); ++k) {
          const std::uint32_t gap_start = node.children[k].end;
          const std::uint32_t gap_end = node.children[k + 1].start;
          std::size_t end = gap_end;
          if (node.type == NodeType::kAlternation && flavor != Flavor::kVim) {
            end = std::min<std::size_t>(gap_end, gap_start + SeparatorWidth(flavor));
          }
          out.Add(gap_start, end, Colour::kAnchor);
        }
        push_all(node.children);
        break;
      case NodeType::kOptionalSequence:
        if (node.end > node.start) {
          const std::uint32_t last = node.end - 1;
          const std::uint32_t opening_end = node.children.empty() ? last : node.children.front().start;
          out.Add(node.start, std::min(opening_end, last), Colour::kGroup);
          out.Add(last, node.end, Colour::kGroup);
        }
        push_all(node.children);
        break;
      case NodeType::kGroup:
        if (node.children.empty()) break;
        out.Add(node.start, node.body().start, Colour::kGroup);
        if (!node.unterminated) out.Add(node.body().end, node.end, Colour::kGroup);
        push_all(node.children);
        break;
      case NodeType::kQuantified:
        out.Add(node.quantifier_start, node.quantifier_end, Colour::kQuantifier);
        push_all(node.children);
        break;
      case NodeType::kClass: out.Add(node.start, node.end, Colour::kClass); break;
      case NodeType::kDot: out.Add(node.start, node.end, Colour::kDot); break;
      case NodeType::kAnchor:
        out.Add(node.start, node.end,
                node.anchor_kind == AnchorKind::kStart || node.anchor_kind == AnchorKind::kEnd ? Colour::kAnchor
                                                                                              : Colour::kEscape);
        break;
      case NodeType::kShorthand:
      case NodeType::kBackref:
      case NodeType::kBalanced:
      case NodeType::kFlags: out.Add(node.start, node.end, Colour::kEscape); break;
      case NodeType::kPosition: out.Add(node.start, node.end, Colour::kAnchor); break;
      case NodeType::kFrontier:
        if (!node.children.empty()) {
          out.Add(node.start, node.children[0].start, Colour::kAnchor);
          out.Add(node.children[0].start, node.children[0].end, Colour::kClass);
        }
        break;
      case NodeType::kChar:
      case NodeType::kLiteral: ColourCharacters(p, node, flavor, out); break;
      case NodeType::kProperty:
      case NodeType::kRange:
      case NodeType::kPosix:
      case NodeType::kEquivalence:
      case NodeType::kSetop:
      case NodeType::kRecursion:
      case NodeType::kComment:
      case NodeType::kVerb:
      case NodeType::kCallout:
      case NodeType::kError: break;
    }
  }
  return out.TakeSorted();
}

}  // namespace qx::lint
