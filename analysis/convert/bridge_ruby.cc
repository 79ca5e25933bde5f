// The Ruby bridge. Onigmo's syntax is PCRE2's with other meanings in a few
// places (\h, m, ^ and $, ASCII class letters, groups in a pattern with
// names), so both directions patch the pattern where those differ.

#include "analysis/convert/bridge_ruby.h"

#include <algorithm>
#include <string>

#include "analysis/convert/bridge_common.h"
#include "analysis/convert/bridge_perl.h"
#include "analysis/tree/parse_pattern.h"

namespace qx::convert::bridge {

using catalogue::Flavor;
using tree::AnchorKind;
using tree::GroupKind;
using tree::NodeType;
using tree::PatternNode;

namespace {

constexpr NoteSeverity kDiffers = NoteSeverity::kDiffers;

// Gives the body of a bracket class that spells a lowercase shorthand letter in ASCII, with \h
// taken as a hex digit. Any other letter gives an empty view, and Shorthand then leaves the node
// as written.
std::u16string_view AsciiSet(char16_t lower) {
  switch (lower) {
    case u'd': return u"0-9";
    case u'w': return u"0-9A-Za-z_";
    case u's': return u"\\t-\\r\\x20";
    case u'h': return u"0-9a-fA-F";
    default: return {};
  }
}

// PCRE2's \h and \v written out as class bodies, so Pcre2ToRuby can replace them; Ruby reads \h as
// a hex digit instead.
constexpr std::u16string_view kHorizontal =
    u"\\t \\x{a0}\\x{1680}\\x{180e}\\x{2000}-\\x{200a}\\x{202f}\\x{205f}\\x{3000}";
constexpr std::u16string_view kVertical = u"\\n\\x0b\\f\\r\\x{85}\\x{2028}\\x{2029}";

// Lowercases the A–F digits that Hex returns; for example "2A" becomes "2a". Other characters pass
// through unchanged.
std::u16string LowerHex(char32_t c) {
  std::u16string h = Hex(static_cast<std::uint32_t>(c));
  for (char16_t& d : h) {
    if (d >= u'A' && d <= u'F') d = static_cast<char16_t>(d - u'A' + u'a');
  }
  return h;
}

// Ruby's \k<name+1> and kin: a reference at a recursion level.
bool HasLevel(std::u16string_view written) {
  // The level's digits end just before the closing > or '; a close at index 0 leaves no room for a
  // name or sign.
  const std::size_t close = written.find_last_of(u">'");
  if (close == std::u16string_view::npos || close == 0) return false;
  std::size_t i = close;
  while (i > 0 && written[i - 1] >= u'0' && written[i - 1] <= u'9') --i;
  // Walk back over the digits, then require a sign before them that doesn't follow the opening <
  // or '. For \k<n+1>, close is 6, i stops at 5, written[4] is '+' and written[3] is 'n', so this
  // is true. For \k<-1>, written[3] is '-' but written[2] is '<', so a relative number isn't taken
  // for a level.
  return i < close && i > 3 && (written[i - 1] == u'+' || written[i - 1] == u'-') &&
         written[i - 2] != u'<' && written[i - 2] != u'\'';
}

// Walks the parsed Ruby tree once and records span replacements in edits_, and then applies them
// all to the source at the end. Notes gather anything that can't be carried over.
class RubyToPcre2 {
 public:
  RubyToPcre2(std::u16string_view source, const tree::ParsedPattern& parsed, Notes& notes)
      : src_(source), parsed_(parsed), notes_(notes) {}

  // The walk must finish before Apply, because edits are only collected during Node. unicode_ is
  // set when a (?u) flags node is reached, so only shorthands after it in walk order see it.
  std::u16string Write() {
    Node(parsed_.root, 0, false, false);
    return edits_.Apply(src_);
  }

