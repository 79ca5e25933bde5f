// The Perl bridge. PCRE2 began as Perl's syntax, so both directions patch
// the pattern where the two part: spellings of characters and modes, what
// PCRE2 alone has, and constructs Perl allows that PCRE2 refuses.

#include "analysis/convert/bridge_perl.h"

#include <algorithm>
#include <string>

#include "analysis/convert/bridge_common.h"
#include "analysis/tree/parse_pattern.h"

namespace qx::convert::bridge {

using catalogue::Flavor;
using tree::AnchorKind;
using tree::GroupKind;
using tree::NodeType;
using tree::PatternNode;

namespace {

// Severity for notes where PCRE2 has the construct but it matches differently from Perl.
constexpr NoteSeverity kDiffers = NoteSeverity::kDiffers;

// Writes \x{…} with lowercase hex digits, so 'A' (0x41) gives \x{41}.
std::u16string HexEscape(char32_t c) {
  std::u16string h = Hex(static_cast<std::uint32_t>(c));
  for (char16_t& d : h) {
    if (d >= u'A' && d <= u'F') d = static_cast<char16_t>(d - u'A' + u'a');
  }
  return u"\\x{" + h + u"}";
}

// Compares every pair of groups. Groups without a name never count, since a name must be present
// for two to match.
bool NamesRepeat(const std::vector<tree::GroupEntry>& groups) {
  for (std::size_t i = 0; i < groups.size(); ++i) {
    for (std::size_t j = i + 1; j < groups.size(); ++j) {
      if (groups[i].name && groups[i].name == groups[j].name) return true;
    }
  }
  return false;
}

// The ß note's trigger: with case ignored, text that can fold to several
// letters, or a construct that can match ß.
bool MayFoldToSeveral(std::u16string_view pattern, const PatternNode& root) {
  if (pattern.find(u"ss") != std::u16string_view::npos ||
      pattern.find(u"SS") != std::u16string_view::npos ||
      pattern.find(u'ß') != std::u16string_view::npos) {
    return true;
  }
  for (char16_t c : pattern) {
    if (c >= 0xFB00 && c <= 0xFB06) return true;
  }
  return Any(root, [](const PatternNode& n) {
    return n.type == NodeType::kProperty || n.type == NodeType::kClass || n.type == NodeType::kDot ||
           (n.type == NodeType::kShorthand && n.text == u"w");
  });
}

// Rewrites the letters of a mode switch; `keep` tells which letters stay.
template <typename Keep>
std::u16string FilterModes(std::u16string_view modes, Keep keep) {
  std::u16string out;
  for (char16_t c : modes) {
    if (c == u'-' || c == u'^' || keep(c)) out += c;
  }
  while (!out.empty() && out.back() == u'-') out.pop_back();
  return out;
}

// The span of the letters of a flags node or modifier group: after "(?".
void EditModes(Edits& edits, const PatternNode& n, std::u16string_view pattern,
               std::u16string_view with) {
  // Nodes whose source doesn't start with "(?" are left alone. A flags node with no letters left
  // is removed whole, so "(?U)" vanishes, while a modifier group keeps its shell: "(?U:x)" becomes
  // "(?:x)".
  const std::uint32_t from = n.start + 2;
  const std::u16string_view src = pattern.substr(n.start);
  if (!src.starts_with(u"(?")) return;
  if (n.type == NodeType::kFlags && with.empty()) {
    edits.Add(n.start, n.end, u"");
    return;
  }
  edits.Add(from, from + static_cast<std::uint32_t>(n.text.size()), std::u16string(with));
}

// Every bare { in a run of literal characters gets its backslash.
void EscapeBraces(Edits& edits, const PatternNode& n, std::u16string_view written) {
  // The character after a backslash is skipped, so an existing \{ isn't escaped twice. Offsets
  // count from n.start, the start of the written text; for example, "a{b" at offset 5 edits offset
  // 6.
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (written[i] == u'\\') {
      ++i;
    } else if (written[i] == u'{') {
      const std::uint32_t at = n.start + static_cast<std::uint32_t>(i);
      edits.Add(at, at + 1, u"\\{");
    }
  }
}

}  // namespace

