// Repetition: how many times, and whether it gives back.

#include "analysis/explain/explain_parts.h"
#include "analysis/explain/phrases.h"

namespace qx::explain {
namespace {

using catalogue::Flavor;

// Possessive wins over both lazy and the ungreedy flag. Otherwise the mode is greedy exactly when
// the node's lazy mark equals the flag. With ungreedy on, a plain `*` (lazy false) compares false
// with true and comes out lazy, while `*?` compares true with true and comes out greedy.
QuantifierMode ModeOf(const PatternNode& node, const ExplainContext& context) {
  if (node.possessive) return QuantifierMode::kPossessive;
  // Under an ungreedy flag a plain quantifier is lazy and a `?` makes it greedy.
  return node.lazy == context.ungreedy ? QuantifierMode::kGreedy : QuantifierMode::kLazy;
}

// Writes the count between `open` and `close`: no max gives "{3,}", a max equal to min gives just
// "{4}", and any other max gives "{2,5}".
std::u16string BraceGlyph(std::int64_t min, std::optional<std::int64_t> max, std::u16string_view open,
                          std::u16string_view close) {
  std::u16string glyph(open);
  glyph += Digits(min);
  if (!max) {
    glyph += u",";
  } else if (*max != min) {
    glyph += u"," + Digits(*max);
  }
  glyph += close;
  return glyph;
}

// Builds the short notation shown beside the row, in the flavor's own spelling where it has one.
// Lua's only lazy form is `-`. Vim's forms are fixed strings that carry no numbers, so every other
// Vim count shows the bare "\{}" and every lazy Vim count shows "\{-}".
std::u16string Glyph(const PatternNode& node, QuantifierMode mode, const ExplainContext& context) {
  const std::int64_t min = node.min;
  const std::optional<std::int64_t> max = node.max;
  const Flavor f = context.flavor;
  if (f == Flavor::kLua && mode == QuantifierMode::kLazy) return u"-";
  if (f == Flavor::kVim) {
    if (mode == QuantifierMode::kLazy) return u"\\{-}";
    if (min == 0 && !max) return u"*";
    if (min == 1 && !max) return u"\\+";
    if (min == 0 && max == 1) return u"\\=";
    return u"\\{}";
  }
  std::u16string glyph;
  // Only a span that lies inside the source and is not empty is read back. Otherwise `written`
  // stays empty, and the Emacs brace test below falls through to the usual symbols.
  const std::u16string_view written =
      node.quantifier_end <= context.source.size() && node.quantifier_start < node.quantifier_end
          ? context.source.substr(node.quantifier_start, node.quantifier_end - node.quantifier_start)
          : std::u16string_view();
  // An Emacs count is shown with escaped braces only when the source actually spelled it with a
  // brace, so an Emacs `*` still shows as `*`.
  if (f == Flavor::kEmacs && written.find(u'{') != std::u16string_view::npos) {
    glyph = BraceGlyph(min, max, u"\\{", u"\\}");
  } else if (min == 0 && !max) {
    glyph = u"*";
  } else if (min == 1 && !max) {
    glyph = u"+";
  } else if (min == 0 && max == 1) {
    glyph = u"?";
  } else {
    glyph = BraceGlyph(min, max, u"{", u"}");
  }
  // The suffixes follow the flavor-neutral glyph: {2,5} lazy becomes "{2,5}?" and {3,} possessive
  // becomes "{3,}+".
  if (mode == QuantifierMode::kLazy) glyph += u"?";
  if (mode == QuantifierMode::kPossessive) glyph += u"+";
  return glyph;
}

}  // namespace

// An exact count cannot vary, so greedy and lazy make no difference and are left out; only
// possessive is still mentioned. For example, {2}+ gives "Exactly two times, without giving back
// (possessive)".
std::u16string QuantifierPhrase(std::int64_t min, std::optional<std::int64_t> max, QuantifierMode mode) {
  if (max && *max == min) {
    std::u16string phrase = u"Exactly " + CountText(min) + (min == 1 ? u" time" : u" times");
    if (mode == QuantifierMode::kPossessive) phrase += u", without giving back (possessive)";
    return phrase;
  }
  std::u16string phrase;
  // An unbounded count with a minimum of zero or one reads "Between … and unlimited", while a
  // higher minimum reads "At least".
  if (!max && min <= 1) {
    phrase = u"Between " + CountText(min) + u" and unlimited times";
  } else if (!max) {
    phrase = u"At least " + CountText(min) + u" times";
  } else {
    // The noun follows the count next to it: "between zero and one time".
    phrase = u"Between " + CountText(min) + u" and " + CountText(*max) + (*max == 1 ? u" time" : u" times");
  }
  switch (mode) {
    case QuantifierMode::kGreedy: phrase += u", as many times as possible, giving back as needed (greedy)"; break;
    case QuantifierMode::kLazy: phrase += u", as few times as possible, expanding as needed (lazy)"; break;
    case QuantifierMode::kPossessive:
      phrase += u", as many times as possible, without giving back (possessive)";
      break;
  }
  return phrase;
}

// The row spans only the quantifier's own text, not its target. A greedy row keeps the item's
// default variant.
ExplainItem QuantifierRow(const PatternNode& node, const ExplainContext& context) {
  const QuantifierMode mode = ModeOf(node, context);
  ExplainItem row(node.quantifier_start, node.quantifier_end, Badge::kQuantifier,
                  QuantifierPhrase(node.min, node.max, mode));
  row.glyph = Glyph(node, mode, context);
  if (mode == QuantifierMode::kLazy) row.variant = Variant::kLazy;
  if (mode == QuantifierMode::kPossessive) row.variant = Variant::kPossessive;
  return row;
}

}  // namespace qx::explain
