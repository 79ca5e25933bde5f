// The family core's working state, shared by the files that write each part of
// a pattern (family_*.cc). Not part of the converter's contract: callers use
// conversion.h.
//
// One FamilyConverter converts one pattern. It parses the source, settles the
// target's flags and modes, builds the group-number map, then writes the tree
// node by node, collecting notes. The writer recurses over the tree, so the
// depth it follows is bounded (kMaxWriteDepth); deeper parts are kept as
// written and named in a note.

#ifndef QX_ANALYSIS_CONVERT_FAMILY_INTERNAL_H_
#define QX_ANALYSIS_CONVERT_FAMILY_INTERNAL_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/convert/conversion.h"
#include "analysis/tree/pattern_node.h"
#include "engines/catalogue/catalogue.h"

namespace qx::convert::internal {

using catalogue::Flavor;
using tree::PatternNode;

inline constexpr int kMaxWriteDepth = 400;

// The catalogue label of `flavor`, as UTF-16 for notes.
[[nodiscard]] std::u16string Label(Flavor flavor);

// Flavor groups the rules speak of.
[[nodiscard]] bool IsPosix(Flavor flavor);
[[nodiscard]] bool InGoFamily(Flavor flavor);  // go, re2
[[nodiscard]] bool IsLinear(Flavor flavor);    // go, re2, rust
[[nodiscard]] bool SwapsGreed(Flavor flavor);  // pcre2, go, re2, rust
[[nodiscard]] bool KeepsPosixClasses(Flavor flavor);
// True when `flavor`'s template, anchors and the like treat `$` as matching
// before a final line break too.
[[nodiscard]] bool DollarBeforeFinalNewline(Flavor flavor);
// The letters `flavor` accepts inside (?…).
[[nodiscard]] std::u16string_view InlineLetters(Flavor flavor);
[[nodiscard]] bool HasFlag(Flavor flavor, char letter);

// A character that can be written as it is: a letter, mark, number,
// punctuation or symbol, or the space.
[[nodiscard]] bool IsPlainVisible(char32_t c);

// Where a source group lands in the target.
struct TargetGroup {
  std::int64_t number = 0;
  std::optional<std::u16string> name;  // set: refer to it by name
};

// The group-number map of a conversion (see BuildGroupMap).
class GroupMap {
 public:
  // Identity unless the rules say otherwise.
  static GroupMap Build(const PatternNode& root, Flavor from, Flavor to);
  // The group that source group `number` (named `name`, if it has one)
  // becomes in the target.
  [[nodiscard]] TargetGroup Map(std::int64_t number, const std::optional<std::u16string>& name) const;

 private:
  enum class Mode : unsigned char { kIdentity, kToPosix, kToDotnet, kFromDotnet };
  Mode mode_ = Mode::kIdentity;
  // kToPosix: source number → target number. kFromDotnet: source number →
  // position. kToDotnet: source number → target (number or name).
  std::vector<std::pair<std::int64_t, TargetGroup>> table_;
};

class FamilyConverter {
 public:
  FamilyConverter(const ConversionInput& input, Flavor from, Flavor to, const FamilyOptions& options);
  [[nodiscard]] Conversion Run();

  // --- settled before writing (family_flags.cc) ---
  void SettleFlags();

  // --- the writer (family_write.cc and its neighbours) ---
  void Write(const PatternNode& node, std::u16string& out, int depth);
  void WriteSequence(const PatternNode& node, std::u16string& out, int depth);
  void WriteQuantified(const PatternNode& node, std::u16string& out, int depth);
  void WriteGroup(const PatternNode& node, std::u16string& out, int depth);
  void WritePosixGroup(const PatternNode& node, std::u16string& out, int depth);
  void WriteBackref(const PatternNode& node, std::u16string& out);
  // True when `reference` lies inside capturing group `number`.
  [[nodiscard]] bool InsideGroup(const PatternNode& reference, std::int64_t number) const;
  void WriteInlineSwitch(const PatternNode& node, std::u16string& out);
  // The opening "(?on-off:" of a modifier group, or "(?:" when nothing is left.
  std::u16string ModifierOpening(std::u16string_view modifiers, bool for_switch, bool* dropped_all);

  // family_anchors.cc
  void WriteAnchor(const PatternNode& node, std::u16string& out);
  void WritePosixAnchor(const PatternNode& node, std::u16string& out);
  [[nodiscard]] std::u16string AsciiBoundary(bool boundary) const;

  // family_classes.cc
  void WriteClass(const PatternNode& node, std::u16string& out, int depth);
  void WritePosixClass(const PatternNode& node, std::u16string& out);
  void WritePosixClassItem(std::u16string_view name, std::u16string& out);
  // A class escape outside a class (in_class false) or as a class item.
  void WriteShorthand(const PatternNode& node, std::u16string& out, bool in_class);
  void WriteProperty(const PatternNode& node, std::u16string& out, bool in_class);
  void WritePosixItem(const PatternNode& node, std::u16string& out, bool only_item);