// POSIX flavors, and C++ flavors other than ECMAScript.
bool NegatedClassesStopAtLineBreaks(Flavor target) {
  return catalogue::IsPosixFlavor(target) ||
         (catalogue::IsCppFlavor(target) && target != Flavor::kCppEcmascript);
}

// True for any negated class or property, and for the negated shorthands, including \P.
bool HasNegatedClass(const PatternNode& root) {
  return Any(root, [](const PatternNode& n) {
    if (n.type == NodeType::kClass && n.negated) return true;
    if (n.type == NodeType::kProperty && n.negated) return true;
    return n.type == NodeType::kShorthand &&
           (n.text == u"W" || n.text == u"D" || n.text == u"S" || n.text == u"H" ||
            n.text == u"V" || n.text == u"P");
  });
}

// Walks the tree with an explicit stack, pushing children in reverse so they are visited in source
// order. in_class tells whether a node sits inside a class, which decides whether a lone { needs
// escaping. Every change is recorded as an edit at source offsets and applied once at the end, so
// offsets stay valid during the walk.
Translation TranslatePerlToPcre2(std::u16string_view pattern, std::string_view flags) {
  const tree::ParsedPattern parsed = tree::ParsePattern(Flavor::kPerl, pattern, U(flags));
  Notes notes;
  Edits edits;
  struct Item {
    const PatternNode* node;
    bool in_class;
  };
  std::vector<Item> stack{{&parsed.root, false}};
  while (!stack.empty()) {
    const Item item = stack.back();
    stack.pop_back();
    const PatternNode& n = *item.node;
    const std::u16string_view written = SourceOf(n, pattern);
    switch (n.type) {
      case NodeType::kLiteral: EscapeBraces(edits, n, written); break;
      case NodeType::kFlags:
      case NodeType::kGroup: {
        if (n.type == NodeType::kGroup && n.group_kind != GroupKind::kModifiers) break;
        if (n.text.find(u"aa") != std::u16string::npos) {
          notes.Add(
              "Perl’s (?aa) also keeps ASCII letters from matching others when ignoring case (K "
              "and the Kelvin sign); PCRE2’s (?a) doesn’t",
              kDiffers);
        }
        if (n.text.find(u'l') != std::u16string::npos) {
          notes.Add("Perl’s (?l) follows the locale; PCRE2 has nothing like it", kDiffers);
        }
        // Keeps i, m, n, s, x, - and ^, and keeps a only once, so Perl's (?aai) becomes (?ai).
        // Other letters, such as l, are dropped, and a dash left at the end is trimmed.
        std::u16string kept;
        bool a = false;
        for (char16_t c : n.text) {
          if (c == u'a') {
            if (!a) kept += c;
            a = true;
          } else if (c == u'-' || c == u'^' || std::u16string_view(u"imnsx").find(c) != std::u16string_view::npos) {
            kept += c;
          }
        }
        while (!kept.empty() && kept.back() == u'-') kept.pop_back();
        if (kept != n.text) EditModes(edits, n, pattern, kept);
        break;
      }
      case NodeType::kChar: {
        const char32_t c = CodePoint(n);
        // An escaped letter that the parser read as that same letter loses its backslash. For
        // example, a \q whose code point is q is written as q.
        if (written.size() == 2 && written[0] == u'\\' && c == written[1] &&
            ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'))) {
          edits.Add(n.start, n.end, std::u16string(1, written[1]));
        } else if (written.starts_with(u"\\o{") || written.starts_with(u"\\N{")) {
          if (!n.text.empty()) edits.Add(n.start, n.end, HexEscape(c));
        } else if (!item.in_class && written == u"{") {
          edits.Add(n.start, n.end, u"\\{");
        }
        if (c > 0x10FFFF) {
          notes.Add(U("PCRE2 has no characters beyond Unicode, like ") + std::u16string(written));
        }
        break;
      }
      case NodeType::kProperty:
        // Spaces inside a property name are removed: \p{ L } becomes \p{L}.
        if (written.find(u' ') != std::u16string_view::npos) {
          std::u16string squeezed;
          for (char16_t c : written) {
            if (c != u' ') squeezed += c;
          }
          edits.Add(n.start, n.end, squeezed);
        }
        break;
      case NodeType::kQuantified: {
        if (n.children.empty()) break;
        const PatternNode& target = n.children[0];
        // A range whose maximum is below its minimum becomes an item that can never match: a{3,2}
        // is written as (?!)(?:a).
        if (n.max && *n.max < n.min) {
          edits.Insert(n.start, u"(?!)(?:");
          edits.Add(n.quantifier_start, n.quantifier_end, u")");
        } else if (target.type == NodeType::kAnchor || target.type == NodeType::kVerb ||
                   IsLookaround(target)) {
          std::u16string after = u")";
          if (n.min == 0) {
            after += u'?';
            if (n.lazy) after += u'?';
            if (n.possessive) after += u'+';
          }
          edits.Insert(target.start, u"(?:");
          edits.Add(n.quantifier_start, n.quantifier_end, after);
        }
        break;
      }
      case NodeType::kAnchor:
        // \b{wb} falls back to plain \b or \B. Any other bound is removed entirely, with a note.
        if (n.bound == u"wb") {
          edits.Add(n.start, n.end, n.anchor_kind == AnchorKind::kNonBoundary ? u"\\B" : u"\\b");
          notes.Add(
              "PCRE2 has no \\b{wb}, Unicode’s word boundaries (which keep words like don’t "
              "whole): \\b instead",
              kDiffers);
        } else if (!n.bound.empty()) {
          const char* what = n.bound == u"gcb"  ? "grapheme cluster"
                             : n.bound == u"sb" ? "sentence"
                                                : "line break";
          notes.Add(U("PCRE2 has no ") + std::u16string(written) + U(" (Unicode’s ") + U(what) +
                    U(" boundaries)"));
          edits.Add(n.start, n.end, u"");
        }
        break;
      default: break;
    }
    // The class mark passes down to every descendant, so a { nested anywhere within a class is
    // seen as inside it.
    const bool in_class = item.in_class || n.type == NodeType::kClass;
    for (auto it = n.children.rbegin(); it != n.children.rend(); ++it) stack.push_back({&*it, in_class});
  }
  if (HasFlag(flags, 'i') && MayFoldToSeveral(pattern, parsed.root)) {
    notes.Add(
        "Ignoring case, Perl lets ß match ss and the like (one letter for two); PCRE2 doesn’t",
        kDiffers);
  }
  Translation t;
  t.pattern = edits.Apply(pattern);
  // Perl's classes know every script: PCRE2's do with u.
  std::string letters = OrderFlags(flags, "gimsxn") + "u";
  // J lets PCRE2 accept the repeated group names that Perl allows. OrderFlags then puts the
  // letters in one fixed order.
  if (NamesRepeat(parsed.groups)) letters += 'J';
  t.flags = OrderFlags(letters, "gimsxnUJu");
  t.notes = notes.Take();
  return t;
}

