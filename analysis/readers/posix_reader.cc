// POSIX ERE and BRE the way musl's regcomp (TRE's parser, trimmed by musl)
// reads them. musl's parse loop is: a term is an atom followed by any number
// of repetitions; `|` (`\|` in a BRE) separates branches; `(` and `)` (`\(`
// and `\)`) open and close groups. What musl refuses becomes an error node
// where it stands and reading goes on, so the rest is still described.
//
// BRE anchors depend on place: `^` only where a branch starts, `$` only where
// one ends (the pattern's end, or before `\)` or `\|`). An ERE has them
// everywhere.
//
// Open groups are frames on an explicit stack, so nesting costs no recursion.

#include "analysis/readers/posix_reader.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/readers/code_points.h"
#include "analysis/readers/family_state.h"

namespace qx::readers {
namespace {

// Largest count accepted in a brace repetition. Either bound above it is refused.
constexpr std::int64_t kDupMax = 255;
// Digits clamp here while they accumulate, so a long digit run cannot overflow. A clamped value
// still exceeds kDupMax and is refused.
constexpr std::int64_t kCountCap = 1'000'000'000;
constexpr std::u16string_view kNothingToRepeat = u"Repetition with nothing to repeat";

// The only names accepted in [:name:]. Any other name becomes an error item.
constexpr std::u16string_view kClassNames[] = {
    u"alnum", u"alpha", u"blank", u"cntrl", u"digit", u"graph",
    u"lower", u"print", u"punct", u"space", u"upper", u"xdigit",
};

// One instance reads one pattern. bre_ switches `|`, `(`, `)`, `{`, `+` and `?` to their backslash
// forms, and makes anchors depend on where they stand.
class PosixReader {
 public:
  PosixReader(std::u16string_view source, bool bre) : src_(source), bre_(bre) {}

  tree::ParsedPattern Read();

 private:
  using Frame = tree::OpenGroup;

  // Past the end this returns kEnd, so lookahead a few units beyond the source compares against
  // kEnd instead of reading out of range.
  int At(std::size_t at) const { return at < src_.size() ? static_cast<int>(src_[at]) : kEnd; }
  bool Escaped(std::size_t at, char16_t c) const { return At(at) == '\\' && At(at + 1) == c; }
  // True when the current branch has no items yet and pos_ is where it began. sequence_start is
  // set by OpenGroup and NewAlternative, which lets a BRE `^` anchor after `\(` or `\|`.
  bool AtSequenceStart() const {
    return frames_.back().items.empty() && frames_.back().sequence_start == pos_;
  }
  // Reads one code point, joining a surrogate pair, and optionally reports its value.
  PatternNode ReadChar(char32_t* value = nullptr) {
    std::uint32_t units = 1;
    const char32_t c = CodePointAt(src_, pos_, &units);
    PatternNode node = tree::MakeChar(pos_, pos_ + units, c);
    pos_ += units;
    if (value != nullptr) *value = c;
    return node;
  }

  PatternNode ReadAtom();
  PatternNode ReadEscape();
  PatternNode ReadBracedHex(std::uint32_t at);
  PatternNode ReadBracket();
  // A brace repetition at pos_ ({ or \{): its bounds, or the message that
  // refuses it. pos_ moves past it (to the closing brace, or the end).
  std::optional<std::u16string> ReadBrace(std::int64_t* min, std::optional<std::int64_t>* max);
  // Repetitions after `term`, each wrapping the last.
  void ReadRepetitions(PatternNode& term);

  void NewAlternative();
  void OpenGroup(std::uint32_t start, std::uint32_t body_start);
  PatternNode CloseFrame(bool terminated, std::uint32_t body_end);
  void CheckBackrefs(PatternNode& root) const;
  // src_.find(needle, from) for the bracket's two-character closers,
  // remembering where each was last found missing, so that many openers
  // without a closer don't search the rest of the pattern again each time.
  std::size_t Find(std::u16string_view needle, std::size_t from) {
    // Slot 0 is for ":]", 1 for ".]" and 2 for "=]". If a search from some offset found nothing,
    // every later search from that offset or beyond finds nothing too, so it answers npos without
    // scanning.
    std::size_t& missing_from = missing_from_[needle[0] == u':' ? 0 : needle[0] == u'.' ? 1 : 2];
    if (from >= missing_from) return std::u16string_view::npos;
    const std::size_t found = src_.find(needle, from);
    if (found == std::u16string_view::npos) missing_from = from;
    return found;
  }