 private:
  // depth is capped at kMaxDepth. in_class and in_lookaround pass down to every child, so a \K or
  // shorthand knows whether it sits in a lookaround or a class.
  void Node(const PatternNode& n, int depth, bool in_class, bool in_lookaround) {
    if (depth > kMaxDepth) return;
    const std::u16string_view written = SourceOf(n, src_);
    switch (n.type) {
      case NodeType::kFlags:
      case NodeType::kGroup:
        if (n.type == NodeType::kFlags || n.group_kind == GroupKind::kModifiers) Modes(n);
        if (n.type == NodeType::kFlags) {
          // Only letters before the '-' turn on: (?u) and (?iu-x) set unicode_, but (?-u) doesn't.
          // Once set, it stays set for the rest of the walk.
          const std::size_t minus = n.text.find(u'-');
          if (n.text.substr(0, minus).find(u'u') != std::u16string::npos) unicode_ = true;
        }
        if (n.type == NodeType::kGroup && n.group_kind == GroupKind::kAbsent) {
          notes_.Add("The others have no absent operator like (?~abc)");
        }
        break;
      case NodeType::kShorthand: Shorthand(n, in_class); break;
      case NodeType::kClass:
        // Only a top-level class is rebuilt. The return skips the child walk at the end because
        // Intersection walks the operands itself.
        if (!in_class && std::any_of(n.children.begin(), n.children.end(), [](const PatternNode& c) {
              return c.type == NodeType::kSetop && c.text == u"&&";
            })) {
          Intersection(n, depth);
          return;
        }
        break;
      case NodeType::kChar: {
        const char32_t c = CodePoint(n);
        if (written.starts_with(u"\\u") || written.starts_with(u"\\C-") ||
            (written.starts_with(u"\\c") && written.size() == 3)) {
          edits_.Add(n.start, n.end, u"\\x{" + LowerHex(c) + u"}");
        } else if (written.size() == 2 && written[0] == u'\\' && c == written[1] &&
                   ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'))) {
          // A backslash before a letter whose code point is that letter itself is written bare, so
          // PCRE2 doesn't read the escape as one of its own.
          edits_.Add(n.start, n.end, std::u16string(1, written[1]));
        }
        break;
      }
      case NodeType::kLiteral:
        // Runs of characters may hold \u escapes too.
        for (std::size_t i = 0; i + 1 < written.size(); ++i) {
          if (written[i] != u'\\') continue;
          if (written[i + 1] == u'u') {
            std::size_t end = i + 2;
            std::u16string hex;
            if (end < written.size() && written[end] == u'{') {
              const std::size_t close = written.find(u'}', end);
              if (close == std::u16string_view::npos) break;
              hex = std::u16string(written.substr(end + 1, close - end - 1));
              end = close + 1;
            } else {
              // The unbraced form takes up to four units. Near the end of the run, substr gives
              // fewer.
              hex = std::u16string(written.substr(end, 4));
              end += 4;
            }
            const std::uint32_t at = n.start + static_cast<std::uint32_t>(i);
            edits_.Add(at, n.start + static_cast<std::uint32_t>(end), u"\\x{" + hex + u"}");
            // The loop's ++i then lands just past the escape.
            i = end - 1;
          } else {
            ++i;
          }
        }
        break;
      case NodeType::kQuantified:
        if (!n.children.empty()) {
          const PatternNode& target = n.children[0];
          if (target.type == NodeType::kQuantified) {
            // Wraps the inner quantified item so the outer quantifier applies to all of it. For
            // example, a{2}{3} becomes (?:a{2}){3}.
            edits_.Insert(target.start, u"(?:");
            edits_.Insert(target.end, u")");
          }
          // max != 1 also holds for an unbounded max, so *, + and {2,} all count as repeats.
          if (n.max != 1 && Any(target, [](const PatternNode& k) {
                return k.type == NodeType::kAnchor && k.anchor_kind == AnchorKind::kKeep;
              })) {
            notes_.Add("PCRE2 can’t repeat \\K");
          }
        }
        break;
      case NodeType::kAnchor:
        if (n.anchor_kind == AnchorKind::kKeep && in_lookaround) {
          notes_.Add("PCRE2 has no \\K inside a lookaround");
        }
        break;
      case NodeType::kBackref: Backref(n); break;
      default: break;
    }
    // Once a lookaround or a class is entered, the flag stays on for the whole subtree.
    const bool lookaround = in_lookaround || IsLookaround(n);
    const bool cls = in_class || n.type == NodeType::kClass;
    for (const PatternNode& child : n.children) Node(child, depth + 1, cls, lookaround);
  }

