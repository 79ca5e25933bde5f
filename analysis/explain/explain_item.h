// One row of a pattern's explanation, and the tree of rows under it.
//
// ExplainPattern (explain_pattern.h) turns a syntax tree into these rows: each
// describes a span of the pattern in a sentence, with a badge naming the kind
// of part and, where it helps, a short glyph. The page shows them as a tree;
// the diagram and the palette reuse the labels.
//
// Rows nest as deep as the pattern does, so, like PatternNode, an item takes
// its children apart without recursion when it dies.

#ifndef QX_ANALYSIS_EXPLAIN_EXPLAIN_ITEM_H_
#define QX_ANALYSIS_EXPLAIN_EXPLAIN_ITEM_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qx::explain {

enum class Badge : std::uint8_t {
  kLiteral,
  kChar,
  kShorthand,
  kProperty,
  kClass,
  kDot,
  kQuantifier,
  kAnchor,
  kAlternation,
  kGroup,
  kLookaround,
  kBackref,
  kVerb,
  kComment,
  kError,
};

// Changes the badge's look: a negated set or assertion, a lazy or possessive
// quantifier.
enum class Variant : std::uint8_t { kNone, kNegated, kLazy, kPossessive };

// The names the page sees ("literal", "lookaround", …; "negated", "lazy", …).
[[nodiscard]] std::u16string_view BadgeName(Badge badge);
[[nodiscard]] std::u16string_view VariantName(Variant variant);  // empty for kNone

// The glyph a badge shows when an item has none of its own, or one too long
// to fit: "abc", "\x", "\d", …
[[nodiscard]] std::u16string_view DefaultGlyph(Badge badge);

struct ExplainItem {
  std::uint32_t start = 0;  // the span described, UTF-16 units, end exclusive
  std::uint32_t end = 0;
  Badge badge = Badge::kLiteral;
  std::optional<std::u16string> glyph;
  Variant variant = Variant::kNone;
  std::u16string label;
  bool warn = false;        // an error, or a part that can never match
  bool unfinished = false;  // something the user has not finished writing
  std::vector<ExplainItem> children;

  ExplainItem() = default;
  ExplainItem(std::uint32_t s, std::uint32_t e, Badge b, std::u16string text)
      : start(s), end(e), badge(b), label(std::move(text)) {}
  ExplainItem(ExplainItem&&) noexcept = default;
  ExplainItem& operator=(ExplainItem&&) noexcept;
  ExplainItem(const ExplainItem&) = delete;
  ExplainItem& operator=(const ExplainItem&) = delete;
  ~ExplainItem();
};

// The glyph the badge shows: the item's own, unless it is absent or longer
// than six characters, then the badge's default.
[[nodiscard]] std::u16string_view ShownGlyph(const ExplainItem& item);

}  // namespace qx::explain

#endif  // QX_ANALYSIS_EXPLAIN_EXPLAIN_ITEM_H_