  std::u16string_view src_;
  bool bre_;
  std::uint32_t pos_ = 0;
  std::int64_t group_count_ = 0;
  std::vector<tree::GroupEntry> groups_;
  std::vector<Frame> frames_;
  std::size_t missing_from_[3] = {std::u16string_view::npos, std::u16string_view::npos,
                                  std::u16string_view::npos};
};

std::optional<std::u16string> PosixReader::ReadBrace(std::int64_t* min,
                                                     std::optional<std::int64_t>* max) {
  // Skips `{`, or `\{` in a BRE. count returns -1 when there are no digits. For "{2,}", min is 2
  // and upper is -1, so max stays unset (unbounded). For "{2}", upper equals min, so max is 2.
  const std::uint32_t at = pos_;
  pos_ += bre_ ? 2 : 1;
  const auto count = [&] {
    std::int64_t value = -1;
    while (IsAsciiDigit(At(pos_))) {
      value = std::min<std::int64_t>((value < 0 ? 0 : value) * 10 + (At(pos_) - '0'), kCountCap);
      ++pos_;
    }
    return value;
  };
  *min = count();
  std::int64_t upper = *min;
  if (At(pos_) == ',') {
    ++pos_;
    upper = count();
  }
  const bool closed = bre_ ? Escaped(pos_, u'}') : At(pos_) == '}';
  // A missing lower bound, as in "{,2}", or a missing closing brace falls through to the malformed
  // case below.
  if (*min >= 0 && closed) {
    pos_ += bre_ ? 2 : 1;
    // The limit is checked before the order, so "{300,2}" reports the limit.
    if (*min > kDupMax || upper > kDupMax) {
      return std::u16string(u"POSIX allows at most 255 repetitions in {n,m}");
    }
    if (upper >= 0 && upper < *min) {
      return std::u16string(u"The repetition’s range is backwards: the smaller number comes first");
    }
    if (upper >= 0) *max = upper;
    return std::nullopt;
  }
  // A malformed brace: the error reaches to its closing brace, or the end.
  const std::size_t close = bre_ ? src_.find(u"\\}", at + 2) : src_.find(u'}', at + 1);
  pos_ = close == std::u16string_view::npos ? static_cast<std::uint32_t>(src_.size())
                                            : static_cast<std::uint32_t>(close + (bre_ ? 2 : 1));
  return std::u16string(bre_ ? u"Invalid contents of \\{…: write {2}, {2,} or {2,5}, with backslashes"
                             : u"Invalid contents of {…: write {2}, {2,} or {2,5}");
}

// Takes operators one after another, each wrapping the previous result. In an ERE, "a**" gives a
// repetition of a repetition. A refused brace turns the whole term, from its start through the
// brace, into one error and stops.
void PosixReader::ReadRepetitions(PatternNode& term) {
  while (true) {
    const std::uint32_t at = pos_;
    const int c = At(pos_);
    std::int64_t min = 0;
    std::optional<std::int64_t> max;
    if (c == '*' || (!bre_ && (c == '+' || c == '?'))) {
      min = c == '+' ? 1 : 0;
      if (c == '?') max = 1;
      ++pos_;
    } else if (bre_ && (Escaped(pos_, u'+') || Escaped(pos_, u'?'))) {
      // At(pos_ + 1) is the operator itself, just past the backslash.
      min = At(pos_ + 1) == '+' ? 1 : 0;
      if (At(pos_ + 1) == '?') max = 1;
      pos_ += 2;
    } else if (bre_ ? Escaped(pos_, u'{') : c == '{') {
      if (std::optional<std::u16string> refusal = ReadBrace(&min, &max)) {
        term = tree::MakeError(term.start, pos_, std::move(*refusal));
        return;
      }
    } else {
      return;
    }
    PatternNode quantified(NodeType::kQuantified, term.start, pos_);
    quantified.min = min;
    quantified.max = max;
    quantified.quantifier_start = at;
    quantified.quantifier_end = pos_;
    quantified.children.push_back(std::move(term));
    term = std::move(quantified);
  }
}

// Nodes are built with an empty span. make then gives each one the span from the backslash,
// `length` units long, and moves pos_ past it.
PatternNode PosixReader::ReadEscape() {
  const std::uint32_t at = pos_;
  const int c = At(at + 1);
  const auto make = [&](PatternNode node, std::uint32_t length) {
    pos_ = at + length;
    node.start = at;
    node.end = pos_;
    return node;
  };
  const auto control = [&](char32_t value, std::u16string note) {
    return make(tree::MakeChar(0, 0, value, std::move(note)), 2);
  };
  switch (c) {
    case kEnd:
      // A trailing backslash: the error covers just that unit.
      return make(tree::MakeError(0, 0, std::u16string(tree::kEndsWithBackslash)), 1);
    case 'w':
    case 'W':
    case 's':
    case 'S':
    case 'd':
    case 'D': {
      PatternNode node(NodeType::kShorthand, 0, 0);
      node.text = std::u16string(1, static_cast<char16_t>(c));
      return make(std::move(node), 2);
    }
    case 'b': return make(tree::MakeAnchor(0, 0, AnchorKind::kBoundary), 2);
    case 'B': return make(tree::MakeAnchor(0, 0, AnchorKind::kNonBoundary), 2);
    case '<': return make(tree::MakeAnchor(0, 0, AnchorKind::kWordStart), 2);
    case '>': return make(tree::MakeAnchor(0, 0, AnchorKind::kWordEnd), 2);
    case 'n': return control(0x0A, u"line feed character");
    case 'r': return control(0x0D, u"carriage return character");
    case 't': return control(0x09, u"tab character");
    case 'f': return control(0x0C, u"form feed character");
    case 'a': return control(0x07, u"bell character");
    case 'e': return control(0x1B, u"escape character");
    case 'x':
      // One or two hex digits follow: "\x41" gives 0x41 over four units, and "\x4g" gives 4 over
      // three. With no hex digit the escape falls through, and "\x" reads as the letter x.
      if (At(at + 2) == '{') return ReadBracedHex(at);
      if (IsHexDigit(At(at + 2))) {
        char32_t value = HexValue(At(at + 2));
        std::uint32_t length = 3;
        if (IsHexDigit(At(at + 3))) {
          value = value * 16 + HexValue(At(at + 3));
          length = 4;
        }
        return make(tree::MakeChar(0, 0, value, u"character " + Mark(value) + u"with code 0x" + Hex(value, 2)),
                    length);
      }
      break;
    default:
      // In a BRE, \1 to \9 become references, checked against the group count once the whole
      // pattern is read. In an ERE the digit is just a character.
      if (c >= '1' && c <= '9') {
        if (bre_) {
          PatternNode backref(NodeType::kBackref, 0, 0);
          backref.number = c - '0';
          return make(std::move(backref), 2);
        }
        const std::u16string digit(1, static_cast<char16_t>(c));
        return control(static_cast<char32_t>(c), u"the digit " + digit + u" (ERE has no backreferences)");
      }
      break;
  }
  // Any other escape is the next code point taken literally, spanning from the backslash. So "\."
  // is `.` and "\q" is q.
  ++pos_;
  PatternNode node = ReadChar();
  node.start = at;
  return node;
}

// musl also reads \x{…}: hex digits while the value is within Unicode,
// then the closing brace, else its "Missing '}'". A value past U+10FFFF
// (one more digit after 0x10FFF or above) compiles in musl but can match no
// character; it is refused here.
PatternNode PosixReader::ReadBracedHex(std::uint32_t at) {
  // Digits are read while the value is within Unicode, so at most one digit past the limit is
  // consumed. "\x{110000}" stops with 0x110000 before its `}` and is refused as too high.
  // "\x{1234567}" stops at the 7, which is not `}`, so the brace is reported missing.
  std::uint32_t end = at + 3;
  char32_t value = 0;
  while (IsHexDigit(At(end)) && value <= 0x10FFFF) value = value * 16 + HexValue(At(end++));
  if (At(end) != '}') {
    // pos_ stays at the first unit that is not a hex digit, so what follows is read again as
    // pattern.
    pos_ = end;
    return tree::MakeError(at, end, u"\\x{ needs its closing }, after hex digits up to 10FFFF");
  }
  pos_ = end + 1;
  if (value > 0x10FFFF) return tree::MakeError(at, pos_, u"Character code is above U+10FFFF");
  return tree::MakeChar(at, pos_, value, u"character " + Mark(value) + u"with code 0x" + Hex(value, 2));
}

PatternNode PosixReader::ReadBracket() {
  // The span starts at `[`. Its end is set once the set closes or the source runs out.
  PatternNode set(NodeType::kClass, pos_, pos_);
  ++pos_;
  if (At(pos_) == '^') {
    set.negated = true;
    ++pos_;
  }
  const std::uint32_t first = pos_;
  while (true) {
    const int c = At(pos_);
    if (c == kEnd) {
      set.unterminated = true;
      break;
    }
    // A `]` right after `[` or `[^` is a member, not the close.
    if (c == ']' && pos_ != first) {
      ++pos_;
      break;
    }
    const std::uint32_t item_start = pos_;
    if (c == '[' && At(pos_ + 1) == ':') {
      // When ":]" is missing, the item runs to the next `]`, or to the end, and is an error. A
      // name counts only when ":]" closes it and the name is in kClassNames.
      const std::size_t colon = Find(u":]", pos_ + 2);
      const std::size_t close = colon == std::u16string_view::npos ? src_.find(u']', pos_ + 2) : colon;
      const std::size_t name_end = close == std::u16string_view::npos ? src_.size() : close;
      const std::u16string_view name = src_.substr(pos_ + 2, name_end - pos_ - 2);
      pos_ = static_cast<std::uint32_t>(
          close == std::u16string_view::npos ? src_.size() : close + (colon == close ? 2 : 1));
      if (colon != std::u16string_view::npos &&
          std::find(std::begin(kClassNames), std::end(kClassNames), name) != std::end(kClassNames)) {
        PatternNode posix(NodeType::kPosix, item_start, pos_);
        posix.text = std::u16string(name);
        set.children.push_back(std::move(posix));
      } else {
        set.children.push_back(tree::MakeError(item_start, pos_, u"Unknown character class [:" +
                                                                       std::u16string(name) + u":]"));
      }
      continue;
    }
    if (c == '[' && (At(pos_ + 1) == '.' || At(pos_ + 1) == '=')) {
      const bool collating = At(pos_ + 1) == '.';
      const std::size_t close = Find(collating ? u".]" : u"=]", pos_ + 2);
      // Collating and equivalence items are always errors. If their closer is missing, only the
      // two opening units are consumed, and the rest is read as members.
      pos_ = close == std::u16string_view::npos ? pos_ + 2 : static_cast<std::uint32_t>(close + 2);
      set.children.push_back(tree::MakeError(
          item_start, pos_,
          collating ? u"musl has no collating elements like [.a.]" : u"musl has no equivalence classes like [=e=]"));
      continue;
    }
    // musl takes a - after an item for the start of a range with nothing to
    // start from, unless it is last or begins a range of its own (--x).
    if (c == '-' && pos_ != first && At(pos_ + 1) != ']' && (At(pos_ + 1) != '-' || At(pos_ + 2) == ']')) {
      ++pos_;
      set.children.push_back(tree::MakeError(
          item_start, pos_, u"musl reads this - as a range with nothing to start from: write it first or last"));
      continue;
    }
    char32_t low = 0;
    PatternNode from = ReadChar(&low);
    // A `-` followed by anything but `]` or the end makes a range with the next code point.
    if (At(pos_) == '-' && At(pos_ + 1) != ']' && At(pos_ + 1) != kEnd) {
      ++pos_;
      char32_t high = 0;
      PatternNode to = ReadChar(&high);
      const std::uint32_t end = to.end;
      // Endpoints are compared as code points. A backwards range becomes one error covering both
      // ends and the dash.
      if (high < low) {
        set.children.push_back(
            tree::MakeError(item_start, end, u"The range is backwards: the smaller character comes first"));
        continue;
      }
      PatternNode range(NodeType::kRange, item_start, end);
      range.children.push_back(std::move(from));
      range.children.push_back(std::move(to));
      set.children.push_back(std::move(range));
      continue;
    }
    set.children.push_back(std::move(from));
  }
  // The end is one past `]`, or the source end when the set is unterminated.
  set.end = pos_;
  return set;
}

PatternNode PosixReader::ReadAtom() {
  const std::uint32_t at = pos_;
  const int c = At(at);
  if (c == '[') return ReadBracket();
  if (c == '.') {
    ++pos_;
    return PatternNode(NodeType::kDot, at, pos_);
  }
  if (bre_) {
    // In a BRE, `\{` always has nothing to repeat here. `\+` and `\?` are refused only at the
    // start of a branch; elsewhere ReadEscape takes them as plain characters. A leading `*` is a
    // plain character.
    if (Escaped(at, u'{') || (AtSequenceStart() && (Escaped(at, u'+') || Escaped(at, u'?')))) {
      pos_ += 2;
      return tree::MakeError(at, pos_, std::u16string(kNothingToRepeat));
    }
    if (c == '\\') return ReadEscape();
    if (c == '^' && AtSequenceStart()) {
      ++pos_;
      return tree::MakeAnchor(at, pos_, AnchorKind::kStart);
    }
    // A BRE `$` anchors only at the end of the pattern or before `\)` or `\|`. Anywhere else it is
    // a character, as in "a$b".
    if (c == '$' && (At(at + 1) == kEnd || Escaped(at + 1, u')') || Escaped(at + 1, u'|'))) {
      ++pos_;
      return tree::MakeAnchor(at, pos_, AnchorKind::kEnd);
    }
    return ReadChar();
  }
  switch (c) {
    case '\\': return ReadEscape();
    case '^':
    case '$':
      ++pos_;
      return tree::MakeAnchor(at, pos_, c == '^' ? AnchorKind::kStart : AnchorKind::kEnd);
    // An ERE `{` that begins a term is consumed by ReadBrace. A malformed brace keeps its own
    // message. A well-formed one, or one refused for its size or order, reports nothing to repeat,
    // as in "{2}a".
    case '{': {
      std::int64_t min = 0;
      std::optional<std::int64_t> max;
      // A brace that isn't one says so; a well-formed one has nothing to repeat.
      std::optional<std::u16string> refusal = ReadBrace(&min, &max);
      // The malformed case is told apart by its message prefix, so ReadBrace's wording must keep
      // "Invalid contents".
      const bool malformed = refusal && refusal->starts_with(u"Invalid contents");
      return tree::MakeError(at, pos_, malformed ? std::move(*refusal) : std::u16string(kNothingToRepeat));
    }
    case '*':
    case '+':
    case '?':
      ++pos_;
      return tree::MakeError(at, pos_, std::u16string(kNothingToRepeat));
    default: return ReadChar();
  }
}

// Ends the current branch at the separator, skips `|` or `\|`, and marks the next branch's start
// for AtSequenceStart.
void PosixReader::NewAlternative() {
  Frame& frame = frames_.back();
  frame.EndBranch(pos_);
  pos_ += bre_ ? 2 : 1;
  frame.sequence_start = pos_;
}

void PosixReader::OpenGroup(std::uint32_t start, std::uint32_t body_start) {
  Frame frame;
  frame.group = PatternNode(NodeType::kGroup, start, start);
  frame.group.group_kind = GroupKind::kCapture;
  // Groups are numbered and listed when they open. groups_ therefore stays in number order and
  // includes groups that are never closed.
  frame.group.number = ++group_count_;
  groups_.push_back({group_count_, std::nullopt});
  frame.sequence_start = body_start;
  frames_.push_back(std::move(frame));
}

// The body of the innermost frame as one node: its sequence, or the
// alternation of its branches.
PatternNode PosixReader::CloseFrame(bool terminated, std::uint32_t body_end) {
  // Once the last frame is popped, the root's body is returned as it stands. Any other frame is
  // closed as a group, and `terminated` says whether its `)` was seen.
  Frame frame = std::move(frames_.back());
  frames_.pop_back();
  if (frames_.empty()) return frame.TakeBody(body_end);
  return frame.Close(body_end, pos_, terminated);
}

// Runs after the whole pattern is read, with an explicit stack, so a reference is checked only
// against the total group count. With one group, \2 becomes "\2 refers to group 2, and the pattern
// has only 1".
void PosixReader::CheckBackrefs(PatternNode& root) const {
  std::vector<PatternNode*> stack{&root};
  while (!stack.empty()) {
    PatternNode* node = stack.back();
    stack.pop_back();
    if (node->type == NodeType::kBackref && node->number && *node->number > group_count_) {
      const std::u16string n = AsciiToUtf16(std::to_string(*node->number));
      std::u16string message = u"\\" + n + u" refers to group " + n;
      message += group_count_ == 0 ? std::u16string(u", and the pattern has no groups")
                                   : u", and the pattern has only " + AsciiToUtf16(std::to_string(group_count_));
      *node = tree::MakeError(node->start, node->end, std::move(message));
      continue;
    }
    for (PatternNode& child : node->children) stack.push_back(&child);
  }
}

tree::ParsedPattern PosixReader::Read() {
  frames_.push_back(Frame{PatternNode(), 0, {}, {}});
  while (true) {
    const std::uint32_t at = pos_;
    const int c = At(at);
    if (c == kEnd) break;
    const bool in_group = frames_.size() > 1;
    if (bre_ ? Escaped(at, u'|') : c == '|') {
      NewAlternative();
      continue;
    }
    if (bre_ ? Escaped(at, u'(') : c == '(') {
      pos_ += bre_ ? 2 : 1;
      OpenGroup(at, pos_);
      continue;
    }
    PatternNode term;
    bool repeatable = true;
    // An ERE `)` outside any group skips this branch, and ReadAtom reads it as a plain character.
    // A BRE `\)` outside any group is an error that takes no repetition.
    if (bre_ ? Escaped(at, u')') : (c == ')' && in_group)) {
      if (in_group) {
        pos_ += bre_ ? 2 : 1;
        // The closed group becomes the term, so it can take repetitions, as in "\(a\)*".
        term = CloseFrame(true, at);
      } else {
        pos_ += 2;
        term = tree::MakeError(at, pos_, u"Unmatched \\)");
        repeatable = false;
      }
    } else {
      // Computed before ReadAtom moves pos_, because AtSequenceStart depends on pos_.
      const bool leading_caret = bre_ && c == '^' && AtSequenceStart();
      term = ReadAtom();
      // musl reads a BRE's `^*` as an anchor and a star.
      repeatable = term.type != NodeType::kError && !(leading_caret && At(pos_) == '*');
    }
    if (repeatable) ReadRepetitions(term);
    frames_.back().items.push_back(std::move(term));
  }
  // Groups still open at the end are closed innermost first, unterminated, each into its parent
  // frame.
  while (frames_.size() > 1) {
    PatternNode group = CloseFrame(false, pos_);
    frames_.back().items.push_back(std::move(group));
  }
  tree::ParsedPattern parsed;
  parsed.root = CloseFrame(true, pos_);
  // An alternation root is made to start at 0, so it covers the pattern from its first unit.
  if (parsed.root.type == NodeType::kAlternation) parsed.root.start = 0;
  CheckBackrefs(parsed.root);
  parsed.groups = std::move(groups_);
  return parsed;
}

}  // namespace

// bre picks BRE syntax; otherwise the source is read as an ERE.
tree::ParsedPattern ReadPosix(std::u16string_view source, bool bre) {
  return PosixReader(source, bre).Read();
}

}  // namespace qx::readers