  // Ruby's m is PCRE2's s. i, x and '-' are kept, and a, d and u are dropped with a note; any
  // other letter is dropped silently. A trailing '-' left behind is removed: "m-a" gives "s-" and
  // then "s".
  void Modes(const PatternNode& n) {
    std::u16string kept;
    for (char16_t c : n.text) {
      if (c == u'm') {
        kept += u's';
      } else if (c == u'i' || c == u'x' || c == u'-') {
        kept += c;
      } else if (c == u'a' || c == u'd' || c == u'u') {
        notes_.Add(
            "Ruby’s (?a), (?d) and (?u) (ASCII or Unicode \\w, \\d, \\s) have no inline form in "
            "PCRE2",
            kDiffers);
      }
    }
    while (!kept.empty() && kept.back() == u'-') kept.pop_back();
    if (kept == n.text) return;
    // A flags node with nothing left, such as (?a) or (?-u), is removed entirely.
    if (n.type == NodeType::kFlags && kept.empty()) {
      edits_.Add(n.start, n.end, u"");
      return;
    }
    // The letters start two units past "(?"; a group like (?a:x) keeps its colon and becomes
    // (?:x).
    const std::uint32_t from = n.start + 2;
    edits_.Add(from, from + static_cast<std::uint32_t>(n.text.size()), kept);
  }

  void Shorthand(const PatternNode& n, bool in_class) {
    const char16_t letter = n.text.empty() ? u'?' : n.text[0];
    // Adding 32 maps A–Z to a–z, so \D looks up the same set as \d and is marked as a complement
    // below.
    const char16_t lower = letter >= u'A' && letter <= u'Z' ? static_cast<char16_t>(letter + 32) : letter;
    const std::u16string_view set = AsciiSet(lower);
    if (set.empty() || n.text.size() != 1) return;
    // After (?u) Onigmo's \d, \w and \s know every script, as PCRE2's with u.
    if (unicode_ && lower != u'h') return;
    const bool complement = letter != lower;
    if (!in_class) {
      // Outside a class, \D becomes [^0-9]. Inside one, a positive shorthand's range is spliced
      // into the enclosing brackets.
      edits_.Add(n.start, n.end, (complement ? u"[^" : u"[") + std::u16string(set) + u"]");
    } else if (!complement) {
      edits_.Add(n.start, n.end, std::u16string(set));
    } else {
      notes_.Add(U("PCRE2 can’t put Ruby’s ASCII \\") + std::u16string(1, letter) +
                     U(" inside a class"),
                 kDiffers);
    }
  }

  // [A&&B&&C] as a lookahead for each later operand, then the first:
  // (?:(?=B)(?=C)A); negated, (?:(?!(?=B)(?=C)A)[\s\S]).
  void Intersection(const PatternNode& n, int depth) {
    // Both lists start with one empty operand, and each && opens a new one. So [A&&B] gives two
    // operands, and a leading && gives an empty first operand.
    std::vector<std::u16string> operands(1);
    std::vector<std::vector<const PatternNode*>> items(1);
    for (const PatternNode& item : n.children) {
      if (item.type == NodeType::kSetop && item.text == u"&&") {
        operands.emplace_back();
        items.emplace_back();
      } else {
        items.back().push_back(&item);
      }
    }
    // Each operand's items patched on their own, then put together.
    Edits outer;
    // edits_ is emptied so that each operand's own edits can be read back with ApplyWithin. The
    // second swap restores the outer edits and discards the operand ones, because the whole class
    // is replaced below.
    std::swap(outer, edits_);
    for (std::size_t i = 0; i < items.size(); ++i) {
      std::u16string text;
      for (const PatternNode* item : items[i]) {
        // Passing in_class true makes a shorthand inside an operand splice its range without
        // brackets.
        Node(*item, depth + 1, true, false);
        text += edits_.ApplyWithin(src_, item->start, item->end);
      }
      const bool one_class = items[i].size() == 1 && items[i][0]->type == NodeType::kClass;
      // A lone nested class is used as it is, and anything else is bracketed. For [a-z&&[^aeiou]],
      // the operands are "[a-z]" and "[^aeiou]", and the result is (?:(?=[^aeiou])[a-z]).
      operands[i] = one_class ? text : u"[" + text + u"]";
    }
    std::swap(outer, edits_);
    std::u16string body;
    for (std::size_t i = 1; i < operands.size(); ++i) body += u"(?=" + operands[i] + u")";
    body += operands[0];
    // The negated form consumes one character that the positive form doesn't match. For example,
    // [^a-z&&b] becomes (?:(?!(?=[b])[a-z])[\s\S]).
    const std::u16string rebuilt = n.negated ? u"(?:(?!" + body + u")[\\s\\S])" : u"(?:" + body + u")";
    edits_.Add(n.start, n.end, rebuilt);
  }

