// The syntax tree that every flavor's pattern is read into.
//
// A reader turns a pattern into one PatternNode tree plus the list of its
// capturing groups (ParsedPattern). Everything that describes a pattern —
// colouring, error marks, explanations, the diagram, the converter — walks this
// tree, so it covers the pattern to the character: every node spans the text
// it was read from, punctuation included, in UTF-16 code units (`end`
// exclusive). A parse never fails: what a flavor refuses is an `kError` node in
// place.
//
//   ParsedPattern parsed = ParsePattern(Flavor::kPcre2, u"(a)+b", u"");
//   const PatternNode& quantified = parsed.root.children[0];
//
// One node type carries every kind of node: `type` says which, and the fields
// that do not apply to that type keep their defaults. Children live in one
// vector whose meaning depends on the type (documented at `children`).
//
// Trees can be as deep as the pattern's nesting, so nothing here recurses over
// depth: destruction and every walk use explicit stacks. Nodes are move-only;
// Clone() copies a tree without recursing.

#ifndef QX_ANALYSIS_TREE_PATTERN_NODE_H_
#define QX_ANALYSIS_TREE_PATTERN_NODE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qx::tree {

enum class NodeType : std::uint8_t {
  kSequence,
  kAlternation,
  kAnd,
  kOptionalSequence,
  kGroup,
  kQuantified,
  kChar,
  kLiteral,
  kDot,
  kShorthand,
  kProperty,
  kClass,
  kRange,
  kPosix,
  kEquivalence,
  kSetop,
  kAnchor,
  kBackref,
  kRecursion,
  kPosition,
  kFlags,
  kComment,
  kVerb,
  kCallout,
  kBalanced,
  kFrontier,
  kError,
};

enum class GroupKind : std::uint8_t {
  kCapture,
  kNamed,
  kNoncapture,
  kAtomic,
  kLookahead,
  kNegLookahead,
  kLookbehind,
  kNegLookbehind,
  kModifiers,
  kBranchReset,
  kConditional,
  kBalancing,
  kAbsent,
  kScriptRun,
};

enum class AnchorKind : std::uint8_t {
  kStart,
  kEnd,
  kTextStart,
  kTextEnd,
  kTextEndNewline,
  kSearchStart,
  kKeep,
  kMatchEnd,
  kBoundary,
  kNonBoundary,
  kWordStart,
  kWordEnd,
  kWordStartHalf,
  kWordEndHalf,
  kGraphemeBoundary,
  kSymbolStart,
  kSymbolEnd,
};

enum class ConditionKind : std::uint8_t { kGroup, kRecursion, kDefine, kVersion, kAssert };

enum class PositionKind : std::uint8_t {
  kCursor,
  kVisual,
  kComposing,
  kMark,
  kLine,
  kColumn,
  kVcolumn,
};

// The names the page sees ("negLookahead", "textEndNewline", …).
[[nodiscard]] std::u16string_view NodeTypeName(NodeType type);
[[nodiscard]] std::u16string_view GroupKindName(GroupKind kind);
[[nodiscard]] std::u16string_view AnchorKindName(AnchorKind kind);
[[nodiscard]] std::u16string_view ConditionKindName(ConditionKind kind);
[[nodiscard]] std::u16string_view PositionKindName(PositionKind kind);

// How a node was written, where a later check needs to know and the page does
// not: Rust's ASCII mode refuses `\x80` but not `\u{80}`; Perl resolves
// relative references after the whole tree is read.
enum class Written : std::uint8_t {
  kPlain,
  kEscaped,          // a char written as an escape
  kHexEscape,        // a char written as \xHH
  kRelative,         // a backref or recursion written with -N or +N
  kRelativeNegative  // … with -N
};

// What a group tests in a conditional (?(…)yes|no).
struct GroupCondition {
  ConditionKind kind = ConditionKind::kGroup;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::optional<std::int64_t> number;
  std::optional<std::u16string> name;
  std::u16string text;  // kVersion: the comparison after VERSION, as ">=10.4"
  // kAssert: the lookaround is the group node's children[1].
};

// Every field of a node but its children; copyable, so Clone can copy a node
// one level at a time.
struct NodeFields {
  NodeType type = NodeType::kSequence;
  std::uint32_t start = 0;
  std::uint32_t end = 0;

  // By type:
  //   char, literal, equivalence: the value (char: one code point, or empty
  //     for a character known only by name)
  //   shorthand: the letter; property: the body; posix: the name
  //   setop: the op; flags, group kModifiers: the modifiers as written
  //   comment: the trimmed text; verb: the name; callout: the argument
  //   error: the message
  std::u16string text;
  // group (kNamed, kBalancing), backref, recursion, condition by name: the name.
  std::optional<std::u16string> name;
  // char: a description of a character written as an escape; empty for none.
  std::u16string note;
  // verb: the argument after ':'; shorthand: the syntax or category
  // character; group kBalancing: the group balanced against.
  std::optional<std::u16string> arg;
  // group (kCapture, kNamed, kBalancing), backref, recursion; position: the
  // value; group: Vim's lookbehind limit lives in `limit`.
  std::optional<std::int64_t> number;
  std::optional<std::int64_t> limit;

  // quantified
  std::int64_t min = 0;
  std::optional<std::int64_t> max;  // absent: no upper bound
  bool lazy = false;
  bool possessive = false;
  std::uint32_t quantifier_start = 0;
  std::uint32_t quantifier_end = 0;

  bool negated = false;       // property, class, posix
  bool unterminated = false;  // group, class
  bool literal = false;       // property read as plain text
  bool newline = false;       // dot, shorthand, class (Vim)
  bool cursor = false;        // position

