/*
 * Renders a parsed pattern tree as the one-line text that the tree tests compare against. Dump
 * walks the tree with an explicit stack. Each node writes its opening text at once, then pushes
 * its closing text, separators and children so that they pop in source order. CharText formats
 * single characters. DumpTree starts the walk at a root, and DumpParse parses a UTF-8 pattern
 * first.
 */
#include "analysis/tree/testing/tree_dump.h"

#include "analysis/tree/parse_pattern.h"
#include "base/utf16.h"

namespace qx::tree {
namespace {

std::string Utf8(std::u16string_view text) { return Utf16ToUtf8(text); }

// Shows one printable ASCII character other than space as itself, and anything else as U+ with at
// least four hex digits. A valid surrogate pair counts as one code point; otherwise only the first
// unit is shown. A space gives U+0020.
std::string CharText(std::u16string_view value) {
  if (value.size() == 1 && value[0] >= 0x21 && value[0] <= 0x7E) {
    return std::string(1, static_cast<char>(value[0]));
  }
  if (value.empty()) return "";
  char32_t c = value[0];
  if (value.size() == 2 && IsHighSurrogate(value[0]) && IsLowSurrogate(value[1])) {
    // Joins the pair into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
    // 0x1F600, printed U+1F600.
    c = 0x10000 + ((c - 0xD800) << 10) + (value[1] - 0xDC00);
  }
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
  return buffer;
}

// Written without recursion: a stack of pending text pieces and nodes.
void Dump(const PatternNode& root, bool spans, bool top, std::string& out) {
  struct Piece {
    const PatternNode* node;  // null: `text` is literal output
    std::string text;
    bool top = false;
  };
  std::vector<Piece> stack;
  stack.push_back({&root, "", top});
  while (!stack.empty()) {
    // The piece is moved out before popping because later pushes may reallocate the stack, which
    // would invalidate a reference into it.
    Piece piece = std::move(stack.back());
    stack.pop_back();
    if (piece.node == nullptr) {
      out += piece.text;
      continue;
    }
    const PatternNode& n = *piece.node;
    std::string open;
    std::string close = "}";
    const char* separator = " ";
    const std::vector<PatternNode>* kids = &n.children;
    std::size_t first_kid = 0;
    std::size_t kid_count = n.children.size();
    switch (n.type) {
      case NodeType::kSequence:
        // Only the piece the walk starts with carries top, so the root sequence prints as a b
        // while a nested one prints seq{a b}.
        if (piece.top) {
          open = "";
          close = "";
        } else {
          open = "seq{";
        }
        break;
      case NodeType::kOptionalSequence:
        open = "optseq{";
        break;
      case NodeType::kAlternation:
        open = "alt{";
        separator = "|";
        break;
      case NodeType::kAnd:
        open = "and{";
        separator = "&";
        break;
      case NodeType::kGroup: {
        open = Utf8(GroupKindName(n.group_kind));
        if (n.number) open += "#" + std::to_string(*n.number);
        if (n.name) open += "<" + Utf8(*n.name) + ">";
        if (n.arg) open += "-" + Utf8(*n.arg);
        if (n.group_kind == GroupKind::kModifiers) open += "(" + Utf8(n.text) + ")";
        if (n.limit) open += "/" + std::to_string(*n.limit);
        if (n.condition) {
          const GroupCondition& c = *n.condition;
          open += "[" + Utf8(ConditionKindName(c.kind));
          if (c.number) open += "#" + std::to_string(*c.number);
          if (c.name) open += "<" + Utf8(*c.name) + ">";
          if (c.kind == ConditionKind::kVersion) open += Utf8(c.text);
          if (c.kind == ConditionKind::kAssert && n.children.size() > 1) {
            std::string assertion;
            // The second child of an asserting condition is dumped by a separate call into its own
            // string, so it can sit inside the brackets before the body's brace.
            Dump(n.children[1], spans, false, assertion);
            open += ":" + assertion;
          }
          open += "]";
        }
        if (n.unterminated) open += "!";
        open += "{";
        // Only the body, children[0], is walked below; the assertion child was already written
        // into the header.
        kid_count = n.children.empty() ? 0 : 1;
        break;
      }
      case NodeType::kQuantified:
        // The trailing space separates the bounds from the target child; a lazy {2,} opens as
        // rep{2,inf? before its target.
        open = "rep{" + std::to_string(n.min) + "," + (n.max ? std::to_string(*n.max) : "inf") +
               (n.lazy ? "?" : "") + (n.possessive ? "+" : "") + " ";
        break;
      case NodeType::kChar:
        open = "char{" + CharText(n.text) + (n.note.empty() ? "" : "~" + Utf8(n.note));
        kid_count = 0;
        break;
      case NodeType::kLiteral:
        open = "lit{" + Utf8(n.text);
        break;
      case NodeType::kEquivalence:
        open = "equiv{" + Utf8(n.text);
        break;
      case NodeType::kDot:
        open = n.newline ? "dot_" : "dot";
        close = "";
        break;
      case NodeType::kShorthand:
        open = std::string("sh{") + (n.newline ? "_" : "") + Utf8(n.text) + (n.arg ? Utf8(*n.arg) : "");
        break;
      case NodeType::kProperty:
        open = std::string("prop{") + (n.negated ? "^" : "") + Utf8(n.text) +
               (n.literal ? ",literal" : "");
        break;
      case NodeType::kClass:
        open = std::string("cls") + (n.newline ? "_" : "") + (n.negated ? "^" : "") +
               (n.unterminated ? "!" : "") + "{";
        break;
      case NodeType::kRange:
        // The endpoints are read straight from children[0] and children[1]; kid_count is zeroed so
        // they are not walked again as nodes.
        open = "range{" + CharText(n.children[0].text) + "-" + CharText(n.children[1].text);
        kid_count = 0;
        break;
      case NodeType::kPosix:
        open = std::string("posix{") + (n.negated ? "^" : "") + Utf8(n.text);
        break;
      case NodeType::kSetop:
        open = "op{" + Utf8(n.text);
        break;
      case NodeType::kAnchor:
        open = "anchor{" + Utf8(AnchorKindName(n.anchor_kind)) +
               (n.bound.empty() ? "" : ":" + Utf8(n.bound));
        break;
      case NodeType::kBackref:
      case NodeType::kRecursion:
        open = n.type == NodeType::kBackref ? "backref{" : "recurse{";
        // A name wins over a number; with neither, 0 is printed.
        open += n.name ? "<" + Utf8(*n.name) + ">" : std::to_string(n.number.value_or(0));
        break;
      case NodeType::kPosition:
        open = "pos{" + Utf8(PositionKindName(n.position_kind)) + Utf8(n.compare);
        if (n.position_kind == PositionKind::kMark) {
          open += "'" + Utf8(n.text);
        } else if (n.cursor) {
          open += ".";
        } else if (n.number) {
          open += std::to_string(*n.number);
        }
        break;
      case NodeType::kFlags:
        open = "flags{" + Utf8(n.text);
        break;
      case NodeType::kComment:
        open = "comment{" + Utf8(n.text);
        break;
      case NodeType::kVerb:
        open = "verb{" + Utf8(n.text) + (n.arg ? ":" + Utf8(*n.arg) : "");
        break;
      case NodeType::kCallout:
        open = "callout{" + Utf8(n.text);
        break;
      case NodeType::kBalanced:
        open = "balanced{" + Utf8(n.text);
        break;
      case NodeType::kFrontier:
        open = "frontier{";
        break;
      case NodeType::kError:
        open = "err{" + Utf8(n.text);
        break;
    }
    // Spans follow the closing brace, or stand alone where close is empty, as for the root
    // sequence or a dot (dot@3-4).
    if (spans) close += "@" + std::to_string(n.start) + "-" + std::to_string(n.end);
    out += open;
    // The close piece is pushed before the children so that it pops after all of them.
    stack.push_back({nullptr, close});
    // Children are pushed last to first, with a separator before each but the first. Three kids
    // therefore pop as kid0, sep, kid1, sep, kid2, then close.
    for (std::size_t i = first_kid + kid_count; i-- > first_kid;) {
      stack.push_back({&(*kids)[i], ""});
      if (i > first_kid) stack.push_back({nullptr, separator});
    }
  }
}

}  // namespace

std::string DumpTree(const PatternNode& root, bool spans) {
  std::string out;
  Dump(root, spans, true, out);
  return out;
}

std::string DumpParse(catalogue::Flavor flavor, std::string_view pattern, std::string_view flags,
                      bool spans) {
  // Pattern and flags are converted from UTF-8 to UTF-16 for the parser; only the root is dumped
  // and the group list is dropped.
  return DumpTree(ParsePattern(flavor, Utf8ToUtf16(pattern), Utf8ToUtf16(flags)).root, spans);
}

std::string DumpGroups(const ParsedPattern& parsed) {
  std::string out;
  for (const GroupEntry& entry : parsed.groups) {
    if (!out.empty()) out += " ";
    out += std::to_string(entry.number);
    if (entry.name) out += "<" + Utf16ToUtf8(*entry.name) + ">";
  }
  return out;
}

}  // namespace qx::tree
