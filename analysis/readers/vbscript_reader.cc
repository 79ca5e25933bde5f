// VBScript's RegExp syntax: JavaScript as it was in 1999, with VBScript's own
// quirks (a backreference decided by the groups opened before it, `\c` before
// a non-letter, `[]` never closing). Every error message starts with the
// title of the VBScript error it stands for, which VbscriptErrorCode reads
// back.
//
// Open groups are frames on an explicit stack, so nesting costs no recursion.

#include "analysis/readers/vbscript_reader.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/readers/code_points.h"
#include "analysis/readers/family_state.h"

namespace qx::readers {
namespace {

// Reads a VBScript regular expression in one left-to-right pass into a tree. Every mistake becomes
// an error node in place, so reading never stops early. Read first has FindCaptures record where
// capturing groups open, and ReadEscape uses that to decide whether a digit escape is a
// backreference or octal. Each open group is a frame on frames_, with the root at the bottom:
// items go into the top frame, a quantifier wraps the last item, and `)` or the end of the pattern
// folds the top frame into its parent. VbscriptErrorCode maps the first error node back to a
// number by the title its message starts with.
constexpr std::u16string_view kSyntax = u"Syntax error in regular expression";
constexpr std::u16string_view kQuantifier = u"Unexpected quantifier";
constexpr std::u16string_view kBracket = u"Expected ']' in regular expression";
constexpr std::u16string_view kParen = u"Expected ')' in regular expression";
constexpr std::u16string_view kRange = u"Invalid range in character set";

// Builds "title: detail". VbscriptErrorCode matches only the title prefix, and a message that
// starts with none of the five titles is read back as 5017.
std::u16string Titled(std::u16string_view title, std::u16string_view detail) {
  return std::u16string(title) + u": " + std::u16string(detail);
}

// Holds the state of one read. pos_ advances through src_, and captures_, groups_ and frames_ are
// filled but never cleared, so each instance serves a single Read call.
class VbscriptReader {
 public:
  explicit VbscriptReader(std::u16string_view source) : src_(source) {}

  tree::ParsedPattern Read();

 private:
  using Frame = tree::OpenGroup;
  // What an escape in a class or out of one reads as.
  enum class Place : std::uint8_t { kOutside, kClass };

  // Returns the unit at `at`, or kEnd past the end, so look-ahead such as At(pos_ + 2) needs no
  // bounds check.
  int At(std::size_t at) const { return at < src_.size() ? static_cast<int>(src_[at]) : kEnd; }
  void FindCaptures();
  // Binary search over captures_, which FindCaptures fills in increasing order, counts the
  // capturing `(` strictly before `at`. In `(a\1)` the `(` at 0 precedes the escape at 2, so the
  // count is 1 and the reference sees its own group.
  std::int64_t GroupsOpenedBefore(std::uint32_t at) const {
    return std::lower_bound(captures_.begin(), captures_.end(), at) - captures_.begin();
  }
  // A quantifier at pos_, if one is written there: its bounds and laziness.
  bool ReadQuantifier(PatternNode* quantifier);
  void ApplyQuantifier(PatternNode quantifier);
  void OpenGroup();
  PatternNode CloseFrame(bool terminated, std::uint32_t body_end);
  void NewAlternative();
  // An escape at pos_; nullopt for `\c` at the end inside a class (skipped).
  std::optional<PatternNode> ReadEscape(Place place);
  PatternNode ReadClass();
  // Reads one whole code point (two units for a surrogate pair) as a literal character node
  // spanning those units.
  PatternNode ReadChar() {
    std::uint32_t units = 1;
    const char32_t c = CodePointAt(src_, pos_, &units);
    PatternNode node = tree::MakeChar(pos_, pos_ + units, c);
    pos_ += units;
    return node;
  }

