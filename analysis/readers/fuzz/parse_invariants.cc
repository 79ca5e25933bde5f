/*
 * Turns any byte string into a flavor, a flag string and a UTF-16 pattern, parses it, and checks
 * that the result is well formed, returning a description of the first broken rule or an empty
 * string. The tree is walked on an explicit stack whose items carry the parent's span, so each
 * node is checked against its parent's bounds without recursion. After the walk come the
 * group-list order, rules about the shape of errors for particular flavors, and a JSON round trip.
 */
#include "analysis/readers/fuzz/parse_invariants.h"

#include <vector>

#include "analysis/readers/emacs_reader.h"
#include "analysis/readers/vbscript_reader.h"
#include "analysis/tree/parse_pattern.h"
#include "analysis/tree/tree_json.h"
#include "base/json.h"

namespace qx::readers {

std::string CheckParseInvariants(const std::uint8_t* data, std::size_t size) {
  // Without both header bytes there is no case to run, and the input counts as passing.
  if (size < 2) return "";
  const auto flavor = static_cast<catalogue::Flavor>(data[0] % catalogue::kFlavorCount);
  // Every flag letter any flavor has, chosen by the bits of one byte.
  static constexpr char16_t kLetters[] = u"iusxnvUm";
  std::u16string flags;
  for (int bit = 0; bit < 8; ++bit) {
    if (data[1] & (1 << bit)) flags.push_back(kLetters[bit]);
  }
  std::u16string pattern;
  // The pattern is read as little-endian pairs, and a trailing odd byte is dropped: with 5 bytes,
  // the pattern is one unit made from bytes 2 and 3.
  for (std::size_t i = 2; i + 1 < size; i += 2) {
    pattern.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  }

  const tree::ParsedPattern parsed = tree::ParsePattern(flavor, pattern, flags);
  const std::uint32_t length = static_cast<std::uint32_t>(pattern.size());
  if (parsed.root.start != 0 || parsed.root.end != length) return "the root doesn't cover the pattern";
  struct Item {
    const tree::PatternNode* node;
    std::uint32_t start;
    std::uint32_t end;
  };
  // The root is bounded by [0, length], and each child is pushed with its parent's span as its
  // bounds.
  std::vector<Item> stack{{&parsed.root, 0, length}};
  while (!stack.empty()) {
    const Item item = stack.back();
    stack.pop_back();
    const tree::PatternNode& node = *item.node;
    if (node.start > node.end) return "a node ends before it starts";
    if (node.start < item.start || node.end > item.end) return "a node leaves its parent's span";
    // A quantifier's span must begin inside its node and end where the node ends.
    if (node.type == tree::NodeType::kQuantified &&
        (node.quantifier_start < node.start || node.quantifier_end != node.end)) {
      return "a quantifier's span is outside its node";
    }
    if (node.type == tree::NodeType::kError && node.text.empty()) return "an error without a message";
    // Children follow each other in the text without overlapping, except a
    // conditional's assertion, which comes before the body it is stored after.
    const bool assertion = node.type == tree::NodeType::kGroup && node.children.size() > 1;
    if (assertion && node.children[1].end > node.children[0].start) {
      return "a condition's assertion overlaps the conditional's body";
    }
    for (std::size_t i = 1; i < node.children.size() && !assertion; ++i) {
      if (node.children[i - 1].end > node.children[i].start) return "children overlap or are out of order";
    }
    for (const tree::PatternNode& child : node.children) stack.push_back({&child, node.start, node.end});
  }
  // Emacs's explicitly numbered groups may share a number; elsewhere each
  // number appears once.
  const bool shared_numbers = flavor == catalogue::Flavor::kEmacs;
  // Group numbers must strictly increase, except that neighbours may be equal for Emacs.
  for (std::size_t i = 1; i < parsed.groups.size(); ++i) {
    const std::int64_t before = parsed.groups[i - 1].number;
    const std::int64_t after = parsed.groups[i].number;
    if (before > after || (before == after && !shared_numbers)) return "the group list is out of order";
  }
  const bool clean = tree::TreeParsesCleanly(parsed.root);
  // This range test relies on the std::regex flavors being declared together from kCppBasic to
  // kCppEgrep.
  if (flavor >= catalogue::Flavor::kCppBasic && flavor <= catalogue::Flavor::kCppEgrep) {
    // std::regex's grammars stop at their first error: one error node, the
    // root's last item, reaching the pattern's end.
    for (std::size_t i = 0; i < parsed.root.children.size(); ++i) {
      const tree::PatternNode& item = parsed.root.children[i];
      if (item.type != tree::NodeType::kError) continue;
      if (i + 1 != parsed.root.children.size() || item.end != length || parsed.root.type != tree::NodeType::kSequence) {
        return "a std::regex error isn't the last item, reaching the end";
      }
    }
  }
  // An error code must be present exactly when the pattern does not parse cleanly, so equality
  // here means the two disagree.
  if (flavor == catalogue::Flavor::kVbscript && VbscriptErrorCode(parsed).has_value() == clean) {
    return "VBScript's error number disagrees with parsesCleanly";
  }
  if (flavor == catalogue::Flavor::kVim && !clean) {
    // Vim refuses the whole pattern: one error to the end, and no groups.
    const auto& items = parsed.root.children;
    if (parsed.root.type != tree::NodeType::kSequence || items.size() != 1 ||
        items[0].type != tree::NodeType::kError || items[0].end != length || !parsed.groups.empty()) {
      return "a Vim refusal isn't one error running to the end";
    }
  }
  if (flavor == catalogue::Flavor::kEmacs && FirstEmacsError(parsed).has_value() == clean) {
    return "FirstEmacsError disagrees with parsesCleanly";
  }
  const std::u16string json = json::Serialize(tree::ParsedPatternToJson(parsed));
  // The serialized tree must parse back without error.
  if (!json::Parse(json, 1u << 30).ok()) return "the tree's JSON doesn't read back";
  return "";
}

}  // namespace qx::readers