namespace {

// The start-of-pattern settings PCRE2 has and Perl doesn't.
bool IsStartSetting(std::u16string_view name) {
  // Matches verb names by prefix, such as (*UTF), (*NO_JIT) and (*LIMIT_MATCH=…), plus the exact
  // newline settings listed below.
  for (std::u16string_view prefix : {u"UTF", u"UCP", u"NOTEMPTY", u"NO_", u"BSR_", u"LIMIT_",
                                     u"CASELESS", u"TURKISH", u"NO_JIT"}) {
    if (name.starts_with(prefix)) return true;
  }
  return name == u"CR" || name == u"LF" || name == u"CRLF" || name == u"ANY" ||
         name == u"ANYCRLF" || name == u"NUL";
}

// \Q…\E spelled out: each character in between that is not a letter, a
// digit, _ or beyond ASCII gets a backslash.
std::u16string SpellQuoted(std::u16string_view written) {
  // For example, "\Qa.b\E" gives "a\.b". Outside the quotes, each escape is copied as a pair, so
  // an escaped backslash followed by Q isn't taken for \Q.
  std::u16string out;
  bool quoted = false;
  for (std::size_t i = 0; i < written.size(); ++i) {
    const char16_t c = written[i];
    if (!quoted && c == u'\\' && i + 1 < written.size() && written[i + 1] == u'Q') {
      quoted = true;
      ++i;
      continue;
    }
    if (quoted && c == u'\\' && i + 1 < written.size() && written[i + 1] == u'E') {
      quoted = false;
      ++i;
      continue;
    }
    if (!quoted && c == u'\\' && i + 1 < written.size()) {
      out += c;
      out += written[++i];
      continue;
    }
    if (quoted && !((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                    (c >= u'0' && c <= u'9') || c == u'_' || c >= 0x80)) {
      out += u'\\';
    }
    out += c;
  }
  return out;
}

}  // namespace

// The walk has the same shape as in the other direction. ascii_classes records whether the pattern
// uses \d, \w, \s, a POSIX class, \b or \B, whose reach in PCRE2 without u is ASCII. When u is
// absent, (?a) is put in front so Perl's versions stay ASCII too.
Translation TranslatePcre2ToPerl(std::u16string_view pattern, std::string_view flags) {
  const tree::ParsedPattern parsed = tree::ParsePattern(Flavor::kPcre2, pattern, U(flags));
  Notes notes;
  Edits edits;
  bool ascii_classes = false;
  struct Item {
    const PatternNode* node;
    bool in_class;
  };
  std::vector<Item> stack{{&parsed.root, false}};
  while (!stack.empty()) {
    const Item item = stack.back();
    stack.pop_back();
    const PatternNode& n = *item.node;
    const std::u16string_view written = SourceOf(n, pattern);
    switch (n.type) {
      case NodeType::kLiteral: {
        // A run that is all quoted starts after its \Q and ends before its \E.
        std::uint32_t start = n.start;
        std::uint32_t end = n.end;
        if (start >= 2 && pattern.substr(start - 2, 2) == u"\\Q") start -= 2;
        if (pattern.substr(end).starts_with(u"\\E")) end += 2;
        const std::u16string_view whole = pattern.substr(start, end - start);
        if (whole.find(u"\\Q") != std::u16string_view::npos) {
          edits.Add(start, end, SpellQuoted(whole));
        } else {
          EscapeBraces(edits, n, written);
        }
        break;
      }
      case NodeType::kFlags:
      case NodeType::kGroup: {
        if (n.type == NodeType::kGroup) {
          // A named condition is rewritten as (<name>), and a relative one (written with + or -)
          // as the absolute group number the parser found. For example, (-1) pointing at group 2
          // becomes (2).
          if (n.group_kind == GroupKind::kConditional && n.condition) {
            const tree::GroupCondition& cond = *n.condition;
            if (cond.kind == tree::ConditionKind::kVersion) {
              notes.Add("Perl has no (?(VERSION…)…) condition");
            } else if (cond.kind == tree::ConditionKind::kGroup && cond.name) {
              edits.Add(cond.start, cond.end, u"(<" + *cond.name + u">)");
            } else if (cond.kind == tree::ConditionKind::kGroup && cond.number &&
                       (pattern.substr(cond.start, cond.end - cond.start).find_first_of(u"+-") !=
                        std::u16string_view::npos)) {
              edits.Add(cond.start, cond.end, u"(" + U(std::to_string(*cond.number)) + u")");
            }
          }
          if (IsLookaround(n) && (written.starts_with(u"(?*") || written.starts_with(u"(*napla:") ||
                                  written.starts_with(u"(*non_atomic_positive_lookahead:"))) {
            notes.Add("Perl has no non-atomic lookahead like (?*…)", kDiffers);
          }
          if (IsLookaround(n) && (written.starts_with(u"(?<*") || written.starts_with(u"(*naplb:") ||
                                  written.starts_with(u"(*non_atomic_positive_lookbehind:"))) {
            notes.Add("Perl has no non-atomic lookbehind like (?<*…)", kDiffers);
          }
          if (n.group_kind != GroupKind::kModifiers) break;
        }
        // J and U are removed from inline modes, and a U also gets a note.
        if (n.text.find(u'U') != std::u16string::npos) {
          notes.Add("Perl has no inline U (lazy quantifiers by default)");
        }
        const std::u16string kept =
            FilterModes(n.text, [](char16_t c) { return c != u'J' && c != u'U'; });
        if (kept != n.text) EditModes(edits, n, pattern, kept);
        break;
      }
      case NodeType::kRecursion:
        // A recursion written with \g becomes (?n), or (?&name) when it has a name and no number.
        if (written.starts_with(u"\\g")) {
          edits.Add(n.start, n.end,
                    n.name && !n.number ? u"(?&" + *n.name + u")"
                                        : u"(?" + U(std::to_string(n.number.value_or(0))) + u")");
        }
        break;
      case NodeType::kCallout:
        notes.Add("Perl has no callouts like (?C1)");
        edits.Add(n.start, n.end, u"");
        break;
      case NodeType::kVerb:
        // Start-of-pattern settings are removed from the pattern, each with a note.
        if (IsStartSetting(n.text)) {
          notes.Add(U("Perl has no ") + std::u16string(written));
          edits.Add(n.start, n.end, u"");
        }
        break;
      case NodeType::kShorthand:
        if (n.text == u"C") notes.Add("Perl has no \\C (one code unit)");
        if (n.text == u"d" || n.text == u"w" || n.text == u"s") ascii_classes = true;
        break;
      case NodeType::kPosix: ascii_classes = true; break;
      case NodeType::kAnchor:
        if (n.anchor_kind == AnchorKind::kBoundary || n.anchor_kind == AnchorKind::kNonBoundary) {
          ascii_classes = true;
        }
        break;
      case NodeType::kProperty:
        for (std::u16string_view own : {u"Xan", u"Xps", u"Xsp", u"Xwd", u"Xuc"}) {
          if (n.text == own) {
            notes.Add(U("Perl has no \\p{") + n.text + U("}, PCRE2’s own"));
          }
        }
        break;
      case NodeType::kChar:
        if (!item.in_class && written == u"{") edits.Add(n.start, n.end, u"\\{");
        break;
      default: break;
    }
    const bool in_class = item.in_class || n.type == NodeType::kClass;
    for (auto it = n.children.rbegin(); it != n.children.rend(); ++it) stack.push_back({&*it, in_class});
  }
  // The (?a) switch goes at offset 0, so it covers the whole pattern.
  if (!HasFlag(flags, 'u') && ascii_classes) edits.Insert(0, u"(?a)");
  if (HasFlag(flags, 'U')) notes.Add("Perl has no U option (lazy quantifiers by default)");
  if (HasFlag(flags, 'i') && MayFoldToSeveral(pattern, parsed.root)) {
    notes.Add(
        "Ignoring case, Perl lets ß match ss and the like (one letter for two); PCRE2 doesn’t",
        kDiffers);
  }
  Translation t;
  t.pattern = edits.Apply(pattern);
  t.flags = OrderFlags(flags, "gimsxn");
  t.notes = notes.Take();
  return t;
}

// Parses the pattern as Perl and adds one note for each kind of construct whose results under Perl
// may differ from other engines'. Each check is a separate search of the tree, so a pattern may
// collect several notes, but each note is added at most once per call.
void AddPerlChecks(std::u16string_view perl_pattern, std::string_view flags, Notes& notes) {
  const tree::ParsedPattern parsed = tree::ParsePattern(Flavor::kPerl, perl_pattern, U(flags));
  const PatternNode& root = parsed.root;
  if (Any(root, [](const PatternNode& n) {
        if (n.type != NodeType::kGroup || n.group_kind != GroupKind::kLookahead ||
            n.children.empty()) {
          return false;
        }
        // The lookahead's first item is its body itself, or the first item of a sequence body. A
        // lookahead that starts with an item that can repeat zero times triggers the note.
        const PatternNode* first = &n.children[0];
        if (first->type == NodeType::kSequence) {
          if (first->children.empty()) return false;
          first = &first->children[0];
        }
        return first->type == NodeType::kQuantified && first->min == 0;
      })) {
    notes.Add(
        "Perl misses matches here: a lookahead that begins with something optional, like (?=a?), "
        "has its optimizer look only where that something is (a bug in Perl)",
        kDiffers);
  }
  if (Any(root, [](const PatternNode& n) {
        // max != 1 includes an unlimited maximum, so *, + and {2,} all count, while ? and {1}
        // don't.
        return n.type == NodeType::kQuantified && n.max != 1 && !n.children.empty() &&
               n.children[0].type == NodeType::kGroup && !n.children[0].children.empty() &&
               Any(n.children[0].children[0], IsCapture);
      })) {
    notes.Add(
        "What a group inside a repeated group captured, from one repetition to the next, is "
        "Perl’s own: it may differ",
        kDiffers);
  }
  if (Any(root, [](const PatternNode& n) {
        return n.type == NodeType::kQuantified && n.max != 1 && !n.children.empty() &&
               Any(n.children[0], [](const PatternNode& k) {
                 return k.type == NodeType::kVerb ||
                        (k.type == NodeType::kAnchor && k.anchor_kind == AnchorKind::kKeep);
               });
      })) {
    notes.Add("Perl repeats \\K and verbs like (*SKIP) its own way", kDiffers);
  }
  if (Any(root, [](const PatternNode& n) {
        return n.type == NodeType::kGroup && n.group_kind == GroupKind::kNegLookahead &&
               !n.children.empty() && Any(n.children[0], IsCapture);
      })) {
    notes.Add(
        "Perl keeps what a group in a negative lookahead captured, though the lookahead failed; "
        "the others don’t",
        kDiffers);
  }
  // A reference that comes before its group closes: by position.
  std::vector<std::pair<std::int64_t, std::uint32_t>> closes;
  // Records each numbered capture with the offset where it closes.
  Walk(root, [&](const PatternNode& n) {
    if (IsCapture(n) && n.number) closes.emplace_back(*n.number, n.end);
    return true;
  });
  // A reference counts when its group closes after the reference starts. For example, in (a\1)
  // group 1 ends after \1 begins.
  if (Any(root, [&](const PatternNode& n) {
        if (n.type != NodeType::kBackref || !n.number) return false;
        for (const auto& [number, end] : closes) {
          if (number == *n.number && end > n.start) return true;
        }
        return false;
      })) {
    notes.Add("A backreference comes before its group closes, which Perl allows and others don’t");
  }
}

void AddPerlTargetChecks(std::u16string_view perl_pattern, std::string_view flags, Flavor target,
                         Notes& notes) {
  // The check runs only for targets whose negated classes stop at line breaks, and only with m.
  if (!NegatedClassesStopAtLineBreaks(target) || !HasFlag(flags, 'm')) return;
  const tree::ParsedPattern parsed = tree::ParsePattern(Flavor::kPerl, perl_pattern, U(flags));
  if (HasNegatedClass(parsed.root)) {
    notes.Add("Perl’s [^…] and \\W take line breaks; there, with m, they don’t", kDiffers);
  }
}

std::u16string WritePerlReplacement(const std::vector<TemplatePiece>& pieces, Notes& notes) {
  std::u16string out;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const TemplatePiece& piece = pieces[i];
    switch (piece.kind) {
      case TemplatePiece::Kind::kText:
        for (char16_t c : piece.text) {
          // \, $ and @ are escaped so Perl won't interpolate them. Control characters are written
          // as named escapes or \x{…}.
          if (c == u'\\' || c == u'$' || c == u'@') {
            out += u'\\';
            out += c;
          } else if (c == u'\n') {
            out += u"\\n";
          } else if (c == u'\r') {
            out += u"\\r";
          } else if (c == u'\t') {
            out += u"\\t";
          } else if (c < 0x20 || c == 0x7F) {
            out += u"\\x{" + Hex(c) + u"}";
          } else {
            out += c;
          }
        }
        break;
      case TemplatePiece::Kind::kGroup:
        if (piece.name) {
          out += u"$+{" + *piece.name + u"}";
        } else {
          // The braces keep a following digit from joining the group number, so group 1 followed
          // by "0" gives ${1}0.
          out += u"${" + U(std::to_string(piece.group)) + u"}";
        }
        break;
      case TemplatePiece::Kind::kMatch: out += u"$&"; break;
      case TemplatePiece::Kind::kBefore: out += u"$`"; break;
      case TemplatePiece::Kind::kAfter: out += u"$'"; break;
      case TemplatePiece::Kind::kOther:
        // Perl's case-change escapes pass through unchanged. Any other piece writes nothing and
        // adds a note.
        if (piece.text == u"\\U" || piece.text == u"\\L" || piece.text == u"\\u" ||
            piece.text == u"\\l" || piece.text == u"\\E") {
          out += piece.text;
        } else {
          notes.Add(U("Perl’s replacements have no ") + piece.what);
        }
        break;
    }
  }
  return out;
}

}  // namespace qx::convert::bridge
