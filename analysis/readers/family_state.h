// The Perl-like family reader's state, shared by its files: the main loop
// (family_reader.cc), groups (family_groups.cc), the openings each flavor
// refuses (family_refusals.cc), mode switches (family_modes.cc), classes
// (family_classes.cc), escapes (family_escapes.cc, family_escapes_flavors.cc)
// and the checks over the whole tree (family_post.cc). Private to
// analysis/readers.
//
// Nesting is kept on explicit stacks (open groups in `frames_`, open classes
// inside ReadClass), never on the call stack, so that a pattern of any depth
// reads in bounded stack space.

#ifndef QX_ANALYSIS_READERS_FAMILY_STATE_H_
#define QX_ANALYSIS_READERS_FAMILY_STATE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "analysis/readers/family_reader.h"
#include "analysis/tree/pattern_node.h"

namespace qx::readers {

using catalogue::Flavor;
using tree::AnchorKind;
using tree::GroupKind;
using tree::NodeType;
using tree::PatternNode;

inline constexpr int kEnd = -1;

// The modes that change how the rest of a group is read.
struct Modes {
  bool extended = false;
  bool no_auto_capture = false;
  bool ignore_case = false;
  bool locale = false;  // Perl's l
  bool ascii = false;   // Rust's (?-u)
};

// A brace or symbol quantifier as read, before it is applied to an atom.
struct Quantifier {
  std::int64_t min = 0;
  std::optional<std::int64_t> max;
  bool lazy = false;
  bool possessive = false;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::u16string error;  // non-empty: the quantifier is refused with this
};

// An open group, or the root.
struct Frame {
  PatternNode group;  // type kGroup with kind and fields; unused for the root
  bool root = false;
  std::uint32_t body_start = 0;
  std::vector<PatternNode> alternatives;
  std::vector<PatternNode> items;
  std::uint32_t sequence_start = 0;
  Modes saved_modes;
  Flavor saved_flavor = Flavor::kJavascript;
  std::optional<std::u16string> refusal;  // the whole group becomes this error
  bool branch_reset = false;
  std::int64_t count_at_start = 0;
  std::int64_t highest_count = 0;
  bool is_assertion = false;  // closing it gives the parent's condition
  std::vector<PatternNode> assertion;
};

class FamilyReader {
 public:
  FamilyReader(std::u16string_view source, const FamilyOptions& options);
  tree::ParsedPattern Read();

 private:
  friend struct EscapeReader;

  // --- family_reader.cc: characters, the main loop, terms, quantifiers.
  int At(std::size_t offset) const {
    return offset < src_.size() ? static_cast<int>(src_[offset]) : kEnd;
  }
  int Peek(std::size_t ahead = 0) const { return At(pos_ + ahead); }
  bool Ahead(std::u16string_view text) const { return src_.substr(pos_).starts_with(text); }
  bool AheadAt(std::size_t at, std::u16string_view text) const {
    return at <= src_.size() && src_.substr(at).starts_with(text);
  }
  // The code point at `at` and the units it takes (a surrogate pair is one).
  char32_t CodePointAt(std::size_t at, std::uint32_t* units) const;
  PatternNode ReadPlainChar();

  void RunLoop();
  void FinishSequence(Frame& frame);
  PatternNode FinishDisjunction(Frame& frame);
  void SkipIgnoredBetweenTerms();
  bool SkipIgnoredBeforeQuantifier();
  bool IsWhitespace(int c, bool extra) const;
  void AddTerm(PatternNode atom);
  void AddQuotedChar(PatternNode atom);
  std::optional<Quantifier> ReadQuantifier();
  std::optional<Quantifier> ReadBrace(std::uint32_t at) const;
  PatternNode ApplyRustAscii(PatternNode node, bool in_class);
  void PushItem(PatternNode node) { frames_.back().items.push_back(std::move(node)); }
  PatternNode ReadAtom();