  void Backref(const PatternNode& n) {
    const std::u16string_view written = SourceOf(n, src_);
    // A reference with a level is left as written, with a note.
    if (HasLevel(written)) {
      notes_.Add("PCRE2 has no backreference at a recursion level, like \\k<n+1>");
      return;
    }
    // A named reference takes the number of its group. With repeated names, the last group listed
    // wins.
    std::int64_t number = n.number.value_or(0);
    if (n.name && !n.number) {
      for (const tree::GroupEntry& g : parsed_.groups) {
        if (g.name == n.name) number = g.number;
      }
    }
    // A reference to a group not closed before it.
    for (const tree::GroupEntry& g : parsed_.groups) {
      if (g.number != number) continue;
      bool closed = false;
      // Looks for the capture with that number ending at or before the reference. The callback
      // returns false once one is found.
      Walk(parsed_.root, [&](const PatternNode& k) {
        if (IsCapture(k) && k.number == number && k.end <= n.start) closed = true;
        return !closed;
      });
      if (!closed) {
        notes_.Add(u"\\" + U(std::to_string(number)) +
                   U(" refers to a group that isn’t closed before it, which Ruby allows and the "
                     "others don’t"));
      }
      // Only the first group entry with that number is checked, so one reference gets at most one
      // note.
      break;
    }
    // Only numbered \k<N> is rewritten; for example, \k<1> becomes \g{1}. Named references are
    // kept, and numbers of 0 or less are skipped.
    if (!n.name && written.starts_with(u"\\k") && number > 0) {
      edits_.Add(n.start, n.end, u"\\g{" + U(std::to_string(number)) + u"}");
    }
  }

