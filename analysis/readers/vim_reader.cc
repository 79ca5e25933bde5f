// The Vim regular-expression reader.
//
// Whether a character is special depends on the magic level in force, on
// what came just before it (a `*` right after `\(` is a plain star, a `^` is
// special only where a line can start) and, for `$`, on what follows. Vim
// decides all of this in a small lexer (regexp.c's peekchr and skipchr) that
// remembers the previous two tokens; the lexer here is a port of it, so that
// every quirk of Vim's reading carries over. A token is a code point, with
// kMagicBit set when it is special.
//
// The grammar above the lexer (alternatives of \&-joined branches of pieces,
// a piece being an atom and its multi) is read with an explicit stack of
// open groups rather than Vim's recursion, so nesting of any depth is safe.
// Vim stops at the first error, and so does this reader.

#include "analysis/readers/vim_reader.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "base/utf16.h"

namespace qx::readers {
namespace {

using tree::AnchorKind;
using tree::GroupKind;
using tree::MakeAnchor;
using tree::NodeType;
using tree::PatternNode;
using tree::PositionKind;
using Level = VimReader::Level;

// Both sentinels are negative, so they can never equal a code point; NoMagic and ToggleMagic pass
// negative values through unchanged. kNone means Peek has nothing cached, and kEnd is the token
// Peek returns once the position is past the last unit.
constexpr std::int32_t kNone = -1;
constexpr std::int32_t kEnd = -2;
// No code point needs more than 21 bits (U+10FFFF), so a token with this bit set never collides
// with a plain character. The bare character is always recovered with NoMagic.
constexpr std::int32_t kMagicBit = 1 << 22;

constexpr std::int32_t Magic(char32_t c) { return static_cast<std::int32_t>(c) | kMagicBit; }
// Strips the special bit so a caller can compare letters whatever their meaning. For example,
// NoMagic(Magic('(')) is '(' and NoMagic(kEnd) stays kEnd.
constexpr std::int32_t NoMagic(std::int32_t t) { return t >= 0 ? t & ~kMagicBit : t; }
// Used for a backslash, which inverts a character's own meaning. At magic level a lone '.' is
// Magic('.'), so `\.` becomes plain '.'. A lone '(' is plain, so `\(` becomes Magic('(').
constexpr std::int32_t ToggleMagic(std::int32_t t) { return t >= 0 ? t ^ kMagicBit : t; }

// Vim's MAX_LIMIT: a repeat count that stands for "no upper bound".
constexpr std::int64_t kMaxLimit = 32767LL << 16;
// Numbers are read with saturation: anything above INT_MAX is refused, so
// a larger value only needs to stay larger.
constexpr std::int64_t kSaturated = 1LL << 40;

// Only ASCII can match. kEnd, kNone, any code point from 0x80 up and every token carrying
// kMagicBit give false, so callers strip the bit with NoMagic before asking.
bool In(std::u16string_view set, std::int64_t c) {
  return c >= 0 && c < 0x80 && set.find(static_cast<char16_t>(c)) != std::u16string_view::npos;
}

// What a backslash makes special (Vim's META): these toggle.
constexpr std::u16string_view kMeta =
    u"%&()*+.123456789<=>?@ACDFHIKLMOPSUVWXZ[_acdfhiklmnopsuvwxz{|~";
// The character classes \i … \U, and . for \_.
constexpr std::u16string_view kClassChars = u".iIkKfFpPsSdDxXoOwWhHaAlLuU";
// Special only at very magic.
constexpr std::u16string_view kVeryMagicOnly = u"(){%+=?@!&|<>#\"',-:;`/";

// CharClassAt tries these in order and accepts a name only when `:]` follows it directly.
constexpr std::u16string_view kPosixNames[] = {
    u"alnum",   u"alpha",   u"backspace", u"blank", u"cntrl", u"digit", u"escape",
    u"fname",   u"graph",   u"ident",     u"keyword", u"lower", u"print", u"punct",
    u"return",  u"space",   u"tab",       u"upper", u"xdigit"};

// Tokens that may follow an atom as its multi; a bare token with no magic bit is never one.
bool IsMulti(std::int32_t t) {
  return t == Magic('*') || t == Magic('+') || t == Magic('=') || t == Magic('?') ||
         t == Magic('@') || t == Magic('{');
}

// The multis that can repeat more than once, which \zs and \ze refuse.
bool IsMultiMult(std::int32_t t) { return t == Magic('*') || t == Magic('+') || t == Magic('{'); }

// Maps the letter after a backslash to the control character it abbreviates; any other letter is
// returned unchanged.
char32_t Abbreviation(char32_t c) {
  switch (c) {
    case 'r': return '\r';
    case 't': return '\t';
    case 'e': return 0x1B;
    case 'b': return 0x08;
    default: return c;
  }
}

// A char node; the control characters Vim patterns often hold are named.
PatternNode VimChar(std::uint32_t start, std::uint32_t end, std::int64_t value) {
  std::u16string note;
  char32_t c = static_cast<char32_t>(value);
  // Values above the Unicode range can reach this point from \%U or \%d, and they become a
  // replacement character that carries a note.
  if (value > kMaxCodePoint) {
    c = kReplacementCharacter;
    note = u"character beyond Unicode";
  } else if (c == '\t') {
    note = u"tab character";
  } else if (c == '\r') {
    note = u"carriage return character";
  } else if (c == 0x1B) {
    note = u"escape character";
  } else if (c == 0x08) {
    note = u"backspace character";
  }
  return tree::MakeChar(start, end, c, std::move(note));
}

// Out-of-range or negative values give an empty string, so Text(kEnd) is empty.
std::u16string Text(std::int64_t c) {
  std::u16string out;
  if (c >= 0 && c <= kMaxCodePoint) AppendUtf16(out, static_cast<char32_t>(c));
  return out;
}

}  // namespace

// An open group (\( \), \%( \)), an optional sequence \%[ ], or the root.
struct VimReader::Frame {
  // Marks the bottom frame: the end of the text closes it without error, and a `\)` seen in it
  // fails.
  bool root = false;
  // Set for \%[ ]. Only `items` are used, and atoms inside it get no multi.
  bool optional_sequence = false;
  // Offset of the opening token; it is the group node's start and the offset of its error
  // messages.
  std::uint32_t start = 0;
  GroupKind kind = GroupKind::kCapture;
  // Present only for capturing \( groups; OpenFrame numbers them in the order they open.
  std::optional<std::int64_t> number;
  // body_start is where the text after the opening begins.
  std::uint32_t body_start = 0;
  // Start of the current `\|` alternative, which spans any kAnd node built for it.
  std::uint32_t alternative_start = 0;
  // Start of the current `\&`-separated concat, which is the start of its sequence node.
  std::uint32_t concat_start = 0;
  // Finished alternatives for the disjunction, then the concats of the alternative now open, then
  // the pieces of the concat now open; each level is emptied when it is moved up.
  std::vector<PatternNode> alternatives;
  std::vector<PatternNode> branches;
  std::vector<PatternNode> items;
  // The lexer before the group's opening, for reading it again.
  Lexer before;
  // The capture count before the opening, handed to a probe so its renumbering starts from the
  // same point.
  std::int64_t groups_before = 0;
};

VimReader::VimReader(std::u16string_view source) : src_(source) {}
VimReader::~VimReader() = default;

// Precondition: `at` < size. A valid surrogate pair becomes one code point with *units 2. For
// example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A lone surrogate is returned
// as itself with *units 1.
char32_t VimReader::CodePointAt(std::size_t at, std::uint32_t* units) const {
  const char16_t first = src_[at];
  if (IsHighSurrogate(first) && at + 1 < src_.size() && IsLowSurrogate(src_[at + 1])) {
    *units = 2;
    return 0x10000 + ((char32_t{first} - 0xD800) << 10) + (char32_t{src_[at + 1]} - 0xDC00);
  }
  *units = 1;
  return first;
}

// Classifies the code point at pos into a token without moving pos. The result depends on the
// level and on the history fields at_start, prev_at_start, prev, prevprev and after_slash. It is
// cached in lex_.cur until Skip, so repeated calls agree even though reading a '^' changes
// at_start.
std::int32_t VimReader::Peek() {
  if (lex_.cur != kNone) return lex_.cur;
  const std::size_t size = src_.size();
  if (lex_.pos >= size) {
    lex_.cur = kEnd;
    return kEnd;
  }
  std::uint32_t units = 1;
  const char32_t c = CodePointAt(lex_.pos, &units);
  std::int32_t token = static_cast<std::int32_t>(c);
  const Level level = lex_.level;
  switch (c) {
    // These are special from magic level up, and plain at nomagic and very nomagic.
    case '.':
    case '[':
    case '~':
      if (level >= Level::kMagic) token = Magic(c);
      break;
    case '*':
      // Not special first, after a leading ^, or right after a special (, &
      // or | — unless the star itself came with a backslash.
      if (level >= Level::kMagic && !lex_.at_start &&
          !(lex_.prev_at_start && lex_.prev == Magic('^')) &&
          (lex_.after_slash > 0 ||
           (lex_.prev != Magic('(') && lex_.prev != Magic('&') && lex_.prev != Magic('|')))) {
        token = Magic('*');
      }
      break;
    // This holds from nomagic up. '^' is special at the pattern start, after a special `(`, `|`,
    // `&` or `n`, after `%(`, and anywhere at very magic.
    case '^':
      if (level >= Level::kNomagic &&
          (lex_.at_start || level == Level::kVeryMagic || lex_.prev == Magic('(') ||
           lex_.prev == Magic('|') || lex_.prev == Magic('&') || lex_.prev == Magic('n') ||
           (NoMagic(lex_.prev) == '(' && lex_.prevprev == Magic('%')))) {
        token = Magic('^');
        // Skip moves this flag into prev_at_start, which is how the star rule above knows that a
        // '*' directly after a leading '^' stays plain.
        lex_.at_start = true;
        lex_.prev_at_start = false;
      }
      break;
    case '$':
      // '$' is an anchor only when the pattern ends after it, or when `\|`, `\&`, `\)` or `\n`
      // comes next; very magic accepts a bare `|`, `&` or `)` too.
      if (level >= Level::kNomagic) {
        std::size_t p = lex_.pos + 1;
        bool very_magic = level == Level::kVeryMagic;
        // Looks past any run of switches such as `\c` or `\v`. It tracks whether the run leaves
        // very magic on, so `$\v|` ends with very_magic true and the '$' counts as special.
        while (p + 1 < size && src_[p] == u'\\' && In(u"cCmMvVZ", src_[p + 1])) {
          if (src_[p + 1] == u'v') {
            very_magic = true;
          } else if (In(u"mMV", src_[p + 1])) {
            very_magic = false;
          }
          p += 2;
        }
        // At very magic the final condition makes '$' special wherever it stands.
        if (p >= size || (src_[p] == u'\\' && p + 1 < size && In(u"|&)n", src_[p + 1])) ||
            (very_magic && In(u"|&)", src_[p])) || level == Level::kVeryMagic) {
          token = Magic('$');
        }
      }
      break;
    case '\\': {
      if (lex_.pos + 1 >= size) break;  // a trailing backslash is itself
      std::uint32_t next_units = 1;
      const char32_t next = CodePointAt(lex_.pos + 1, &next_units);
      // The inner Peek reads the escaped character one unit later with after_slash raised, so the
      // star rule knows the star was escaped. The result is then inverted. kMeta holds no
      // backslash, so this recursion is never more than one level deep.
      if (In(kMeta, next)) {
        // The character after the backslash, read as if alone, inverted.
        lex_.prev_at_start = lex_.at_start;
        // at_start is cleared for the inner reading, and the saved prev_at_start lets
        // SkipKeepStart restore the old value after a switch.
        lex_.at_start = false;
        ++lex_.pos;
        ++lex_.after_slash;
        const std::int32_t inner = Peek();
        --lex_.pos;
        --lex_.after_slash;
        token = ToggleMagic(inner);
      } else if (In(u"rteb", next)) {
        token = static_cast<std::int32_t>(Abbreviation(next));
      } else if (level == Level::kVeryNomagic && (next == '$' || next == '^')) {
        token = Magic(next);
      } else {
        // Any other escaped character is itself, for example `\/` gives '/'.
        token = static_cast<std::int32_t>(next);
      }
      break;
    }
    default:
      // At very magic these marks are special without a backslash, so `(` opens a group.
      if (level == Level::kVeryMagic && In(kVeryMagicOnly, c)) token = Magic(c);
      break;
  }
  lex_.cur = token;
  return token;
}

// Steps over the token that was last classified: one or two units for the character plus one for a
// leading backslash. It then shifts the history by one. When a caller cleared cur first, prev
// becomes kNone, so the next token is judged as if it followed an ordinary character.
void VimReader::Skip() {
  const std::size_t size = src_.size();
  std::uint32_t length = lex_.pos < size && src_[lex_.pos] == u'\\' ? 1 : 0;
  if (lex_.pos + length < size) {
    std::uint32_t units = 1;
    CodePointAt(lex_.pos + length, &units);
    length += units;
  }
  lex_.pos += length;
  lex_.prev_at_start = lex_.at_start;
  lex_.at_start = false;
  lex_.prevprev = lex_.prev;
  lex_.prev = lex_.cur;
  lex_.cur = kNone;
}

void VimReader::SkipKeepStart() {
  // Makes a level or case switch invisible to the history. prev_at_start still holds the at_start
  // value Peek saved before it cleared it, so in `\v^` the '^' is still at the start.
  const bool at_start = lex_.prev_at_start;
  const std::int32_t prev = lex_.prev;
  const std::int32_t prevprev = lex_.prevprev;
  Skip();
  lex_.at_start = at_start;
  lex_.prev = prev;
  lex_.prevprev = prevprev;
}

// The usual way to consume one token: classify it, then step over it.
std::int32_t VimReader::Get() {
  const std::int32_t token = Peek();
  Skip();
  return token;
}

// Reads raw digits straight from the text, bypassing the lexer, so the cached token is dropped.
// "12x" gives 12 and leaves pos on 'x'. With no digits it returns -1 and pos does not move.
std::int64_t VimReader::GetDecimal() {
  std::int64_t value = 0;
  int digits = 0;
  while (lex_.pos < src_.size() && src_[lex_.pos] >= u'0' && src_[lex_.pos] <= u'9') {
    value = std::min(value * 10 + (src_[lex_.pos] - u'0'), kSaturated);
    ++lex_.pos;
    ++digits;
  }
  lex_.cur = kNone;
  return digits == 0 ? -1 : value;
}

// Reads at most max_digits hex digits: "41g" with 2 gives 0x41. Eight digits at most keeps the
// value far inside int64.
std::int64_t VimReader::GetHex(int max_digits) {
  std::int64_t value = 0;
  int digits = 0;
  while (digits < max_digits && lex_.pos < src_.size()) {
    const char16_t c = src_[lex_.pos];
    int digit = -1;
    if (c >= u'0' && c <= u'9') digit = c - u'0';
    if (c >= u'a' && c <= u'f') digit = c - u'a' + 10;
    if (c >= u'A' && c <= u'F') digit = c - u'A' + 10;
    if (digit < 0) break;
    value = value * 16 + digit;
    ++lex_.pos;
    ++digits;
  }
  lex_.cur = kNone;
  return digits == 0 ? -1 : value;
}

std::int64_t VimReader::GetOctal() {
  std::int64_t value = 0;
  int digits = 0;
  // Reading stops after three digits or once the value reaches 040, so the result is at most 0377.
  // "777" reads only two digits and gives 077 = 63, leaving the last '7' in the text.
  while (digits < 3 && value < 040 && lex_.pos < src_.size() && src_[lex_.pos] >= u'0' &&
         src_[lex_.pos] <= u'7') {
    value = value * 8 + (src_[lex_.pos] - u'0');
    ++lex_.pos;
    ++digits;
  }
  lex_.cur = kNone;
  return digits == 0 ? -1 : value;
}

// Only the first failure is kept; later calls change nothing, so the error reported is the
// earliest one found.
void VimReader::Fail(std::uint32_t offset, std::u16string message) {
  if (!failure_) failure_ = Failure{offset, std::move(message)};
}

// Quotes an item the way it is written at the current level: "" when the item is special bare, and
// a backslash otherwise. At very magic an error names `(`; at other levels it names `\(`.
std::u16string VimReader::Slash(bool special_without) const {
  return special_without ? u"" : u"\\";
}

void VimReader::OpenFrame(std::uint32_t start, GroupKind kind, bool optional_sequence,
                          const Lexer& before, std::int64_t groups_before) {
  Frame frame;
  frame.start = start;
  frame.kind = kind;
  frame.optional_sequence = optional_sequence;
  frame.before = before;
  frame.groups_before = groups_before;
  // Only a plain \( takes a number. The \%( and \%[ frames take none, and each numbered group gets
  // an entry in group_list_.
  if (!optional_sequence && kind == GroupKind::kCapture) {
    frame.number = ++groups_;
    group_list_.push_back({groups_, std::nullopt});
  }
  // The body, its first alternative and its first concat all begin just after the opening token.
  frame.body_start = frame.alternative_start = frame.concat_start = lex_.pos;
  frames_.push_back(std::move(frame));
}

// Closes the current concat as a sequence node running from concat_start to `end`. It is called at
// `\&`, at `\|` and at the end of a body, so an empty concat still yields an empty sequence.
void VimReader::EndConcat(Frame& frame, std::uint32_t end) {
  tree::FoldLiterals(frame.items);
  PatternNode sequence(NodeType::kSequence, frame.concat_start, end);
  sequence.children = std::move(frame.items);
  // A moved-from vector is only valid, not guaranteed empty, so it is cleared before the next
  // concat fills it.
  frame.items.clear();
  frame.branches.push_back(std::move(sequence));
}

void VimReader::EndBranches(Frame& frame, std::uint32_t end) {
  // A lone branch is kept as it is; two or more become a kAnd node spanning the whole alternative.
  if (frame.branches.size() == 1) {
    frame.alternatives.push_back(std::move(frame.branches[0]));
  } else {
    PatternNode both(NodeType::kAnd, frame.alternative_start, end);
    both.children = std::move(frame.branches);
    frame.alternatives.push_back(std::move(both));
  }
  frame.branches.clear();
}

PatternNode VimReader::FinishBody(Frame& frame, std::uint32_t end) {
  // The order matters: the open concat must join its branches, and the branches their alternative,
  // before the disjunction is built.
  EndConcat(frame, end);
  EndBranches(frame, end);
  return tree::MakeDisjunction(frame.alternatives, frame.body_start, end);
}

// Reads the atom again on a fresh reader from the saved lexer state, with the same group count and
// closed groups, and returns whatever failure that reading meets. The probe's single root frame
// lets FinishAtom stop the run once the atom, even a whole group, is complete.
std::optional<VimReader::Failure> VimReader::ProbeAtom(const Lexer& before,
                                                       std::int64_t groups_before) {
  VimReader probe(src_);
  probe.probe_ = true;
  probe.lex_ = before;
  probe.lex_.cur = kNone;
  // The level is the one now in force, not the saved one, so a switch that the first reading left
  // on applies to the second.
  probe.lex_.level = lex_.level;
  probe.groups_ = groups_before;
  probe.closed_ = closed_;
  probe.frames_.emplace_back();
  probe.frames_.back().root = true;
  probe.ReadAtom(false);
  probe.Run();
  return probe.failure_;
}

bool VimReader::ReadLimits(std::int64_t* min, std::optional<std::int64_t>* max, bool* lazy) {
  // Read straight from the text, as Vim's read_limits does.
  const std::size_t size = src_.size();
  // Yields -1 past the end, so the digit and character checks below need no separate bounds test.
  auto at = [&](std::size_t i) -> int { return i < size ? src_[i] : -1; };
  auto digits = [&]() {
    std::int64_t value = 0;
    while (at(lex_.pos) >= '0' && at(lex_.pos) <= '9') {
      // Saturates at kMaxLimit, so any number written that large also means no upper bound.
      value = std::min(value * 10 + (src_[lex_.pos] - u'0'), kMaxLimit);
      ++lex_.pos;
    }
    return value;
  };
  // The accepted forms are an optional leading '-', a low number, an optional ',high', and an
  // optional backslash before '}'.
  const bool reverse = at(lex_.pos) == '-';
  if (reverse) ++lex_.pos;
  const bool first_digit = at(lex_.pos) >= '0' && at(lex_.pos) <= '9';
  // Worked cases: `3}` gives 3..3, `,5}` gives 0..5, `2,}` gives 2 with no bound, `}` gives 0 with
  // no bound, and `5,2}` is swapped to 2..5. `-1,3}` is lazy, while `-3}` is not lazy because its
  // low and high are equal.
  std::int64_t low = digits();
  std::int64_t high = kMaxLimit;
  if (at(lex_.pos) == ',') {
    ++lex_.pos;
    if (at(lex_.pos) >= '0' && at(lex_.pos) <= '9') high = digits();
  } else if (first_digit) {
    high = low;
  }
  if (at(lex_.pos) == '\\') ++lex_.pos;
  // Anything else before the '}' makes ReadMulti report E554 at the start of the multi.
  if (at(lex_.pos) != '}') return false;
  // pos was moved by hand, so the cache is dropped before Skip steps over '}'.
  lex_.cur = kNone;
  Skip();
  *lazy = reverse && low != high;
  *min = std::min(low, high);
  const std::int64_t top = std::max(low, high);
  // A bound of kMaxLimit or more is stored as no maximum.
  if (top >= kMaxLimit) {
    max->reset();
  } else {
    *max = top;
  }
  return true;
}

// Called after an atom. With no multi, or inside \%[ ], the atom becomes a piece as it is. In an
// optional sequence the multi token is left for the next ReadAtom, which reports E64 for it.
void VimReader::ReadMulti(PatternNode atom, const Lexer& before, std::int64_t groups_before) {
  Frame& frame = frames_.back();
  const std::int32_t op = Peek();
  if (!IsMulti(op) || frame.optional_sequence) {
    frame.items.push_back(std::move(atom));
    return;
  }
  const std::uint32_t multi_start = lex_.pos;
  Skip();
  PatternNode node(NodeType::kQuantified, atom.start, 0);
  bool read_again = false;
  // Reads an optional decimal limit and then `=`, `!`, `>`, `<=` or `<!`. For example, `\@123<=`
  // is a lookbehind limited to 123. A missing limit reads as -1 and is dropped.
  if (op == Magic('@')) {
    const std::int64_t limit = GetDecimal();
    // NoMagic makes the letter compare equally whether it arrived special or plain.
    const std::int32_t c = NoMagic(Get());
    std::optional<GroupKind> kind;
    if (c == '=') kind = GroupKind::kLookahead;
    if (c == '!') kind = GroupKind::kNegLookahead;
    if (c == '>') kind = GroupKind::kAtomic;
    if (c == '<') {
      const std::int32_t d = NoMagic(Get());
      if (d == '=') kind = GroupKind::kLookbehind;
      if (d == '!') kind = GroupKind::kNegLookbehind;
    }
    if (!kind) {
      return Fail(multi_start, u"E59: Invalid character after " + Slash(VeryMagic()) + u"@");
    }
    // The atom is wrapped in a group of the chosen kind, which ends after the last letter read.
    node = PatternNode(NodeType::kGroup, atom.start, lex_.pos);
    node.group_kind = *kind;
    if ((*kind == GroupKind::kLookbehind || *kind == GroupKind::kNegLookbehind) && limit >= 0) {
      node.limit = limit;
    }
    node.children.push_back(std::move(atom));
  } else {
    if (op == Magic('*')) {
      node.min = 0;
    } else if (op == Magic('+')) {
      node.min = 1;
      read_again = true;
    } else if (op == Magic('=') || op == Magic('?')) {
      node.max = 1;
    } else {
      std::int64_t min = 0;
      std::optional<std::int64_t> max;
      bool lazy = false;
      // `{` goes through ReadLimits, which reads the counts straight from the text.
      if (!ReadLimits(&min, &max, &lazy)) {
        return Fail(multi_start, u"E554: Syntax error in " + Slash(VeryMagic()) + u"{...}");
      }
      node.min = min;
      node.max = max;
      node.lazy = lazy;
      // \{} and \{0,} are a star and \{0} matches nothing: neither reads
      // the atom again.
      read_again = !(min == 0 && !max) && !(max && *max == 0);
    }
    node.end = lex_.pos;
    node.quantifier_start = multi_start;
    node.quantifier_end = lex_.pos;
    node.children.push_back(std::move(atom));
  }
  // Vim's NFA engine reads the atom again for these, at the level now in
  // force: when a switch inside the atom changed it, that reading can fail.
  if (read_again && !probe_ && lex_.level != before.level) {
    // A probe never probes again, and a probe is needed only when the level changed inside the
    // atom.
    if (std::optional<Failure> failure = ProbeAtom(before, groups_before)) {
      failure_ = std::move(failure);
      return;
    }
  }
  // A multi right after a multi is refused: `a**` at magic gives E61, and `a*\+` gives E62.
  const std::int32_t next = Peek();
  if (IsMulti(next)) {
    if (next == Magic('*')) {
      // The star is special without a backslash from magic level up, hence this test rather than
      // VeryMagic.
      return Fail(lex_.pos, u"E61: Nested " + Slash(lex_.level >= Level::kMagic) + u"*");
    }
    return Fail(lex_.pos, u"E62: Nested " + Slash(VeryMagic()) + Text(NoMagic(next)));
  }
  frames_.back().items.push_back(std::move(node));
}

void VimReader::FinishAtom(PatternNode atom, const Lexer& before, std::int64_t groups_before) {
  // In a probe, an atom completing at root depth is the whole reading, so its multi is not
  // examined.
  if (probe_ && frames_.size() == 1) {
    probe_done_ = true;
    return;
  }
  ReadMulti(std::move(atom), before, groups_before);
}

void VimReader::ReadPosition(std::uint32_t start, std::int32_t first, const Lexer& before) {
  std::u16string compare;
  std::int32_t c = first;
  if (c == '<' || c == '>') {
    compare = Text(c);
    c = Get();
  }
  bool cursor = false;
  // NoMagic is needed because '.' is special from magic level up.
  if (NoMagic(c) == '.') {
    cursor = true;
    c = Get();
  }
  std::int64_t value = 0;
  bool digits = false;
  // Digits are compared raw, because bare digits are never special.
  while (c >= '0' && c <= '9') {
    if (cursor) {
      return Fail(start, u"E1204: No Number allowed after .: '\\%" + Text(c) + u"'");
    }
    value = std::min(value * 10 + (c - '0'), kSaturated);
    digits = true;
    c = Get();
  }
  // The mark form is taken only when no nonzero number came before the quote.
  if (c == '\'' && value == 0) {
    // Vim takes the end of the pattern as a mark too (one that is never set).
    const std::int32_t mark = Get();
    PatternNode node(NodeType::kPosition, start, lex_.pos);
    node.position_kind = PositionKind::kMark;
    node.compare = compare;
    node.text = Text(NoMagic(mark));
    return FinishAtom(std::move(node), before, groups_);
  }
  // Without a '.' or digits, a bare l, c or v is invalid and falls through to E71.
  if ((c == 'l' || c == 'c' || c == 'v') && (cursor || digits)) {
    // A line number where the pattern starts leaves it at the start: a `*`
    // after it is still a plain star.
    if (c == 'l' && before.prev_at_start) lex_.at_start = true;
    PatternNode node(NodeType::kPosition, start, lex_.pos);
    node.position_kind = c == 'l'   ? PositionKind::kLine
                         : c == 'c' ? PositionKind::kColumn
                                    : PositionKind::kVcolumn;
    node.compare = compare;
    // A cursor-relative position carries no number.
    if (cursor) {
      node.cursor = true;
    } else {
      node.number = value;
    }
    return FinishAtom(std::move(node), before, groups_);
  }
  Fail(start, u"E71: Invalid character after " + Slash(VeryMagic()) + u"%");
}

void VimReader::ReadPercent(std::uint32_t start, bool one_exactly, const Lexer& before,
                            std::int64_t groups_before) {
  // Dispatches on the letter after `\%`. one_exactly is set inside \%[ ], where `\%(` and a nested
  // `\%[` are refused.
  const std::int32_t c = NoMagic(Get());
  auto finish = [&](PatternNode node) { FinishAtom(std::move(node), before, groups_before); };
  auto anchor = [&](AnchorKind kind) { finish(MakeAnchor(start, lex_.pos, kind)); };
  auto position = [&](PositionKind kind) {
    PatternNode node(NodeType::kPosition, start, lex_.pos);
    node.position_kind = kind;
    finish(std::move(node));
  };
  switch (c) {
    case '(':
    case '[':
      if (one_exactly) {
        return Fail(start, u"E369: Invalid item in " + Slash(VeryMagic()) + u"%[]");
      }
      // `\%(` opens a non-capturing group. `\%[` opens an optional-sequence frame, which shares
      // that kind but has the flag set.
      return OpenFrame(start, GroupKind::kNoncapture, c == '[', before, groups_before);
    case 'd':
    case 'o':
    case 'x':
    case 'u':
    case 'U': {
      // Bases and widths: d is decimal without limit, o is octal, x has up to 2 hex digits, u up
      // to 4 and U up to 8. `\%x41` gives 'A'. No digits gives -1, which is E678, and so does a
      // value above INT_MAX.
      const std::int64_t value = c == 'd'   ? GetDecimal()
                                 : c == 'o' ? GetOctal()
                                 : c == 'x' ? GetHex(2)
                                 : c == 'u' ? GetHex(4)
                                            : GetHex(8);
      if (value < 0 || value > INT_MAX) {
        return Fail(start, u"E678: Invalid character after " + Slash(VeryMagic()) + u"%[dxouU]");
      }
      // Vim keeps a NUL in the text as a line feed.
      return finish(VimChar(start, lex_.pos, value == 0 ? '\n' : value));
    }
    case '^': return anchor(AnchorKind::kTextStart);
    case '$': return anchor(AnchorKind::kTextEnd);
    // `\%#=` with 0 to 2 is accepted only at the very start, where Read strips it; anywhere else
    // it fails. A plain `\%#` is the cursor position.
    case '#':
      if (lex_.pos + 1 < src_.size() && src_[lex_.pos] == u'=' && src_[lex_.pos + 1] >= u'0' &&
          src_[lex_.pos + 1] <= u'2') {
        return Fail(start, u"E1281: Atom '\\%#=" + Text(src_[lex_.pos + 1]) +
                               u"' must be at the start of the pattern");
      }
      return position(PositionKind::kCursor);
    case 'V': return position(PositionKind::kVisual);
    case 'C': return position(PositionKind::kComposing);
    default:
      // c has already lost its magic bit, so ReadPosition receives the bare character.
      if ((c >= '0' && c <= '9') || c == '<' || c == '>' || c == '\'' || c == '.') {
        return ReadPosition(start, c, before);
      }
      return Fail(start, u"E71: Invalid character after " + Slash(VeryMagic()) + u"%");
  }
}

namespace {

// Vim's get_char_class, get_equi_class and get_coll_element: `[:name:]`,
// `[=x=]`, `[.x.]` at `at`; each moves *at past what it read.
std::optional<std::u16string_view> CharClassAt(std::u16string_view src, std::size_t* at) {
  const std::size_t i = *at;
  // The text must start with `[:`. On no match *at is left unchanged.
  if (i + 1 >= src.size() || src[i] != u'[' || src[i + 1] != u':') return std::nullopt;
  for (std::u16string_view name : kPosixNames) {
    const std::size_t after = i + 2 + name.size();
    // For example, `[:digit:]` matches "digit" followed by `:]` and moves *at forward by nine.
    if (src.substr(i + 2).starts_with(name) && after + 1 < src.size() && src[after] == u':' &&
        src[after + 1] == u']') {
      *at = after + 2;
      return name;
    }
  }
  return std::nullopt;
}

std::optional<char32_t> DelimitedAt(std::u16string_view src, std::size_t* at, char16_t mark) {
  const std::size_t i = *at;
  // Exactly one code point, possibly a surrogate pair, must stand between the marks. `[=e=]` gives
  // 'e' and moves *at forward by five.
  if (i + 2 >= src.size() || src[i] != u'[' || src[i + 1] != mark) return std::nullopt;
  std::size_t units = 1;
  char32_t c = src[i + 2];
  if (IsHighSurrogate(c) && i + 3 < src.size() && IsLowSurrogate(src[i + 3])) {
    c = 0x10000 + ((c - 0xD800) << 10) + (src[i + 3] - 0xDC00);
    units = 2;
  }
  const std::size_t after = i + 2 + units;
  if (after + 1 >= src.size() || src[after] != mark || src[after + 1] != u']') return std::nullopt;
  *at = after + 2;
  return c;
}

// Inside a collection, a backslash is an escape only before these letters; before any other
// character it is a literal backslash.
bool IsRangeEscape(std::u16string_view src, std::size_t i) {
  return i + 1 < src.size() && src[i] == u'\\' &&
         (In(u"]^-n\\", src[i + 1]) || In(u"nrtebdoxuU", src[i + 1]));
}

// Vim's skip_anyof: where a collection starting at `at` (after its `[`)
// ends; there is one when a `]` stands there.
std::size_t SkipCollection(std::u16string_view src, std::size_t p) {
  const std::size_t size = src.size();
  // A leading '^' negates. A ']' or '-' directly after it, or first of all, is a literal member.
  if (p < size && src[p] == u'^') ++p;
  if (p < size && (src[p] == u']' || src[p] == u'-')) ++p;
  while (p < size && src[p] != u']') {
    // Non-ASCII units are skipped a whole surrogate pair at a time, so the low half is never
    // tested against ']'.
    if (src[p] >= 0x80) {
      p += IsHighSurrogate(src[p]) && p + 1 < size && IsLowSurrogate(src[p + 1]) ? 2 : 1;
    } else if (src[p] == u'-') {
      ++p;
      if (p < size && src[p] != u']') {
        p += IsHighSurrogate(src[p]) && p + 1 < size && IsLowSurrogate(src[p + 1]) ? 2 : 1;
      }
    } else if (IsRangeEscape(src, p)) {
      p += 2;
    } else if (src[p] == u'[') {
      // A '[' that starts no class, equivalence or element is an ordinary character.
      if (!CharClassAt(src, &p) && !DelimitedAt(src, &p, u'=') && !DelimitedAt(src, &p, u'.')) {
        ++p;
      }
    } else {
      ++p;
    }
  }
  return p;
}

}  // namespace

// Builds a kClass node from the text between `[` and `]`. newline comes from `\_[` or from a `\n`
// inside an unnegated class. startc holds the last single character while a '-' could still turn
// it into a range start.
void VimReader::ReadCollection(std::uint32_t start, bool newline, const Lexer& before,
                               std::int64_t groups_before) {
  // The `[` has been read; lex_.pos is after it.
  const std::size_t size = src_.size();
  // The end is found before any item is read, so an unclosed collection is known at once.
  const std::size_t close = SkipCollection(src_, lex_.pos);
  // lex_.pos stays just after the `[`, so the rest of the text is read again as ordinary atoms.
  if (close >= size) {
    // Without a closing `]`, Vim takes the `[` as itself.
    return FinishAtom(VimChar(start, lex_.pos, '['), before, groups_before);
  }
  PatternNode cls(NodeType::kClass, start, 0);
  cls.newline = newline;
  std::size_t p = lex_.pos;
  if (src_[p] == u'^') {
    cls.negated = true;
    ++p;
  }
  std::int64_t startc = -1;  // the last character, while a `-` can make it a range
  // Vim's coll_get_char, `at` on the letter after a backslash. Without
  // digits the backslash stands for itself and `at` stays on the letter.
  enum class Code { kValue, kNoDigits, kTooLarge };
  // lex_.pos serves as a scratch cursor for the digit readers and is reset when the collection
  // ends. The value INT_MAX and above is refused as too large.
  auto code = [&](std::size_t* at, std::int64_t* value) {
    const char16_t letter = src_[*at];
    lex_.pos = static_cast<std::uint32_t>(*at + 1);
    const std::int64_t n = letter == u'd'   ? GetDecimal()
                           : letter == u'o' ? GetOctal()
                           : letter == u'x' ? GetHex(2)
                           : letter == u'u' ? GetHex(4)
                                            : GetHex(8);
    if (n >= INT_MAX) return Code::kTooLarge;
    if (n < 0) {
      *value = '\\';
      return Code::kNoDigits;
    }
    *value = n;
    *at = lex_.pos;
    return Code::kValue;
  };
  // The first ']' or '-' is a member and can start a range: in `[]-a]` the range runs from ']' to
  // 'a'.
  if (src_[p] == u']' || src_[p] == u'-') {
    startc = src_[p];
    cls.children.push_back(VimChar(static_cast<std::uint32_t>(p), static_cast<std::uint32_t>(p + 1),
                                   startc));
    ++p;
  }
  constexpr std::u16string_view kTooLarge =
      u"E1541: Value too large, max Unicode codepoint is U+10FFFF";
  while (p < size && src_[p] != u']') {
    const auto item_start = static_cast<std::uint32_t>(p);
    // A '-' is literal at the end, before ']', before `\n`, or when no start character is pending.
    // This covers `[a-]` and a '-' right after a class or a range.
    if (src_[p] == u'-') {
      ++p;
      if (p >= size || src_[p] == u']' || startc == -1 ||
          (src_[p] == u'\\' && p + 1 < size && src_[p + 1] == u'n')) {
        cls.children.push_back(VimChar(item_start, item_start + 1, '-'));
        startc = '-';
        continue;
      }
      const auto end_start = static_cast<std::uint32_t>(p);
      std::int64_t endc = 0;
      // The range end may be a collating element `[.x.]`; otherwise it is one code point, or a
      // numeric escape.
      if (std::optional<char32_t> element = DelimitedAt(src_, &p, u'.')) endc = *element;
      if (endc == 0) {
        std::uint32_t units = 1;
        endc = CodePointAt(p, &units);
        p += units;
        // `[a-\x7a]` is the range 'a'..'z'. Without digits the end stays a backslash and p stays
        // on the letter.
        if (endc == '\\' && p < size && In(u"doxuU", src_[p]) &&
            code(&p, &endc) == Code::kTooLarge) {
          return Fail(start, std::u16string(kTooLarge));
        }
      }
      // `[z-a]` fails here.
      if (startc > endc) return Fail(item_start, u"E944: Reverse range in character class");
      if ((startc >= 0x80 || endc >= 0x80) && endc > startc + 256) {
        return Fail(item_start, u"E945: Range too large in character class");
      }
      // Whenever startc is set, the last child pushed is that character, so it becomes the range's
      // first endpoint.
      PatternNode from = std::move(cls.children.back());
      cls.children.pop_back();
      PatternNode range(NodeType::kRange, from.start, static_cast<std::uint32_t>(p));
      range.children.push_back(std::move(from));
      range.children.push_back(VimChar(end_start, static_cast<std::uint32_t>(p), endc));
      cls.children.push_back(std::move(range));
      // After a range no start is pending, so in `[a-c-e]` the second '-' is literal.
      startc = -1;
      continue;
    }
    if (IsRangeEscape(src_, p)) {
      ++p;
      const char16_t letter = src_[p];
      // `\n` is no member. It lets an unnegated class match a line break and ends any pending
      // range start.
      if (letter == u'n') {
        if (!cls.negated) cls.newline = true;
        ++p;
        startc = -1;
        continue;
      }
      if (In(u"doxuU", letter)) {
        std::int64_t value = 0;
        const Code read = code(&p, &value);
        if (read == Code::kTooLarge) return Fail(start, std::u16string(kTooLarge));
        // Without digits the backslash is a member, and the letter is read next as its own
        // character: `[\xg]` holds '\\', 'x' and 'g'.
        if (read == Code::kNoDigits) {
          cls.children.push_back(VimChar(item_start, static_cast<std::uint32_t>(p), '\\'));
        } else {
          cls.children.push_back(
              VimChar(item_start, static_cast<std::uint32_t>(p), value == 0 ? '\n' : value));
        }
        startc = value;
        continue;
      }
      // `\]`, `\^`, `\-` and `\\` give the character itself, and `\r`, `\t`, `\e` and `\b` give
      // the control character.
      startc = Abbreviation(letter);
      ++p;
      cls.children.push_back(VimChar(item_start, static_cast<std::uint32_t>(p), startc));
      continue;
    }
    if (src_[p] == u'[') {
      if (std::optional<std::u16string_view> name = CharClassAt(src_, &p)) {
        PatternNode posix(NodeType::kPosix, item_start, static_cast<std::uint32_t>(p));
        posix.text = std::u16string(*name);
        cls.children.push_back(std::move(posix));
        startc = -1;
        continue;
      }
      if (std::optional<char32_t> value = DelimitedAt(src_, &p, u'=')) {
        PatternNode equivalence(NodeType::kEquivalence, item_start, static_cast<std::uint32_t>(p));
        equivalence.text = Text(*value);
        cls.children.push_back(std::move(equivalence));
        startc = -1;
        continue;
      }
      if (std::optional<char32_t> value = DelimitedAt(src_, &p, u'.')) {
        cls.children.push_back(VimChar(item_start, static_cast<std::uint32_t>(p), *value));
        startc = -1;
        continue;
      }
    }
    // Any other code point is a member and a possible range start.
    std::uint32_t units = 1;
    startc = CodePointAt(p, &units);
    p += units;
    cls.children.push_back(VimChar(item_start, static_cast<std::uint32_t>(p), startc));
  }
  // p is on the closing `]`: step over it the way the lexer would.
  lex_.pos = static_cast<std::uint32_t>(p);
  lex_.cur = kNone;
  // The cache is dropped first, so Skip reads just the ']' and leaves no previous token recorded.
  Skip();
  cls.end = lex_.pos;
  FinishAtom(std::move(cls), before, groups_before);
}

void VimReader::ReadAtom(bool one_exactly) {
  // The lexer state and group count from before the atom are kept for a probe that reads it again,
  // and as the state a frame restores when it closes.
  Lexer before = lex_;
  before.cur = kNone;
  const std::int64_t groups_before = groups_;
  const std::uint32_t start = lex_.pos;
  const std::int32_t token = Get();
  auto finish = [&](PatternNode node) { FinishAtom(std::move(node), before, groups_before); };
  auto anchor = [&](AnchorKind kind) { finish(MakeAnchor(start, lex_.pos, kind)); };
  auto shorthand = [&](std::int32_t letter, bool newline) {
    if (letter == '.') {
      PatternNode dot(NodeType::kDot, start, lex_.pos);
      dot.newline = newline;
      return finish(std::move(dot));
    }
    PatternNode node(NodeType::kShorthand, start, lex_.pos);
    node.text = Text(letter);
    node.newline = newline;
    finish(std::move(node));
  };
  auto invalid_item = [&]() {
    Fail(start, u"E369: Invalid item in " + Slash(VeryMagic()) + u"%[]");
  };
  if (token == Magic('^')) return anchor(AnchorKind::kStart);
  if (token == Magic('$')) return anchor(AnchorKind::kEnd);
  if (token == Magic('<')) return anchor(AnchorKind::kWordStart);
  if (token == Magic('>')) return anchor(AnchorKind::kWordEnd);
  // `\_^` and `\_$` are anchors anywhere. `\_[` is a collection that also matches a line break,
  // and `\_x` is class x with line breaks, for example `\_s`.
  if (token == Magic('_')) {
    const std::int32_t c = NoMagic(Get());
    if (c == '^') return anchor(AnchorKind::kStart);
    if (c == '$') return anchor(AnchorKind::kEnd);
    if (c == '[') return ReadCollection(start, true, before, groups_before);
    if (In(kClassChars, c)) return shorthand(c, true);
    return Fail(start, u"E63: Invalid use of \\_");
  }
  // Only a special letter is a class: at magic level `\d` is a digit while a bare 'd' is the
  // letter; a bare '.' is the dot.
  if (token >= 0 && (token & kMagicBit) && In(kClassChars, NoMagic(token))) {
    return shorthand(NoMagic(token), false);
  }
  // `\n` is a line-break character.
  if (token == Magic('n')) return finish(VimChar(start, lex_.pos, '\n'));
  if (token == Magic('(')) {
    if (one_exactly) return invalid_item();
    // Nine capture groups at most: the tenth `\(` fails with E51.
    if (groups_ >= 9) return Fail(start, u"E51: Too many " + Slash(VeryMagic()) + u"(");
    return OpenFrame(start, GroupKind::kCapture, false, before, groups_before);
  }
  // Inside \%[ ] an empty item is invalid.
  if (token == kEnd || token == Magic('|') || token == Magic('&') || token == Magic(')')) {
    if (one_exactly) return invalid_item();
    probe_done_ = true;  // only a probe gets here: there is no atom to read
    return;
  }
  // A multi with no atom before it, such as `a\|\+`, fails with E64.
  if (IsMulti(token)) {
    const std::int32_t c = NoMagic(token);
    const bool bare = c == '*' ? lex_.level >= Level::kMagic : VeryMagic();
    return Fail(start, u"E64: " + Slash(bare) + Text(c) + u" follows nothing");
  }
  if (token == Magic('~')) return Fail(start, u"E33: No previous substitute regular expression");
  // closed_ marks groups whose `\)` has been read, so `\(a\1\)` fails with E65 unless a lookbehind
  // follows later.
  if (token >= Magic('1') && token <= Magic('9')) {
    const std::int64_t n = NoMagic(token) - '0';
    // A reference may come before its group when a lookbehind follows.
    if (!closed_[n] && src_.find(u"@<=", lex_.pos) == std::u16string_view::npos &&
        src_.find(u"@<!", lex_.pos) == std::u16string_view::npos) {
      return Fail(start, u"E65: Illegal back reference");
    }
    PatternNode backref(NodeType::kBackref, start, lex_.pos);
    backref.number = n;
    return finish(std::move(backref));
  }
  // Only `\zs` and `\ze` exist; `\zs*` fails with E888, while `\zs\=` is allowed.
  if (token == Magic('z')) {
    const std::int32_t c = NoMagic(Get());
    if (c != 's' && c != 'e') return Fail(start, u"E68: Invalid character after \\z");
    if (IsMultiMult(Peek())) {
      return Fail(lex_.pos, c == 's' ? u"E888: (NFA regexp) cannot repeat \\zs"
                                     : u"E888: (NFA regexp) cannot repeat \\ze");
    }
    return anchor(c == 's' ? AnchorKind::kKeep : AnchorKind::kMatchEnd);
  }
  if (token == Magic('%')) return ReadPercent(start, one_exactly, before, groups_before);
  if (token == Magic('[')) return ReadCollection(start, false, before, groups_before);
  finish(VimChar(start, lex_.pos, NoMagic(token)));
}

// The main loop. Each turn peeks one token for the innermost frame, closes frames and joins
// pieces, or hands the token to ReadAtom. It ends on a failure, on a completed probe, or at the
// end of the text in the root frame.
void VimReader::Run() {
  const auto size = static_cast<std::uint32_t>(src_.size());
  while (!failure_ && !probe_done_) {
    Frame& frame = frames_.back();
    const std::uint32_t at = lex_.pos;
    const std::int32_t token = Peek();
    // Inside \%[ ], only a plain ']' closes; any other token must be one whole atom.
    if (frame.optional_sequence) {
      if (token == ']') {
        Skip();
        Frame done = std::move(frames_.back());
        frames_.pop_back();
        if (done.items.empty()) {
          Fail(done.start, u"E70: Empty " + Slash(VeryMagic()) + u"%[]");
          break;
        }
        PatternNode node(NodeType::kOptionalSequence, done.start, lex_.pos);
        node.children = std::move(done.items);
        // The sequence as a whole is the atom, so a multi after `]` applies to all of it, judged
        // from the state saved at `\%[`.
        FinishAtom(std::move(node), done.before, done.groups_before);
        continue;
      }
      if (token == kEnd) {
        Fail(size, u"E69: Missing ] after " + Slash(VeryMagic()) + u"%[");
        break;
      }
      ReadAtom(true);
      continue;
    }
    if (token == kEnd) {
      if (frame.root) break;
      Fail(size, frame.kind == GroupKind::kNoncapture
                     ? u"E53: Unmatched " + Slash(VeryMagic()) + u"%("
                     : u"E54: Unmatched " + Slash(VeryMagic()) + u"(");
      break;
    }
    // `\|` ends the concat and the `\&` branches, then starts a new alternative.
    if (token == Magic('|')) {
      EndConcat(frame, at);
      EndBranches(frame, at);
      Skip();
      frame.alternative_start = frame.concat_start = lex_.pos;
      continue;
    }
    // `\&` ends only the concat; the next branch joins the same alternative.
    if (token == Magic('&')) {
      EndConcat(frame, at);
      Skip();
      frame.concat_start = lex_.pos;
      continue;
    }
    // `\)` closes both `\(` and `\%(`; in the root frame it is unmatched.
    if (token == Magic(')')) {
      if (frame.root) {
        Fail(at, u"E55: Unmatched " + Slash(VeryMagic()) + u")");
        break;
      }
      Skip();
      Frame done = std::move(frames_.back());
      frames_.pop_back();
      PatternNode group(NodeType::kGroup, done.start, lex_.pos);
      group.group_kind = done.kind;
      group.number = done.number;
      group.children.push_back(FinishBody(done, at));
      // The group counts as closed only after its `\)`, so back references that come later are
      // accepted.
      if (done.number) closed_[static_cast<std::size_t>(*done.number)] = true;
      FinishAtom(std::move(group), done.before, done.groups_before);
      continue;
    }
    const std::int32_t letter = NoMagic(token);
    // Switch tokens: \v, \m, \M and \V set the level, while \c, \C and \Z change no level; each is
    // kept as a flags item.
    if (token >= 0 && (token & kMagicBit) && In(u"cCZvmMV", letter)) {
      if (letter == 'v') lex_.level = Level::kVeryMagic;
      if (letter == 'm') lex_.level = Level::kMagic;
      if (letter == 'M') lex_.level = Level::kNomagic;
      if (letter == 'V') lex_.level = Level::kVeryNomagic;
      SkipKeepStart();
      PatternNode flags(NodeType::kFlags, at, lex_.pos);
      flags.text = Text(letter);
      frame.items.push_back(std::move(flags));
      continue;
    }
    ReadAtom(false);
  }
}

// Strips an engine choice at the very start, reads with a single root frame, and turns the result
// into the tree. A failure becomes a lone error node from the failure offset, clamped to the size,
// to the end.
tree::ParsedPattern VimReader::Read() {
  const auto size = static_cast<std::uint32_t>(src_.size());
  // A choice of regexp engine at the very start is no part of the pattern.
  if (size >= 5 && src_.substr(0, 4) == u"\\%#=" && src_[4] >= u'0' && src_[4] <= u'2') {
    // Positions stay offsets into the whole text; only the body's start moves to 5.
    lex_.pos = 5;
  }
  frames_.clear();
  frames_.emplace_back();
  Frame& root = frames_.back();
  root.root = true;
  root.body_start = root.alternative_start = root.concat_start = lex_.pos;
  Run();
  tree::ParsedPattern parsed;
  parsed.root = PatternNode(NodeType::kSequence, 0, size);
  if (failure_) {
    parsed.root.children.push_back(
        tree::MakeError(std::min(failure_->offset, size), size, std::move(failure_->message)));
    return parsed;
  }
  // On success only the root frame is left, since any other frame open at the end has already
  // failed.
  parsed.root = FinishBody(frames_.front(), size);
  // The body may start at 5 after an engine choice, but the root always spans the whole text.
  parsed.root.start = 0;
  parsed.groups = std::move(group_list_);
  return parsed;
}

}  // namespace qx::readers
