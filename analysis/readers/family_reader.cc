// The Perl-like family reader: the main loop, terms and quantifiers.
//
// The reader is a recursive descent over the pattern's grammar with the
// recursion turned into a loop: each open group is a Frame on `frames_`, so a
// `(` pushes, a `)` pops and hands the finished group back as an atom of the
// frame below. A term is one atom plus what follows it (quantifiers, and the
// per-flavor refusals of what can't be repeated). Groups, classes and escapes
// live in files of their own; the checks that need the whole tree run after
// the read (family_post.cc).

#include "analysis/readers/family_reader.h"

#include <algorithm>

#include "analysis/readers/family_state.h"
#include "base/utf16.h"

namespace qx::readers {

// These are ASCII-only tests on a code unit or code point passed as an int; no Unicode table is
// consulted.
bool IsAsciiLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(int c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(int c) {
  return IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// Expects c to pass IsHexDigit: '7' gives 7, while 'c' and 'C' both give 12.
int HexValue(int c) {
  if (IsAsciiDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}
bool IsOctalDigit(int c) { return c >= '0' && c <= '7'; }

namespace {

// Outside ASCII the core has no Unicode tables; names may use any script, so
// everything that is not a space, a control, punctuation of the general or
// CJK punctuation blocks, or a surrogate counts as a letter.
bool IsNonAsciiLetterLike(char32_t c) {
  if (c < 0x80) return false;
  // Below U+00C0 only ª (U+00AA), µ (U+00B5) and º (U+00BA) count, so the Latin-1 controls, spaces
  // and symbols are excluded.
  if (c <= 0xBF) return c == 0xAA || c == 0xB5 || c == 0xBA;
  // × and ÷ sit among the Latin-1 letters but are operators.
  if (c == 0xD7 || c == 0xF7) return false;
  if (c >= 0x2000 && c <= 0x2BFF) return false;
  if (c >= 0x3000 && c <= 0x303F) return false;
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  if (c >= 0xFE30 && c <= 0xFE4F) return false;
  if (c >= 0xFF00 && c <= 0xFF0F) return false;
  return true;
}

// Tells whether a character shows a glyph. Controls, spaces, the soft hyphen, zero-width and bidi
// marks, line and paragraph separators, the BOM, surrogates, private use and noncharacters don't,
// so Mark leaves them unquoted.
bool IsVisible(char32_t c) {
  if (c <= 0x20 || (c >= 0x7F && c <= 0xA0)) return false;
  if (c == 0xAD || c == 0x1680 || c == 0x180E) return false;
  if (c >= 0x2000 && c <= 0x200F) return false;
  if (c >= 0x2028 && c <= 0x202F) return false;
  if (c >= 0x205F && c <= 0x206F) return false;
  if (c == 0x3000 || c == 0xFEFF) return false;
  if (IsSurrogate(c)) return false;
  // Private use and noncharacters are neither letters nor symbols.
  if ((c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000) return false;
  // The mask catches the last two code points of every plane, e.g. U+FFFE, U+FFFF and U+1FFFF.
  if ((c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE) return false;
  return true;
}

}  // namespace

bool IsWordStart(char32_t c) { return IsAsciiLetter(static_cast<int>(c)) || c == '_' || IsNonAsciiLetterLike(c); }
bool IsWordChar(char32_t c) { return IsWordStart(c) || IsAsciiDigit(static_cast<int>(c)); }

// Joins surrogate pairs so that a name in an astral script is checked one code point at a time. An
// unpaired surrogate is checked alone and fails, since IsNonAsciiLetterLike refuses surrogates.
// E.g. "ab1" passes, while "1ab" and the empty name fail.
bool IsValidName(std::u16string_view name) {
  if (name.empty()) return false;
  std::size_t i = 0;
  bool first = true;
  while (i < name.size()) {
    char32_t c = name[i];
    std::size_t units = 1;
    if (IsHighSurrogate(c) && i + 1 < name.size() && IsLowSurrogate(name[i + 1])) {
      c = 0x10000 + ((c - 0xD800) << 10) + (name[i + 1] - 0xDC00);
      units = 2;
    }
    if (first ? !IsWordStart(c) : !IsWordChar(c)) return false;
    first = false;
    i += units;
  }
  return true;
}

std::u16string U16(std::string_view utf8) { return Utf8ToUtf16(utf8); }

// Builds the digits from the lowest upward, then pads on the left: Hex(0x1F, 4) gives "001F". The
// do-while makes Hex(0, 0) give "0" rather than an empty string.
std::u16string Hex(std::uint32_t value, std::size_t min_digits) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string out;
  do {
    out.insert(out.begin(), kDigits[value % 16]);
    value /= 16;
  } while (value != 0);
  while (out.size() < min_digits) out.insert(out.begin(), u'0');
  return out;
}

// Gives the character in curly quotes followed by a space, ready to put in front of the rest of a
// message. An invisible character gives nothing, so a message never shows a quoted blank.
std::u16string Mark(char32_t c) {
  if (!IsVisible(c)) return u"";
  std::u16string out = u"“";
  AppendUtf16(out, c);
  out += u"” ";
  return out;
}

bool IsFamilyFlavor(Flavor flavor) {
  switch (flavor) {
    case Flavor::kJavascript:
    case Flavor::kPcre2:
    case Flavor::kPerl:
    case Flavor::kRuby:
    case Flavor::kIcu:
    case Flavor::kJava:
    case Flavor::kDotnet:
    case Flavor::kPython:
    case Flavor::kRust:
    case Flavor::kGo:
    case Flavor::kRe2:
    case Flavor::kSwift:
      return true;
    default:
      return false;
  }
}

// Reads each flag letter by presence alone, so order and repeats don't matter. JavaScript's v
// turns on unicode as well as sets, and Go and RE2 take no flag here. x means extended for every
// other flavor, while n (no automatic capture) applies only to PCRE2, .NET, Swift and Perl.
FamilyOptions FamilyOptionsFor(Flavor flavor, std::u16string_view flags) {
  auto has = [&](char16_t letter) { return flags.find(letter) != std::u16string_view::npos; };
  FamilyOptions options;
  options.flavor = flavor;
  switch (flavor) {
    case Flavor::kJavascript:
      options.unicode = has(u'u') || has(u'v');
      options.sets = has(u'v');
      break;
    case Flavor::kGo:
    case Flavor::kRe2:
      break;
    case Flavor::kPcre2:
    case Flavor::kDotnet:
    case Flavor::kSwift:
    case Flavor::kPerl:
      options.extended = has(u'x');
      options.no_auto_capture = has(u'n');
      break;
    default:
      options.extended = has(u'x');
      break;
  }
  // Perl's reading of `{` depends on it; Ruby's lookbehind check too.
  if (flavor == Flavor::kPerl || flavor == Flavor::kRuby) options.ignore_case = has(u'i');
  return options;
}

// modes_ starts from the options and is what inline flags change, while options_ keeps the values
// the pattern was given.
FamilyReader::FamilyReader(std::u16string_view source, const FamilyOptions& options)
    : src_(source), options_(options), flavor_(options.flavor) {
  modes_.extended = options.extended;
  modes_.no_auto_capture = options.no_auto_capture;
  modes_.ignore_case = options.ignore_case;
}

std::u16string FamilyReader::FlavorName() const {
  // The language's own name, which messages use even where the catalogue's
  // label says more (ICU's messages say Java until the ICU pass rewords them).
  switch (flavor_) {
    case Flavor::kJavascript: return u"JavaScript";
    case Flavor::kPcre2: return u"PCRE2";
    case Flavor::kPerl: return u"Perl";
    case Flavor::kRuby: return u"Ruby";
    case Flavor::kSwift: return u"Swift";
    case Flavor::kPython: return u"Python";
    case Flavor::kRust: return u"Rust";
    case Flavor::kRe2: return u"RE2";
    case Flavor::kGo: return u"Go";
    case Flavor::kDotnet: return u".NET";
    case Flavor::kJava:
    case Flavor::kIcu: return u"Java";
    // Any flavor not listed falls back to its catalogue label.
    default: return U16(catalogue::Info(flavor_).label);
  }
}

// Joins a high surrogate and a following low one into one code point and reports 2 units. A lone
// surrogate, or a high one at the end, comes back as itself with 1 unit. Expects at < src_.size().
char32_t FamilyReader::CodePointAt(std::size_t at, std::uint32_t* units) const {
  const char16_t first = src_[at];
  if (IsHighSurrogate(first) && at + 1 < src_.size() && IsLowSurrogate(src_[at + 1])) {
    *units = 2;
    return 0x10000 + ((char32_t{first} - 0xD800) << 10) + (char32_t{src_[at + 1]} - 0xDC00);
  }
  *units = 1;
  return first;
}

PatternNode FamilyReader::ReadPlainChar() {
  std::uint32_t units = 1;
  const std::uint32_t start = pos_;
  const char32_t c = CodePointAt(pos_, &units);
  pos_ += units;
  return tree::MakeChar(start, pos_, c);
}

// RunLoop returns only once every group has been closed, so the one frame left is the root. The
// sort is stable, so groups sharing a number, as in a branch reset, keep their source order.
// PostParse then runs on the finished tree and group list.
tree::ParsedPattern FamilyReader::Read() {
  Frame root;
  root.root = true;
  frames_.push_back(std::move(root));
  RunLoop();
  tree::ParsedPattern parsed;
  parsed.root = FinishDisjunction(frames_.back());
  frames_.clear();
  std::stable_sort(groups_.begin(), groups_.end(),
                   [](const tree::GroupEntry& a, const tree::GroupEntry& b) {
                     return a.number < b.number;
                   });
  parsed.groups = std::move(groups_);
  PostParse(parsed);
  return parsed;
}

void FamilyReader::RunLoop() {
  for (;;) {
    if (Pcre()) SkipIgnoredBetweenTerms();
    const int c = Peek();
    // At the end of the pattern, each still-open group is closed innermost first, passing false
    // where a real ')' passes true, until only the root frame is left.
    if (c == kEnd) {
      if (frames_.size() > 1) {
        CloseGroup(false);
        continue;
      }
      return;
    }
    // Between \Q and \E every character, metacharacters included, is a literal.
    if (quoting_) {
      AddQuotedChar(ReadPlainChar());
      continue;
    }
    if (c == '|') {
      Frame& frame = frames_.back();
      FinishSequence(frame);
      ++pos_;
      // In a branch reset, each alternative numbers its groups from the count at the group's
      // start, and the frame keeps the highest count reached. E.g. in (?|(a)|(b)(c)) the first
      // branch reaches 1, the count goes back to 0, and the second branch reaches 2.
      if (frame.branch_reset) {
        frame.highest_count = std::max(frame.highest_count, group_count_);
        group_count_ = frame.count_at_start;
      }
      frame.sequence_start = pos_;
      continue;
    }
    if (c == ')') {
      // At the root a ')' has no group to close, so it becomes an error item and reading goes on.
      if (frames_.size() > 1) {
        CloseGroup(true);
      } else {
        PushItem(tree::MakeError(pos_, pos_ + 1, u"Unmatched closing parenthesis"));
        ++pos_;
      }
      continue;
    }
    if (c == '(') {
      OpenGroup();
      continue;
    }
    // Any other character starts an atom, which AddTerm joins with any quantifiers after it.
    AddTerm(ReadAtom());
  }
}

void FamilyReader::FinishSequence(Frame& frame) {
  // The items gathered since the last '|' or the group's start become one sequence, spanning from
  // sequence_start to the current position.
  frame.alternatives.push_back(tree::MakeSequence(frame.items, frame.sequence_start, pos_));
}

PatternNode FamilyReader::FinishDisjunction(Frame& frame) {
  FinishSequence(frame);
  return tree::MakeDisjunction(frame.alternatives, frame.body_start, pos_);
}

// The six ASCII spaces always count; NEL, the two direction marks and the line and paragraph
// separators count only when extra is set.
bool FamilyReader::IsWhitespace(int c, bool extra) const {
  switch (c) {
    case ' ':
    case '\t':
    case '\n':
    case '\r':
    case '\f':
    case '\v':
      return true;
    case 0x85:
    case 0x200E:
    case 0x200F:
    case 0x2028:
    case 0x2029:
      return extra;
    default:
      return false;
  }
}

void FamilyReader::SkipIgnoredBetweenTerms() {
  // \Q and \E are read here only for these flavors. In PCRE2 a stray \E outside a quote is also
  // dropped; elsewhere only a \E that ends a quote is.
  const bool quotes = Is(Flavor::kPcre2) || Is(Flavor::kGo) || Is(Flavor::kRe2) ||
                      JavaLike() || Is(Flavor::kSwift);
  for (;;) {
    if (quotes) {
      if (Ahead(u"\\E") && (quoting_ || Is(Flavor::kPcre2))) {
        pos_ += 2;
        quoting_ = false;
        continue;
      }
      if (!quoting_ && Ahead(u"\\Q")) {
        pos_ += 2;
        quoting_ = true;
        continue;
      }
    }
    // Whitespace and # comments are skipped only in extended mode, and never inside a quote.
    if (quoting_ || !modes_.extended) return;
    const int c = Peek();
    // Python's extended mode skips only the ASCII spaces.
    if (IsWhitespace(c, !Is(Flavor::kPython))) {
      ++pos_;
      continue;
    }
    // A comment runs to the line end and becomes a comment item with its text trimmed, so "#  note
    // " keeps "note". The line break is left for the whitespace step on the next pass.
    if (c == '#') {
      const std::uint32_t start = pos_;
      while (Peek() != kEnd && Peek() != '\n' && Peek() != '\r') ++pos_;
      PatternNode comment(NodeType::kComment, start, pos_);
      std::u16string_view text = src_.substr(start + 1, pos_ - start - 1);
      while (!text.empty() && IsWhitespace(text.front(), true)) text.remove_prefix(1);
      while (!text.empty() && IsWhitespace(text.back(), true)) text.remove_suffix(1);
      comment.text = std::u16string(text);
      PushItem(std::move(comment));
      continue;
    }
    return;
  }
}

// Skips what the flavor lets stand between an atom and its quantifier, or between a quantifier and
// its ? or + suffix, and reports whether it moved. JavaScript, Go, RE2 and quoted text skip
// nothing.
bool FamilyReader::SkipIgnoredBeforeQuantifier() {
  const std::uint32_t before = pos_;
  const bool comments = Is(Flavor::kRuby) || Is(Flavor::kPerl) || Is(Flavor::kIcu) ||
                        Is(Flavor::kPython) || Is(Flavor::kPcre2) || Is(Flavor::kDotnet);
  const bool quotes = Is(Flavor::kPcre2) || Is(Flavor::kDotnet);
  const bool extra = Is(Flavor::kPerl) || Is(Flavor::kPcre2) || Is(Flavor::kDotnet);
  const bool hash = Is(Flavor::kJava) || Is(Flavor::kIcu) || Is(Flavor::kRust) ||
                    Is(Flavor::kRuby) || Is(Flavor::kPerl) || Is(Flavor::kPython) || quotes;
  if (Is(Flavor::kJavascript) || Is(Flavor::kGo) || Is(Flavor::kRe2) || quoting_) return false;
  for (;;) {
    // An inline (?#…) comment ends at the first ')'; an unclosed one is left in place.
    if (comments && Ahead(u"(?#")) {
      const std::size_t close = src_.find(u')', pos_);
      if (close == std::u16string_view::npos) break;
      pos_ = static_cast<std::uint32_t>(close + 1);
      continue;
    }
    // An empty \Q\E is skipped as a whole before a lone \E is tried.
    if (quotes && Ahead(u"\\Q\\E")) {
      pos_ += 4;
      continue;
    }
    if (quotes && Ahead(u"\\E")) {
      pos_ += 2;
      continue;
    }
    if (!modes_.extended) break;
    if (IsWhitespace(Peek(), extra)) {
      ++pos_;
      continue;
    }
    if (hash && Peek() == '#') {
      while (Peek() != kEnd && Peek() != '\n' && !(Is(Flavor::kPcre2) && Peek() == '\r')) ++pos_;
      continue;
    }
    break;
  }
  return pos_ != before;
}

namespace {

// Reads digits at `at`; saturates far above any bound a flavor checks, and
// below 2^53, so that the number stays exact in JSON.
bool ReadNumber(std::u16string_view src, std::size_t* at, std::int64_t* value) {
  // Returns false, with at unchanged, when no digit is there; e.g. "12}" gives 12 and moves at by
  // 2. Once n reaches 10^14, further digits are still consumed but no longer added.
  const std::size_t start = *at;
  std::int64_t n = 0;
  while (*at < src.size() && IsAsciiDigit(src[*at])) {
    if (n < 100'000'000'000'000) n = n * 10 + (src[*at] - '0');
    ++*at;
  }
  *value = n;
  return *at > start;
}

}  // namespace

std::optional<Quantifier> FamilyReader::ReadBrace(std::uint32_t at) const {
  // Which of {m} {m,} {,n} {m,n} the flavor reads, and whether it allows
  // spaces and tabs around the numbers and the comma.
  const bool python = Is(Flavor::kPython);
  const bool spaced = Is(Flavor::kRust) || Is(Flavor::kPcre2) || Is(Flavor::kRuby) ||
                      Is(Flavor::kPerl) || Is(Flavor::kSwift);
  const bool no_min = python || Is(Flavor::kPcre2) || Is(Flavor::kRuby) || Is(Flavor::kPerl) ||
                      Is(Flavor::kSwift);
  std::size_t i = at;
  // A nullopt means the text is not a quantifier, and callers then read the '{' some other way.
  if (At(i) != '{') return std::nullopt;
  ++i;
  auto skip_spaces = [&] {
    if (!spaced) return;
    while (At(i) == ' ' || At(i) == '\t') ++i;
  };
  Quantifier q;
  q.start = at;
  skip_spaces();
  std::int64_t min = 0;
  const bool has_min = ReadNumber(src_, &i, &min);
  skip_spaces();
  // {m} sets both bounds to m; an empty {} is not a quantifier.
  if (At(i) == '}') {
    if (!has_min) return std::nullopt;
    q.min = min;
    q.max = min;
  } else if (At(i) == ',') {
    ++i;
    skip_spaces();
    std::int64_t max = 0;
    const bool has_max = ReadNumber(src_, &i, &max);
    skip_spaces();
    if (At(i) != '}') return std::nullopt;
    // Python reads {,} as {0,} (its own code does, whatever its documentation).
    if (!has_min && !(no_min && has_max) && !(python && !has_max)) {
      return std::nullopt;
    }
    q.min = min;
    if (has_max) q.max = max;
    // Swift rejects a reversed range such as {3,2}, and Ruby rejects any bound above 100000, e.g.
    // {0,100001}.
    if (Is(Flavor::kSwift) && has_min && has_max && min > max) {
      q.error = u"Range lower bound '" + U16(std::to_string(min)) +
                u"' must be less than or equal to upper bound '" + U16(std::to_string(max)) + u"'";
    }
    if (Is(Flavor::kRuby) && (max > 100000)) q.error = u"too big number for repeat range";
  } else {
    return std::nullopt;
  }
  if (Is(Flavor::kRuby) && min > 100000) q.error = u"too big number for repeat range";
  // end lies just past the '}'.
  q.end = static_cast<std::uint32_t>(i + 1);
  return q;
}

// Reads *, +, ? or a brace, then a lazy ? or possessive + suffix. When there is no quantifier it
// returns nullopt, with pos_ unchanged.
std::optional<Quantifier> FamilyReader::ReadQuantifier() {
  const std::uint32_t start = pos_;
  Quantifier q;
  bool brace = false;
  switch (Peek()) {
    case '*':
      q.min = 0;
      ++pos_;
      break;
    case '+':
      q.min = 1;
      ++pos_;
      break;
    case '?':
      q.min = 0;
      q.max = 1;
      ++pos_;
      break;
    case '{': {
      std::optional<Quantifier> read = ReadBrace(pos_);
      if (!read) return std::nullopt;
      q = *read;
      pos_ = read->end;
      brace = true;
      break;
    }
    default:
      return std::nullopt;
  }
  // ReadBrace already set start to the same place; this line covers the one-character quantifiers.
  q.start = start;
  const std::uint32_t before_suffix = pos_;
  const bool skipped = SkipIgnoredBeforeQuantifier();
  // ICU takes the suffix only when it follows the quantifier directly.
  const bool suffix_allowed = !(Is(Flavor::kIcu) && skipped);
  if (suffix_allowed && Peek() == '?') {
    q.lazy = true;
    ++pos_;
  } else if (suffix_allowed && Peek() == '+' && Pcre() && !GoLike() && !Is(Flavor::kDotnet) &&
             !(Is(Flavor::kRuby) && brace)) {
    q.possessive = true;
    ++pos_;
  } else {
    // Without a suffix the skipped text is given back, so the caller sees it again.
    pos_ = before_suffix;
  }
  q.end = pos_;
  return q;
}

namespace {

bool IsLookaround(const PatternNode& node) {
  return node.type == NodeType::kGroup &&
         (node.group_kind == GroupKind::kLookahead || node.group_kind == GroupKind::kNegLookahead ||
          node.group_kind == GroupKind::kLookbehind ||
          node.group_kind == GroupKind::kNegLookbehind);
}

// Wraps the target as the only child of a quantified node, spanning from the target's start to the
// quantifier's end; quantifying a quantified node nests them.
PatternNode Quantify(PatternNode target, const Quantifier& q) {
  PatternNode node(NodeType::kQuantified, target.start, q.end);
  node.min = q.min;
  node.max = q.max;
  node.lazy = q.lazy;
  node.possessive = q.possessive;
  node.quantifier_start = q.start;
  node.quantifier_end = q.end;
  node.children.push_back(std::move(target));
  return node;
}

}  // namespace

// Quoted characters go in as plain items, except the last one before \E, which goes through
// AddTerm so that a quantifier right after \E repeats it: \Qab\E+ repeats only b. Swift instead
// turns that quantifier into an error in place of the character.
void FamilyReader::AddQuotedChar(PatternNode atom) {
  if (!Ahead(u"\\E")) {
    PushItem(std::move(atom));
    return;
  }
  pos_ += 2;
  quoting_ = false;
  if (Is(Flavor::kSwift)) {
    const std::uint32_t save = pos_;
    std::optional<Quantifier> q = ReadQuantifier();
    if (q) {
      PushItem(tree::MakeError(q->start, q->end,
                               u"Quantifier '" + std::u16string(src_.substr(q->start, q->end - q->start)) +
                                   u"' must appear after expression"));
      return;
    }
    pos_ = save;
  }
  AddTerm(std::move(atom));
}

void FamilyReader::AddTerm(PatternNode atom) {
  const std::uint32_t atom_start = atom.start;
  // Perl: remembers where a two-character letter escape such as \d ends, for ReadAtom's check of a
  // '{' right after it.
  if (Is(Flavor::kPerl) && atom.end - atom.start == 2 && src_[atom.start] == '\\' &&
      IsAsciiLetter(src_[atom.start + 1])) {
    perl_letter_escape_end_ = atom.end;
  }
  // Under Rust's ASCII mode the atom may be swapped for an error before any quantifier is read.
  if (Is(Flavor::kRust) && modes_.ascii) atom = ApplyRustAscii(std::move(atom), false);

  const bool is_flags = atom.type == NodeType::kFlags;
  const bool is_anchor = atom.type == NodeType::kAnchor;
  // Tries a quantifier after ignored text; leaves the position as it was
  // when there is none.
  auto peek_quantifier = [&]() -> std::optional<Quantifier> {
    const std::uint32_t save = pos_;
    SkipIgnoredBeforeQuantifier();
    std::optional<Quantifier> q = ReadQuantifier();
    if (!q) pos_ = save;
    return q;
  };

  // ICU refuses to repeat a mode switch, a lookaround or any anchor other than ^ and $; the error
  // covers the atom and its quantifier.
  if (Is(Flavor::kIcu)) {
    const bool anchor = is_anchor && atom.anchor_kind != AnchorKind::kStart &&
                        atom.anchor_kind != AnchorKind::kEnd;
    if (anchor || is_flags || IsLookaround(atom)) {
      if (std::optional<Quantifier> q = peek_quantifier()) {
        const std::u16string what = is_flags ? u"a mode switch like (?i)"
                                    : anchor ? u"an anchor or boundary"
                                             : u"a lookaround";
        PushItem(tree::MakeError(atom_start, q->end, u"ICU can’t repeat " + what));
        return;
      }
    }
  }
  // Java lets a brace quantifier follow a mode switch; the brace is swallowed into the flags node
  // rather than applied.
  if (Is(Flavor::kJava) && is_flags && Peek() == '{') {
    if (std::optional<Quantifier> brace = ReadBrace(pos_)) {
      pos_ = brace->end;
      atom.end = pos_;
      PushItem(std::move(atom));
      return;
    }
  }
  // Swift refuses to repeat an anchor, a mode switch or a lookahead; lookbehinds are not in this
  // list.
  if (Is(Flavor::kSwift) &&
      (is_anchor || is_flags ||
       (atom.type == NodeType::kGroup && (atom.group_kind == GroupKind::kLookahead ||
                                          atom.group_kind == GroupKind::kNegLookahead)))) {
    if (std::optional<Quantifier> q = peek_quantifier()) {
      PushItem(tree::MakeError(atom_start, q->end, u"Expression is not quantifiable"));
      return;
    }
  }
  // PCRE2 lets (*ACCEPT) be repeated (a lazy one with a zero minimum is
  // useful); other verbs can't be, outside Perl.
  const bool repeatable_verb =
      atom.type == NodeType::kVerb && (Is(Flavor::kPerl) || (Is(Flavor::kPcre2) && atom.text == u"ACCEPT"));
  // These atoms take no quantifier, so one after them is read as an atom of its own, which
  // ReadAtom reports as having nothing to repeat.
  if (atom.type == NodeType::kComment || is_flags || atom.type == NodeType::kCallout ||
      (atom.type == NodeType::kVerb && !repeatable_verb)) {
    PushItem(std::move(atom));
    return;
  }

  std::optional<Quantifier> q = peek_quantifier();
  if (!q) {
    PushItem(std::move(atom));
    return;
  }
  // A quantifier with an error, such as Ruby's over-large bound, replaces the whole term with that
  // error.
  if (!q->error.empty()) {
    PushItem(tree::MakeError(atom_start, q->end, q->error));
    return;
  }
  // ReadQuantifier never reads a possessive + for .NET, so a + still waiting here is that
  // construct, and it is consumed into the error.
  if (Is(Flavor::kDotnet) && !q->lazy && Peek() == '+') {
    ++pos_;
    PushItem(tree::MakeError(
        atom_start, pos_,
        u".NET has no possessive quantifiers like a++; use an atomic group: (?>a+)"));
    return;
  }
  PatternNode node = Quantify(std::move(atom), *q);
  // Perl keeps a reversed range such as a{3,2} as written. It becomes an error if it is lazy or
  // possessive, or if another *, + or ? follows.
  if (Is(Flavor::kPerl) && q->max && q->min > *q->max) {
    if (q->lazy || q->possessive) {
      PushItem(tree::MakeError(atom_start, q->end, u"Quantifier follows nothing"));
      return;
    }
    if (Peek() == '*' || Peek() == '+' || Peek() == '?') {
      ++pos_;
      PushItem(tree::MakeError(atom_start, pos_, u"Quantifier follows nothing"));
      return;
    }
    PushItem(std::move(node));
    return;
  }
  // In Perl and ICU a second quantifier, as in a{2}{3}, is an error spanning both.
  if (Is(Flavor::kPerl) || Is(Flavor::kIcu)) {
    if (std::optional<Quantifier> second = peek_quantifier()) {
      PushItem(tree::MakeError(
          atom_start, second->end,
          Is(Flavor::kPerl) ? u"Nested quantifiers"
                            : u"ICU can’t repeat a repetition: put it in a group, as (?:a*)+"));
      return;
    }
  }
  // Rust and Ruby stack further quantifiers, so a{2}{3} becomes a quantified node inside another.
  // Only Ruby skips ignored text between them.
  if (Is(Flavor::kRust) || Is(Flavor::kRuby)) {
    for (;;) {
      const std::uint32_t save = pos_;
      if (Is(Flavor::kRuby)) SkipIgnoredBeforeQuantifier();
      std::optional<Quantifier> further = ReadQuantifier();
      if (!further) {
        pos_ = save;
        break;
      }
      if (!further->error.empty()) {
        PushItem(tree::MakeError(atom_start, further->end, further->error));
        return;
      }
      node = Quantify(std::move(node), *further);
    }
  }
  PushItem(std::move(node));
}

// Under Rust's (?-u), anything that could match a non-UTF-8 byte is replaced by an error over the
// node's span. in_class is true inside a class, where a plain letter beyond ASCII is also refused.
PatternNode FamilyReader::ApplyRustAscii(PatternNode node, bool in_class) {
  static constexpr std::u16string_view kPrefix =
      u"In (?-u:…) Rust refuses what could match a byte that isn’t UTF-8";
  const std::u16string p(kPrefix);
  auto refuse = [&](std::u16string message) {
    return tree::MakeError(node.start, node.end, std::move(message));
  };
  switch (node.type) {
    case NodeType::kDot:
      return refuse(p + u": . there means any byte");
    case NodeType::kShorthand:
      if (node.text == u"D" || node.text == u"W" || node.text == u"S") {
        return refuse(p + u": \\" + node.text + u" there takes any other byte");
      }
      return node;
    case NodeType::kClass:
      if (node.negated) return refuse(p + u": a negated class there takes any other byte");
      return node;
    case NodeType::kPosix:
      if (node.negated) return refuse(p + u": [:^" + node.text + u":] takes any other byte");
      return node;
    case NodeType::kProperty:
      return refuse(u"Rust allows no Unicode classes like \\p{…} in (?-u:…)");
    case NodeType::kChar: {
      // ASCII characters pass. A \x escape above 0x7F, e.g. \xFF, is refused, and the message
      // quotes its two hex digits from the source.
      if (node.text.empty() || node.text[0] < 0x80) return node;
      if (node.written == tree::Written::kHexEscape) {
        return refuse(p + u": \\x" + std::u16string(src_.substr(node.start + 2, 2)) +
                      u" there is a byte");
      }
      if (in_class && node.written == tree::Written::kPlain) {
        return refuse(u"Rust allows no letters beyond ASCII in a class in (?-u:…)");
      }
      return node;
    }
    default:
      return node;
  }
}

PatternNode FamilyReader::ReadAtom() {
  const std::uint32_t start = pos_;
  const int c = Peek();
  // Swift and PCRE2 look for a POSIX class written bare, outside brackets. A [: not followed by
  // letters and :] falls through to the normal reading.
  if ((Is(Flavor::kSwift) || Is(Flavor::kPcre2)) && Ahead(u"[:")) {
    std::size_t i = pos_ + 2;
    const bool negated = At(i) == '^';
    if (negated) ++i;
    const std::size_t name_start = i;
    while (IsAsciiLetter(At(i)) || At(i) == '_') ++i;
    if (i > name_start && AheadAt(i, u":]")) {
      pos_ = static_cast<std::uint32_t>(i + 2);
      if (Is(Flavor::kPcre2)) {
        return tree::MakeError(
            start, pos_,
            u"POSIX classes like [:alpha:] work only inside a class: [[:alpha:]]");
      }
      // In Swift a known name becomes a POSIX item and any other name a property, each wrapped in
      // a class: [:alpha:] gives a class holding posix alpha, while [:Greek:] gives one holding a
      // property.
      static constexpr std::u16string_view kNames[] = {
          u"alnum", u"alpha", u"ascii", u"blank", u"cntrl", u"digit", u"graph",
          u"lower", u"print", u"punct", u"space", u"upper", u"word",  u"xdigit"};
      const std::u16string name(src_.substr(name_start, i - name_start));
      PatternNode item(NodeType::kPosix, start, pos_);
      if (std::find(std::begin(kNames), std::end(kNames), name) == std::end(kNames)) {
        item.type = NodeType::kProperty;
      }
      item.text = name;
      item.negated = negated;
      PatternNode cls(NodeType::kClass, start, pos_);
      cls.children.push_back(std::move(item));
      return cls;
    }
  }
  switch (c) {
    case '[':
      return ReadClass();
    case '\\':
      return ReadEscape(false);
    case '.':
      ++pos_;
      return PatternNode(NodeType::kDot, start, pos_);
    case '^':
      ++pos_;
      return tree::MakeAnchor(start, pos_, AnchorKind::kStart);
    case '$':
      ++pos_;
      return tree::MakeAnchor(start, pos_, AnchorKind::kEnd);
    // A quantifier symbol reaching here follows nothing, since AddTerm reads those that follow an
    // atom.
    case '*':
    case '+':
    case '?':
      ++pos_;
      return tree::MakeError(start, pos_, u"Quantifier with nothing to repeat");
    default:
      break;
  }
  if (c == '{') {
    // A '{' reaches ReadAtom only when no quantifier was read from it. Perl takes it as a literal
    // brace unless it comes right after a letter escape. When case folding is off, or locale mode
    // is on, the two source characters before it are checked too.
    if (Is(Flavor::kPerl)) {
      const bool after_letter_escape = perl_letter_escape_end_ == start;
      const bool after_escape_text = (!modes_.ignore_case || modes_.locale) && start >= 2 &&
                                     src_[start - 2] == '\\' && IsAsciiLetter(src_[start - 1]);
      ++pos_;
      if (after_letter_escape || after_escape_text) {
        return tree::MakeError(start, pos_, u"Unescaped left brace in regex is illegal here");
      }
      return tree::MakeChar(start, pos_, '{');
    }
    // Elsewhere, a well-formed brace here has nothing to repeat. The error also takes in a lazy ?,
    // and in these four flavors a +.
    if (std::optional<Quantifier> brace = ReadBrace(pos_)) {
      pos_ = brace->end;
      const bool plus_too = Is(Flavor::kPython) || Is(Flavor::kPcre2) || Is(Flavor::kRuby) ||
                            Is(Flavor::kSwift);
      if (Peek() == '?' || (plus_too && Peek() == '+')) ++pos_;
      return tree::MakeError(start, pos_, u"Quantifier with nothing to repeat");
    }
    // Java and Rust refuse a '{' that starts no valid quantifier; other flavors read it as a
    // literal.
    if (Is(Flavor::kJava) || Is(Flavor::kRust)) {
      ++pos_;
      return tree::MakeError(start, pos_,
                             FlavorName() +
                                 u" reads “{” as the start of a quantifier like {2,3}: write "
                                 u"\\{ for the brace itself");
    }
  }
  // ICU refuses a bare '}'.
  if (c == '}' && Is(Flavor::kIcu)) {
    ++pos_;
    return tree::MakeError(start, pos_,
                           u"ICU takes “}” only to close a {2,3}: write \\} for the brace itself");
  }
  // With JavaScript's u or v flag, a lone {, } or ] is an error.
  if (Is(Flavor::kJavascript) && options_.unicode && (c == '{' || c == '}' || c == ']')) {
    ++pos_;
    std::u16string message = u"Unescaped “";
    message.push_back(static_cast<char16_t>(c));
    message += u"” is not allowed in unicode mode";
    return tree::MakeError(start, pos_, std::move(message));
  }
  // Anything else is one literal code point, with surrogate pairs joined.
  return ReadPlainChar();
}

// Builds a fresh reader for the pattern and reads it at once.
tree::ParsedPattern ReadFamily(std::u16string_view source, const FamilyOptions& options) {
  FamilyReader reader(source, options);
  return reader.Read();
}

}  // namespace qx::readers