  std::u16string_view src_;
  const tree::ParsedPattern& parsed_;
  Notes& notes_;
  Edits edits_;
  bool unicode_ = false;
};

// True when any name appears on two groups. Unnamed groups never match one another, because an
// empty name is skipped.
bool NamesRepeat(const std::vector<tree::GroupEntry>& groups) {
  for (std::size_t i = 0; i < groups.size(); ++i) {
    for (std::size_t j = i + 1; j < groups.size(); ++j) {
      if (groups[i].name && groups[i].name == groups[j].name) return true;
    }
  }
  return false;
}

}  // namespace

Translation TranslateRubyToPcre2(std::u16string_view pattern, std::string_view flags) {
  const tree::ParsedPattern parsed = tree::ParsePattern(Flavor::kRuby, pattern, U(flags));
  Notes notes;
  Translation t;
  t.pattern = RubyToPcre2(pattern, parsed, notes).Write();
  const PatternNode& root = parsed.root;
  // Ruby's ^ and $ always match at line breaks, so their presence turns on PCRE2's m.
  const bool line_anchors = Any(root, [](const PatternNode& n) {
    return n.type == NodeType::kAnchor &&
           (n.anchor_kind == AnchorKind::kStart || n.anchor_kind == AnchorKind::kEnd);
  });
  const bool named = std::any_of(parsed.groups.begin(), parsed.groups.end(),
                                 [](const tree::GroupEntry& g) { return g.name.has_value(); });
  std::string letters;
  if (HasFlag(flags, 'g')) letters += 'g';
  if (HasFlag(flags, 'i')) letters += 'i';
  if (line_anchors) letters += 'm';
  if (HasFlag(flags, 'm')) letters += 's';
  if (HasFlag(flags, 'x')) letters += 'x';
  // Groups without names don't capture in a Ruby pattern that has named groups, which PCRE2's n
  // gives.
  if (named) letters += 'n';
  if (NamesRepeat(parsed.groups)) letters += 'J';
  // u is always set; RubyToPcre2 spells out the ASCII shorthands with that in mind.
  letters += 'u';
  t.flags = OrderFlags(letters, "gimsxnUJu");
  // The else-if adds the same note at most once. The first test looks for constructs that may
  // match a folded letter; the second looks for the literal text "ss", ß, or a ligature in
  // U+FB00–U+FB06.
  if (HasFlag(flags, 'i') && Any(root, [](const PatternNode& n) {
        return n.type == NodeType::kProperty || n.type == NodeType::kClass ||
               n.type == NodeType::kDot || (n.type == NodeType::kShorthand && n.text == u"w");
      })) {
    notes.Add(
        "Ignoring case, Ruby lets ß match ss and the like (one letter for two); PCRE2 doesn’t",
        kDiffers);
  } else if (HasFlag(flags, 'i') &&
             (pattern.find(u"ss") != std::u16string_view::npos ||
              pattern.find(u'ß') != std::u16string_view::npos ||
              std::any_of(pattern.begin(), pattern.end(),
                          [](char16_t c) { return c >= 0xFB00 && c <= 0xFB06; }))) {
    notes.Add(
        "Ignoring case, Ruby lets ß match ss and the like (one letter for two); PCRE2 doesn’t",
        kDiffers);
  }
  t.notes = notes.Take();
  return t;
}

namespace {

// PCRE2 to Ruby, with the multiline state followed through inline modes.
class Pcre2ToRuby {
 public:
  // unicode_ comes from PCRE2's u flag. named_ records whether any group has a name, which decides
  // the renaming of unnamed groups below.
  Pcre2ToRuby(std::u16string_view source, std::string_view flags, const tree::ParsedPattern& parsed,
              Notes& notes)
      : src_(source), flags_(flags), parsed_(parsed), unicode_(HasFlag(flags, 'u')), notes_(notes) {
    named_ = std::any_of(parsed.groups.begin(), parsed.groups.end(),
                         [](const tree::GroupEntry& g) { return g.name.has_value(); });
  }

  std::u16string Write() {
    // The walk starts with the pattern-wide multiline state from the m flag.
    Node(parsed_.root, 0, HasFlag(flags_, 'm'), false);
    if (named_ && std::any_of(parsed_.groups.begin(), parsed_.groups.end(),
                              [](const tree::GroupEntry& g) { return !g.name; })) {
      notes_.Add(
          "Ruby doesn’t capture unnamed groups in a pattern with named ones, so they are named "
          "_1, _2… here");
    }
    // The inserted (?u) stands in for the u flag, which isn't passed on as a flag.
    if (unicode_) edits_.Insert(0, u"(?u)");
    return edits_.Apply(src_);
  }