  std::u16string_view src_;
  std::uint32_t pos_ = 0;
  std::vector<std::uint32_t> captures_;  // offsets of every capturing `(`
  // Captures are numbered from 1 in the order their `(` is read.
  std::int64_t group_count_ = 0;
  std::vector<tree::GroupEntry> groups_;
  // The open groups, innermost last. frames_[0] is the root sequence, and only the final
  // CloseFrame in Read pops it.
  std::vector<Frame> frames_;
};

// Marks each capturing `(` the way the main read treats it. A backslash skips itself and the next
// unit, a `(` inside a set opens nothing, and a `(` followed by `?` is never recorded.
void VbscriptReader::FindCaptures() {
  bool in_class = false;
  std::size_t class_first = 0;
  for (std::size_t i = 0; i < src_.size();) {
    const char16_t c = src_[i];
    if (c == u'\\') {
      // Skipping two units keeps an escaped `(`, `[` or `]` from counting. A backslash as the last
      // unit steps past the end, which ends the loop.
      i += 2;
      continue;
    }
    if (in_class) {
      // The `]` at class_first is a member, not the end. In `[]a]` the set closes only at the
      // second `]`.
      if (c == u']' && i != class_first) in_class = false;
    } else if (c == u'[') {
      in_class = true;
      // class_first is the first position after `[` and an optional `^`.
      class_first = i + 1 < src_.size() && src_[i + 1] == u'^' ? i + 2 : i + 1;
    } else if (c == u'(' && At(i + 1) != '?') {
      captures_.push_back(static_cast<std::uint32_t>(i));
    }
    ++i;
  }
}

// Reads `*`, `+` or `?` directly. A brace form is read only when digits start it and `}` ends it,
// so `a{,2}` and `b{ 2}` return false with pos_ untouched and stay literal text.
bool VbscriptReader::ReadQuantifier(PatternNode* quantifier) {
  const std::uint32_t at = pos_;
  std::size_t end = at;
  std::int64_t min = 0;
  std::optional<std::int64_t> max;
  const int c = At(at);
  if (c == '*' || c == '+' || c == '?') {
    min = c == '+' ? 1 : 0;
    if (c == '?') max = 1;
    end = at + 1;
  } else if (c == '{') {
    // Returns -1 when no digit is present. Otherwise the value is capped at 1'000'000'000 on every
    // step, so a long run of digits can't overflow.
    const auto count = [&](std::size_t* i) {
      std::int64_t value = -1;
      while (IsAsciiDigit(At(*i))) {
        value = std::min<std::int64_t>((value < 0 ? 0 : value) * 10 + (At(*i) - '0'), 1'000'000'000);
        ++*i;
      }
      return value;
    };
    std::size_t i = at + 1;
    min = count(&i);
    if (min < 0) return false;
    if (At(i) == ',') {
      ++i;
      const std::int64_t n = count(&i);
      // With no digits after the comma the maximum stays unset, meaning no upper bound.
      if (n >= 0) max = n;
    } else {
      max = min;
    }
    if (At(i) != '}') return false;
    end = i + 1;
  } else {
    return false;
  }
  bool lazy = false;
  if (At(end) == '?') {
    // {1} and {1,1} take a following ? and stay greedy.
    lazy = !(c == '{' && min == 1 && max == 1);
    ++end;
  }
  pos_ = static_cast<std::uint32_t>(end);
  *quantifier = PatternNode(NodeType::kQuantified, at, pos_);
  quantifier->min = min;
  quantifier->max = max;
  quantifier->lazy = lazy;
  quantifier->quantifier_start = at;
  quantifier->quantifier_end = pos_;
  return true;
}

// Wraps the innermost frame's last item in the quantifier. When that is refused, it appends an
// error node spanning just the quantifier and leaves the previous item as it was.
void VbscriptReader::ApplyQuantifier(PatternNode quantifier) {
  std::vector<PatternNode>& items = frames_.back().items;
  const auto refuse = [&](std::u16string message) {
    items.push_back(tree::MakeError(quantifier.start, quantifier.end, std::move(message)));
  };
  // The backwards range is checked before the target, so `a{3,2}` keeps `a` as a plain char
  // followed by the error.
  if (quantifier.max && *quantifier.max < quantifier.min) {
    return refuse(Titled(kSyntax, u"the repetition’s range is backwards: the smaller number comes first"));
  }
  // A quantifier right after an error is refused too, so in `a***` the third `*` gets its own
  // error instead of repeating the second.
  if (items.empty() || items.back().type == NodeType::kError) {
    return refuse(Titled(kQuantifier, u"there’s nothing before it to repeat"));
  }
  const PatternNode& before = items.back();
  if (before.type == NodeType::kAnchor) return refuse(Titled(kQuantifier, u"an anchor can’t be repeated"));
  // Only a greedy brace quantifier with both bounds 1 may be repeated again. `a{1}` and `a{1}?`
  // qualify, since the `?` there doesn't set lazy, so `a{1}*` nests, while `a**` and `a{2}*` are
  // refused.
  if (before.type == NodeType::kQuantified &&
      !(before.min == 1 && before.max == 1 && !before.lazy && src_[before.quantifier_start] == u'{')) {
    return refuse(Titled(kQuantifier, u"what’s before is repeated already"));
  }
  // The quantified node takes over the target's start and its slot in items, with the target as
  // its only child.
  quantifier.start = before.start;
  quantifier.children.push_back(std::move(items.back()));
  items.back() = std::move(quantifier);
}

void VbscriptReader::OpenGroup() {
  const std::uint32_t start = pos_;
  Frame frame;
  frame.group = PatternNode(NodeType::kGroup, start, start);
  if (At(start + 1) == '?') {
    // Read calls this only for a capture or for `?:`, `?=` or `?!`, so the last branch stands for
    // `?!`.
    const int kind = At(start + 2);
    frame.group.group_kind = kind == ':'   ? GroupKind::kNoncapture
                             : kind == '=' ? GroupKind::kLookahead
                                           : GroupKind::kNegLookahead;
    pos_ = start + 3;
  } else {
    frame.group.group_kind = GroupKind::kCapture;
    // The number and the groups_ entry are made together, so groups_ stays in number order.
    frame.group.number = ++group_count_;
    groups_.push_back({group_count_, std::nullopt});
    pos_ = start + 1;
  }
  frame.sequence_start = pos_;
  frames_.push_back(std::move(frame));
}

// Pops the top frame. If nothing is left below it, the frame is the root and only its body is
// returned. Otherwise it becomes a group node whose body ends at body_end and which itself ends at
// pos_, marked terminated or not.
PatternNode VbscriptReader::CloseFrame(bool terminated, std::uint32_t body_end) {
  Frame frame = std::move(frames_.back());
  frames_.pop_back();
  if (frames_.empty()) return frame.TakeBody(body_end);
  return frame.Close(body_end, pos_, terminated);
}

// Ends the current branch at the `|` and starts the next one past it. pos_ is advanced here, so
// Read just continues.
void VbscriptReader::NewAlternative() {
  Frame& frame = frames_.back();
  frame.EndBranch(pos_);
  frame.sequence_start = ++pos_;
}

// Reads the escape whose backslash is at pos_ and moves pos_ past what it consumed. Whatever span
// a node's maker gave, done resets it to run from the backslash to the new pos_. nullopt comes
// only from Place::kClass.
std::optional<PatternNode> VbscriptReader::ReadEscape(Place place) {
  const std::uint32_t at = pos_;
  const int c = At(at + 1);
  const auto done = [&](PatternNode node, std::size_t length) {
    pos_ = static_cast<std::uint32_t>(at + length);
    node.start = at;
    node.end = pos_;
    return node;
  };
  const auto character = [&](char32_t value, std::size_t length, std::u16string note = {}) {
    return done(tree::MakeChar(0, 0, value, std::move(note)), length);
  };
  // Octal: [0-3] and up to two more octal digits, or [4-7] and up to one.
  const auto octal = [&] {
    std::size_t length = 2;
    char32_t value = static_cast<char32_t>(c - '0');
    // For `\123`, most is 4 and three digits are read: 1, then 1·8+2 = 10, then 10·8+3 = 83. For
    // `\47`, most is 3, giving 4·8+7 = 39.
    const std::size_t most = c <= '3' ? 4 : 3;
    while (length < most && IsOctalDigit(At(at + length))) value = value * 8 + (At(at + length++) - '0');
    return character(value, length);
  };
  switch (c) {
    case kEnd:
      // A backslash that ends the pattern consumes only itself.
      return done(tree::MakeError(0, 0, Titled(kSyntax, u"the pattern ends with a backslash")), 1);
    case 'd':
    case 'D':
    case 'w':
    case 'W':
    case 's':
    case 'S': {
      PatternNode node(NodeType::kShorthand, 0, 0);
      node.text = std::u16string(1, static_cast<char16_t>(c));
      return done(std::move(node), 2);
    }
    case 'b':
      // Inside a set, `\b` is the backspace character and `\B` a literal B; outside a set both are
      // anchors.
      if (place == Place::kClass) return character(0x08, 2);
      return done(tree::MakeAnchor(0, 0, AnchorKind::kBoundary), 2);
    case 'B':
      if (place == Place::kClass) return character(u'B', 2);
      return done(tree::MakeAnchor(0, 0, AnchorKind::kNonBoundary), 2);
    case 'f': return character(0x0C, 2);
    case 'n': return character(0x0A, 2);
    case 'r': return character(0x0D, 2);
    case 't': return character(0x09, 2);
    case 'v': return character(0x0B, 2);
    case 'x':
    case 'u': {
      const std::size_t digits = c == 'x' ? 2 : 4;
      char32_t value = 0;
      for (std::size_t i = 0; i < digits; ++i) {
        // Without the full 2 or 4 hex digits, the escape reads as the letter x or u alone, and the
        // digits after it are read as plain characters: `\x4` is `x` then `4`.
        if (!IsHexDigit(At(at + 2 + i))) return character(static_cast<char32_t>(c), 2);
        value = value * 16 + HexValue(At(at + 2 + i));
      }
      return character(value, 2 + digits);
    }
    case 'c': {
      const int next = At(at + 2);
      // A letter maps to its code modulo 32, so `\cA` (65) gives 1 and `\cz` (122) gives 26.
      if (IsAsciiLetter(next)) return character(static_cast<char32_t>(next % 32), 3);
      if (next == kEnd) {
        // At the very end, a set skips the `\c` and returns nothing, which leaves its `]` missing;
        // outside a set, `\c` becomes an empty class node.
        if (place == Place::kClass) {
          pos_ = at + 2;
          return std::nullopt;
        }
        return done(PatternNode(NodeType::kClass, 0, 0), 2);
      }
      std::uint32_t units = 1;
      const char32_t value = CodePointAt(src_, at + 2, &units);
      const std::u16string text(src_.substr(at + 2, units));
      // The character after `\c` becomes the value, but only the two units of `\c` are consumed,
      // so that character is read again as the next item. `\c1` yields two 1s, and in `[a-z\c]`
      // the `]` both joins the set and closes it.
      return character(value, 2,
                       u"“" + text +
                           u"”: VBScript reads \\c before anything but a letter as the character after it, "
                           u"which is then read again");
    }
    default: break;
  }
  // `\0` is octal everywhere, and inside a set `\1` to `\7` are octal too, with no backreference
  // reading.
  if (c == '0' || (place == Place::kClass && c >= '1' && c <= '7')) return octal();
  if (c >= '1' && c <= '9' && place == Place::kOutside) {
    // Whether digits form a backreference depends only on how many capturing `(` precede this
    // backslash, not on whether those groups are closed.
    const std::int64_t opened = GroupsOpenedBefore(at);
    // Three octal digits starting with 1 to 3 form a character even when enough groups exist: with
    // one group, `\123` is 83, an S.
    const bool three_octal = c <= '3' && IsOctalDigit(At(at + 2)) && IsOctalDigit(At(at + 3));
    if (c - '0' <= opened && !three_octal) {
      std::int64_t number = c - '0';
      std::size_t length = 2;
      // Digits are taken while the number still names an opened group. With 11 groups, `\11` is
      // reference 11, but `\12` is reference 1 followed by a literal 2.
      while (IsAsciiDigit(At(at + length)) && number * 10 + (At(at + length) - '0') <= opened) {
        number = number * 10 + (At(at + length++) - '0');
      }
      PatternNode backref(NodeType::kBackref, 0, 0);
      backref.number = number;
      return done(std::move(backref), length);
    }
    // With too few groups, 1 to 7 fall back to octal, so `\1` before any group is U+0001.
    if (c <= '7') return octal();
  }
  // 8 and 9 are never octal; when they name no opened group, they stand for themselves.
  if (c == '8' || c == '9') return character(static_cast<char32_t>(c), 2);
  std::uint32_t units = 1;
  const char32_t value = CodePointAt(src_, at + 1, &units);
  return character(value, 1 + units);
}

// Reads a set from `[` to its `]`. It returns either a class node or one error node spanning
// everything read, so a faulty set never leaves partial items behind.
PatternNode VbscriptReader::ReadClass() {
  const std::uint32_t start = pos_;
  PatternNode set(NodeType::kClass, start, start);
  ++pos_;
  if (At(pos_) == '^') {
    set.negated = true;
    ++pos_;
  }
  if (At(pos_) == ']') set.children.push_back(ReadChar());
  std::optional<std::u16string> refusal;
  // One item: a char, a shorthand, an error (a trailing backslash), or none.
  const auto item = [&]() -> std::optional<PatternNode> {
    if (At(pos_) == '\\') return ReadEscape(Place::kClass);
    return ReadChar();
  };
  while (true) {
    const int c = At(pos_);
    if (c == kEnd) {
      return tree::MakeError(
          start, pos_,
          Titled(kBracket, u"the set has no closing ] (a ] right after [ or [^ is a character in VBScript, so [] "
                           u"and [^] are never complete)"));
    }
    if (c == ']') {
      ++pos_;
      break;
    }
    std::optional<PatternNode> from = item();
    // A skipped trailing `\c` leaves pos_ at the end, so the next turn reports the missing `]`.
    if (!from) continue;
    if (from->type == NodeType::kError) {
      // Only a trailing backslash makes an error here: the class ends with the pattern.
      return tree::MakeError(start, pos_, std::move(from->text));
    }
    // A `-` forms a range only after a plain character and before something other than `]` or the
    // end. After a shorthand such as `\d`, the `-` is read as a character of its own.
    if (from->type == NodeType::kChar && At(pos_) == '-' && At(pos_ + 1) != ']' && At(pos_ + 1) != kEnd) {
      ++pos_;
      std::optional<PatternNode> to = item();
      if (to && to->type == NodeType::kError) return tree::MakeError(start, pos_, std::move(to->text));
      if (!to || to->type != NodeType::kChar) {
        // Only the first bad range is kept, and the set is still read to its `]`. The error then
        // spans the whole set and reading resumes after it, so `[a-\d]x` still yields the x.
        if (!refusal) {
          refusal = Titled(kRange,
                           u"a range can’t end in a set like \\d: write the - first or last for the character "
                           u"itself");
        }
        continue;
      }
      std::uint32_t units = 0;
      // The two ends are compared by the first code point of each char's text; units is filled but
      // not used.
      if (CodePointAt(to->text, 0, &units) < CodePointAt(from->text, 0, &units)) {
        if (!refusal) refusal = Titled(kRange, u"the range is backwards: the smaller character comes first");
        continue;
      }
      PatternNode range(NodeType::kRange, from->start, to->end);
      range.children.push_back(std::move(*from));
      range.children.push_back(std::move(*to));
      set.children.push_back(std::move(range));
      continue;
    }
    set.children.push_back(std::move(*from));
  }
  // A bad range is reported only once the `]` is found; an unclosed set reports the missing `]`
  // instead.
  if (refusal) return tree::MakeError(start, pos_, std::move(*refusal));
  set.end = pos_;
  return set;
}

// After FindCaptures, pushes the root frame and dispatches on each unit until the end. Then it
// folds any still-open groups, innermost first, into their parents as unterminated, and returns
// the root with the group list.
tree::ParsedPattern VbscriptReader::Read() {
  FindCaptures();
  frames_.push_back(Frame{PatternNode(), 0, {}, {}});
  while (true) {
    const std::uint32_t at = pos_;
    const int c = At(at);
    if (c == kEnd) break;
    if (c == '|') {
      NewAlternative();
      continue;
    }
    if (c == '(') {
      const int kind = At(at + 2);
      // A `(` opens a group unless `?` follows with something other than `:`, `=` or `!`.
      if (At(at + 1) != '?' || kind == ':' || kind == '=' || kind == '!') {
        OpenGroup();
        continue;
      }
      std::u16string what;
      std::uint32_t units = 0;
      if (kind == kEnd) {
        what = u"a group like this";
      } else if (kind == '<') {
        what = At(at + 3) == '=' || At(at + 3) == '!' ? u"lookbehind" : u"named groups";
        units = 1;
      } else {
        (void)CodePointAt(src_, at + 2, &units);
        what = u"(?" + std::u16string(src_.substr(at + 2, units));
      }
      // The error consumes `(?` plus one code point, or `(?<` for the lookbehind and named cases,
      // and the rest is read as ordinary text. `(?<=a)` therefore leaves `=a` as characters
      // followed by a stray `)`.
      pos_ = at + 2 + units;
      frames_.back().items.push_back(tree::MakeError(
          at, pos_,
          Titled(kSyntax, u"VBScript has no " + what +
                              u": after (? only :, = and ! (for (?:…), (?=…) and (?!…))")));
      continue;
    }
    if (c == ')') {
      if (frames_.size() > 1) {
        // pos_ moves past the `)` before closing, so the group ends after it while its body ends
        // at it.
        ++pos_;
        PatternNode group = CloseFrame(true, at);
        frames_.back().items.push_back(std::move(group));
      } else {
        ++pos_;
        frames_.back().items.push_back(tree::MakeError(at, pos_, Titled(kSyntax, u"this ) closes no group")));
      }
      continue;
    }
    PatternNode quantifier;
    // Quantifiers are tried before the switch. A `{` that isn't a valid quantifier falls through
    // to the default case and becomes a literal character.
    if (ReadQuantifier(&quantifier)) {
      ApplyQuantifier(std::move(quantifier));
      continue;
    }
    switch (c) {
      case '[':
        frames_.back().items.push_back(ReadClass());
        break;
      case '\\':
        // Outside a set ReadEscape always returns a node.
        frames_.back().items.push_back(*ReadEscape(Place::kOutside));
        break;
      case '.':
        ++pos_;
        frames_.back().items.push_back(PatternNode(NodeType::kDot, at, pos_));
        break;
      case '^':
      case '$':
        ++pos_;
        frames_.back().items.push_back(tree::MakeAnchor(at, pos_, c == '^' ? AnchorKind::kStart : AnchorKind::kEnd));
        break;
      default:
        frames_.back().items.push_back(ReadChar());
        break;
    }
  }
  // Each unclosed group is closed at the end of the pattern and marked unterminated: `(a|b` gives
  // an unterminated capture 1.
  while (frames_.size() > 1) {
    PatternNode group = CloseFrame(false, pos_);
    frames_.back().items.push_back(std::move(group));
  }
  tree::ParsedPattern parsed;
  // Only the root frame is left, so CloseFrame returns its body, and its start is pinned to 0.
  parsed.root = CloseFrame(true, pos_);
  parsed.root.start = 0;
  parsed.groups = std::move(groups_);
  return parsed;
}

}  // namespace

// Each call builds a fresh reader, since a reader keeps its state after Read.
tree::ParsedPattern ReadVbscript(std::u16string_view source) { return VbscriptReader(source).Read(); }

// Walks the tree in pattern order with an explicit stack and returns at the first error node, so
// `(a**)[z-a]` gives 5018, not 5021.
std::optional<VbscriptError> VbscriptErrorCode(const tree::ParsedPattern& parsed) {
  static constexpr VbscriptError kTitles[] = {
      {5017, kSyntax}, {5018, kQuantifier}, {5019, kBracket}, {5020, kParen}, {5021, kRange},
  };
  bool unterminated = false;
  std::vector<const PatternNode*> stack{&parsed.root};
  while (!stack.empty()) {
    const PatternNode* node = stack.back();
    stack.pop_back();
    if (node->type == NodeType::kError) {
      // Messages match by prefix. One that starts with none of the titles gets kTitles[0], which
      // is 5017.
      for (const VbscriptError& known : kTitles) {
        if (std::u16string_view(node->text).starts_with(known.title)) return known;
      }
      return kTitles[0];
    }
    // An unterminated group is only noted, because an error node met later in the walk still wins:
    // `([z-a]` gives 5021.
    if (node->type == NodeType::kGroup && node->unterminated) unterminated = true;
    std::vector<const PatternNode*> children = tree::NodeChildren(*node);
    // A class node's items are walked too, besides what NodeChildren lists.
    if (node->type == NodeType::kClass) {
      for (const PatternNode& item : node->children) children.push_back(&item);
    }
    // Children go onto the stack in reverse, so the first child is popped first and the walk keeps
    // source order.
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
  }
  // kTitles[3] is 5020, the missing `)`.
  if (unterminated) return kTitles[3];
  return std::nullopt;
}

}  // namespace qx::readers
