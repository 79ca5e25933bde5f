// The Perl-like family reader: everything that starts with `(` — groups and
// their kinds, mode switches, verbs, callouts, comments, recursion and
// conditions — and the close of a group.
//
// At a `(` the reader first asks whether the flavor refuses the opening. A
// refused group is still read to its end, the PCRE2 way, so that its extent
// and the numbers of the groups inside it are right; only then does the whole
// become one error.

#include <algorithm>

#include "analysis/readers/family_state.h"
#include "base/utf16.h"

namespace qx::readers {
namespace {

// Reads every construct that begins at a `(` and either returns a finished node for it or opens a
// frame that stays open until CloseGroup meets its `)` or the end of input. OpenGroup is the entry
// point: it asks GroupRefusal, and when the flavor refuses the opening it switches flavor_ to
// PCRE2 for the read. It then tries ReadSpecialOpening for one-piece constructs, and otherwise
// calls ReadGroupKind, which hands `(?(` to ReadConditional. All of these share pos_, modes_,
// flavor_, group_count_, groups_ and names_. Each Frame saves modes_, flavor_ and the group count
// when it opens, and CloseGroup restores them, applies any refusal and hands the finished group to
// the parent frame.
struct LongName {
  std::u16string_view name;
  GroupKind kind;
};

// Maps each `(*name:` spelling to a group kind. Several spellings share one kind, so the
// non-atomic and atomic script-run forms end up as the same kind in the tree; ReadSpecialOpening
// also checks this table so that `(*pla:` is not reported as an unknown verb.
constexpr LongName kLongNames[] = {
    {u"pla", GroupKind::kLookahead},
    {u"positive_lookahead", GroupKind::kLookahead},
    {u"nla", GroupKind::kNegLookahead},
    {u"negative_lookahead", GroupKind::kNegLookahead},
    {u"plb", GroupKind::kLookbehind},
    {u"positive_lookbehind", GroupKind::kLookbehind},
    {u"nlb", GroupKind::kNegLookbehind},
    {u"negative_lookbehind", GroupKind::kNegLookbehind},
    {u"napla", GroupKind::kLookahead},
    {u"non_atomic_positive_lookahead", GroupKind::kLookahead},
    {u"naplb", GroupKind::kLookbehind},
    {u"non_atomic_positive_lookbehind", GroupKind::kLookbehind},
    {u"atomic", GroupKind::kAtomic},
    {u"sr", GroupKind::kScriptRun},
    {u"script_run", GroupKind::kScriptRun},
    {u"asr", GroupKind::kScriptRun},
    {u"atomic_script_run", GroupKind::kScriptRun},
};

// Linear, exact and case-sensitive search; returns a pointer into the static table, or nullptr
// when the name is not listed.
const LongName* FindLongName(std::u16string_view name) {
  for (const LongName& entry : kLongNames) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

// Names that count as a setting only when written bare, as `(*NAME)` with no `:` argument.
constexpr std::u16string_view kSettings[] = {
    u"UTF",           u"UCP",           u"NOTEMPTY",    u"NOTEMPTY_ATSTART",
    u"NO_AUTO_POSSESS", u"NO_DOTSTAR_ANCHOR", u"NO_JIT", u"NO_START_OPT",
    u"CR",            u"LF",            u"CRLF",        u"ANYCRLF",
    u"ANY",           u"NUL",           u"BSR_ANYCRLF", u"BSR_UNICODE",
    u"CASELESS_RESTRICT", u"TURKISH_CASING"};
// Prefixes of the settings that take a decimal value right after the `=`.
constexpr std::u16string_view kLimitSettings[] = {u"LIMIT_MATCH=", u"LIMIT_DEPTH=", u"LIMIT_HEAP=",
                                                  u"LIMIT_RECURSION="};

// For example, `LIMIT_MATCH=100` is a setting, `LIMIT_MATCH=` alone is not because the size test
// needs at least one character after the prefix, and `LIMIT_MATCH=1x` fails the digit test.
bool IsSetting(std::u16string_view name) {
  for (std::u16string_view s : kSettings) {
    if (s == name) return true;
  }
  for (std::u16string_view s : kLimitSettings) {
    if (name.starts_with(s) && name.size() > s.size() &&
        std::all_of(name.begin() + s.size(), name.end(),
                    [](char16_t c) { return IsAsciiDigit(c); })) {
      return true;
    }
  }
  return false;
}

// The empty entry makes `(*:arg)`, whose name is empty, a verb, which ReadSpecialOpening records
// as MARK; `F` is recorded as FAIL.
constexpr std::u16string_view kVerbs[] = {u"ACCEPT", u"FAIL", u"F",    u"COMMIT",
                                          u"PRUNE",  u"SKIP", u"THEN", u"MARK", u""};

bool IsVerbName(std::u16string_view name) {
  return std::find(std::begin(kVerbs), std::end(kVerbs), name) != std::end(kVerbs);
}


// A mode text that is a `-` alone, in `(?-)` or `(?-:…)`, changes nothing, and
// these flavors' engines take it so (Perl's `(?-)` is read on its own path).
bool ReadsLoneDash(Flavor f) {
  return f == Flavor::kPcre2 || f == Flavor::kPerl || f == Flavor::kRuby || f == Flavor::kDotnet ||
         f == Flavor::kIcu || f == Flavor::kJava;
}

}  // namespace

// Scans from `at` and stops at the end, at `close`, at `)` or at `(`, so a name can never run into
// another group; it fails unless the stop is `close`. For example, in `(?<ab>x` with `at` on `a`
// and `close` `>`, name is "ab" and after points at `x`. An immediate close gives an empty name,
// which callers check.
bool FamilyReader::ReadName(std::size_t at, char16_t close, std::u16string* name,
                            std::size_t* after) const {
  std::size_t i = at;
  while (At(i) != kEnd && At(i) != close && At(i) != ')' && At(i) != '(') ++i;
  if (At(i) != close) return false;
  *name = std::u16string(src_.substr(at, i - at));
  *after = i + 1;
  return true;
}

// Takes optional sign and digits. A bare number is absolute; `-n` counts back over the groups
// opened so far and `+n` forward, allowed only when `forward` is true. With group_count_ 3: "-1"
// gives 3, "-3" gives 1, "+2" gives 5, and "-4" gives 0, which is below the minimum of 1 for
// relative forms and so yields nullopt.
std::optional<std::int64_t> FamilyReader::ResolveReference(std::u16string_view text, bool forward,
                                                           std::int64_t minimum) const {
  if (text.empty()) return std::nullopt;
  const char16_t sign = text[0];
  std::u16string_view digits = (sign == '+' || sign == '-') ? text.substr(1) : text;
  if (digits.empty() ||
      !std::all_of(digits.begin(), digits.end(), [](char16_t c) { return IsAsciiDigit(c); })) {
    return std::nullopt;
  }
  std::int64_t n = 0;
  for (char16_t c : digits) {
    // Digits stop adding once n reaches 10^12, so an overlong number saturates instead of
    // overflowing int64.
    if (n < 1'000'000'000'000) n = n * 10 + (c - '0');
  }
  std::int64_t result = n;
  if (sign == '-') result = group_count_ + 1 - n;
  if (sign == '+') {
    if (!forward) return std::nullopt;
    result = group_count_ + n;
  }
  // A relative reference names a group, never the whole pattern.
  if (sign == '-' || sign == '+') minimum = std::max<std::int64_t>(minimum, 1);
  if (result < minimum) return std::nullopt;
  return result;
}

// Gives the group the next number and keeps groups_ at one sorted entry per number.
void FamilyReader::TakeGroupNumber(PatternNode& group) {
  ++group_count_;
  group.number = group_count_;
  // Numbers only repeat after a branch reset set the count back.
  if (groups_.empty() || groups_.back().number < group_count_) {
    groups_.push_back({group_count_, group.name});
    return;
  }
  // The list is in number order (numbers are only ever appended rising).
  auto entry = std::lower_bound(groups_.begin(), groups_.end(), group_count_,
                                [](const tree::GroupEntry& e, std::int64_t n) { return e.number < n; });
  // A number reused in another branch of a branch reset keeps its entry; a name fills an entry
  // that had none, but an existing name is never replaced.
  if (entry != groups_.end() && entry->number == group_count_) {
    if (!entry->name && group.name) entry->name = group.name;
    return;
  }
  // A number below the highest that has no entry yet is inserted at its sorted place.
  groups_.insert(entry, {group_count_, group.name});
}

// Replaces the node whole, so only its start and end carry over into the error; everything read
// inside it is discarded.
void FamilyReader::Refuse(PatternNode& node, std::u16string message) {
  node = tree::MakeError(node.start, node.end, std::move(message));
}

// Reads constructs that are complete in one piece: verbs, settings, comments, mode switches,
// recursion, named backreferences and callouts. On a match it moves pos_ past the construct
// through `finish` and returns the node; on nullopt it leaves pos_ alone so the caller reads a
// group. `start` is the `(`, and `at` the character after it.
std::optional<PatternNode> FamilyReader::ReadSpecialOpening(std::uint32_t start) {
  const std::size_t at = start + 1;
  auto ahead = [&](std::u16string_view text) { return AheadAt(at, text); };
  auto finish = [&](PatternNode node, std::size_t end) {
    pos_ = static_cast<std::uint32_t>(end);
    node.end = pos_;
    return node;
  };
  const bool ruby = Is(Flavor::kRuby);
  const bool python = Is(Flavor::kPython);

  // `(*` + name + optional `:` argument + `)`: settings, verbs, unknown verbs.
  std::u16string star_name;
  std::optional<std::u16string> star_arg;
  std::size_t star_end = 0;
  bool star_closed = false;
  bool star_colon = false;
  // Name characters include `=`, so `(*LIMIT_MATCH=5)` reads as one name. After a `:` the argument
  // runs to the next `)`. For example, `(*MARK:x)` gives name MARK, argument "x" and star_end just
  // past `)`; with no `)`, star_end stops right after the colon.
  if (ahead(u"*")) {
    std::size_t i = at + 1;
    while (IsAsciiLetter(At(i)) || IsAsciiDigit(At(i)) || At(i) == '_' || At(i) == '=') ++i;
    star_name = std::u16string(src_.substr(at + 1, i - at - 1));
    if (At(i) == ':') {
      star_colon = true;
      std::size_t j = i + 1;
      while (At(j) != kEnd && At(j) != ')') ++j;
      star_arg = std::u16string(src_.substr(i + 1, j - i - 1));
      if (At(j) == ')') {
        star_closed = true;
        star_end = j + 1;
      } else {
        star_end = i + 1;
      }
    } else if (At(i) == ')') {
      star_closed = true;
      star_end = i + 1;
    } else {
      star_end = i;
    }
  }

  // Perl's own refusals come first, in Perl's wording. `(*)` is an unknown verb '', `(*MARK)`
  // lacks its argument, and any other non-verb name is reported up to its `=`, so
  // `(*LIMIT_MATCH=5)` is reported as 'LIMIT_MATCH'.
  if (Is(Flavor::kPerl)) {
    if (ahead(u"*") && star_closed && !star_colon) {
      if (star_name.empty()) {
        return finish(tree::MakeError(start, 0, u"Unknown verb pattern ''"), star_end);
      }
      if (star_name == u"MARK") {
        return finish(tree::MakeError(start, 0, u"Verb pattern 'MARK' has a mandatory argument"),
                      star_end);
      }
      if (!IsVerbName(star_name)) {
        std::u16string name = star_name.substr(0, star_name.find(u'='));
        return finish(tree::MakeError(start, 0, u"Unknown '(*...)' construct '" + name + u"'"),
                      star_end);
      }
    }
    // `(*:)` and `(*MARK:)` have an empty argument where one is required.
    if (ahead(u"*") && star_closed && star_colon && star_arg->empty() &&
        (star_name.empty() || star_name == u"MARK")) {
      return finish(tree::MakeError(start, 0, u"Verb pattern '" + star_name +
                                                  u"' has a mandatory argument"),
                    star_end);
    }
    // Callouts are not read in Perl; the error covers only `(?C`, so the rest is read as pattern
    // text.
    if (ahead(u"?C")) {
      return finish(tree::MakeError(start, 0, u"Sequence (?C...) not recognized"), at + 2);
    }
    for (std::u16string_view seq : {std::u16string_view(u"?J"), std::u16string_view(u"?U"),
                                    std::u16string_view(u"?*"), std::u16string_view(u"?<*")}) {
      if (ahead(seq)) {
        return finish(tree::MakeError(start, 0, u"Sequence (" + std::u16string(seq) +
                                                    u"...) not recognized"),
                      at + seq.size());
      }
    }
    // Perl mode switches: PerlModeRefusal may refuse the text. Otherwise `(?)`, `(?-)` and texts
    // ending in `-`, like `(?i-)`, are taken as flags here, because the general rule below needs a
    // non-empty text and may refuse a lone dash. Other texts fall through to it.
    if (At(at) == '?') {
      bool any = false;
      const std::size_t len = MatchModeText(at + 1, &any);
      const int after = At(at + 1 + len);
      if (after == ')' || after == ':') {
        const std::u16string_view text = src_.substr(at + 1, len);
        if (std::optional<std::u16string> refusal = PerlModeRefusal(text)) {
          return finish(tree::MakeError(start, 0, *refusal), at + 1 + len + 1);
        }
        if (after == ')' && (text.empty() || text == u"-" || text.back() == '-')) {
          PatternNode flags(NodeType::kFlags, start, 0);
          flags.text = std::u16string(text);
          ApplyModeText(text);
          return finish(std::move(flags), at + len + 2);
        }
      }
    }
  }

  // A bare setting is kept only in a leading run: the pattern has only its top frame, no
  // alternative has closed, and every item so far is a setting verb, each starting where the
  // previous one ended, from offset 0. root_settings_checked_ remembers how many leading items
  // were already checked, so each one is checked once. For example, `(*UTF)(*UCP)` is kept, but
  // `a(*UTF)` is an error.
  if (!ruby && !python && ahead(u"*") && star_closed) {
    if (IsSetting(star_name) && !star_colon) {
      bool leading = frames_.size() == 1 && frames_[0].alternatives.empty();
      if (leading) {
        const std::vector<PatternNode>& items = frames_[0].items;
        while (root_settings_checked_ < items.size() &&
               items[root_settings_checked_].type == NodeType::kVerb &&
               IsSetting(items[root_settings_checked_].text)) {
          ++root_settings_checked_;
        }
        leading = root_settings_checked_ == items.size() &&
                  (items.empty() ? start == 0 : items.back().end == start);
      }
      if (leading) {
        PatternNode verb(NodeType::kVerb, start, 0);
        verb.text = star_name;
        return finish(std::move(verb), star_end);
      }
      return finish(tree::MakeError(start, 0, u"(*" + star_name +
                                                  u") works only at the very start of the pattern"),
                    star_end);
    }
    // The verb text is normalized: F becomes FAIL, and the empty name becomes MARK. The argument
    // is kept as read, and it is nullopt when there was no colon.
    if (IsVerbName(star_name)) {
      PatternNode verb(NodeType::kVerb, start, 0);
      verb.text = star_name == u"F" ? u"FAIL" : star_name.empty() ? u"MARK" : star_name;
      verb.arg = star_arg;
      return finish(std::move(verb), star_end);
    }
  }
  // Any other named `(*…` that is closed or has a colon is an unknown verb, except a long group
  // name followed by a colon, which ReadGroupKind opens as a group. With a colon, the error covers
  // the opening only up to and including the `:`.
  if (!ruby && !python && ahead(u"*") && !star_name.empty() &&
      (star_closed || star_colon) && !(star_colon && FindLongName(star_name))) {
    if (!star_colon) {
      return finish(tree::MakeError(start, 0, u"Unknown verb (*" + star_name + u")"), star_end);
    }
    const std::size_t colon_end = at + 1 + star_name.size() + 1;
    return finish(tree::MakeError(start, 0, u"Unknown verb (*" + star_name + u":…"), colon_end);
  }

  // A comment ends at the first `)`, with no escape. An unclosed comment takes the rest of the
  // pattern. The stored text is trimmed of whitespace at both ends.
  if (ahead(u"?#")) {
    const std::size_t close = src_.find(u')', at);
    if (close == std::u16string_view::npos) {
      return finish(tree::MakeError(start, 0, u"Missing “)” to close this comment"), src_.size());
    }
    PatternNode comment(NodeType::kComment, start, 0);
    std::u16string_view text = src_.substr(at + 2, close - at - 2);
    while (!text.empty() && IsWhitespace(text.front(), true)) text.remove_prefix(1);
    while (!text.empty() && IsWhitespace(text.back(), true)) text.remove_suffix(1);
    comment.text = std::u16string(text);
    return finish(std::move(comment), close + 1);
  }
  // A general mode switch. `len > 0` keeps `(?)` out, and a lone `-` passes only in flavors that
  // read it. ApplyModeText changes modes_ until the enclosing frame closes and CloseGroup restores
  // its saved modes.
  if (At(at) == '?') {
    bool any = false;
    const std::size_t len = MatchModeText(at + 1, &any);
    const std::u16string_view text = src_.substr(at + 1, len);
    if (At(at + 1 + len) == ')' && len > 0 && (text != u"-" || ReadsLoneDash(flavor_))) {
      PatternNode flags(NodeType::kFlags, start, 0);
      flags.text = std::u16string(text);
      ApplyModeText(text);
      return finish(std::move(flags), at + len + 2);
    }
  }
  // Ruby reads none of the forms below here; ReadGroupKind decides what they are.
  if (ruby) return std::nullopt;

  // Recursion: (?R) (?N) (?+N) (?-N)
  if (At(at) == '?') {
    std::size_t i = at + 1;
    if (At(i) == 'R' && At(i + 1) == ')') {
      PatternNode node(NodeType::kRecursion, start, 0);
      node.number = 0;
      return finish(std::move(node), i + 2);
    }
    const std::size_t sign_at = i;
    if (At(i) == '+' || At(i) == '-') ++i;
    if (IsAsciiDigit(At(i))) {
      while (IsAsciiDigit(At(i))) ++i;
      if (At(i) == ')') {
        const std::u16string_view text = src_.substr(sign_at, i - sign_at);
        const bool relative = text[0] == '+' || text[0] == '-';
        // Perl keeps a relative call as a signed offset with number 0, for example `(?-2)` gives
        // relative -2. The digits were already checked, so the dereference always has a value.
        if (Is(Flavor::kPerl) && relative) {
          PatternNode node(NodeType::kRecursion, start, 0);
          node.number = 0;
          node.written = text[0] == '-' ? tree::Written::kRelativeNegative : tree::Written::kRelative;
          node.relative = *ResolveReference(text.substr(1), false, 0) * (text[0] == '-' ? -1 : 1);
          return finish(std::move(node), i + 1);
        }
        // Other flavors resolve to an absolute number. With two groups open, `(?-1)` gives 2 and
        // `(?+1)` gives 3, while `(?-3)` resolves to 0, which is below the minimum of 1 for
        // relative forms, and becomes an error.
        std::optional<std::int64_t> number = ResolveReference(text, true, 0);
        if (!number) {
          return finish(tree::MakeError(start, 0, u"Reference to a group before the first one"),
                        i + 1);
        }
        PatternNode node(NodeType::kRecursion, start, 0);
        node.number = *number;
        return finish(std::move(node), i + 1);
      }
    }
  }
  // Recursion by name, `(?&name)` or `(?P>name)`. The name is not checked here, and a name that
  // fails to read falls through to the later forms.
  if (ahead(u"?&") || ahead(u"?P>")) {
    const std::size_t name_at = at + (ahead(u"?&") ? 2 : 3);
    std::u16string name;
    std::size_t after = 0;
    if (ReadName(name_at, ')', &name, &after)) {
      PatternNode node(NodeType::kRecursion, start, 0);
      node.name = name;
      return finish(std::move(node), after);
    }
  }
  if (ahead(u"?P=")) {
    std::u16string name;
    std::size_t after = 0;
    if (ReadName(at + 3, ')', &name, &after)) {
      PatternNode node(NodeType::kBackref, start, 0);
      node.name = name;
      return finish(std::move(node), after);
    }
  }
  // Callouts: `(?C)`, `(?Cn)`, or a string opened by one of the listed delimiters, where `{`
  // closes with `}`. Inside, a doubled closing delimiter stands for the delimiter itself, except
  // for braces, so `(?C'a''b')` reads as one string. The stored text is everything between `?C`
  // and `)`.
  if (ahead(u"?C")) {
    std::size_t i = at + 2;
    bool ok = false;
    if (At(i) == ')') {
      ok = true;
    } else if (IsAsciiDigit(At(i))) {
      while (IsAsciiDigit(At(i))) ++i;
      ok = At(i) == ')';
    } else if (At(i) != kEnd) {
      const char16_t open = static_cast<char16_t>(At(i));
      const char16_t close = open == '{' ? u'}' : open;
      if (std::u16string_view(u"\"'`^%#${").find(open) != std::u16string_view::npos) {
        ++i;
        for (;;) {
          if (At(i) == kEnd) break;
          if (At(i) == close) {
            if (At(i + 1) == close && close != '}') {
              i += 2;
              continue;
            }
            ++i;
            ok = At(i) == ')';
            break;
          }
          ++i;
        }
      }
    }
    if (ok) {
      PatternNode node(NodeType::kCallout, start, 0);
      node.text = std::u16string(src_.substr(at + 2, i - at - 2));
      return finish(std::move(node), i + 1);
    }
  }
  return std::nullopt;
}

// Called with pos_ on a `(`; it either adds a finished term or leaves a new frame on top.
void FamilyReader::OpenGroup() {
  const std::uint32_t start = pos_;
  const Flavor outer = flavor_;
  std::optional<std::u16string> refusal = GroupRefusal();

  // Python refuses a global mode group for its place alone.
  if (refusal && Is(Flavor::kPython) && refusal->starts_with(u"Global flags")) {
    const std::size_t close = src_.find(u')', start);
    pos_ = static_cast<std::uint32_t>(close + 1);
    AddTerm(tree::MakeError(start, pos_, *refusal));
    return;
  }
  // A refused opening is read with PCRE2's rules so that its extent and inner group numbers come
  // out right. flavor_ goes back to `outer` on every path: at once for one-piece nodes, and
  // through the frame's saved_flavor for groups.
  if (refusal) flavor_ = Flavor::kPcre2;

  // Python skips the one-piece forms when the group opens with `(*`.
  const bool specials = Pcre() && !(Is(Flavor::kPython) && AheadAt(start + 1, u"*"));
  if (specials) {
    if (std::optional<PatternNode> node = ReadSpecialOpening(start)) {
      flavor_ = outer;
      if (refusal) Refuse(*node, *refusal);
      AddTerm(std::move(*node));
      return;
    }
  }
  const std::size_t depth = frames_.size();
  std::optional<PatternNode> node;
  // Ruby's absent group, `(?~`, is not a PCRE2 form, so here it is opened by hand with its body
  // after the three-character opening.
  if (refusal && AheadAt(start + 1, u"?~")) {
    // Ruby's absent group, refused elsewhere: PCRE2 has no such group, so
    // it is read as one here to find its end.
    PatternNode group(NodeType::kGroup, start, start);
    group.group_kind = GroupKind::kAbsent;
    PushFrame(std::move(group), start + 3);
  } else {
    node = ReadGroupKind(start);
  }
  // A new frame means a group opened. PushFrame saved the temporary PCRE2 flavor, so the outer
  // flavor is put in its place, and the refusal waits for CloseGroup, after the body has been
  // read.
  if (frames_.size() > depth) {
    frames_[depth].saved_flavor = outer;
    if (refusal) frames_[depth].refusal = refusal;
    return;
  }
  flavor_ = outer;
  if (node) {
    if (refusal) Refuse(*node, *refusal);
    AddTerm(std::move(*node));
  }
}

// Snapshots modes_, flavor_ and the group count, which branch resets and CloseGroup use, and moves
// pos_ to the body. Callers apply a group's mode text only after this call, so the saved modes are
// the outer ones.
void FamilyReader::PushFrame(PatternNode group, std::uint32_t body_start) {
  Frame frame;
  frame.group = std::move(group);
  frame.body_start = body_start;
  frame.sequence_start = body_start;
  frame.saved_modes = modes_;
  frame.saved_flavor = flavor_;
  frame.count_at_start = group_count_;
  frame.highest_count = group_count_;
  pos_ = body_start;
  frames_.push_back(std::move(frame));
}

// Returns nullopt when it opened a frame, or a finished error node with pos_ already set when the
// opening is no group the flavor knows.
std::optional<PatternNode> FamilyReader::ReadGroupKind(std::uint32_t start) {
  const std::size_t at = start + 1;
  auto ahead = [&](std::u16string_view text) { return AheadAt(at, text); };
  auto open = [&](GroupKind kind, std::size_t body_start) {
    PatternNode group(NodeType::kGroup, start, start);
    group.group_kind = kind;
    PushFrame(std::move(group), static_cast<std::uint32_t>(body_start));
    return std::nullopt;
  };
  // A named group: the name rule, duplicates, the number.
  auto open_named = [&](std::u16string name, std::size_t body_start) -> std::optional<PatternNode> {
    PatternNode group(NodeType::kGroup, start, start);
    group.group_kind = GroupKind::kNamed;
    group.name = name;
    std::optional<std::u16string> refusal;
    if (name.empty()) {
      refusal = u"Group name missing";
    } else if (!Is(Flavor::kJavascript) && !IsValidName(name)) {
      refusal = u"“" + name +
                u"” isn’t a valid group name: use letters, digits and _, not starting with a digit";
    } else if ((Is(Flavor::kPython) || GoLike() || JavaLike() || Is(Flavor::kSwift)) &&
               names_.contains(name)) {
      refusal = u"The name “" + name + u"” is already used by another group";
    }
    names_.insert(name);
    TakeGroupNumber(group);
    PushFrame(std::move(group), static_cast<std::uint32_t>(body_start));
    if (refusal) frames_.back().refusal = refusal;
    return std::nullopt;
  };
  // Leaves pos_ just past the `?`, so what follows is read as ordinary pattern text.
  auto unknown = [&]() {
    pos_ = static_cast<std::uint32_t>(at + 1);
    return tree::MakeError(start, pos_, u"Unknown group type");
  };
  const bool ruby = Is(Flavor::kRuby);
  const bool pcre = Pcre();

  // Plain `(`, or `(*` where Pcre() is false: a capture, or a non-capturing group under
  // no_auto_capture.
  if (At(at) != '?' && !(pcre && At(at) == '*')) {
    PatternNode group(NodeType::kGroup, start, start);
    if (modes_.no_auto_capture) {
      group.group_kind = GroupKind::kNoncapture;
    } else {
      group.group_kind = GroupKind::kCapture;
      TakeGroupNumber(group);
    }
    PushFrame(std::move(group), static_cast<std::uint32_t>(at));
    return std::nullopt;
  }
  // Ruby has absent groups and `<name>` or `'name'` groups. Openings in this list, and numbered
  // calls like `(?1)` or `(?-1)`, are unknown group types in Ruby.
  if (ruby) {
    if (ahead(u"?~")) return open(GroupKind::kAbsent, at + 2);
    if ((ahead(u"?<") && !ahead(u"?<=") && !ahead(u"?<!")) || ahead(u"?'")) {
      std::u16string name;
      std::size_t after = 0;
      if (ReadName(at + 2, ahead(u"?<") ? '>' : '\'', &name, &after)) {
        return open_named(std::move(name), after);
      }
    }
    static constexpr std::u16string_view kUnknown[] = {u"?|", u"?*", u"?<*", u"?P", u"?&",
                                                       u"?R)", u"?C"};
    for (std::u16string_view text : kUnknown) {
      if (ahead(text)) return unknown();
    }
    std::size_t i = at + 1;
    if (At(i) == '+' || At(i) == '-') ++i;
    if (IsAsciiDigit(At(i))) {
      while (IsAsciiDigit(At(i))) ++i;
      if (At(i) == ')') return unknown();
    }
  }
  // Long group names such as `(*pla:`, which allow only letters and `_` before the colon.
  if (pcre && !ruby && !Is(Flavor::kPython) && At(at) == '*') {
    std::size_t i = at + 1;
    while (IsAsciiLetter(At(i)) || At(i) == '_') ++i;
    if (At(i) == ':') {
      if (const LongName* name = FindLongName(src_.substr(at + 1, i - at - 1))) {
        return open(name->kind, i + 1);
      }
    }
  }
  if (At(at) == '*') {
    // Not a verb, setting or long group name: a capture whose body starts at `*`.
    PatternNode group(NodeType::kGroup, start, start);
    group.group_kind = modes_.no_auto_capture ? GroupKind::kNoncapture : GroupKind::kCapture;
    if (group.group_kind == GroupKind::kCapture) TakeGroupNumber(group);
    PushFrame(std::move(group), static_cast<std::uint32_t>(at));
    return std::nullopt;
  }
  // PCRE-family forms. `(?*` and `(?<*` are non-atomic lookarounds, kept as the plain lookahead
  // and lookbehind kinds.
  if (pcre) {
    if (ahead(u"?>")) return open(GroupKind::kAtomic, at + 2);
    if (ahead(u"?|")) {
      // `open` has just pushed the frame, so the flag goes on the new top frame, and CloseGroup
      // lets the count continue from the highest any branch reached.
      open(GroupKind::kBranchReset, at + 2);
      frames_.back().branch_reset = true;
      return std::nullopt;
    }
    if (ahead(u"?*")) return open(GroupKind::kLookahead, at + 2);
    if (ahead(u"?<*")) return open(GroupKind::kLookbehind, at + 3);
    if (ahead(u"?(")) return ReadConditional(start);
  }
  // .NET balancing groups, `(?<a-b>`. The part after the dash must be digits or a valid name, or
  // the group is refused, though its body is still read. An empty part before the dash, as in
  // `(?<-b>`, takes no number and no name.
  if (Is(Flavor::kDotnet) && (ahead(u"?<") || ahead(u"?'")) && !ahead(u"?<=") &&
      !ahead(u"?<!")) {
    std::u16string text;
    std::size_t after = 0;
    if (ReadName(at + 2, ahead(u"?<") ? '>' : '\'', &text, &after)) {
      const std::size_t dash = text.find(u'-');
      if (dash != std::u16string::npos) {
        std::u16string name = text.substr(0, dash);
        std::u16string other = text.substr(dash + 1);
        PatternNode group(NodeType::kGroup, start, start);
        group.group_kind = GroupKind::kBalancing;
        group.arg = other;
        const bool number = !other.empty() && std::all_of(other.begin(), other.end(), [](char16_t c) {
          return IsAsciiDigit(c);
        });
        std::optional<std::u16string> refusal;
        if (!number && !IsValidName(other)) {
          refusal = u"“" + other + u"” isn’t a group to balance against";
        }
        if (!name.empty()) {
          group.name = name;
          names_.insert(name);
          TakeGroupNumber(group);
        }
        PushFrame(std::move(group), static_cast<std::uint32_t>(after));
        if (refusal) frames_.back().refusal = refusal;
        return std::nullopt;
      }
    }
  }
  // Named groups in `(?<n>`, `(?P<n>` and `(?'n'` form; a name that fails to read falls through.
  if (pcre && ((ahead(u"?<") && !ahead(u"?<=") && !ahead(u"?<!")) || ahead(u"?P<") ||
               ahead(u"?'"))) {
    const std::size_t name_at = at + (ahead(u"?P<") ? 3 : 2);
    std::u16string name;
    std::size_t after = 0;
    if (ReadName(name_at, ahead(u"?'") ? '\'' : '>', &name, &after)) {
      return open_named(std::move(name), after);
    }
  }
  // A mode-modifier group such as `(?i:`. It needs MatchModeText to set `any`, or a lone dash the
  // flavor reads. The modes are applied after the push, so CloseGroup restores the outer ones.
  if (pcre && At(at) == '?') {
    bool any = false;
    const std::size_t len = MatchModeText(at + 1, &any);
    const bool lone_dash = src_.substr(at + 1, len) == u"-" && ReadsLoneDash(flavor_);
    if ((any || lone_dash) && At(at + 1 + len) == ':') {
      PatternNode group(NodeType::kGroup, start, start);
      group.group_kind = GroupKind::kModifiers;
      group.text = std::u16string(src_.substr(at + 1, len));
      PushFrame(std::move(group), static_cast<std::uint32_t>(at + len + 2));
      ApplyModeText(frames_.back().group.text);
      return std::nullopt;
    }
  }
  if (ahead(u"?:")) return open(GroupKind::kNoncapture, at + 2);
  if (ahead(u"?=")) return open(GroupKind::kLookahead, at + 2);
  if (ahead(u"?!")) return open(GroupKind::kNegLookahead, at + 2);
  if (ahead(u"?<=")) return open(GroupKind::kLookbehind, at + 3);
  if (ahead(u"?<!")) return open(GroupKind::kNegLookbehind, at + 3);
  // Flavors where Pcre() is false read `(?<name>` and modifier groups made only of `i`, `m` and
  // `s`, with one optional dash. The `i > at + 1` test needs at least one character before the
  // `:`, so `(?-:` passes but `(?:` is not taken here.
  if (!pcre) {
    if (ahead(u"?<")) {
      std::u16string name;
      std::size_t after = 0;
      if (ReadName(at + 2, '>', &name, &after)) return open_named(std::move(name), after);
    }
    std::size_t i = at + 1;
    auto ims = [&] {
      while (At(i) == 'i' || At(i) == 'm' || At(i) == 's') ++i;
    };
    ims();
    if (At(i) == '-') {
      ++i;
      ims();
    }
    if (At(i) == ':' && i > at + 1) {
      PatternNode group(NodeType::kGroup, start, start);
      group.group_kind = GroupKind::kModifiers;
      group.text = std::u16string(src_.substr(at + 1, i - at - 1));
      PushFrame(std::move(group), static_cast<std::uint32_t>(i + 1));
      ApplyModeText(frames_.back().group.text);
      return std::nullopt;
    }
  }
  // A mode group of a form the flavor can't read, or nothing it knows.
  std::size_t i = at + 1;
  while (IsAsciiLetter(At(i)) || At(i) == '^') ++i;
  if (At(i) == '-') {
    ++i;
    while (IsAsciiLetter(At(i))) ++i;
  }
  if (i > at + 1 && (At(i) == ')' || At(i) == ':')) {
    const std::u16string_view text = src_.substr(at + 1, i - at - 1);
    if (At(i) == ')') {
      pos_ = static_cast<std::uint32_t>(i + 1);
      return tree::MakeError(start, pos_, ModeMessage(text));
    }
    // `(?…:` opens a group whose body is read as usual; the group is refused.
    PatternNode group(NodeType::kGroup, start, start);
    group.group_kind = GroupKind::kModifiers;
    group.text = std::u16string(text);
    PushFrame(std::move(group), static_cast<std::uint32_t>(i + 1));
    frames_.back().refusal = ModeMessage(text);
    return std::nullopt;
  }
  return unknown();
}

// `cond` is the index of the condition's `(`. `inside` runs to the first `)`, so an assertion
// condition is recognized by its opening rather than by `inside`.
std::optional<PatternNode> FamilyReader::ReadConditional(std::uint32_t start) {
  const std::size_t cond = start + 2;  // at the condition's '('
  auto condition_error = [&](std::size_t from, std::size_t to, std::u16string message) {
    pos_ = static_cast<std::uint32_t>(to);
    return tree::MakeError(static_cast<std::uint32_t>(from), pos_, std::move(message));
  };
  const std::size_t close = src_.find(u')', cond);
  const std::u16string_view inside =
      close == std::u16string_view::npos ? std::u16string_view() : src_.substr(cond + 1, close - cond - 1);
  auto is_number = [](std::u16string_view text) {
    std::u16string_view digits = text;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
    return !digits.empty() &&
           std::all_of(digits.begin(), digits.end(), [](char16_t c) { return IsAsciiDigit(c); });
  };
  auto opens_assertion = [&]() {
    static constexpr std::u16string_view kOpenings[] = {
        u"(?=", u"(?!", u"(?<=", u"(?<!", u"(*pla:", u"(*nla:", u"(*plb:", u"(*nlb:",
        u"(*positive_look", u"(*negative_look"};
    for (std::u16string_view opening : kOpenings) {
      if (AheadAt(cond, opening)) return true;
    }
    return false;
  };
  PatternNode group(NodeType::kGroup, start, start);
  group.group_kind = GroupKind::kConditional;
  tree::GroupCondition condition;
  condition.start = static_cast<std::uint32_t>(cond);
  const bool closed = close != std::u16string_view::npos;
  const std::uint32_t after = closed ? static_cast<std::uint32_t>(close + 1) : 0;

  // Perl refuses signed numbers, numbers with a leading zero, VERSION, and bare names other than
  // DEFINE and names starting with R. For example, `(?(+1)` and `(?(01)` are errors in Perl.
  if (Is(Flavor::kPerl) && closed && !opens_assertion()) {
    const bool refused =
        (!inside.empty() && (inside[0] == '+' || inside[0] == '-') && is_number(inside)) ||
        (!inside.empty() && inside[0] == '0' && is_number(inside)) || inside.starts_with(u"VERSION") ||
        (IsValidName(inside) && inside != u"DEFINE" && !inside.starts_with(u"R"));
    if (refused) return condition_error(start, after, u"Unknown switch condition (?(...))");
  }
  // A number names a group: `(?(2)` gives 2, and with three groups open `(?(-1)` gives 3. The
  // minimum of 1 refuses `(?(0)`.
  if (closed && is_number(inside)) {
    std::optional<std::int64_t> number = ResolveReference(inside, true, 1);
    if (!number) {
      // The error stands in place of the group, so it covers the group's
      // opening too, not only the condition.
      return condition_error(start, after, u"Reference to a group before the first one");
    }
    condition.kind = tree::ConditionKind::kGroup;
    condition.number = *number;
  } else if (closed && inside.size() >= 2 &&
             ((inside.front() == '<' && inside.back() == '>') ||
              (inside.front() == '\'' && inside.back() == '\''))) {
    condition.kind = tree::ConditionKind::kGroup;
    condition.name = std::u16string(inside.substr(1, inside.size() - 2));
  } else if (closed && (inside == u"R" || (inside.starts_with(u"R") && is_number(inside.substr(1)) &&
                                           IsAsciiDigit(inside[1])))) {
    condition.kind = tree::ConditionKind::kRecursion;
    if (inside.size() > 1) condition.number = *ResolveReference(inside.substr(1), true, 0);
  } else if (closed && inside.starts_with(u"R&") && inside.size() > 2) {
    condition.kind = tree::ConditionKind::kRecursion;
    condition.name = std::u16string(inside.substr(2));
  } else if (closed && inside == u"DEFINE") {
    condition.kind = tree::ConditionKind::kDefine;
  } else if (closed && (inside.starts_with(u"VERSION>=") || inside.starts_with(u"VERSION="))) {
    condition.kind = tree::ConditionKind::kVersion;
    condition.text = std::u16string(inside.substr(7));
  } else if (opens_assertion()) {
    condition.kind = tree::ConditionKind::kAssert;
    group.condition = condition;
    PushFrame(std::move(group), static_cast<std::uint32_t>(cond));
    // The assertion is a lookaround read as a group of its own; closing it
    // hands it to the conditional as its condition.
    const std::size_t depth = frames_.size();
    if (std::optional<PatternNode> refused = ReadGroupKind(static_cast<std::uint32_t>(cond))) {
      AddTerm(std::move(*refused));
      return std::nullopt;
    }
    if (frames_.size() > depth) frames_.back().is_assertion = true;
    return std::nullopt;
  } else if (closed && IsValidName(inside)) {
    condition.kind = tree::ConditionKind::kGroup;
    condition.name = std::u16string(inside);
  } else {
    // An unclosed condition's error runs to the end of the pattern.
    return condition_error(start, closed ? after : src_.size(), u"Unknown condition in (?(…)…)");
  }
  condition.end = after;
  group.condition = condition;
  // The body begins just past the condition's `)`.
  PushFrame(std::move(group), after);
  return std::nullopt;
}

// `terminated` is false when input ended before the `)`. The frame is popped first, so AddTerm and
// the assertion hand-off go to the parent.
void FamilyReader::CloseGroup(bool terminated) {
  Frame frame = std::move(frames_.back());
  frames_.pop_back();
  PatternNode body = FinishDisjunction(frame);
  // After a branch reset, numbering continues from the highest count any branch reached, never
  // below the current one.
  if (frame.branch_reset) group_count_ = std::max(frame.highest_count, group_count_);
  // Mode switches and flavor changes inside the group end with it; only a Perl conditional's yes
  // branch carries its switches out.
  modes_ = frame.saved_modes;
  flavor_ = frame.saved_flavor;
  PatternNode group = std::move(frame.group);
  const bool conditional = group.group_kind == GroupKind::kConditional;
  // Only flags nodes directly in the first alternative, or in the whole body when there is no
  // alternation, are applied again.
  if (conditional && Is(Flavor::kPerl)) {
    // Perl keeps the mode switches of a conditional's yes branch in force
    // after the group.
    const PatternNode& yes = body.type == NodeType::kAlternation ? body.children[0] : body;
    for (const PatternNode& item : yes.children) {
      if (item.type == NodeType::kFlags) ApplyModeText(item.text);
    }
  }
  // When terminated, pos_ is on the `)`, and stepping over it makes the group's end include it.
  if (terminated) {
    ++pos_;
  } else {
    group.unterminated = true;
  }
  group.end = pos_;
  // A Perl DEFINE keeps one branch, and everything from the second branch to the end of the body
  // becomes one error. Otherwise a third branch is replaced by an error covering its span; for
  // example, `(?(1)a|b|c)` keeps a and b and marks c.
  if (conditional && body.type == NodeType::kAlternation) {
    std::vector<PatternNode>& alternatives = body.children;
    if (Is(Flavor::kPerl) && group.condition &&
        group.condition->kind == tree::ConditionKind::kDefine) {
      const std::uint32_t from = alternatives[1].start;
      alternatives.resize(1);
      alternatives.push_back(
          tree::MakeError(from, body.end, u"(?(DEFINE)....) does not allow branches"));
    } else if (alternatives.size() > 2) {
      PatternNode third = tree::MakeError(alternatives[2].start, alternatives[2].end,
                                          u"A conditional group has at most two alternatives: yes|no");
      alternatives.resize(2);
      alternatives.push_back(std::move(third));
    }
  }
  // The body comes first, followed by any assertion handed over as the condition.
  group.children.clear();
  group.children.push_back(std::move(body));
  for (PatternNode& assertion : frame.assertion) group.children.push_back(std::move(assertion));
  // The refusal applies only now, after the body was read, so the error covers the full group,
  // close included.
  if (frame.refusal) Refuse(group, *frame.refusal);

  // A closing lookaround that was a condition goes back to its conditional: the condition's span
  // becomes the lookaround's span, and the conditional's body restarts at pos_, just past it.
  if (frame.is_assertion && !frames_.empty()) {
    Frame& parent = frames_.back();
    if (parent.group.condition) {
      parent.group.condition->start = group.start;
      parent.group.condition->end = group.end;
    }
    if (group.type == NodeType::kError) {
      // The lookaround was refused: the error stands where the condition was.
      parent.items.push_back(std::move(group));
    } else {
      parent.assertion.push_back(std::move(group));
    }
    parent.body_start = pos_;
    parent.sequence_start = pos_;
    return;
  }
  // Adds the group to the frame now on top, which is its parent.
  AddTerm(std::move(group));
}
}  // namespace qx::readers