  // family_chars.cc
  void WriteCharNode(const PatternNode& node, std::u16string& out, bool in_class);
  void WriteLiteral(const PatternNode& node, std::u16string& out);
  // One character by the target's rules.
  void WriteCodePoint(char32_t c, std::u16string& out, bool in_class);
  // True when `written` (an escape as the user wrote it) reads back in the
  // target as a node equal to `node`.
  [[nodiscard]] bool ReadsBackSame(const PatternNode& node, std::u16string_view written, bool in_class) const;

  // Helpers.
  [[nodiscard]] std::u16string_view SourceOf(const PatternNode& node) const {
    return source_.substr(node.start, node.end - node.start);
  }
  void Note(std::u16string message, NoteSeverity severity = NoteSeverity::kLost) {
    notes_.Add(std::move(message), severity);
  }
  void KeepAsWritten(const PatternNode& node, std::u16string& out) { out += SourceOf(node); }
  [[nodiscard]] std::u16string L() const { return Label(to_); }
  [[nodiscard]] std::u16string SourceLabel() const { return Label(from_); }
  [[nodiscard]] bool ToPosix() const { return to_posix_; }
  [[nodiscard]] bool Bre() const { return to_ == Flavor::kPosixBre; }
  [[nodiscard]] bool FromFlag(char c) const { return from_flags_.find(c) != std::string::npos; }
  [[nodiscard]] bool ToFlag(char c) const { return to_flags_.find(c) != std::string::npos; }
  void AddToFlag(char c) {
    if (!ToFlag(c)) to_flags_ += c;
  }
  void DropToFlag(char c) {
    auto at = to_flags_.find(c);
    if (at != std::string::npos) to_flags_.erase(at, 1);
  }
  [[nodiscard]] bool ScriptsDiffer() const { return from_unicode_ != to_unicode_; }
  // What the target's \d, \w, \s know, given the rules already applied.
  [[nodiscard]] bool TargetUnicode() const { return to_unicode_; }

  // --- inputs ---
  const ConversionInput& input_;
  Flavor from_;
  Flavor to_;
  Flavor real_to_;
  Flavor reader_;
  std::u16string_view source_;
  std::string from_flags_;  // the source flavor's letters among the input's
  std::string to_flags_;    // built up: letters for the target, any order

  // --- facts about the source pattern ---
  tree::ParsedPattern parsed_;
  bool from_posix_ = false;
  bool to_posix_ = false;
  bool has_dot_ = false;
  bool has_negated_class_ = false;
  bool has_anchor_ = false;
  bool uses_classes_ = false;  // \d \w \s (any case), \b, \<, \>, a POSIX class
  bool has_boundary_ = false;  // \b or \B
  bool inline_i_ = false;
  bool ascii_prefix_ = false;
  bool case_sensitive_chars_ = false;  // non-ASCII characters or \x \u \p \P \N
  bool duplicate_names_ = false;
  tree::LeadingModes leading_;  // the switches at the pattern's very start

  // --- modes settled by SettleFlags ---
  bool extended_ = false;  // x on both sides: blanks and comments kept
  bool flip_lazy_ = false;
  bool scoped_ascii_ = false;
  bool from_unicode_ = false;
  bool to_unicode_ = false;
  // What each side's \b and \B count as word characters. Apart from \w:
  // Java's \b knows every script's letters and digits even where its \w
  // knows only ASCII.
  bool from_word_unicode_ = false;
  bool to_word_unicode_ = false;
  bool ignore_case_ = false;
  bool multiline_ = false;  // m in the source

  // --- while writing ---
  GroupMap groups_;
  NoteList notes_;
  NoteList flag_notes_;
  bool wrote_setop_ = false;
  bool wrote_unicode_syntax_ = false;  // \u{…} or \p{…} written for javascript
  int rust_ascii_depth_ = 0;           // inside Rust's (?-u:…) or Python's (?a:…)
  bool leading_switch_ = false;        // writing a switch at the pattern's start
  int lookbehind_depth_ = 0;           // inside a lookbehind
  // Each capturing group by number (first occurrence), and whether it may
  // take no part in a match; built on the first backreference that asks.
  struct GroupFact {
    const PatternNode* node = nullptr;
    bool optional = false;
  };
  std::optional<std::map<std::int64_t, GroupFact>> group_facts_;
  bool first_in_sequence_ = true;  // the node being written opens its sequence
  bool last_in_sequence_ = true;   // … or closes it
  const PatternNode* root_ = nullptr;
};

// True when `node` can match the empty string. Bounded by kMaxWriteDepth
// (deeper parts count as able to).
[[nodiscard]] bool CanMatchEmpty(const PatternNode& node, int depth = 0);
// True when `node`'s matches all have one length; sets *length to it.
[[nodiscard]] bool FixedLength(const PatternNode& node, std::int64_t* length, int depth = 0);
// True when `node` holds a capture or named group (itself excluded when
// `skip_self`).
[[nodiscard]] bool HoldsCapture(const PatternNode& node, bool skip_self);

}  // namespace qx::convert::internal

#endif  // QX_ANALYSIS_CONVERT_FAMILY_INTERNAL_H_