 private:
  // Returns the multiline state after `n` (a flags node changes it for the
  // rest of its sequence).
  bool Node(const PatternNode& n, int depth, bool multiline, bool in_class) {
    if (depth > kMaxDepth) return multiline;
    const std::u16string_view written = SourceOf(n, src_);
    switch (n.type) {
      case NodeType::kSequence: {
        // The state is threaded through the items, so (?m) changes the items after it in the same
        // sequence. Returning the incoming state keeps the change from leaking out of the
        // sequence.
        bool state = multiline;
        for (const PatternNode& item : n.children) state = Node(item, depth + 1, state, false);
        return multiline;
      }
      case NodeType::kFlags: {
        const bool after = Modes(n, multiline);
        return after;
      }
      case NodeType::kGroup: {
        bool inner = multiline;
        // Only a modifier group's letters change the state for its children; the group itself
        // returns the outer state.
        if (n.group_kind == GroupKind::kModifiers) inner = Modes(n, multiline);
        if (n.group_kind == GroupKind::kCapture && named_ && n.number) {
          // The "(" becomes, for example, "(?<_2>" for group 2, so Ruby still captures it.
          // Backrefs below use the same names.
          edits_.Add(n.start, n.start + 1, u"(?<_" + U(std::to_string(*n.number)) + u">");
        }
        for (const PatternNode& child : n.children) Node(child, depth + 1, inner, false);
        return multiline;
      }
      case NodeType::kAnchor:
        // Without multiline, PCRE2's ^ and $ match only at the text's ends; \A and \Z give that in
        // Ruby, where ^ and $ always match at lines.
        if (!multiline && n.anchor_kind == AnchorKind::kStart) edits_.Add(n.start, n.end, u"\\A");
        if (!multiline && n.anchor_kind == AnchorKind::kEnd) edits_.Add(n.start, n.end, u"\\Z");
        if (!unicode_ && (n.anchor_kind == AnchorKind::kBoundary ||
                          n.anchor_kind == AnchorKind::kNonBoundary)) {
          // Without u, the boundary is kept to ASCII words, as PCRE2 reads it.
          edits_.Add(n.start, n.end, u"(?a:" + std::u16string(written) + u")");
        }
        return multiline;
      case NodeType::kShorthand: {
        const char16_t letter = n.text.empty() ? u'?' : n.text[0];
        if (letter == u'N' && !in_class) {
          // Outside a class, \N means any character but a newline; inside a class it is left as
          // written.
          edits_.Add(n.start, n.end, u"[^\\n]");
        } else if (letter == u'h' || letter == u'H' || letter == u'v' || letter == u'V') {
          const std::u16string_view set = letter == u'h' || letter == u'H' ? kHorizontal : kVertical;
          const bool complement = letter == u'H' || letter == u'V';
          if (!in_class) {
            edits_.Add(n.start, n.end, (complement ? u"[^" : u"[") + std::u16string(set) + u"]");
          } else if (!complement) {
            edits_.Add(n.start, n.end, std::u16string(set));
          }
        }
        return multiline;
      }
      case NodeType::kClass: {
        if (!in_class && !unicode_ &&
            std::any_of(n.children.begin(), n.children.end(),
                        [](const PatternNode& c) { return c.type == NodeType::kPosix; })) {
          // Without u, POSIX classes are kept to ASCII by wrapping the whole top-level class.
          edits_.Insert(n.start, u"(?a:");
          edits_.Insert(n.end, u")");
        }
        for (const PatternNode& child : n.children) Node(child, depth + 1, multiline, true);
        return multiline;
      }
      case NodeType::kChar: {
        const char32_t c = CodePoint(n);
        // Braced \x{…} and \o{…} are always rewritten. Plain \xHH and octal escapes are rewritten
        // only above 127.
        if (written.starts_with(u"\\x{") || written.starts_with(u"\\o{") ||
            ((written.starts_with(u"\\x") ||
              (written.size() > 1 && written[0] == u'\\' && written[1] >= u'0' && written[1] <= u'7')) &&
             c > 127)) {
          edits_.Add(n.start, n.end, u"\\u{" + LowerHex(c) + u"}");
        }
        return multiline;
      }
      case NodeType::kLiteral:
        // The parser's literal may start after the \Q, so the two units before it are checked as
        // well.
        if (written.find(u"\\Q") != std::u16string_view::npos ||
            (n.start >= 2 && src_.substr(n.start - 2, 2) == u"\\Q")) {
          notes_.Add("Ruby has no \\Q…\\E: escape the characters in between instead");
        }
        return multiline;
      case NodeType::kBackref:
        // A numbered reference follows its group's new name, such as \k<_1>.
        if (named_ && !n.name && n.number) {
          edits_.Add(n.start, n.end, u"\\k<_" + U(std::to_string(*n.number)) + u">");
        }
        return multiline;
      default:
        for (const PatternNode& child : n.children) Node(child, depth + 1, multiline, in_class);
        return multiline;
    }
  }

