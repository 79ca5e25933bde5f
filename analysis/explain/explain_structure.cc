// The nodes that only arrange others: sequences, alternations, Vim's \& and
// \%[…].

#include "analysis/explain/explain_parts.h"
#include "analysis/explain/phrases.h"

namespace qx::explain {

// Each child is added under the head's own row, in source order. `AddNode` takes the place of a
// recursive call.
Head ExplainSequence(const PatternNode& node, const ExplainContext& context) {
  Head head(ExplainItem(node.start, node.end, Badge::kGroup, u"Sequence"));
  for (const PatternNode& item : node.children) head.AddNode(RowPath(), item, context);
  return head;
}

// Two alternatives read "either"; any other count is spelled out, as in "one of these three
// alternatives".
Head ExplainAlternation(const PatternNode& node, const ExplainContext& context) {
  const std::size_t n = node.children.size();
  Head head(ExplainItem(node.start, node.end, Badge::kAlternation,
                        n == 2 ? u"Match either of these alternatives"
                               : u"Match one of these " + CountText(static_cast<std::int64_t>(n)) +
                                     u" alternatives"));
  // A mode switch lasts to the end of the group, through the alternatives
  // after its own.
  ExplainContext running = context;
  for (std::size_t k = 0; k < n; ++k) {
    const PatternNode& alternative = node.children[k];
    // An empty alternative gets a note in its label and no children. It still passes through
    // `ContextAfterSwitches` below.
    const bool empty = alternative.type == NodeType::kSequence && alternative.children.empty();
    std::u16string label = u"Alternative " + Digits(static_cast<std::int64_t>(k + 1));
    if (empty) label += u" (empty, always matches)";
    const RowPath row =
        head.AddRow(RowPath(), ExplainItem(alternative.start, alternative.end, Badge::kAlternation, std::move(label)));
    if (!empty) head.AddItemsOf(row, alternative, running);
    // Updated after each alternative, so a mode switch inside alternative 1 applies when
    // alternative 2 is read.
    running = ContextAfterSwitches(running, alternative);
  }
  return head;
}

// Every branch is read under the same starting context, unlike alternatives. Only the last branch
// is labelled as the match.
Head ExplainAnd(const PatternNode& node, const ExplainContext& context) {
  const std::size_t n = node.children.size();
  ExplainItem item(node.start, node.end, Badge::kAlternation,
                   u"Match where each of these " + CountText(static_cast<std::int64_t>(n)) +
                       u" matches, starting here; the match is the last one’s");
  item.glyph = u"\\&";
  Head head(std::move(item));
  for (std::size_t k = 0; k < n; ++k) {
    const PatternNode& branch = node.children[k];
    // The k + 1 == n test picks the last branch, whose text is the match. Earlier branches only
    // have to match at the same place.
    const RowPath row = head.AddRow(
        RowPath(), ExplainItem(branch.start, branch.end, Badge::kAlternation,
                               k + 1 == n ? u"And this, which is the match" : u"This must match here (not taken)"));
    head.AddItemsOf(row, branch, context);
  }
  return head;
}

// Each child becomes its own row in order, under a head that says how much of the sequence may
// match.
Head ExplainOptionalSequence(const PatternNode& node, const ExplainContext& context) {
  ExplainItem item(node.start, node.end, Badge::kGroup,
                   u"Match as much of this sequence as matches, in order: all of it, the first parts, or none");
  item.glyph = u"\\%[]";
  Head head(std::move(item));
  for (const PatternNode& child : node.children) head.AddNode(RowPath(), child, context);
  return head;
}

}  // namespace qx::explain
