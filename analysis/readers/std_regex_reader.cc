// std::regex's basic, extended, awk, grep and egrep grammars, read the way
// libc++'s basic_regex parses them (its __parse_basic_reg_exp,
// __parse_extended_reg_exp and their helpers), so that the tree refuses what
// the engine refuses and in the same place.
//
// The shape of the two grammars:
//   BRE: [^] simple-expression* [$]   simple = atom [* | \{m,n\}]
//        atom = char | \c | . | [..] | \( simple* \) | \1..\9
//   ERE: branch (| branch)*           branch = expression+
//        expression = (atom | ^ | $ | ( ERE )) [* | + | ? | {m,n}]
// Each part takes one repetition at most; what can't be read ends the
// pattern (the leftover error), except in egrep, where it ends the line.
//
// Open groups are frames on an explicit stack, so nesting costs no recursion.

#include "analysis/readers/std_regex_reader.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/readers/code_points.h"

namespace qx::readers {
namespace {

using tree::AnchorKind;
using tree::GroupKind;
using tree::NodeType;
using tree::PatternNode;

// The value At gives past the end of the line being read. No UTF-16 unit is negative, so comparing
// it with any character never matches.
constexpr int kEnd = -1;
// ReadCount clamps every step at this value, so the count can't overflow int64. For example,
// "99999999999" reads as 1'000'000'000.
constexpr std::int64_t kCountCap = 1'000'000'000;

// Used where a branch ends with no items: at the line's end, at a '|', at a group's ')' (as in
// "x()"), and where an unreadable atom starts a branch.
constexpr std::u16string_view kEmptyAlternative =
    u"An empty alternative or group, which std::regex refuses here";
constexpr std::u16string_view kMismatchedBracket = u"Mismatched [ and ]";
// The text of the comment node that covers the unread rest of an egrep line.
constexpr std::u16string_view kNotRead =
    u"Not read: egrep ignores the rest of a line it can’t read further";

// The names accepted inside [: :]. Any other name fails as "Unknown character class". The list
// holds the twelve POSIX names plus w, d and s.
constexpr std::u16string_view kPosixClassNames[] = {
    u"alnum", u"alpha", u"blank", u"cntrl", u"digit", u"graph", u"lower", u"print",
    u"punct", u"space", u"upper", u"xdigit", u"w",    u"d",     u"s",
};

bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsOctal(int c) { return c >= '0' && c <= '7'; }

// One reader serves one call. Read sets limit_ to each line in turn and calls ReadBreLine or
// ReadEreLine. Those move pos_ forward and build items in frames_. The first Fail records error_
// and error_at_, every false return unwinds to Read, and Cut builds the cut tree from lines_ and
// frames_.
class StdRegexReader {
 public:
  StdRegexReader(std::u16string_view source, StdGrammar grammar) : src_(source), grammar_(grammar) {}

  tree::ParsedPattern Read();

 private:
  // An open group, or the line itself (frames_[0]).
  using Frame = tree::OpenGroup;

  // extended, awk and egrep take the ERE paths; basic and grep take the BRE paths.
  bool Ere() const { return grammar_ != StdGrammar::kBasic && grammar_ != StdGrammar::kGrep; }
  bool Awk() const { return grammar_ == StdGrammar::kAwk; }
  // The unit at `at` within the line being read; kEnd past it.
  int At(std::size_t at) const { return at < limit_ ? static_cast<int>(src_[at]) : kEnd; }
  // The code point at `at`, as as many units as CodePointAt reports. Past the line's end it is
  // empty, so a message built from a trailing backslash shows the backslash alone.
  std::u16string CharText(std::size_t at) const {
    if (at >= limit_) return {};
    std::uint32_t units = 1;
    (void)CodePointAt(src_, at, &units);
    return std::u16string(src_.substr(at, units));
  }

  // Records the first error; always false, so callers can `return Fail(…)`.
  bool Fail(std::uint32_t at, std::u16string message) {
    // Each call overwrites the stored error. Callers return false at once, so reading stops at the
    // first Fail.
    error_at_ = at;
    error_ = std::move(message);
    return false;
  }
  // The message for the place where reading stopped, chosen by the character found there.
  std::u16string Leftover(std::uint32_t at) const;