  // Rewrites a mode switch's letters; returns the multiline state it sets.
  bool Modes(const PatternNode& n, bool multiline) {
    std::u16string kept;
    bool on = true;
    bool state = multiline;
    for (char16_t c : n.text) {
      if (c == u'-') {
        on = false;
        kept += c;
      } else if (c == u's') {
        kept += u'm';
      } else if (c == u'i' || c == u'x') {
        kept += c;
      } else if (c == u'm') {
        // A '-' earlier in the text turns this to false.
        state = on;
      } else {
        notes_.Add(U("Ruby has no inline ") + std::u16string(1, c) + U(" flag"));
      }
    }
    while (!kept.empty() && kept.back() == u'-') kept.pop_back();
    if (kept != n.text) {
      if (n.type == NodeType::kFlags && kept.empty()) {
        edits_.Add(n.start, n.end, u"");
      } else {
        const std::uint32_t from = n.start + 2;
        edits_.Add(from, from + static_cast<std::uint32_t>(n.text.size()), kept);
      }
    }
    return state;
  }

  std::u16string_view src_;
  std::string_view flags_;
  const tree::ParsedPattern& parsed_;
  bool unicode_;
  bool named_ = false;
  Notes& notes_;
  Edits edits_;
};

}  // namespace

// Ruby gets only g, i, m and x. u is replaced by the inserted (?u), and PCRE2's m by rewritten
// anchors, so neither appears here.
Translation TranslatePcre2ToRuby(std::u16string_view pattern, std::string_view flags) {
  const tree::ParsedPattern parsed = tree::ParsePattern(Flavor::kPcre2, pattern, U(flags));
  Notes notes;
  Translation t;
  t.pattern = Pcre2ToRuby(pattern, flags, parsed, notes).Write();
  for (char letter : {'n', 'U', 'J'}) {
    if (HasFlag(flags, letter)) {
      notes.Add(U("Ruby has no ") + std::u16string(1, static_cast<char16_t>(letter)) + U(" option"));
    }
  }
  if (HasFlag(flags, 'g')) t.flags += 'g';
  if (HasFlag(flags, 'i')) t.flags += 'i';
  if (HasFlag(flags, 's')) t.flags += 'm';
  if (HasFlag(flags, 'x')) t.flags += 'x';
  t.notes = notes.Take();
  return t;
}

// Parses the pattern as Ruby and adds notes where Onigmo's matching differs, whichever direction
// the conversion runs. Each check adds at most one note.
void AddRubyChecks(std::u16string_view ruby_pattern, std::string_view flags, Notes& notes) {
  const tree::ParsedPattern parsed = tree::ParsePattern(Flavor::kRuby, ruby_pattern, U(flags));
  const PatternNode& root = parsed.root;
  const bool lookbehind = Any(root, [](const PatternNode& n) {
    return n.type == NodeType::kGroup && (n.group_kind == GroupKind::kLookbehind ||
                                          n.group_kind == GroupKind::kNegLookbehind);
  });
  const bool end_anchor = Any(root, [](const PatternNode& n) {
    return n.type == NodeType::kAnchor &&
           (n.anchor_kind == AnchorKind::kTextEnd || n.anchor_kind == AnchorKind::kTextEndNewline ||
            n.anchor_kind == AnchorKind::kEnd);
  });
  if (lookbehind && end_anchor) {
    notes.Add(
        "Ruby (Onigmo) finds no match for a lookbehind right after the end of the text (\\z, $)",
        kDiffers);
  }
  // n.max != 1 also holds for an unbounded repeat, so \R+ and \R* both count.
  if (Any(root, [](const PatternNode& n) {
        return n.type == NodeType::kQuantified && n.max != 1 && !n.children.empty() &&
               n.children[0].type == NodeType::kShorthand && n.children[0].text == u"R";
      })) {
    notes.Add("A repeated \\R gives back what it matched otherwise in Ruby", kDiffers);
  }
  if (HasFlag(flags, 'm') && Any(root, [](const PatternNode& n) {
        if (n.type != NodeType::kSequence) return false;
        for (std::size_t i = 0; i + 1 < n.children.size(); ++i) {
          const PatternNode& a = n.children[i];
          const PatternNode& b = n.children[i + 1];
          if (a.type == NodeType::kAnchor &&
              (a.anchor_kind == AnchorKind::kBoundary || a.anchor_kind == AnchorKind::kNonBoundary) &&
              b.type == NodeType::kQuantified && !b.max && b.min <= 1 && !b.children.empty() &&
              b.children[0].type == NodeType::kDot) {
            return true;
          }
        }
        return false;
      })) {
    notes.Add(
        "Ruby (Onigmo) finds .* or .+ right after \\b or \\B, with m, only at the start of the text",
        kDiffers);
  }
  if (HasFlag(flags, 'i') && Any(root, [](const PatternNode& n) {
        if (n.type != NodeType::kClass) return false;
        bool ascii = false, other = false;
        for (const PatternNode& item : n.children) {
          if (item.type != NodeType::kChar) continue;
          const char32_t c = CodePoint(item);
          // Characters from 0x80 to 0xBF count as neither, so only a class that mixes ASCII with
          // characters from 0xC0 up is flagged.
          if (c < 0x80) ascii = true;
          if (c >= 0xC0) other = true;
        }
        return ascii && other;
      })) {
    notes.Add(
        "Ignoring case, Ruby’s class of ASCII and other letters, like [eé], matches the others’ "
        "capitals only for ASCII",
        kDiffers);
  }
  if (HasFlag(flags, 'g') &&
      (CanMatchEmpty(root) || Any(root, [](const PatternNode& n) {
         return n.type == NodeType::kAnchor && n.anchor_kind == AnchorKind::kKeep;
       }))) {
    notes.Add(
        "This pattern can match an empty string, and Ruby steps past empty matches differently, "
        "so the list of matches may differ",
        kDiffers);
  }
}

void AddRubyTargetChecks(std::u16string_view ruby_pattern, std::string_view flags, Flavor target,
                         Notes& notes) {
  const tree::ParsedPattern parsed = tree::ParsePattern(Flavor::kRuby, ruby_pattern, U(flags));
  const bool line_anchors = Any(parsed.root, [](const PatternNode& n) {
    return n.type == NodeType::kAnchor &&
           (n.anchor_kind == AnchorKind::kStart || n.anchor_kind == AnchorKind::kEnd);
  });
  // With no ^ or $, the PCRE2 hub carries no m, so these notes don't apply.
  if (!line_anchors) return;  // the hub's m comes from Ruby's line anchors
  if (target == Flavor::kJava) {
    notes.Add(
        "Java’s ^ (with MULTILINE) doesn’t match at the very end of the text, so not in an empty "
        "one; Ruby’s does",
        kDiffers);
  }
  if (NegatedClassesStopAtLineBreaks(target) && HasNegatedClass(parsed.root)) {
    notes.Add("Ruby’s [^…] takes line breaks; there, with m, it doesn’t", kDiffers);
  }
}

std::u16string WriteRubyReplacement(const std::vector<TemplatePiece>& pieces,
                                    std::u16string_view ruby_pattern, Notes& notes) {
  // The pattern is parsed without flags only to learn which group numbers have names.
  const tree::ParsedPattern parsed = tree::ParsePattern(Flavor::kRuby, ruby_pattern, u"");
  std::u16string out;
  for (const TemplatePiece& piece : pieces) {
    switch (piece.kind) {
      case TemplatePiece::Kind::kText:
        for (char16_t c : piece.text) {
          // A backslash in plain text is doubled, because the replacement string reads it as an
          // escape.
          if (c == u'\\') out += u'\\';
          out += c;
        }
        break;
      case TemplatePiece::Kind::kGroup: {
        std::optional<std::u16string> name = piece.name;
        for (const tree::GroupEntry& g : parsed.groups) {
          // When the piece has no name of its own, it takes the name of the first named group with
          // its number. Otherwise, it is written as \N.
          if (!name && g.number == piece.group && g.name) name = g.name;
        }
        out += name ? u"\\k<" + *name + u">" : u"\\" + U(std::to_string(piece.group));
        break;
      }
      case TemplatePiece::Kind::kMatch: out += u"\\0"; break;
      case TemplatePiece::Kind::kBefore: out += u"\\`"; break;
      case TemplatePiece::Kind::kAfter: out += u"\\'"; break;
      case TemplatePiece::Kind::kOther:
        notes.Add(U("Ruby’s replacements have no ") + piece.what);
        // The piece's text is copied as it stands, after the note.
        out += piece.text;
        break;
    }
  }
  return out;
}

}  // namespace qx::convert::bridge
