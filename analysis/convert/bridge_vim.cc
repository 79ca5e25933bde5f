// The Vim bridge's checks on Vim's engine and its replacement writer.

#include <string>

#include "analysis/convert/bridge_common.h"
#include "analysis/convert/bridge_vim.h"
#include "analysis/readers/vim_reader.h"

namespace qx::convert::bridge {

using tree::GroupKind;
using tree::NodeType;
using tree::PatternNode;

namespace {

constexpr NoteSeverity kDiffers = NoteSeverity::kDiffers;

// The capture groups that may not take part in a match: those inside an
// alternative or an optional part.
std::vector<std::int64_t> OptionalGroups(const PatternNode& root) {
  // Walks the tree with an explicit stack. The optional flag, once set under an alternation or a
  // quantifier with min 0, stays set for the whole subtree. Only numbered captures below such a
  // node are listed, so (a)?\1 lists group 1 and (a)\1 lists nothing. The list follows the walk
  // order.
  std::vector<std::int64_t> out;
  struct Item {
    const PatternNode* node;
    bool optional;
  };
  std::vector<Item> stack{{&root, false}};
  while (!stack.empty()) {
    const Item item = stack.back();
    stack.pop_back();
    const PatternNode& node = *item.node;
    if (item.optional && IsCapture(node) && node.number) out.push_back(*node.number);
    const bool optional = item.optional || node.type == NodeType::kAlternation ||
                          (node.type == NodeType::kQuantified && node.min == 0);
    for (const PatternNode& child : node.children) stack.push_back({&child, optional});
  }
  return out;
}

}  // namespace

void AddVimChecks(std::u16string_view vim_pattern, std::string_view flags,
                  std::u16string_view other, Notes& notes) {
  // VimReader parses Vim's own syntax, so the checks see the same tree whichever side of the
  // conversion the pattern came from.
  tree::ParsedPattern parsed = readers::VimReader(vim_pattern).Read();
  const PatternNode& root = parsed.root;
  // Without g, only the per-line note is added. The empty-match note is checked only when g is
  // set.
  if (!HasFlag(flags, 'g')) {
    notes.Add(U("Without g Vim takes the first match in every line, ") + std::u16string(other) +
                  U(" the first in the text"),
              kDiffers);
  } else if (CanMatchEmpty(root)) {
    notes.Add(U("This pattern can match an empty string, and Vim steps past empty matches "
                "differently from ") +
                  std::u16string(other) + U(", so the list of matches may differ"),
              kDiffers);
  }
  // Line handling matters when the pattern has an end anchor, a literal line break, a node with
  // newline set, or a \_ item in its source.
  const bool lines = Any(root, [&](const PatternNode& n) {
    if (n.type == NodeType::kAnchor && n.anchor_kind == tree::AnchorKind::kEnd) return true;
    if ((n.type == NodeType::kChar || n.type == NodeType::kLiteral) &&
        n.text.find(u'\n') != std::u16string::npos) {
      return true;
    }
    return n.newline || SourceOf(n, vim_pattern).starts_with(u"\\_");
  });
  if (lines) {
    notes.Add(
        "Vim reads the text as lines that each end in a line break: at the very end, where the "
        "text ends with one or doesn’t, its $, \\n and \\_ match otherwise than the others",
        kDiffers);
  }
  // Only a repeated group whose body holds a capture counts, e.g. \(\(a\)b\)*. A lone repeated
  // capture such as \(a\)* has no capture in its body.
  const bool nested = Any(root, [](const PatternNode& n) {
    if (n.type != NodeType::kQuantified || n.max == 1 || n.children.empty()) return false;
    const PatternNode& target = n.children[0];
    if (target.type != NodeType::kGroup || target.children.empty()) return false;
    return Any(target.children[0], IsCapture);
  });
  if (nested) {
    notes.Add("A group inside a repeated group: Vim can report another capture for it than the "
              "others do",
              kDiffers);
  }
  const std::vector<std::int64_t> optional = OptionalGroups(root);
  // A numbered backreference is flagged when its number is among the optional groups. Named
  // references are not checked.
  const bool refers = Any(root, [&](const PatternNode& n) {
    return n.type == NodeType::kBackref && n.number &&
           std::find(optional.begin(), optional.end(), *n.number) != optional.end();
  });
  if (refers) {
    notes.Add("A backreference to a group that may not take part: in Vim it then matches nothing, "
              "in the others it fails",
              kDiffers);
  }
}

std::u16string WriteVimReplacement(const std::vector<TemplatePiece>& pieces, Notes& notes) {
  std::u16string out;
  for (const TemplatePiece& piece : pieces) {
    switch (piece.kind) {
      case TemplatePiece::Kind::kText:
        for (char16_t c : piece.text) {
          // \, & and ~ are special in Vim's replacement text, so each one gets a backslash.
          if (c == u'\\' || c == u'&' || c == u'~') {
            out += u'\\';
            out += c;
          } else if (c == u'\r') {
            // A carriage return is written after a backslash. A line feed is written as \r, the
            // form that :s turns into a line break.
            out += u"\\\r";
          } else if (c == u'\n') {
            out += u"\\r";
          } else if (c == u'\t') {
            out += u"\\t";
          } else {
            out += c;
          }
        }
        break;
      case TemplatePiece::Kind::kGroup:
        // Only one digit follows the backslash, so group 0 and groups past 9 are reported and
        // nothing is written for them. The whole match uses & instead.
        if (piece.group < 1 || piece.group > 9) {
          notes.Add("Vim’s replacements refer to groups \\1 to \\9 only");
        } else {
          out += u'\\';
          out += static_cast<char16_t>(u'0' + piece.group);
        }
        break;
      case TemplatePiece::Kind::kMatch: out += u'&'; break;
      case TemplatePiece::Kind::kBefore:
        notes.Add("Vim’s replacements can’t insert the text before the match");
        break;
      case TemplatePiece::Kind::kAfter:
        notes.Add("Vim’s replacements can’t insert the text after the match");
        break;
      // Any other piece is reported by its what field, and its text is copied as it is.
      case TemplatePiece::Kind::kOther:
        notes.Add(U("Vim’s replacements have no ") + piece.what);
        out += piece.text;
        break;
    }
  }
  return out;
}

}  // namespace qx::convert::bridge