  // --- family_groups.cc (GroupRefusal: family_refusals.cc; modes: family_modes.cc)
  void OpenGroup();
  void CloseGroup(bool terminated);
  std::optional<std::u16string> GroupRefusal();
  std::optional<PatternNode> ReadSpecialOpening(std::uint32_t start);
  void PushFrame(PatternNode group, std::uint32_t body_start);
  // Opens the group at `start` (a frame), or returns the node made instead.
  std::optional<PatternNode> ReadGroupKind(std::uint32_t start);
  std::optional<PatternNode> ReadConditional(std::uint32_t start);
  std::u16string ModeMessage(std::u16string_view letters_written) const;
  std::u16string_view ModeLetters() const;
  bool CanTurnOff(char16_t letter) const;
  bool CaretAllowed() const;
  // Length of a mode text at `at` (0 when none); `any_letter` counts letters.
  std::size_t MatchModeText(std::size_t at, bool* any_letter) const;
  void ApplyModeText(std::u16string_view text);
  std::optional<std::u16string> PerlModeRefusal(std::u16string_view text) const;
  void TakeGroupNumber(PatternNode& group);
  bool ReadName(std::size_t at, char16_t close, std::u16string* name, std::size_t* after) const;
  std::optional<std::int64_t> ResolveReference(std::u16string_view text, bool forward,
                                              std::int64_t minimum) const;
  void Refuse(PatternNode& node, std::u16string message);

  // --- family_classes.cc
  PatternNode ReadClass();
  bool ReadPosixItem(std::vector<PatternNode>& items);
  PatternNode ReadClassAtom();

  // --- family_escapes.cc
  PatternNode ReadEscape(bool in_class);

  // --- family_post.cc
  void PostParse(tree::ParsedPattern& parsed);

  // The flavor as the current group reads it: inside a group that a flavor
  // refuses, the group is read the PCRE2 way.
  bool Is(Flavor f) const { return flavor_ == f; }
  bool Pcre() const { return flavor_ != Flavor::kJavascript; }
  bool GoLike() const { return Is(Flavor::kGo) || Is(Flavor::kRe2) || Is(Flavor::kRust); }
  bool JavaLike() const { return Is(Flavor::kJava) || Is(Flavor::kIcu); }
  bool Sets() const {
    return (Is(Flavor::kJavascript) && options_.sets) || Is(Flavor::kRust) || JavaLike() ||
           Is(Flavor::kRuby) || Is(Flavor::kSwift);
  }
  std::u16string FlavorName() const;

  std::u16string_view src_;
  FamilyOptions options_;
  Flavor flavor_;
  std::uint32_t pos_ = 0;
  Modes modes_;
  bool quoting_ = false;
  std::int64_t group_count_ = 0;
  std::vector<tree::GroupEntry> groups_;
  std::unordered_set<std::u16string> names_;  // every group name so far
  // How many of the root's first items are known to be only mode switches
  // and comments (Python's global flags), or only start-of-pattern settings;
  // kept so that a long run of them is checked once, not again per item.
  std::size_t root_global_checked_ = 0;
  std::size_t root_settings_checked_ = 0;
  std::uint32_t perl_letter_escape_end_ = UINT32_MAX;
  std::vector<Frame> frames_;
  bool case_ignored_anywhere_ = false;  // Ruby's lookbehind check
};

// Helpers shared by the reader's files.
bool IsAsciiLetter(int c);
bool IsAsciiDigit(int c);
bool IsHexDigit(int c);
int HexValue(int c);
bool IsOctalDigit(int c);
bool IsWordStart(char32_t c);  // a letter (any script) or _
bool IsWordChar(char32_t c);   // a letter, digit or _ (any script)
// A group name: a letter or _, then letters, digits or _, of any script.
bool IsValidName(std::u16string_view name);
std::u16string U16(std::string_view ascii_or_utf8);
std::u16string Hex(std::uint32_t value, std::size_t min_digits);
// "“A” " for a visible character, "" for a control character or a space.
std::u16string Mark(char32_t c);

}  // namespace qx::readers

#endif  // QX_ANALYSIS_READERS_FAMILY_STATE_H_
