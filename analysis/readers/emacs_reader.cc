// The Emacs regular-expression reader.
//
// One pass over the pattern, as Emacs's regex_compile makes it. Open groups
// are frames on an explicit stack, so nesting of any depth reads without
// recursion. Emacs's `laststart` becomes `can_repeat`: a postfix operator or
// an interval applies to the item before it only when there is one in the
// current alternative, and not right after a leading ^ or after \` (where
// Emacs, for old patterns' sake, reads them as plain characters).

#include "analysis/readers/emacs_reader.h"

#include <algorithm>
#include <utility>

#include "base/utf16.h"

namespace qx::readers {
namespace {

using tree::AnchorKind;
using tree::GroupKind;
using tree::MakeAnchor;
using tree::MakeChar;
using tree::MakeError;
using tree::NodeType;
using tree::PatternNode;

// Emacs's RE_DUP_MAX: the largest count an interval takes.
constexpr std::int64_t kMaxRepeat = 65535;

// The names accepted inside [[:…:]]. Any other name becomes an "Invalid character class name"
// error item while the class goes on.
constexpr std::u16string_view kClassNames[] = {
    u"alnum", u"alpha", u"ascii",  u"blank",   u"cntrl", u"digit", u"graph", u"lower", u"multibyte",
    u"nonascii", u"print", u"punct", u"space", u"unibyte", u"upper", u"word", u"xdigit"};

// Messages used by more than one error path. The differential test compares them with Emacs's own
// wording.
constexpr std::u16string_view kPrematureEnd = u"Premature end of regular expression";
constexpr std::u16string_view kInvalidRegexp = u"Invalid regular expression";
constexpr std::u16string_view kBadInterval = u"Invalid content of \\{\\}";

}  // namespace

// An open group, or the root.
struct EmacsReader::Frame {
  // root marks the bottom frame, which \\) never closes. start is where "\\(" begins and
  // body_start is where the body begins, after any "?N:". items is the current alternative,
  // alternatives holds the finished ones, and sequence_start is where the current alternative
  // began.
  bool root = false;
  std::uint32_t start = 0;
  std::uint32_t body_start = 0;
  GroupKind kind = GroupKind::kCapture;
  std::optional<std::int64_t> number;
  std::vector<PatternNode> alternatives;
  std::vector<PatternNode> items;
  std::uint32_t sequence_start = 0;
  bool can_repeat = false;
};

EmacsReader::EmacsReader(std::u16string_view source) : src_(source) {}
EmacsReader::~EmacsReader() = default;

// Same reading as readers::CodePointAt, but on src_: a valid surrogate pair is one code point, and
// a lone surrogate is itself. Requires at < src_.size().
char32_t EmacsReader::CodePointAt(std::size_t at, std::uint32_t* units) const {
  const char16_t first = src_[at];
  if (IsHighSurrogate(first) && at + 1 < src_.size() && IsLowSurrogate(src_[at + 1])) {
    *units = 2;
    return 0x10000 + ((char32_t{first} - 0xD800) << 10) + (char32_t{src_[at + 1]} - 0xDC00);
  }
  *units = 1;
  return first;
}

// The repeatable flag becomes can_repeat. Errors, \\` and a leading ^ pass false, so a following
// *, +, ? or \\{…\\} is read as a character.
void EmacsReader::AddItem(Frame& frame, PatternNode item, bool repeatable) {
  frame.items.push_back(std::move(item));
  frame.can_repeat = repeatable;
}

// Closes the current alternative at `end` and wraps all alternatives of the frame. CloseGroup
// passes the start of "\\)", so the body leaves it out.
PatternNode EmacsReader::FinishBody(Frame& frame, std::uint32_t end) {
  frame.alternatives.push_back(tree::MakeSequence(frame.items, frame.sequence_start, end));
  return tree::MakeDisjunction(frame.alternatives, frame.body_start, end);
}

// Handles "\\(", "\\(?:" and "\\(?N:". Traces: "\\(?:" makes a non-capturing group. "\\(?2:"
// numbers it 2 and raises highest_ to at least 2. A plain "\\(" takes highest_+1. A leading 0 or a
// non-digit refuses only "\\(?", and reading resumes after it.
void EmacsReader::OpenGroup(std::uint32_t start) {
  // pos_ is just after "\(".
  const std::size_t size = src_.size();
  Frame frame;
  frame.start = start;
  frame.kind = GroupKind::kCapture;
  auto refuse = [&](std::size_t end) {
    pos_ = static_cast<std::uint32_t>(end);
    AddItem(frames_.back(), MakeError(start, pos_, std::u16string(kInvalidRegexp)), false);
  };
  // Emacs looks for "?" only with at least two characters after "\(".
  if (pos_ + 1 < size && src_[pos_] == u'?') {
    std::size_t i = pos_ + 1;
    std::int64_t number = 0;
    bool numbered = false;
    bool colon = false;
    while (i < size && !colon) {
      const char16_t c = src_[i];
      if (c == u':') {
        colon = true;
      } else if (c >= u'0' && c <= u'9' && (numbered || c != u'0')) {
        // Clamping at INT64_MAX/16 keeps number*10+9 from overflowing; every longer number reads
        // as that value.
        number = std::min<std::int64_t>(number * 10 + (c - u'0'), INT64_MAX / 16);
        numbered = true;
      } else {
        return refuse(pos_ + 1);
      }
      ++i;
    }
    // Without the colon the opening ran into the end: the group is open.
    if (!colon || numbered) {
      // Without a colon, the loop ran to the end through digits only, so the group has a number.
      // An explicit number equal to a still-open group's is refused. An equal number of a closed
      // group is accepted, as in "\\(?1:a\\)\\(?1:b\\)".
      const bool open = std::any_of(frames_.begin(), frames_.end(), [&](const Frame& f) {
        return f.number && *f.number == number;
      });
      // The error spans the whole opening through its colon.
      if (colon && open) return refuse(i);
      frame.number = number;
      highest_ = std::max(highest_, number);
    } else {
      frame.kind = GroupKind::kNoncapture;
    }
    pos_ = static_cast<std::uint32_t>(i);
  } else {
    frame.number = ++highest_;
  }
  // Groups are listed when opened, so groups later closed by the end of the pattern are listed
  // too.
  if (frame.number) groups_.push_back({*frame.number, std::nullopt});
  frame.body_start = pos_;
  frame.sequence_start = pos_;
  frame.can_repeat = false;
  frames_.push_back(std::move(frame));
}

// Requires an open group besides the root, which ReadEscape checks. start is where "\\)" begins.
// The group node runs from its "\\(" to just after "\\)", and it can be repeated.
void EmacsReader::CloseGroup(std::uint32_t start) {
  // pos_ is just after "\)".
  Frame frame = std::move(frames_.back());
  frames_.pop_back();
  PatternNode group(NodeType::kGroup, frame.start, pos_);
  group.group_kind = frame.kind;
  group.number = frame.number;
  group.children.push_back(FinishBody(frame, start));
  AddItem(frames_.back(), std::move(group), true);
}

// Traces: "\\{2\\}" gives 2..2. "\\{,3\\}" gives 0..3, since min starts at 0. "\\{2,\\}" leaves
// max at -1, meaning no upper bound. "\\{3,2\\}" is refused. Running out of text gives "Unmatched
// \\{" to the end of the pattern.
void EmacsReader::ReadInterval(Frame& frame, std::uint32_t start) {
  // pos_ is just after "\{".
  const std::size_t size = src_.size();
  std::size_t i = pos_;
  auto fail = [&](std::u16string_view message, bool to_close) {
    std::size_t end = size;
    if (to_close) {
      const std::size_t close = src_.find(u"\\}", pos_);
      if (close != std::u16string_view::npos) end = close + 2;
    }
    pos_ = static_cast<std::uint32_t>(end);
    AddItem(frame, MakeError(start, pos_, std::u16string(message)), false);
  };
  // Emacs's GET_INTERVAL_COUNT: digits, then the character after them.
  char16_t c = 0;
  bool too_big = false;
  // Reads digits into *value and leaves the first non-digit in c. It returns false when the text
  // ends first. A -1 (max not given) becomes 0 at the first digit.
  auto count = [&](std::int64_t* value) {
    if (i >= size) return false;
    c = src_[i++];
    while (c >= u'0' && c <= u'9') {
      if (*value < 0) *value = 0;
      *value = *value * 10 + (c - u'0');
      // The value is capped one past kMaxRepeat so it stays bounded; too_big then refuses the
      // interval. "\\{65536\\}" is refused, and 65535 is taken.
      if (*value > kMaxRepeat) {
        too_big = true;
        *value = kMaxRepeat + 1;
      }
      if (i >= size) return false;
      c = src_[i++];
    }
    return true;
  };
  std::int64_t min = 0;
  std::int64_t max = -1;
  if (!count(&min)) return fail(u"Unmatched \\{", false);
  if (c == u',') {
    if (!count(&max)) return fail(u"Unmatched \\{", false);
  } else {
    max = min;
  }
  // For these failures the error runs through the next "\\}" when there is one, otherwise to the
  // end, and reading resumes after it.
  if (too_big || (max >= 0 && max < min) || c != u'\\') return fail(kBadInterval, true);
  // "\\{2\\" at the very end has nothing after its backslash.
  if (i >= size) return fail(u"Trailing backslash", false);
  if (src_[i++] != u'}') return fail(kBadInterval, true);
  if (!frame.can_repeat) {
    // Without an item to repeat, Emacs takes the brace as a character and
    // reads on from the text after it.
    AddItem(frame, MakeChar(start, pos_, u'{'), true);
    return;
  }
  // The last item becomes the quantified node's child. The node spans from the item's start to the
  // interval's end, and quantifier_start/end mark the interval text.
  pos_ = static_cast<std::uint32_t>(i);
  PatternNode target = std::move(frame.items.back());
  frame.items.pop_back();
  PatternNode quantified(NodeType::kQuantified, target.start, pos_);
  quantified.min = min;
  if (max >= 0) quantified.max = max;
  quantified.quantifier_start = start;
  quantified.quantifier_end = pos_;
  quantified.children.push_back(std::move(target));
  AddItem(frame, std::move(quantified), true);
}

// Requires pos_ at "[". A "]" right after "[" or "[^" is a character: "[]a]" holds ] and a.
// Without a closing "]" the error runs to the end of the pattern and pos_ moves there, so the rest
// is never read.
PatternNode EmacsReader::ReadClass() {
  const std::uint32_t start = pos_;
  const std::size_t size = src_.size();
  std::size_t i = pos_ + 1;
  auto fail = [&](std::u16string_view message) {
    pos_ = static_cast<std::uint32_t>(size);
    return MakeError(start, pos_, std::u16string(message));
  };
  if (i >= size) return fail(u"Unmatched [ or [^");
  PatternNode cls(NodeType::kClass, start, start);
  cls.negated = src_[i] == u'^';
  if (cls.negated) ++i;
  const std::size_t first = i;
  for (;;) {
    if (i >= size) return fail(u"Unmatched [ or [^");
    const auto item_start = static_cast<std::uint32_t>(i);
    // Needs room for "[:" and ":]". With no ":]" ahead, the "[" is an ordinary character.
    if (src_[i] == u'[' && i + 1 < size && src_[i + 1] == u':' && size - i >= 4) {
      const std::size_t close = src_.find(u":]", i + 2);
      if (close != std::u16string_view::npos) {
        const std::u16string_view name = src_.substr(i + 2, close - i - 2);
        i = close + 2;
        const auto item_end = static_cast<std::uint32_t>(i);
        if (std::find(std::begin(kClassNames), std::end(kClassNames), name) ==
            std::end(kClassNames)) {
          cls.children.push_back(MakeError(item_start, item_end, u"Invalid character class name"));
        } else {
          PatternNode posix(NodeType::kPosix, item_start, item_end);
          posix.text = std::u16string(name);
          cls.children.push_back(std::move(posix));
        }
        continue;
      }
    }
    std::uint32_t units = 1;
    const char32_t c = CodePointAt(i, &units);
    i += units;
    if (c == ']' && item_start != first) break;
    // A "-" right before "]" is a character: "[a-]" holds a and -. The end of a range is any code
    // point after the "-".
    if (i < size && src_[i] == u'-' && (i + 1 >= size || src_[i + 1] != u']')) {
      // "[a-" with nothing after the dash is a premature end.
      if (i + 1 >= size) return fail(kPrematureEnd);
      std::uint32_t to_units = 1;
      const char32_t to = CodePointAt(i + 1, &to_units);
      const auto dash = static_cast<std::uint32_t>(i);
      i += 1 + to_units;
      PatternNode range(NodeType::kRange, item_start, static_cast<std::uint32_t>(i));
      range.children.push_back(MakeChar(item_start, dash, c));
      range.children.push_back(MakeChar(dash + 1, static_cast<std::uint32_t>(i), to));
      cls.children.push_back(std::move(range));
      continue;
    }
    cls.children.push_back(MakeChar(item_start, static_cast<std::uint32_t>(i), c));
  }
  pos_ = static_cast<std::uint32_t>(i);
  cls.end = pos_;
  return cls;
}

// pos_ moves past the escaped code point before the switch, so every case sees pos_ just after the
// escape.
void EmacsReader::ReadEscape(Frame& frame) {
  const std::uint32_t start = pos_;
  const std::size_t size = src_.size();
  if (pos_ + 1 >= size) {
    pos_ = static_cast<std::uint32_t>(size);
    AddItem(frame, MakeError(start, pos_, u"Trailing backslash"), false);
    return;
  }
  std::uint32_t units = 1;
  const char32_t c = CodePointAt(pos_ + 1, &units);
  pos_ += 1 + units;
  auto anchor = [&](AnchorKind kind) { AddItem(frame, MakeAnchor(start, pos_, kind), true); };
  switch (c) {
    case '(':
      OpenGroup(start);
      return;
    case ')':
      // Only the root is open, so this "\\)" closes nothing.
      if (frames_.size() == 1) {
        AddItem(frame, MakeError(start, pos_, u"Unmatched ) or \\)"), false);
      } else {
        CloseGroup(start);
      }
      return;
    // The alternative ends where "\\|" begins and the next begins after it. Clearing can_repeat
    // makes "\\|*" read * as a character.
    case '|': {
      frame.alternatives.push_back(tree::MakeSequence(frame.items, frame.sequence_start, start));
      frame.sequence_start = pos_;
      frame.can_repeat = false;
      return;
    }
    case '{':
      ReadInterval(frame, start);
      return;
    case 'w':
    case 'W': {
      PatternNode shorthand(NodeType::kShorthand, start, pos_);
      AppendUtf16(shorthand.text, c);
      AddItem(frame, std::move(shorthand), true);
      return;
    }
    // These take the next code point as their argument, stored in arg: "\\sw" gives text "s" and
    // arg "w". With nothing after them, the result is a premature end.
    case 's':
    case 'S':
    case 'c':
    case 'C': {
      if (pos_ >= size) {
        pos_ = static_cast<std::uint32_t>(size);
        AddItem(frame, MakeError(start, pos_, std::u16string(kPrematureEnd)), false);
        return;
      }
      std::uint32_t arg_units = 1;
      const char32_t arg = CodePointAt(pos_, &arg_units);
      pos_ += arg_units;
      PatternNode shorthand(NodeType::kShorthand, start, pos_);
      AppendUtf16(shorthand.text, c);
      shorthand.arg.emplace();
      AppendUtf16(*shorthand.arg, arg);
      AddItem(frame, std::move(shorthand), true);
      return;
    }
    // Unlike the other anchors, \\` cannot be repeated, so "x\\`*" reads * as a character.
    case '`':
      AddItem(frame, MakeAnchor(start, pos_, AnchorKind::kTextStart), false);
      return;
    case '\'': anchor(AnchorKind::kTextEnd); return;
    case '=': anchor(AnchorKind::kSearchStart); return;
    case 'b': anchor(AnchorKind::kBoundary); return;
    case 'B': anchor(AnchorKind::kNonBoundary); return;
    case '<': anchor(AnchorKind::kWordStart); return;
    case '>': anchor(AnchorKind::kWordEnd); return;
    // Only "\\_<" and "\\_>" are accepted. Any other code point after "\\_" is an invalid regular
    // expression covering all three.
    case '_': {
      if (pos_ >= size) {
        AddItem(frame, MakeError(start, pos_, std::u16string(kPrematureEnd)), false);
        return;
      }
      std::uint32_t next_units = 1;
      const char32_t next = CodePointAt(pos_, &next_units);
      pos_ += next_units;
      if (next == '<') {
        anchor(AnchorKind::kSymbolStart);
      } else if (next == '>') {
        anchor(AnchorKind::kSymbolEnd);
      } else {
        AddItem(frame, MakeError(start, pos_, std::u16string(kInvalidRegexp)), false);
      }
      return;
    }
    default:
      break;
  }
  // A single digit 1 to 9 is a backreference. It is refused when above every group number opened
  // so far, or when its group is still open. "\\(a\\)\\1" and "\\(?3:a\\)\\3" are taken,
  // "\\(a\\1\\)" is refused.
  if (c >= '1' && c <= '9') {
    const std::int64_t n = c - '0';
    const bool open = std::any_of(frames_.begin(), frames_.end(),
                                  [&](const Frame& f) { return f.number && *f.number == n; });
    if (n > highest_ || open) {
      AddItem(frame, MakeError(start, pos_, u"Invalid back reference"), false);
      return;
    }
    PatternNode backref(NodeType::kBackref, start, pos_);
    backref.number = n;
    AddItem(frame, std::move(backref), true);
    return;
  }
  // Any other escaped code point stands for itself: "\\n" is the character n.
  AddItem(frame, MakeChar(start, pos_, c), true);
}

// Reads the whole pattern in one loop. Each step handles one construct and leaves pos_ after it.
// Open frames are closed at the end, and the root's alternatives become the tree.
tree::ParsedPattern EmacsReader::Read() {
  const auto size = static_cast<std::uint32_t>(src_.size());
  frames_.clear();
  frames_.emplace_back();
  frames_.back().root = true;
  while (pos_ < size) {
    Frame& frame = frames_.back();
    const std::uint32_t start = pos_;
    const char16_t c = src_[pos_];
    switch (c) {
      case u'\\':
        ReadEscape(frame);
        continue;
      case u'^':
        ++pos_;
        // ^ is an anchor only where an alternative begins: at the start of the pattern or after
        // "\\(" or "\\|". In "a^" it is a character.
        if (start == frame.sequence_start) {
          AddItem(frame, MakeAnchor(start, pos_, AnchorKind::kStart), false);
        } else {
          AddItem(frame, MakeChar(start, pos_, u'^'), true);
        }
        continue;
      case u'$': {
        ++pos_;
        // $ is an anchor only at the pattern's end or right before "\\)" or "\\|". In "a$b" it is
        // a character.
        const bool at_end = pos_ == size || (pos_ + 1 < size && src_[pos_] == u'\\' &&
                                             (src_[pos_ + 1] == u')' || src_[pos_ + 1] == u'|'));
        AddItem(frame, at_end ? MakeAnchor(start, pos_, AnchorKind::kEnd) : MakeChar(start, pos_, u'$'),
                true);
        continue;
      }
      case u'*':
      case u'+':
      case u'?': {
        // With nothing to repeat, as in "*a" or "^*", the operator is a character.
        if (!frame.can_repeat) {
          ++pos_;
          AddItem(frame, MakeChar(start, pos_, c), true);
          continue;
        }
        bool zero = false;
        bool many = false;
        bool lazy = false;
        while (pos_ < size && (src_[pos_] == u'*' || src_[pos_] == u'+' || src_[pos_] == u'?')) {
          const char16_t op = src_[pos_++];
          if (op == u'?' && (zero || many)) {
            lazy = true;
          } else {
            zero |= op != u'+';
            many |= op != u'?';
          }
        }
        PatternNode target = std::move(frame.items.back());
        frame.items.pop_back();
        PatternNode quantified(NodeType::kQuantified, target.start, pos_);
        quantified.min = zero ? 0 : 1;
        if (!many) quantified.max = 1;
        quantified.lazy = lazy;
        quantified.quantifier_start = start;
        quantified.quantifier_end = pos_;
        quantified.children.push_back(std::move(target));
        AddItem(frame, std::move(quantified), true);
        continue;
      }
      case u'.':
        ++pos_;
        AddItem(frame, PatternNode(NodeType::kDot, start, pos_), true);
        continue;
      case u'[': {
        PatternNode cls = ReadClass();
        // A failed class gives an error item, and errors cannot be repeated.
        const bool repeatable = cls.type != NodeType::kError;
        AddItem(frame, std::move(cls), repeatable);
        continue;
      }
      default: {
        std::uint32_t units = 1;
        const char32_t code_point = CodePointAt(pos_, &units);
        pos_ += units;
        AddItem(frame, MakeChar(start, pos_, code_point), true);
        continue;
      }
    }
  }
  // Groups still open end with the pattern.
  while (frames_.size() > 1) {
    Frame frame = std::move(frames_.back());
    frames_.pop_back();
    PatternNode group(NodeType::kGroup, frame.start, size);
    group.group_kind = frame.kind;
    group.number = frame.number;
    // FirstEmacsError reports an unterminated group only when the tree has no error node.
    group.unterminated = true;
    group.children.push_back(FinishBody(frame, size));
    AddItem(frames_.back(), std::move(group), true);
  }
  tree::ParsedPattern parsed;
  Frame& root = frames_.back();
  root.body_start = 0;
  parsed.root = FinishBody(root, size);
  // Stable sort keeps groups sharing a number in opening order.
  std::stable_sort(groups_.begin(), groups_.end(),
                   [](const tree::GroupEntry& a, const tree::GroupEntry& b) {
                     return a.number < b.number;
                   });
  parsed.groups = std::move(groups_);
  return parsed;
}

// Walks the tree depth first. Children are pushed in reverse, so they are visited left to right
// and the first error in tree order is returned. An unterminated group gives "Unmatched ( or \\("
// only when no error node was found. Node types outside the switch are not descended into.
std::optional<std::u16string> FirstEmacsError(const tree::ParsedPattern& parsed) {
  bool unterminated = false;
  std::vector<const PatternNode*> stack{&parsed.root};
  while (!stack.empty()) {
    const PatternNode* node = stack.back();
    stack.pop_back();
    if (node->type == NodeType::kError) return node->text;
    if (node->type == NodeType::kGroup && node->unterminated) unterminated = true;
    switch (node->type) {
      case NodeType::kSequence:
      case NodeType::kAlternation:
      case NodeType::kQuantified:
      case NodeType::kClass:
      case NodeType::kGroup:
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) {
          stack.push_back(&*it);
        }
        break;
      default:
        break;
    }
  }
  if (unterminated) return std::u16string(u"Unmatched ( or \\(");
  return std::nullopt;
}

}  // namespace qx::readers
