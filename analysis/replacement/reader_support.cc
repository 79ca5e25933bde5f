/*
 * Supports the flavor readers. TokenList collects tokens in template order, buffering consecutive
 * text pieces into one pending run that is flushed when another kind of token is added or the list
 * finishes, and asserts that each token starts where the last ended. The other functions look up
 * groups and decode, scan and format text.
 */
#include "analysis/replacement/reader_support.h"

#include <cassert>

#include "analysis/readers/family_state.h"
#include "base/utf16.h"

namespace qx::replacement {

// Consecutive calls grow one pending run: text at 0–2 then text at 2–3 becomes one token 0–3 once
// flushed.
void TokenList::AppendText(std::size_t start, std::size_t end, std::u16string_view value) {
  assert(start == pending_end_ && "a reader left a gap between tokens");
  if (!pending_) {
    pending_ = true;
    pending_start_ = start;
    pending_value_.clear();
  }
  pending_end_ = end;
  pending_value_ += value;
}

void TokenList::Flush() {
  if (!pending_) return;
  pending_ = false;
  ReplacementToken token;
  token.kind = TokenKind::kText;
  token.start = static_cast<std::uint32_t>(pending_start_);
  token.end = static_cast<std::uint32_t>(pending_end_);
  token.value = std::move(pending_value_);
  pending_value_.clear();
  tokens_.push_back(std::move(token));
}

// Flushing first keeps pending text ahead of this token; pending_end_ then records this token's
// end so the next append or add is checked against it.
ReplacementToken& TokenList::Add(TokenKind kind, std::size_t start, std::size_t end) {
  Flush();
  assert(start == pending_end_ && "a reader left a gap between tokens");
  ReplacementToken& token = tokens_.emplace_back();
  token.kind = kind;
  token.start = static_cast<std::uint32_t>(start);
  token.end = static_cast<std::uint32_t>(end);
  pending_end_ = end;
  return token;
}

ReplacementToken& TokenList::Escape(std::size_t start, std::size_t end, std::u16string value,
                                    std::u16string name) {
  ReplacementToken& token = Add(TokenKind::kEscape, start, end);
  token.value = std::move(value);
  token.name = std::move(name);
  return token;
}

ReplacementToken& TokenList::Invalid(std::size_t start, std::size_t end, std::u16string message) {
  ReplacementToken& token = Add(TokenKind::kInvalid, start, end);
  token.message = std::move(message);
  return token;
}

// A null group gives a missing token carrying the reference as written; otherwise the group entry
// is copied in.
ReplacementToken& TokenList::GroupOrMissing(std::size_t start, std::size_t end,
                                            const tree::GroupEntry* group, bool by_name,
                                            std::u16string_view ref) {
  if (group == nullptr) {
    ReplacementToken& token = Add(TokenKind::kMissing, start, end);
    token.ref = std::u16string(ref);
    return token;
  }
  ReplacementToken& token = Add(TokenKind::kGroup, start, end);
  token.group = *group;
  token.by_name = by_name;
  return token;
}

std::vector<ReplacementToken> TokenList::Finish() {
  Flush();
  return std::move(tokens_);
}

const tree::GroupEntry* GroupByNumber(const Groups& groups, std::int64_t number) {
  for (const tree::GroupEntry& group : groups) {
    if (group.number == number) return &group;
  }
  return nullptr;
}

const tree::GroupEntry* GroupByName(const Groups& groups, std::u16string_view name) {
  for (const tree::GroupEntry& group : groups) {
    if (group.name && *group.name == name) return &group;
  }
  return nullptr;
}

// Differs from GroupByName only when names repeat: with groups 1 and 3 both named a, this gives 3
// where GroupByName gives 1.
const tree::GroupEntry* LastGroupByName(const Groups& groups, std::u16string_view name) {
  const tree::GroupEntry* last = nullptr;
  for (const tree::GroupEntry& group : groups) {
    if (group.name && *group.name == name) last = &group;
  }
  return last;
}

bool HasNamedGroups(const Groups& groups) {
  for (const tree::GroupEntry& group : groups) {
    if (group.name) return true;
  }
  return false;
}

// Answers the highest group number, not the count of entries; an empty list gives 0.
std::int64_t GroupCount(const Groups& groups) {
  std::int64_t highest = 0;
  for (const tree::GroupEntry& group : groups) highest = std::max(highest, group.number);
  return highest;
}

// For the pair D83D DE00 this gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600 in two units; a lone
// surrogate comes back as itself in one unit.
char32_t CodePointAt(std::u16string_view text, std::size_t at, std::size_t* units) {
  const char32_t c = text[at];
  if (IsHighSurrogate(c) && at + 1 < text.size() && IsLowSurrogate(text[at + 1])) {
    *units = 2;
    return 0x10000 + ((c - 0xD800) << 10) + (text[at + 1] - 0xDC00);
  }
  *units = 1;
  return c;
}

bool IsNameStart(char32_t c) { return readers::IsWordStart(c); }
bool IsNameChar(char32_t c) { return readers::IsWordChar(c); }

// Walks by code points, so a name character outside the BMP advances two units; if the first
// cannot start a name, the result is `at`.
std::size_t NameEnd(std::u16string_view text, std::size_t at) {
  std::size_t i = at;
  bool first = true;
  while (i < text.size()) {
    std::size_t units = 1;
    const char32_t c = CodePointAt(text, i, &units);
    if (first ? !IsNameStart(c) : !IsNameChar(c)) break;
    first = false;
    i += units;
  }
  return i;
}

// Expects ASCII digits only: “12” gives 1, then 12. The value saturates at 2^40, and being below
// that before each multiply keeps value * 10 far from overflow.
std::int64_t DecimalValue(std::u16string_view digits) {
  // Far above any group number, yet clear of overflow.
  constexpr std::int64_t kCeiling = std::int64_t{1} << 40;
  std::int64_t value = 0;
  for (char16_t c : digits) {
    value = value * 10 + (c - u'0');
    if (value >= kCeiling) return kCeiling;
  }
  return value;
}

// Upper-case hex padded to four digits: 0xE9 gives “character U+00E9”, 0x1F600 gives “character
// U+1F600”, zero gives “0000”.
std::u16string CharacterName(char32_t code_point) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string hex;
  do {
    hex.insert(hex.begin(), kDigits[code_point & 0xF]);
    code_point >>= 4;
  } while (code_point != 0);
  while (hex.size() < 4) hex.insert(hex.begin(), u'0');
  return u"character U+" + hex;
}

std::u16string CodePointText(char32_t code_point) {
  std::u16string out;
  AppendUtf16(out, code_point);
  return out;
}

std::u16string Quoted(std::u16string_view text) { return u"“" + std::u16string(text) + u"”"; }

}  // namespace qx::replacement
