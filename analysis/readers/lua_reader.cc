// The Lua pattern reader.
//
// Lua's grammar is flat but for captures: a pattern is single items (a
// character, `.`, a set, a %-class), each optionally followed by one of
// `* + ? -`, and the items that take no repetition (captures, %b, %f, %1).
// Open captures are kept on an explicit stack, so nesting of any depth is
// read without recursion. Sets are read in Lua's two steps: first where the
// set ends (lstrlib's classEnd, where `%` hides the next character, even a
// `]`), then its members (matchbracketclass, where `x-y` is a range only
// when y comes before the closing `]`).

#include "analysis/readers/lua_reader.h"

#include <algorithm>
#include <utility>

#include "base/utf16.h"

namespace qx::readers {
namespace {

using tree::MakeChar;
using tree::MakeError;
using tree::NodeType;
using tree::PatternNode;

// Lua's limit on captures (LUA_MAXCAPTURES).
constexpr std::int64_t kMaxCaptures = 32;

// The OR with 0x20 folds ASCII capitals onto lower case, so %D passes as well as %d: 'D' is 0x44,
// and 0x44 | 0x20 is 0x64, 'd'. Only these ten letters pass, in either case.
bool IsClassLetter(char32_t c) {
  switch (c | 0x20) {
    case 'a': case 'c': case 'd': case 'g': case 'l':
    case 'p': case 's': case 'u': case 'w': case 'x':
      return c < 0x80;
    default:
      return false;
  }
}

// ReadPercent reaches this test only after it has handled b, f, the digits and the class letters.
// Any ASCII letter that gets here is an unknown class and becomes an error. Any other character
// after % is taken as a literal.
bool IsAsciiLetterOrDigit(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Decimal text of n in UTF-16, for building error messages.
std::u16string Number(std::int64_t n) { return AsciiToUtf16(std::to_string(n)); }

}  // namespace

// An open capture, or the root (number 0).
struct LuaReader::Frame {
  // Offset of the capture's `(`. The root frame keeps 0.
  std::uint32_t start = 0;
  // Capture number, counted from 1 in opening order, with 0 for the root. A capture's slot in
  // closed_ is number - 1.
  std::int64_t number = 0;
  // Items read so far inside this capture. They are folded and wrapped only when the `)` arrives.
  std::vector<PatternNode> items;
};

// Joins a well-formed surrogate pair into one code point and sets units to 2. A lone surrogate is
// returned as it stands, one unit. Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
// 0x1F600. at must be below the source size, because src_[at] is read unchecked.
char32_t LuaReader::CodePointAt(std::size_t at, std::uint32_t* units) const {
  const char16_t first = src_[at];
  if (IsHighSurrogate(first) && at + 1 < src_.size() && IsLowSurrogate(src_[at + 1])) {
    *units = 2;
    return 0x10000 + ((char32_t{first} - 0xD800) << 10) + (char32_t{src_[at + 1]} - 0xDC00);
  }
  *units = 1;
  return first;
}

// start is where an error is reported to begin, and at is the `[`. On success the class node spans
// from `[` through `]`, and *end is one past the `]`. Without a `]` the result is an error that
// runs to the end of the source.
PatternNode LuaReader::ReadSet(std::uint32_t start, std::size_t at, std::uint32_t* end) {
  const std::size_t size = src_.size();
  std::size_t first = at + 1;
  // A `^` right after `[` negates the set and is not itself a member.
  const bool negated = first < size && src_[first] == u'^';
  if (negated) ++first;
  // Where the set ends: the first character is always a member, and `%`
  // takes the character after it with it.
  std::size_t close = first;
  // Each pass consumes one member before testing for `]`. This is why the first member may be a
  // `]`. With "[]]", the `]` at 1 is consumed, then close is 2 and src_[2] is `]`. With "[]",
  // close reaches the end, which is the missing-']' error.
  for (;;) {
    if (close >= size) {
      *end = static_cast<std::uint32_t>(size);
      return MakeError(start, *end, u"malformed pattern (missing ']')");
    }
    std::uint32_t units = 1;
    const char32_t c = CodePointAt(close, &units);
    close += units;
    // A `%` in the last unit consumes nothing more. The next pass then reaches the end and reports
    // the missing `]`, as with "[a%]".
    if (c == '%' && close < size) {
      CodePointAt(close, &units);
      close += units;
    }
    if (close < size && src_[close] == u']') break;
  }
  PatternNode set(NodeType::kClass, static_cast<std::uint32_t>(at),
                  static_cast<std::uint32_t>(close + 1));
  set.negated = negated;
  // Second pass: the members in [first, close). The `%` rule above guarantees that any `%` here
  // has a character after it, before close.
  std::size_t k = first;
  while (k < close) {
    std::uint32_t units = 1;
    const char32_t c = CodePointAt(k, &units);
    const auto item_start = static_cast<std::uint32_t>(k);
    // Inside a set, an unknown letter after % is not an error: %z is just the letter z. An escaped
    // item never starts a range. In "[%a-z]" the `-` and the z come out as separate characters.
    if (c == '%') {
      std::uint32_t escaped_units = 1;
      const char32_t escaped = CodePointAt(k + 1, &escaped_units);
      const auto item_end = static_cast<std::uint32_t>(k + 1 + escaped_units);
      if (IsClassLetter(escaped)) {
        PatternNode shorthand(NodeType::kShorthand, item_start, item_end);
        AppendUtf16(shorthand.text, escaped);
        set.children.push_back(std::move(shorthand));
      } else {
        set.children.push_back(MakeChar(item_start, item_end, escaped));
      }
      k = item_end;
      continue;
    }
    const std::size_t dash = k + units;
    // `x-y` is a range only when y starts before the closing `]`. In "[a-]", dash + 1 equals
    // close, so `a` and `-` stay separate characters. The endpoints are not compared, so "[z-a]"
    // is accepted.
    if (dash + 1 < close && src_[dash] == u'-') {
      std::uint32_t to_units = 1;
      const char32_t to = CodePointAt(dash + 1, &to_units);
      const auto range_end = static_cast<std::uint32_t>(dash + 1 + to_units);
      PatternNode range(NodeType::kRange, item_start, range_end);
      // The two endpoints get their own spans, and the `-` between them belongs to neither.
      range.children.push_back(MakeChar(item_start, static_cast<std::uint32_t>(dash), c));
      range.children.push_back(MakeChar(static_cast<std::uint32_t>(dash + 1), range_end, to));
      set.children.push_back(std::move(range));
      k = range_end;
      continue;
    }
    set.children.push_back(MakeChar(item_start, static_cast<std::uint32_t>(dash), c));
    k = dash;
  }
  *end = set.end;
  return set;
}

// *single tells the caller whether a repetition may follow. Only a class shorthand or an escaped
// literal may take one; %b, %f, references and errors may not.
PatternNode LuaReader::ReadPercent(bool* single) {
  const std::uint32_t start = pos_;
  const std::size_t size = src_.size();
  *single = false;
  // A `%` as the last unit: the error covers it and reading stops at the end.
  if (pos_ + 1 >= size) {
    pos_ = static_cast<std::uint32_t>(size);
    return MakeError(start, pos_, u"malformed pattern (ends with '%')");
  }
  std::uint32_t units = 1;
  const char32_t c = CodePointAt(pos_ + 1, &units);
  // %b takes the next two code points, whatever they are, and returns as soon as it has the
  // second. A surrogate pair counts as one, so "%b😀x" spans 0-5. If fewer than two remain, the
  // error runs to the end.
  if (c == 'b') {
    std::size_t at = pos_ + 2;
    std::u16string pair;
    for (int i = 0; i < 2 && at < size; ++i) {
      std::uint32_t n = 1;
      AppendUtf16(pair, CodePointAt(at, &n));
      at += n;
      if (i == 1) {
        PatternNode balanced(NodeType::kBalanced, start, static_cast<std::uint32_t>(at));
        balanced.text = std::move(pair);
        pos_ = static_cast<std::uint32_t>(at);
        return balanced;
      }
    }
    pos_ = static_cast<std::uint32_t>(size);
    return MakeError(start, pos_, u"missing arguments to '%b': it takes two characters, as %b()");
  }
  if (c == 'f') {
    // The set is read with the `[` as its start. If it fails, its message is rewrapped so that the
    // error begins at the `%`.
    if (pos_ + 2 < size && src_[pos_ + 2] == u'[') {
      std::uint32_t end = 0;
      PatternNode set = ReadSet(pos_ + 2, pos_ + 2, &end);
      pos_ = end;
      if (set.type == NodeType::kError) return MakeError(start, end, std::move(set.text));
      PatternNode frontier(NodeType::kFrontier, start, end);
      frontier.children.push_back(std::move(set));
      return frontier;
    }
    // Without a `[`, only "%f" is consumed. What follows is read again as ordinary items, so "%fa"
    // leaves char a after the error.
    pos_ += 2;
    return MakeError(start, pos_, u"missing '[' after '%f' in pattern");
  }
  if (c == '0') {
    pos_ += 2;
    return MakeError(start, pos_,
                     u"invalid capture index %0: captures count from 1 (%0 is the whole match "
                     u"only in a replacement)");
  }
  // A reference is one digit. It is valid only once that capture has been closed; an open one does
  // not count. This makes "(a%1)" an error. The size test comes first because closed_ holds one
  // entry per opened capture.
  if (c >= '1' && c <= '9') {
    pos_ += 2;
    const std::int64_t n = c - '0';
    if (n > static_cast<std::int64_t>(closed_.size()) || !closed_[n - 1]) {
      return MakeError(start, pos_,
                       u"invalid capture index %" + Number(n) + u": there is no capture " +
                           Number(n) + u" closed before it");
    }
    PatternNode backref(NodeType::kBackref, start, pos_);
    backref.number = n;
    return backref;
  }
  // Consumes the `%` and the escaped code point, which may be two units.
  pos_ += 1 + units;
  if (IsClassLetter(c)) {
    *single = true;
    PatternNode shorthand(NodeType::kShorthand, start, pos_);
    AppendUtf16(shorthand.text, c);
    return shorthand;
  }
  if (IsAsciiLetterOrDigit(c)) {
    std::u16string message = u"%";
    AppendUtf16(message, c);
    message +=
        u" isn’t a class Lua knows (only %a %c %d %g %l %p %s %u %w %x and their capitals)";
    return MakeError(start, pos_, std::move(message));
  }
  *single = true;
  return MakeChar(start, pos_, c);
}

// Dispatches on the first unit at pos_. `)`, a leading `^` and a final `$` never get here, because
// Read handles them first. A repetition operator that does get here has nothing before it and
// becomes a plain character.
PatternNode LuaReader::ReadItem(bool* single) {
  const std::uint32_t start = pos_;
  const char16_t c = src_[pos_];
  if (c == u'%') return ReadPercent(single);
  if (c == u'[') {
    std::uint32_t end = 0;
    PatternNode set = ReadSet(start, start, &end);
    pos_ = end;
    *single = set.type != NodeType::kError;
    return set;
  }
  *single = true;
  if (c == u'.') {
    ++pos_;
    return PatternNode(NodeType::kDot, start, pos_);
  }
  std::uint32_t units = 1;
  const char32_t code_point = CodePointAt(pos_, &units);
  pos_ += units;
  return MakeChar(start, pos_, code_point);
}

// Wraps item when the next unit is one of the four operators. An unset max means no upper bound,
// and `-` is the lazy `*`. Only one operator is taken, so in "a**" the second `*` is read as a new
// item.
void LuaReader::ReadQuantifier(PatternNode& item) {
  if (pos_ >= src_.size()) return;
  std::int64_t min = 0;
  std::optional<std::int64_t> max;
  bool lazy = false;
  switch (src_[pos_]) {
    case u'*': break;
    case u'+': min = 1; break;
    case u'?': max = 1; break;
    case u'-': lazy = true; break;
    default: return;
  }
  PatternNode quantified(NodeType::kQuantified, item.start, pos_ + 1);
  quantified.min = min;
  quantified.max = max;
  quantified.lazy = lazy;
  quantified.quantifier_start = pos_;
  quantified.quantifier_end = pos_ + 1;
  quantified.children.push_back(std::move(item));
  item = std::move(quantified);
  ++pos_;
}

tree::ParsedPattern LuaReader::Read() {
  const auto size = static_cast<std::uint32_t>(src_.size());
  tree::ParsedPattern parsed;
  // frames[0] is the root. Each open capture pushes a frame, so nesting depth never grows the call
  // stack.
  std::vector<Frame> frames(1);
  while (pos_ < size) {
    const char16_t c = src_[pos_];
    const std::uint32_t start = pos_;
    if (c == u'(') {
      ++pos_;
      // Past 32 captures the `(` becomes an error and opens no frame. Its `)` may then close an
      // outer capture, or fall on the root as a stray `)`.
      if (captures_ >= kMaxCaptures) {
        frames.back().items.push_back(MakeError(start, pos_, u"too many captures: Lua takes 32"));
        continue;
      }
      ++captures_;
      closed_.push_back(false);
      frames.push_back(Frame{start, captures_, {}});
      continue;
    }
    if (c == u')') {
      ++pos_;
      // Only the root frame is left, so this `)` closes nothing and becomes an error in place.
      if (frames.size() == 1) {
        frames.back().items.push_back(
            MakeError(start, pos_, u"invalid pattern capture: a ) with no ( before it"));
        continue;
      }
      Frame frame = std::move(frames.back());
      frames.pop_back();
      tree::FoldLiterals(frame.items);
      // The body spans the text between the parentheses. For "()" that is the empty span 1-1.
      PatternNode body(NodeType::kSequence, frame.start + 1, start);
      body.children = std::move(frame.items);
      PatternNode group(NodeType::kGroup, frame.start, pos_);
      group.group_kind = tree::GroupKind::kCapture;
      group.number = frame.number;
      group.children.push_back(std::move(body));
      // The capture is marked closed only now, so a reference inside the capture's own body is
      // refused.
      closed_[frame.number - 1] = true;
      // Entries are appended in closing order. In "((a))" capture 2 is listed before 1, which is
      // why the list is sorted at the end.
      parsed.groups.push_back({frame.number, std::nullopt});
      frames.back().items.push_back(std::move(group));
      continue;
    }
    // `^` anchors only at offset 0. Anywhere else, as in "(^)", it is an ordinary character.
    if (c == u'^' && pos_ == 0) {
      ++pos_;
      frames.back().items.push_back(tree::MakeAnchor(start, pos_, tree::AnchorKind::kStart));
      continue;
    }
    // `$` anchors only as the last unit. In "^^a$$" the first `$` is a character and the second an
    // anchor.
    if (c == u'$' && pos_ + 1 == size) {
      ++pos_;
      frames.back().items.push_back(tree::MakeAnchor(start, pos_, tree::AnchorKind::kEnd));
      continue;
    }
    bool single = false;
    PatternNode item = ReadItem(&single);
    // Anchors, captures and the error items above never pass through here, so they never take a
    // repetition.
    if (single) ReadQuantifier(item);
    frames.back().items.push_back(std::move(item));
  }
  // Captures still open run to the end; an outer one swallows the inner.
  while (frames.size() > 1) {
    // The popped frame's items are dropped with it. Only the error stands in for the capture, and
    // since unclosed captures never reach the group list, "(a)(b" lists capture 1 alone.
    const std::uint32_t start = frames.back().start;
    frames.pop_back();
    frames.back().items.push_back(
        MakeError(start, size, u"unfinished capture: a ( with no ) after it"));
  }
  tree::FoldLiterals(frames.back().items);
  // The root sequence always spans the whole source, from 0 to its size.
  parsed.root = PatternNode(NodeType::kSequence, 0, size);
  parsed.root.children = std::move(frames.back().items);
  std::sort(parsed.groups.begin(), parsed.groups.end(),
            [](const tree::GroupEntry& a, const tree::GroupEntry& b) { return a.number < b.number; });
  return parsed;
}

}  // namespace qx::readers