  GroupKind group_kind = GroupKind::kCapture;
  AnchorKind anchor_kind = AnchorKind::kStart;
  PositionKind position_kind = PositionKind::kCursor;
  std::u16string compare;  // position: "", "<" or ">"
  std::u16string bound;    // anchor boundary: "wb", "gcb", "sb", "lb" or empty
  std::optional<GroupCondition> condition;  // group kConditional
  Written written = Written::kPlain;
  // The signed N of a reference written relatively, kept for checks that
  // need the whole tree; not part of the page's tree.
  std::int64_t relative = 0;
};

struct PatternNode : NodeFields {
  // By type:
  //   sequence, optionalSequence: the items
  //   alternation: the alternatives; and: the branches
  //   group: [0] the body; [1] the assertion of an kAssert condition
  //   quantified: [0] the target
  //   class: the class items; frontier: [0] the set (a class)
  //   range: [0] from, [1] to (both chars)
  std::vector<PatternNode> children;

  PatternNode() = default;
  PatternNode(NodeType t, std::uint32_t s, std::uint32_t e) {
    type = t;
    start = s;
    end = e;
  }
  PatternNode(PatternNode&&) noexcept = default;
  PatternNode& operator=(PatternNode&&) noexcept = default;
  PatternNode(const PatternNode&) = delete;
  PatternNode& operator=(const PatternNode&) = delete;
  // Takes the children apart with an explicit stack, so any depth is safe.
  ~PatternNode();

  // A deep copy, made without recursion.
  [[nodiscard]] PatternNode Clone() const;

  // The body of a group, the target of a quantified node. REQUIRES: such a node.
  const PatternNode& body() const { return children[0]; }
  PatternNode& body() { return children[0]; }
};

// Builders for the common leaves.
[[nodiscard]] PatternNode MakeChar(std::uint32_t start, std::uint32_t end, char32_t code_point,
                                   std::u16string note = {});
[[nodiscard]] PatternNode MakeError(std::uint32_t start, std::uint32_t end,
                                    std::u16string message);
[[nodiscard]] PatternNode MakeAnchor(std::uint32_t start, std::uint32_t end, AnchorKind kind);

struct GroupEntry {
  std::int64_t number = 0;
  std::optional<std::u16string> name;
  friend bool operator==(const GroupEntry&, const GroupEntry&) = default;
};

// The result of a parse: the tree, and the capturing groups ordered by number.
struct ParsedPattern {
  PatternNode root;
  std::vector<GroupEntry> groups;
};

// The message that marks an unfinished escape rather than a wrong one.
inline constexpr std::u16string_view kEndsWithBackslash = u"Pattern ends with a backslash";

// Folds each run of two or more consecutive chars without a note into one
// literal node. Items of a sequence only; class items are never folded.
void FoldLiterals(std::vector<PatternNode>& items);

// One branch of a disjunction: `items`, their literals folded, as a sequence
// from `start` to `end`. Leaves `items` empty for the next branch.
[[nodiscard]] PatternNode MakeSequence(std::vector<PatternNode>& items, std::uint32_t start,
                                       std::uint32_t end);

// A disjunction: its one branch as it is, or an alternation of all of them
// from `start` to `end`. REQUIRES: at least one branch. Leaves `branches`
// empty.
[[nodiscard]] PatternNode MakeDisjunction(std::vector<PatternNode>& branches, std::uint32_t start,
                                          std::uint32_t end);

// A group being read by a reader that keeps its open groups on a stack (the
// std::regex, POSIX and VBScript readers): the group's node, the branches
// finished so far, and the items of the branch being read, which started at
// `sequence_start`.
struct OpenGroup {
  PatternNode group;
  std::uint32_t sequence_start = 0;
  std::vector<PatternNode> alternatives;
  std::vector<PatternNode> items;

  // Finishes the branch being read at `end` (MakeSequence).
  void EndBranch(std::uint32_t end);
  // Finishes the last branch at `body_end` and gives the body: that branch,
  // or the alternation of every branch. Leaves no branch behind.
  [[nodiscard]] PatternNode TakeBody(std::uint32_t body_end);
  // The group with its body (TakeBody), ending at `end`; unterminated when
  // its closing was missing.
  [[nodiscard]] PatternNode Close(std::uint32_t body_end, std::uint32_t end, bool terminated);
};

// The children the common tree walk visits: a sequence's items, an
// alternation's alternatives, a group's body, a quantified node's target.
// Class items, `and` branches, optionalSequence items, a frontier's set and a
// condition's assertion are outside this walk.
[[nodiscard]] std::vector<const PatternNode*> NodeChildren(const PatternNode& node);

// The nodes from `root` down: at each step the first child (NodeChildren
// order) whose span contains `offset` (start ≤ offset ≤ end). Starts with
// `root` itself.
[[nodiscard]] std::vector<const PatternNode*> NodePathAt(const PatternNode& root,
                                                         std::uint32_t offset);

// True when the tree holds no error node, no unterminated group or class, no
// class holding an error item (nested classes included), and no conditional
// whose assertion fails the same test.
[[nodiscard]] bool TreeParsesCleanly(const PatternNode& root);

// The mode switches written at the very start of a pattern.
struct LeadingModes {
  std::u16string letters;  // distinct letters turned on, in order of appearance
  std::u16string source;   // the pattern from 0 to the end of the last switch
};

// Looks at the first alternative of `root` (or `root` itself) and takes the
// flags nodes among its items that follow each other from offset 0 without a
// gap. `source` is the pattern the tree was read from.
[[nodiscard]] LeadingModes FindLeadingModes(const PatternNode& root, std::u16string_view source);

}  // namespace qx::tree

#endif  // QX_ANALYSIS_TREE_PATTERN_NODE_H_