  bool ReadBreLine(PatternNode* line);
  bool ReadEreLine(PatternNode* line);
  // An atom at pos_: true with *atom set, true with *atom empty when nothing
  // here is an atom, false after an error.
  bool ReadBreAtom(std::optional<PatternNode>* atom);
  bool ReadEreAtom(std::optional<PatternNode>* atom);
  bool ReadAwkEscape(PatternNode* node);
  bool ReadBracket(PatternNode* node);
  bool ReadBracketChar(PatternNode* node);
  bool ReadCollating(std::uint32_t at, char16_t kind, PatternNode* node);
  // One repetition after `atom`, if there is one; false after an error, with
  // the atom kept in the frame.
  bool ReadRepetition(PatternNode& atom);
  // Returns -1 when no digit is at pos_.
  std::int64_t ReadCount();

  void OpenGroup(std::uint32_t start, std::uint32_t body_start);
  PatternNode CloseGroup();
  PatternNode FinishLine(Frame& frame, std::uint32_t line_start);
  tree::ParsedPattern Cut();

  std::u16string_view src_;
  StdGrammar grammar_;
  // A UTF-16 index into src_, for the line being read.
  std::uint32_t pos_ = 0;
  std::size_t limit_ = 0;  // the end of the line being read
  // Never reset between lines, so grep and egrep group numbers run on from one line to the next.
  std::int64_t group_count_ = 0;
  // frames_[0] is the line itself, and each later frame is a group opened inside it. The last
  // frame is the one receiving items.
  std::vector<Frame> frames_;
  std::vector<PatternNode> lines_;  // the lines finished so far (grep, egrep)
  // Where the error node starts. Cut keeps only items ending at or before it.
  std::uint32_t error_at_ = 0;
  std::u16string error_;
};

// For "a\\q" the character at `at` is '\\', so the message names "\\q". For "a**" in extended, the
// leftover '*' gets the repeat message.
std::u16string StdRegexReader::Leftover(std::uint32_t at) const {
  const int c = At(at);
  if (c == '\\') return u"\\" + CharText(at + 1) + u" isn’t an escape this grammar knows";
  if (c == '*' || c == '+' || c == '?' || c == '{') {
    return CharText(at) + u" with nothing before it to repeat (std::regex repeats each part once at most)";
  }
  return u"std::regex couldn’t read the pattern from here on";
}

// Reads decimal digits from pos_ and leaves pos_ on the first non-digit. For "12}" it returns 12
// with pos_ on '}'. The (value < 0 ? 0 : value) turns the -1 start into 0 at the first digit.
std::int64_t StdRegexReader::ReadCount() {
  std::int64_t value = -1;
  while (IsDigit(At(pos_))) {
    value = std::min<std::int64_t>((value < 0 ? 0 : value) * 10 + (At(pos_) - '0'), kCountCap);
    ++pos_;
  }
  return value;
}

// Groups are numbered in the order their opening parenthesis appears. The node's end is set later,
// when the frame closes. body_start falls after "(" or "\\(", and it starts the group's first
// branch.
void StdRegexReader::OpenGroup(std::uint32_t start, std::uint32_t body_start) {
  Frame frame;
  frame.group = PatternNode(NodeType::kGroup, start, start);
  frame.group.group_kind = GroupKind::kCapture;
  frame.group.number = ++group_count_;
  frame.sequence_start = body_start;
  frames_.push_back(std::move(frame));
}

// Closes the innermost group; pos_ is past its closing parenthesis.
PatternNode StdRegexReader::CloseGroup() {
  Frame frame = std::move(frames_.back());
  frames_.pop_back();
  // Steps back over the closer: one unit for ")" in ERE, two for "\\)" in BRE. For "(ab)", pos_ is
  // 4 and body_end is 3.
  const std::uint32_t body_end = pos_ - (Ere() ? 1 : 2);
  return frame.Close(body_end, pos_, /*terminated=*/true);
}

// pos_ must be where the line's last branch ends. The egrep partial-line path moves it there
// before calling.
PatternNode StdRegexReader::FinishLine(Frame& frame, std::uint32_t line_start) {
  frame.EndBranch(pos_);
  return MakeDisjunction(frame.alternatives, line_start, pos_);
}

// The accepted forms are '*' in every grammar; '+', '?', {m}, {m,} and {m,n} in ERE; and \{m\},
// \{m,\} and \{m,n\} in BRE. Only one repetition is taken. A second one is left for the line loop,
// which reads it in BRE as a literal '*' and in ERE as a leftover.
bool StdRegexReader::ReadRepetition(PatternNode& atom) {
  const std::uint32_t at = pos_;
  std::int64_t min = 0;
  std::optional<std::int64_t> max;
  // The atom before a refused repetition is finished, so the tree keeps it.
  const auto refuse = [&](std::u16string_view message) {
    frames_.back().items.push_back(std::move(atom));
    return Fail(at, std::u16string(message));
  };
  const int c = At(pos_);
  if (c == '*' || (Ere() && (c == '+' || c == '?'))) {
    // '+' needs at least one; '*' and '?' need none. Only '?' sets a maximum. An empty max means
    // unbounded.
    min = c == '+' ? 1 : 0;
    if (c == '?') max = 1;
    ++pos_;
  } else if (Ere() && c == '{') {
    ++pos_;
    min = ReadCount();
    // No digit after '{', as in "a{x}".
    if (min < 0) return refuse(u"An invalid range in {…}: it starts with a number");
    if (At(pos_) == kEnd) return refuse(u"Mismatched { and }");
    // {m} repeats exactly m times.
    if (At(pos_) == '}') {
      max = min;
      ++pos_;
    } else if (At(pos_) == ',') {
      ++pos_;
      // "a{2," ends the line right after the comma.
      if (At(pos_) == kEnd) return refuse(u"An invalid range in {…}");
      // "{m,}" skips this block and leaves max empty, so the repetition is unbounded. The ++pos_
      // below steps over its '}'.
      if (At(pos_) != '}') {
        const std::int64_t n = ReadCount();
        // n < 0 covers a non-digit after the comma, as in "a{2,x}".
        if (n < 0 || At(pos_) != '}') return refuse(u"Mismatched { and }");
        // "a{3,2}" is refused; equal bounds are allowed.
        if (n < min) {
          return refuse(u"An invalid range in {…}: the smaller number comes first");
        }
        max = n;
      }
      ++pos_;
    } else {
      // Anything else after the first count, as in "a{2x}".
      return refuse(u"An invalid range in {…}");
    }
  } else if (!Ere() && c == '\\' && At(pos_ + 1) == '{') {
    pos_ += 2;
    min = ReadCount();
    if (min < 0) return refuse(u"An invalid range in \\{…\\}: it starts with a number");
    if (At(pos_) == ',') {
      ++pos_;
      const std::int64_t n = ReadCount();
      if (At(pos_) != '\\' || At(pos_ + 1) != '}') return refuse(u"Mismatched \\{ and \\}");
      // n is -1 for "\\{2,\\}", which leaves max empty (unbounded).
      if (n >= 0 && n < min) {
        return refuse(u"An invalid range in \\{…\\}: the smaller number comes first");
      }
      if (n >= 0) max = n;
    } else {
      if (At(pos_) != '\\' || At(pos_ + 1) != '}') return refuse(u"Mismatched \\{ and \\}");
      max = min;
    }
    pos_ += 2;
  } else {
    // No repetition here: the atom stays as it was for the caller to push.
    return true;
  }
  // The node spans the atom and its operator. quantifier_start and quantifier_end mark only the
  // operator.
  PatternNode quantified(NodeType::kQuantified, atom.start, pos_);
  quantified.min = min;
  quantified.max = max;
  quantified.quantifier_start = at;
  quantified.quantifier_end = pos_;
  quantified.children.push_back(std::move(atom));
  atom = std::move(quantified);
  return true;
}

// pos_ is on the backslash. Octal takes up to three digits at at+1..at+3. "\\101" is 1·64 + 0·8 +
// 1 = 65, the letter A. "\\08" stops at '8', giving 0 and leaving '8' to be read next. Because
// digits are octal here, awk has no back-references.
bool StdRegexReader::ReadAwkEscape(PatternNode* node) {
  const std::uint32_t at = pos_;
  const int c = At(at + 1);
  auto control = [&](char32_t value, std::u16string note) {
    // Every named escape takes exactly two units.
    pos_ = at + 2;
    *node = tree::MakeChar(at, pos_, value, std::move(note));
    return true;
  };
  switch (c) {
    case '\\':
    case '"':
    case '/':
      // These three stand for themselves, with no note.
      return control(static_cast<char32_t>(c), {});
    case 'a': return control(0x07, u"the bell character");
    case 'b': return control(0x08, u"the backspace character");
    case 'f': return control(0x0C, u"the form feed character");
    case 'n': return control(0x0A, u"the line feed character");
    case 'r': return control(0x0D, u"the carriage return character");
    case 't': return control(0x09, u"the tab character");
    case 'v': return control(0x0B, u"the vertical tab character");
    default: break;
  }
  if (IsOctal(c)) {
    std::size_t end = at + 1;
    char32_t value = 0;
    while (end < at + 4 && IsOctal(At(end))) value = value * 8 + (At(end++) - '0');
    pos_ = static_cast<std::uint32_t>(end);
    const std::u16string digits(src_.substr(at + 1, end - at - 1));
    *node = tree::MakeChar(at, pos_, value, u"the character with octal code " + digits);
    return true;
  }
  // At the line's end, CharText is empty and the message names a lone backslash.
  return Fail(at, u"\\" + CharText(at + 1) + u" isn’t an escape awk knows");
}

// `[.x.]` or `[=x=]` at `at`: one character with a note.
bool StdRegexReader::ReadCollating(std::uint32_t at, char16_t kind, PatternNode* node) {
  const char16_t close[] = {kind, u']'};
  // Searches only up to limit_, so a closer on a later grep line isn't found.
  const std::size_t found = src_.substr(0, limit_).find(std::u16string_view(close, 2), at + 2);
  if (found == std::u16string_view::npos) return false;  // the bracket is unclosed
  const std::u16string_view text = src_.substr(at + 2, found - at - 2);
  std::uint32_t units = 0;
  const char32_t value = text.empty() ? 0 : CodePointAt(text, 0, &units);
  if (text.empty() || units != text.size()) {
    return Fail(at, u"std::regex knows no collating element [" + std::u16string(1, kind) +
                        std::u16string(text) + std::u16string(1, kind) + u"]");
  }
  // Moves past the closing "kind]".
  pos_ = static_cast<std::uint32_t>(found + 2);
  *node = tree::MakeChar(at, pos_, value,
                         (kind == u'=' ? u"the equivalence class of " : u"the collating element ") +
                             std::u16string(text));
  return true;
}

// One character of a bracket expression, the start or the end of a range.
bool StdRegexReader::ReadBracketChar(PatternNode* node) {
  if (Awk() && At(pos_) == '\\') return ReadAwkEscape(node);
  std::uint32_t units = 1;
  const char32_t c = CodePointAt(src_, pos_, &units);
  *node = tree::MakeChar(pos_, pos_ + units, c);
  pos_ += units;
  return true;
}

// pos_ is on '['. A ']' right after the '[' or '^' is a member, so "[]" never closes. An unclosed
// bracket is reported at its '[', and an unknown class at the class itself.
bool StdRegexReader::ReadBracket(PatternNode* node) {
  const std::uint32_t start = pos_;
  PatternNode set(NodeType::kClass, start, start);
  ++pos_;
  if (At(pos_) == '^') {
    set.negated = true;
    ++pos_;
  }
  if (At(pos_) == ']') {
    set.children.push_back(tree::MakeChar(pos_, pos_ + 1, u']'));
    ++pos_;
  }
  while (true) {
    const int c = At(pos_);
    if (c == kEnd) return Fail(start, std::u16string(kMismatchedBracket));
    if (c == ']') break;
    const std::uint32_t item_start = pos_;
    PatternNode from;
    // "[:", "[=" and "[." are special only when the '[' is followed at once by the mark; otherwise
    // '[' is an ordinary member.
    if (c == '[' && (At(pos_ + 1) == ':' || At(pos_ + 1) == '=' || At(pos_ + 1) == '.')) {
      const char16_t kind = static_cast<char16_t>(At(pos_ + 1));
      if (kind == u':') {
        // "[[:alpha]" has no ":]", so it reports the bracket as mismatched.
        const std::size_t found = src_.substr(0, limit_).find(u":]", pos_ + 2);
        if (found == std::u16string_view::npos) return Fail(start, std::u16string(kMismatchedBracket));
        const std::u16string_view name = src_.substr(pos_ + 2, found - pos_ - 2);
        if (std::find(std::begin(kPosixClassNames), std::end(kPosixClassNames), name) ==
            std::end(kPosixClassNames)) {
          return Fail(item_start, u"Unknown character class [:" + std::u16string(name) + u":]");
        }
        pos_ = static_cast<std::uint32_t>(found + 2);
        PatternNode posix(NodeType::kPosix, item_start, pos_);
        posix.text = std::u16string(name);
        set.children.push_back(std::move(posix));
        continue;
      }
      // An empty error_ means ReadCollating found no closer. A nonempty one means it already
      // called Fail. This relies on error_ being empty until the first Fail.
      if (!ReadCollating(item_start, kind, &from)) {
        return error_.empty() ? Fail(start, std::u16string(kMismatchedBracket)) : false;
      }
      // An equivalence class can't start a range, so it goes in alone. A collating element [.x.]
      // falls through and can start one.
      if (kind == u'=') {
        set.children.push_back(std::move(from));
        continue;
      }
    } else if (!ReadBracketChar(&from)) {
      return false;
    }
    // A '-' before ']' or the line's end is a literal member, as in "[]a-z-]". The range's order
    // isn't checked here, so "z-a" becomes a range.
    if (At(pos_) == '-' && At(pos_ + 1) != ']' && At(pos_ + 1) != kEnd) {
      ++pos_;
      PatternNode to;
      // A range may end in [.x.], but "[=" or "[:" there is read character by character.
      if (At(pos_) == '[' && At(pos_ + 1) == '.') {
        if (!ReadCollating(pos_, u'.', &to)) {
          return error_.empty() ? Fail(start, std::u16string(kMismatchedBracket)) : false;
        }
      } else if (!ReadBracketChar(&to)) {
        return false;
      }
      PatternNode range(NodeType::kRange, from.start, to.end);
      range.children.push_back(std::move(from));
      range.children.push_back(std::move(to));
      set.children.push_back(std::move(range));
    } else {
      set.children.push_back(std::move(from));
    }
  }
  // Steps over the closing ']'.
  ++pos_;
  set.end = pos_;
  *node = std::move(set);
  return true;
}

// '*', '^' and '$' reach the last branch and become plain characters. The line loop handles "\\(",
// a "\\)" that closes a group and a final '$' before this call. Any other escape, including "\\)"
// outside a group, leaves *atom empty with pos_ unmoved.
bool StdRegexReader::ReadBreAtom(std::optional<PatternNode>* atom) {
  const std::uint32_t at = pos_;
  const int c = At(at);
  if (c == '.') {
    pos_ = at + 1;
    *atom = PatternNode(NodeType::kDot, at, pos_);
    return true;
  }
  if (c == '[') {
    PatternNode set;
    if (!ReadBracket(&set)) return false;
    *atom = std::move(set);
    return true;
  }
  if (c == '\\') {
    const int next = At(at + 1);
    if (next == '^' || next == '.' || next == '*' || next == '[' || next == '$' || next == '\\') {
      pos_ = at + 2;
      *atom = tree::MakeChar(at, pos_, static_cast<char32_t>(next));
      return true;
    }
    // group_count_ counts groups opened so far, including ones still open. So "\\1" inside group 1
    // is accepted, while "\\1\\(a\\)" is refused.
    if (next >= '1' && next <= '9') {
      const std::int64_t n = next - '0';
      if (n > group_count_) {
        return Fail(at, u"\\" + CharText(at + 1) +
                            u" refers to a group that hasn’t begun yet: std::regex needs it opened first");
      }
      pos_ = at + 2;
      PatternNode backref(NodeType::kBackref, at, pos_);
      backref.number = n;
      *atom = std::move(backref);
    }
    return true;
  }
  std::uint32_t units = 1;
  const char32_t value = CodePointAt(src_, at, &units);
  pos_ = at + units;
  *atom = tree::MakeChar(at, pos_, value);
  return true;
}

// '^' and '$' are anchors anywhere in ERE and can be repeated, as in "^*$+". The characters * + ?
// { | ( and a trailing lone backslash leave *atom empty so the line loop decides. ')', '}' and ']'
// fall to the default and become characters.
bool StdRegexReader::ReadEreAtom(std::optional<PatternNode>* atom) {
  const std::uint32_t at = pos_;
  const int c = At(at);
  switch (c) {
    case '^':
    case '$':
      pos_ = at + 1;
      *atom = tree::MakeAnchor(at, pos_, c == '^' ? AnchorKind::kStart : AnchorKind::kEnd);
      return true;
    case '.':
      pos_ = at + 1;
      *atom = PatternNode(NodeType::kDot, at, pos_);
      return true;
    case '[': {
      PatternNode set;
      if (!ReadBracket(&set)) return false;
      *atom = std::move(set);
      return true;
    }
    case '*':
    case '+':
    case '?':
    case '{':
    case '|':
    case '(':
      return true;
    case '\\': {
      const int next = At(at + 1);
      if (next == kEnd) return true;
      // Escaped metacharacters become literals, as in "\\(\\|\\{".
      if (std::u16string_view(u"^.*[$\\()|+?{}").find(static_cast<char16_t>(next)) !=
          std::u16string_view::npos) {
        pos_ = at + 2;
        *atom = tree::MakeChar(at, pos_, static_cast<char32_t>(next));
        return true;
      }
      // In awk every other escape goes to the awk table, so an awk "\\1" is octal.
      if (Awk()) {
        PatternNode escaped;
        if (!ReadAwkEscape(&escaped)) return false;
        *atom = std::move(escaped);
        return true;
      }
      if (next >= '1' && next <= '9') {
        const std::int64_t n = next - '0';
        if (n > group_count_) {
          return Fail(at, u"\\" + CharText(at + 1) +
                              u" refers to a group that hasn’t begun yet: std::regex needs it opened first");
        }
        pos_ = at + 2;
        PatternNode backref(NodeType::kBackref, at, pos_);
        backref.number = n;
        *atom = std::move(backref);
      }
      // An unknown escape such as "\\q" or "\\w" leaves *atom empty.
      return true;
    }
    default: {
      std::uint32_t units = 1;
      const char32_t value = CodePointAt(src_, at, &units);
      pos_ = at + units;
      *atom = tree::MakeChar(at, pos_, value);
      return true;
    }
  }
}

// '^' is an anchor only as the line's first character, and '$' only as its last. Inside a line
// both are characters.
bool StdRegexReader::ReadBreLine(PatternNode* line) {
  const std::uint32_t line_start = pos_;
  frames_.clear();
  // A frame with no group, for the line itself, whose first branch starts at pos_.
  frames_.push_back(Frame{PatternNode(), pos_, {}, {}});
  if (At(pos_) == '^') {
    frames_.back().items.push_back(tree::MakeAnchor(pos_, pos_ + 1, AnchorKind::kStart));
    ++pos_;
  }
  while (true) {
    const int c = At(pos_);
    const bool in_group = frames_.size() > 1;
    if (c == kEnd) {
      // Reported at the innermost group that is still open.
      if (in_group) return Fail(frames_.back().group.start, u"Mismatched \\( and \\)");
      break;
    }
    if (c == '$' && pos_ + 1 == limit_) {
      // A '$' that ends the line inside a group is a mismatch, as in "x\\(a$". Inside a closed
      // group it is a character, as in "\\(a$\\)".
      if (in_group) return Fail(pos_, u"Mismatched \\( and \\)");
      frames_.back().items.push_back(tree::MakeAnchor(pos_, pos_ + 1, AnchorKind::kEnd));
      ++pos_;
      continue;
    }
    PatternNode atom;
    // Opening a group reads no repetition; the closed group takes one later.
    if (c == '\\' && At(pos_ + 1) == '(') {
      OpenGroup(pos_, pos_ + 2);
      pos_ += 2;
      continue;
    }
    // Outside a group, "\\)" isn't matched here. ReadBreAtom then leaves it empty, and Leftover
    // names it.
    if (c == '\\' && At(pos_ + 1) == ')' && in_group) {
      pos_ += 2;
      atom = CloseGroup();
    } else {
      std::optional<PatternNode> read;
      if (!ReadBreAtom(&read)) return false;
      if (!read) return Fail(pos_, in_group ? std::u16string(u"Mismatched \\( and \\)") : Leftover(pos_));
      atom = std::move(*read);
    }
    // After CloseGroup, frames_.back() is the parent, so the group lands among its parent's items.
    if (!ReadRepetition(atom)) return false;
    frames_.back().items.push_back(std::move(atom));
  }
  *line = FinishLine(frames_[0], line_start);
  return true;
}

bool StdRegexReader::ReadEreLine(PatternNode* line) {
  const std::uint32_t line_start = pos_;
  frames_.clear();
  frames_.push_back(Frame{PatternNode(), pos_, {}, {}});
  while (true) {
    const int c = At(pos_);
    const bool in_group = frames_.size() > 1;
    // This reference is taken fresh each pass. OpenGroup and CloseGroup change frames_, so `frame`
    // must not be used after them; the code after CloseGroup uses frames_.back() instead.
    Frame& frame = frames_.back();
    if (c == kEnd) {
      // The empty check comes before the group check. An empty pattern, or one ending in '|' as
      // "a|" does, is refused, and so is "x(" with its empty group.
      if (frame.items.empty()) return Fail(pos_, std::u16string(kEmptyAlternative));
      if (in_group) return Fail(frame.group.start, u"Mismatched ( and )");
      break;
    }
    if (c == '|') {
      if (frame.items.empty()) return Fail(pos_, std::u16string(kEmptyAlternative));
      frame.EndBranch(pos_);
      // The next branch starts after the '|'.
      frame.sequence_start = ++pos_;
      continue;
    }
    if (c == '(') {
      OpenGroup(pos_, pos_ + 1);
      ++pos_;
      continue;
    }
    PatternNode atom;
    if (c == ')' && in_group) {
      // An empty group or final branch, as in "x()" or "(a|)", is refused.
      if (frame.items.empty()) return Fail(pos_, std::u16string(kEmptyAlternative));
      ++pos_;
      atom = CloseGroup();
    } else {
      std::optional<PatternNode> read;
      if (!ReadEreAtom(&read)) return false;
      if (!read) {
        // libc++ calls an alternative that begins with an escape it doesn't
        // know empty (\w in extended, say); what the pattern has there is
        // the escape.
        const bool leftover = c == '*' || c == '+' || c == '?' || c == '{' || c == '\\';
        // At a branch's start, the repeat and escape characters get Leftover's message, as
        // "a|b|+c" and "\\w" show.
        if (frame.items.empty()) {
          return Fail(pos_, leftover ? Leftover(pos_) : std::u16string(kEmptyAlternative));
        }
        // Inside a group, an unreadable atom reports a mismatched parenthesis at that atom, as
        // "x(a\\q)" shows.
        if (in_group) return Fail(pos_, u"Mismatched ( and )");
        if (grammar_ != StdGrammar::kEgrep) return Fail(pos_, Leftover(pos_));
        // libc++ reads an egrep line as far as it can and drops the rest.
        const std::uint32_t stop = pos_;
        // The rest of the egrep line, up to limit_, becomes a comment node. Read then goes on to
        // the next line.
        pos_ = static_cast<std::uint32_t>(limit_);
        PatternNode comment(NodeType::kComment, stop, pos_);
        comment.text = std::u16string(kNotRead);
        std::vector<PatternNode> items;
        // With no '|' yet, the items go out flat. Otherwise FinishLine closes the last branch
        // where reading stopped, and pos_ is moved to the line end again afterwards. So "a|b**"
        // gives an alternation of a and b*, then the comment.
        if (frames_[0].alternatives.empty()) {
          FoldLiterals(frames_[0].items);
          items = std::move(frames_[0].items);
        } else {
          const std::uint32_t saved = pos_;
          pos_ = stop;
          items.push_back(FinishLine(frames_[0], line_start));
          pos_ = saved;
        }
        items.push_back(std::move(comment));
        // The sequence spans the whole line, including the commented part.
        PatternNode sequence(NodeType::kSequence, line_start, pos_);
        sequence.children = std::move(items);
        *line = std::move(sequence);
        return true;
      }
      atom = std::move(*read);
    }
    if (!ReadRepetition(atom)) return false;
    frames_.back().items.push_back(std::move(atom));
  }
  *line = FinishLine(frames_[0], line_start);
  return true;
}

// The tree after an error: the top-level items finished before it, then the
// error to the pattern's end.
tree::ParsedPattern StdRegexReader::Cut() {
  std::vector<PatternNode> finished;
  std::vector<PatternNode*> pending;
  const auto flatten = [&](PatternNode& node) {
    pending.push_back(&node);
    while (!pending.empty()) {
      PatternNode* next = pending.back();
      pending.pop_back();
      if (next->type == NodeType::kSequence || next->type == NodeType::kAlternation) {
        for (auto it = next->children.rbegin(); it != next->children.rend(); ++it) pending.push_back(&*it);
      } else {
        finished.push_back(std::move(*next));
      }
    }
  };
  for (PatternNode& line : lines_) flatten(line);
  if (!frames_.empty()) {
    for (PatternNode& alternative : frames_[0].alternatives) flatten(alternative);
    // frames_[0] here holds the branch being read when the error came. Groups still open then
    // aren't in it, so they're lost.
    FoldLiterals(frames_[0].items);
    for (PatternNode& item : frames_[0].items) finished.push_back(std::move(item));
  }
  tree::ParsedPattern parsed;
  const auto length = static_cast<std::uint32_t>(src_.size());
  parsed.root = PatternNode(NodeType::kSequence, 0, length);
  for (PatternNode& item : finished) {
    if (item.end <= error_at_) parsed.root.children.push_back(std::move(item));
  }
  // The error runs to the end of the whole source, across any later grep lines.
  parsed.root.children.push_back(tree::MakeError(error_at_, length, std::move(error_)));
  parsed.groups = GroupsOfTree(parsed.root);
  return parsed;
}

// Only grep and egrep split at '\n'; the other grammars read the whole source as one line. An
// empty grep or egrep line becomes an empty sequence without being read, so egrep doesn't refuse
// it as an empty alternative.
tree::ParsedPattern StdRegexReader::Read() {
  const bool lines = grammar_ == StdGrammar::kGrep || grammar_ == StdGrammar::kEgrep;
  std::size_t start = 0;
  while (true) {
    const std::size_t feed = lines ? src_.find(u'\n', start) : std::u16string_view::npos;
    limit_ = feed == std::u16string_view::npos ? src_.size() : feed;
    pos_ = static_cast<std::uint32_t>(start);
    PatternNode line;
    if (lines && limit_ == start) {
      line = PatternNode(NodeType::kSequence, pos_, pos_);
    } else if (!(Ere() ? ReadEreLine(&line) : ReadBreLine(&line))) {
      return Cut();
    }
    // Clearing here keeps Cut from finding this line's frame again after a later line fails, since
    // lines_ already holds it.
    frames_.clear();
    lines_.push_back(std::move(line));
    // libc++ ends the last line at a final line feed without starting
    // another: "a\n" has one alternative, not an empty second one.
    if (feed == std::u16string_view::npos || feed + 1 == src_.size()) break;
    start = feed + 1;
  }
  tree::ParsedPattern parsed;
  if (lines_.size() == 1) {
    parsed.root = std::move(lines_[0]);
    // The single line's end is stretched to cover a final line feed: "ab\n" gives a root spanning
    // 0-3.
    parsed.root.end = static_cast<std::uint32_t>(src_.size());
  } else {
    // Several lines become one alternation over the whole source, one child per line.
    parsed.root = PatternNode(NodeType::kAlternation, 0, static_cast<std::uint32_t>(src_.size()));
    parsed.root.children = std::move(lines_);
  }
  parsed.groups = GroupsOfTree(parsed.root);
  return parsed;
}

}  // namespace

// A fresh reader for each call, so no state carries over between calls.
tree::ParsedPattern ReadStdRegex(std::u16string_view source, StdGrammar grammar) {
  return StdRegexReader(source, grammar).Read();
}

}  // namespace qx::readers
