// Lays out a syntax tree as railroad pieces, fitting a width where it can.
//
// Each node becomes a piece (railroad_box.h) by the rule of its type: a box
// for a character, a class or an anchor, a choice for an alternation, a loop
// for a repetition, a frame for a capturing group or a lookaround. A sequence
// wider than the width it may take is wrapped onto further rows.
//
//   RailroadPieces pieces(7.2);
//   NodeLayouter layouter(pieces, {.multiline = false, .flavor = Flavor::kPcre2});
//   PieceId piece = layouter.Layout(parsed.root, 600);
//
// Widths shrink on the way down (a group's body gets 16 less, an
// alternative 40 less), and a sequence that does not fit lays its widest
// items out again for 60 less, so one node may be laid out for several
// widths. Every result is kept by node and width, and a node whose layout
// for unbounded width already fits (and wraps nowhere) answers that layout
// for any width at or above the least it needs: a pattern that fits costs one
// pass. Every width below 0 gives the same layout (everything wraps as far as
// it can), so widths are taken as no less than −1. The tree is walked with an
// explicit stack.

#ifndef QX_ANALYSIS_RAILROAD_NODE_LAYOUT_H_
#define QX_ANALYSIS_RAILROAD_NODE_LAYOUT_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "analysis/railroad/railroad_box.h"
#include "analysis/tree/pattern_node.h"
#include "engines/catalogue/catalogue.h"

namespace qx::railroad {

struct NodeLayoutOptions {
  bool multiline = false;  // ^ and $ are the start and end of a line
  // Names the shorthands: Vim's \h and \X are not the \h and \X of PCRE2.
  catalogue::Flavor flavor = catalogue::Flavor::kJavascript;
};

class NodeLayouter {
 public:
  // `pieces` must outlive the layouter; every piece it makes goes there.
  NodeLayouter(RailroadPieces& pieces, NodeLayoutOptions options);

  // The piece of `node` for at most `max_width` units (infinity: unbounded).
  // The width is a wish: a box wider than it stays as wide. `node` and its
  // tree must stay alive and unchanged while the layouter is used.
  [[nodiscard]] PieceId Layout(const tree::PatternNode& node, double max_width);

 private:
  struct Key {
    const tree::PatternNode* node;
    double width;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const;
  };
  // A node's layout for unbounded width, and the least width for which
  // that is also its layout.
  struct Natural {
    PieceId piece;
    double threshold;
  };
  struct Computed {
    PieceId piece;
    double threshold;  // meaningful for an unbounded layout only
  };

  // The layout of `node` for `width` if it is known; otherwise nothing, and
  // the request is noted in missing_.
  std::optional<PieceId> Get(const tree::PatternNode& node, double width);
  std::optional<PieceId> Known(const tree::PatternNode& node, double width) const;
  double Threshold(const tree::PatternNode& node) const;

  // The layout of `node` for `width` from its children's layouts; nothing
  // when some are not known yet (they are in missing_).
  std::optional<Computed> Compute(const tree::PatternNode& node, double width);
  std::optional<Computed> ComputeSequence(const tree::PatternNode& node, double width);
  std::optional<Computed> ComputeGroup(const tree::PatternNode& node, double width);
  std::optional<Computed> ComputeQuantified(const tree::PatternNode& node, double width);
  PieceId Leaf(const tree::PatternNode& node);

  RailroadPieces& pieces_;
  NodeLayoutOptions options_;
  std::unordered_map<const tree::PatternNode*, Natural> natural_;
  std::unordered_map<Key, PieceId, KeyHash> bounded_;
  std::vector<Key> missing_;
};

// The caption of a repetition's loop: "any number of times", "1 or more
// times", "{min} or more times", "{n} times", "{min}–{max} times".
[[nodiscard]] std::u16string CountText(std::int64_t min, std::optional<std::int64_t> max);

// A class's items as a box shows them, separated by spaces: "a–z \d [:alpha:]".
// Nested classes of any depth are written without recursion; the text stops
// growing once it is past what a box shows.
[[nodiscard]] std::u16string ClassItemsText(const tree::PatternNode& class_node,
                                            catalogue::Flavor flavor);

}  // namespace qx::railroad

#endif  // QX_ANALYSIS_RAILROAD_NODE_LAYOUT_H_
