// What every bridge of the converter shares: edits applied to a pattern
// from its end backwards (the patching bridges), the translation a bridge
// makes between its flavor and its hub, note relabelling, and small walks
// over the tree. Private to analysis/convert.

#ifndef QX_ANALYSIS_CONVERT_BRIDGE_COMMON_H_
#define QX_ANALYSIS_CONVERT_BRIDGE_COMMON_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/convert/conversion.h"
#include "analysis/tree/pattern_node.h"
#include "engines/catalogue/catalogue.h"

namespace qx::convert::bridge {

// Edits to a source text, each a span [start, end) and what replaces it; an
// empty span inserts. Apply() works from the end backwards: a later start
// first, for equal starts a later end first, for equal spans the edit added
// later first — so two inserts at one place come out in the order added.
class Edits {
 public:
  void Add(std::uint32_t start, std::uint32_t end, std::u16string text);
  void Insert(std::uint32_t at, std::u16string text) { Add(at, at, std::move(text)); }
  [[nodiscard]] bool empty() const { return edits_.empty(); }
  // REQUIRES: no two edits overlap other than at a shared point.
  [[nodiscard]] std::u16string Apply(std::u16string_view source) const;
  // source[start, end) with the edits that lie within it applied.
  [[nodiscard]] std::u16string ApplyWithin(std::u16string_view source, std::uint32_t start,
                                           std::uint32_t end) const;

 private:
  struct Edit {
    std::uint32_t start;
    std::uint32_t end;
    std::u16string text;
  };
  std::vector<Edit> edits_;
};

// A pattern translated between a bridged flavor and its hub.
struct Translation {
  std::u16string pattern;
  std::string flags;
  std::vector<ConversionNote> notes;
};

// The notes a bridge gathers: in the order they arose, each message once.
// (The same rule as NoteList; the bridges keep their own so that their
// translations stand alone.)
class Notes {
 public:
  void Add(std::u16string message, NoteSeverity severity = NoteSeverity::kLost);
  void Add(std::string_view utf8, NoteSeverity severity = NoteSeverity::kLost);
  void Append(const std::vector<ConversionNote>& notes);
  [[nodiscard]] const std::vector<ConversionNote>& list() const { return notes_; }
  [[nodiscard]] std::vector<ConversionNote> Take() { return std::move(notes_); }

 private:
  std::vector<ConversionNote> notes_;
};

// UTF-8 source text (the messages) as UTF-16.
[[nodiscard]] std::u16string U(std::string_view utf8);
[[nodiscard]] std::u16string Label(catalogue::Flavor flavor);

// Every occurrence of `from` in `message` replaced by `to`.
[[nodiscard]] std::u16string Relabel(std::u16string_view message, std::u16string_view from,
                                     std::u16string_view to);
void RelabelAll(std::vector<ConversionNote>& notes, std::u16string_view from,
                std::u16string_view to);

[[nodiscard]] bool HasFlag(std::string_view flags, char letter);
// `letters` in the order of `order`, each once, only those in `order`.
[[nodiscard]] std::string OrderFlags(std::string_view letters, std::string_view order);

// Upper-case hexadecimal, at least `digits` digits.
[[nodiscard]] std::u16string Hex(std::uint32_t value, int digits = 1);
// A char node's code point (its first, for a char known only by name: 0).
[[nodiscard]] char32_t CodePoint(const tree::PatternNode& node);
void AppendCodePoint(std::u16string& out, char32_t c);

[[nodiscard]] inline std::u16string_view SourceOf(const tree::PatternNode& node,
                                                  std::u16string_view source) {
  return source.substr(node.start, node.end - node.start);
}

// Calls `visit` on `root` and every node below it: sequence items,
// alternatives, group bodies and conditions' assertions, quantified targets,
// class items and range ends, `and` branches, optional sequences and
// frontier sets. Parents come before their children; children in order.
// Iterative, so any depth is safe. `visit` returns false to skip a node's
// children.
void Walk(const tree::PatternNode& root,
          const std::function<bool(const tree::PatternNode&)>& visit);
[[nodiscard]] bool Any(const tree::PatternNode& root,
                       const std::function<bool(const tree::PatternNode&)>& test);

// True when the node can match an empty string (lookarounds and anchors can;
// a backreference is taken to be able to).
[[nodiscard]] bool CanMatchEmpty(const tree::PatternNode& node);

// Whether what `node` matches surely begins (ends) with a word character
// ([0-9A-Za-z_]): a character, \w or \d, or a sequence, group or repeat
// (at least once) of such. False for nullptr.
[[nodiscard]] bool BeginsWithWordChar(const tree::PatternNode* node);
[[nodiscard]] bool EndsWithWordChar(const tree::PatternNode* node);

// A capturing group, numbered or named.
[[nodiscard]] bool IsCapture(const tree::PatternNode& node);
// A lookahead or lookbehind, positive or negative.
[[nodiscard]] bool IsLookaround(const tree::PatternNode& node);

// The message of the first error node in walk order, if any.
[[nodiscard]] std::optional<std::u16string> FirstErrorMessage(const tree::PatternNode& root);

// The deepest nesting a regenerating writer follows; a part nested deeper is
// copied as written.
inline constexpr int kMaxDepth = 400;

}  // namespace qx::convert::bridge

#endif  // QX_ANALYSIS_CONVERT_BRIDGE_COMMON_H_
