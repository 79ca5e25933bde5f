// Groups, lookarounds, conditionals and mode switches.

#include <algorithm>

#include "analysis/explain/explain_parts.h"
#include "analysis/explain/phrases.h"

namespace qx::explain {
namespace {

using catalogue::Flavor;
using tree::ConditionKind;
using tree::GroupKind;

// The text of one mode letter in `flavor`, or empty when it has none.
std::u16string_view LetterText(char16_t letter, Flavor f) {
  // Maps one mode letter to its meaning, which depends on the flavor for m, x, U, u, d and the
  // letters that only some flavors know. An empty result means this flavor gives the letter no
  // meaning. ModesPhrase then shows the bare letter instead: for example R in Perl yields empty,
  // so the phrase reads "R on".
  switch (letter) {
    case u'i': return u"case insensitive";
    case u'm':
      // Ruby's m is Perl's s: its ^ and $ are a line's anyway.
      return f == Flavor::kRuby ? u"dot matches line breaks" : u"^ and $ match at line breaks";
    case u's': return u"dot matches line breaks";
    case u'x':
      return f == Flavor::kSwift ? u"whitespace (also in classes) and # comments ignored"
                                 : u"whitespace and # comments ignored";
    case u'n': return u"plain groups don’t capture";
    case u'J': return u"groups may share a name";
    case u'U':
      return f == Flavor::kJava ? u"\\d, \\w, \\s and \\b know every script"
                                : u"quantifiers lazy unless followed by ?";
    case u'a': return u"ASCII-only \\d, \\s, \\w and POSIX classes";
    case u'D': return u"ASCII-only \\d";
    case u'S': return u"ASCII-only \\s";
    case u'W': return u"ASCII-only \\w and \\b";
    case u'P': return u"ASCII-only POSIX classes like [[:alpha:]]";
    case u'T': return u"ASCII-only [[:digit:]] and [[:xdigit:]]";
    case u'u':
      if (f == Flavor::kJava) return u"ignoring case knows every script";
      if (f == Flavor::kIcu) return u"ignoring case knows every script (as ICU does anyway)";
      if (f == Flavor::kRust || f == Flavor::kPerl) return u"\\d, \\w, \\s and \\b know every script";
      return u"";
    case u'd':
      if (f == Flavor::kJava || f == Flavor::kIcu) return u"only \\n ends a line";
      if (f == Flavor::kPerl) {
        return u"\\d, \\w, \\s and \\b by Perl’s default rules (every script’s, for Unicode text)";
      }
      return u"";
    case u'w': return f == Flavor::kIcu ? u"\\b follows Unicode’s word boundaries (UAX #29)" : u"";
    case u'R': return f == Flavor::kRust ? u"\\r\\n counts as one line break" : u"";
    case u'l': return f == Flavor::kPerl ? u"\\w, \\s and case by the locale’s rules" : u"";
    case u'p': return f == Flavor::kPerl ? u"${^MATCH}, ${^PREMATCH} and ${^POSTMATCH} kept" : u"";
    default: return u"";
  }
}

// Bounds-checked peek, so ModesPhrase can look at i + 1 past the last letter and get false rather
// than reading out of range.
bool Is(std::u16string_view text, std::size_t at, char16_t c) { return at < text.size() && text[at] == c; }

// A name wins over a number. With neither, the text reads "group 0", because the missing number
// defaults to 0.
std::u16string GroupName(const std::optional<std::int64_t>& number, const std::optional<std::u16string>& name) {
  if (name) return u"group " + Quote(*name);
  return u"group " + Digits(number.value_or(0));
}

// Every phrase but the DEFINE one starts with "If ", which AddConditional lowercases after its
// "Conditional: " prefix. The DEFINE phrase keeps its capital.
std::u16string ConditionPhrase(const tree::GroupCondition& condition) {
  switch (condition.kind) {
    case ConditionKind::kGroup: return u"If " + GroupName(condition.number, condition.name) + u" has matched";
    case ConditionKind::kRecursion:
      if (!condition.number && !condition.name) return u"If inside a recursion";
      return u"If inside a recursion into " + GroupName(condition.number, condition.name);
    case ConditionKind::kDefine:
      return u"Definitions only: never matched here, but its groups can be called with (?&name) or (?1)";
    case ConditionKind::kVersion: {
      const std::u16string_view text = condition.text;
      // A condition text of ">=10.3" yields "at least 10.3". Anything else has one leading "="
      // stripped, if present, and reads as an exact version.
      if (text.starts_with(u">=")) return u"If the PCRE2 version is at least " + std::u16string(text.substr(2));
      return u"If the PCRE2 version is exactly " + std::u16string(WithoutPrefix(text, u"="));
    }
    case ConditionKind::kAssert: return u"If the condition holds";
  }
  // Reached only for a kind value outside the listed enumerators.
  return u"";
}

// The alternatives of a conditional's body: its yes and no branches.
std::vector<const PatternNode*> Branches(const PatternNode& body) {
  // An alternation body gives one branch per alternative. Any other body is a single yes branch
  // with no otherwise.
  std::vector<const PatternNode*> branches;
  if (body.type == NodeType::kAlternation) {
    for (const PatternNode& alternative : body.children) branches.push_back(&alternative);
  } else {
    branches.push_back(&body);
  }
  return branches;
}

void AddConditional(Head& head, const PatternNode& node, const ExplainContext& context) {
  // Dereferenced without a check; ExplainGroup calls this only when node.condition is set.
  const tree::GroupCondition& condition = *node.condition;
  const std::u16string phrase = ConditionPhrase(condition);
  head.item.label = u"Conditional: " + (phrase.starts_with(u"If ") ? Uncapitalized(phrase) : phrase);
  // For an assertion condition, the assertion is read from the second child and explained on its
  // own. It is embedded under the head before the branch rows, so it is listed first.
  if (condition.kind == ConditionKind::kAssert && node.children.size() > 1) {
    Head assertion = ExplainNode(node.children[1], context, false);
    std::u16string label = assertion.item.label;
    // "Assert that…" becomes "assert that…" so it reads on after "Condition: ". Labels that don't
    // start with "Assert" are kept as they are.
    if (label.starts_with(u"Assert")) label = Uncapitalized(std::move(label));
    assertion.item.label = u"Condition: " + label;
    head.Embed(RowPath(), std::move(assertion));
  }
  // With no children only the label, and any assertion, remain.
  if (node.children.empty()) return;
  const PatternNode& body = node.body();
  // A DEFINE body is never matched in place, so its items go straight under the head, without the
  // yes/otherwise rows.
  if (condition.kind == ConditionKind::kDefine) {
    head.AddItemsOf(RowPath(), body, context);
    return;
  }
  const std::vector<const PatternNode*> branches = Branches(body);
  for (std::size_t k = 0; k < branches.size(); ++k) {
    const PatternNode& branch = *branches[k];
    // Alternatives after the second get no row of their own; their items are added directly under
    // the head.
    if (k >= 2) {
      head.AddItemsOf(RowPath(), branch, context);
      continue;
    }
    // The first branch reads, say, "If group 1 has matched: match this", and the second
    // "Otherwise: match this". Each becomes a row that its items nest under.
    const RowPath row = head.AddRow(
        RowPath(), ExplainItem(branch.start, branch.end, Badge::kAlternation,
                               k == 0 ? phrase + u": match this" : u"Otherwise: match this"));
    // An empty sequence, such as the no branch of (?(1)a|), keeps its row but gets no items
    // beneath it.
    if (branch.type != NodeType::kSequence || !branch.children.empty()) head.AddItemsOf(row, branch, context);
  }
}

// Vim writes its operators after the atom; their labels say which one.
void VimGroup(ExplainItem& item, const PatternNode& node) {
  // Runs after ExplainGroup's own switch, so the Vim glyphs and the lookaround and atomic labels
  // here replace the generic ones. Kinds not listed keep the generic glyph and label.
  switch (node.group_kind) {
    case GroupKind::kNoncapture: item.glyph = u"\\%( \\)"; break;
    case GroupKind::kCapture: item.glyph = u"\\( \\)"; break;
    case GroupKind::kLookahead:
      item.glyph = u"\\@=";
      item.label = u"Assert that this matches here, without taking it (\\@=)";
      break;
    case GroupKind::kNegLookahead:
      item.glyph = u"\\@!";
      item.label = u"Assert that this does not match here (\\@!)";
      break;
    case GroupKind::kLookbehind:
      item.glyph = u"\\@<=";
      item.label = u"Assert that this matches just before here (\\@<=)";
      break;
    case GroupKind::kNegLookbehind:
      item.glyph = u"\\@<!";
      item.label = u"Assert that this does not match just before here (\\@<!)";
      break;
    case GroupKind::kAtomic:
      item.glyph = u"\\@>";
      item.label = u"Match this as a whole, never giving any of it back (\\@>)";
      break;
    default: break;
  }
  // Vim reads a limit of 0 as no limit at all.
  if ((node.group_kind == GroupKind::kLookbehind || node.group_kind == GroupKind::kNegLookbehind) &&
      node.limit && *node.limit > 0) {
    item.label += u" (looking back at most " + CountText(*node.limit) + u" bytes)";
  }
}

void EmacsGroup(ExplainItem& item, const PatternNode& node, const ExplainContext& context) {
  if (node.group_kind == GroupKind::kNoncapture) {
    item.glyph = u"\\(?: \\)";
  } else if (node.group_kind == GroupKind::kCapture) {
    // The start is clamped to the source length so that substr cannot throw when start lies past
    // the end.
    const std::u16string_view written = context.source.substr(std::min<std::size_t>(node.start, context.source.size()));
    // A group written \(?3:…\) shows its explicit number in the glyph and adds "(numbered so)" to
    // the label. A plain \( group gets the ordinary glyph.
    if (written.starts_with(u"\\(?")) {
      item.glyph = u"\\(?" + Digits(node.number.value_or(0)) + u": \\)";
      item.label += u" (numbered so)";
    } else {
      item.glyph = u"\\( \\)";
    }
  }
}

// Sets the ASCII-only narrowing a PCRE2 `a` letter or a Swift capital names:
// D, S, W, P or T, or, for `a` alone (kind 0), all of them.
void SetAscii(ExplainContext& context, char16_t kind, bool on) {
  // Kind 0 sets all five flags to `on`; a letter sets only its own flag. Swift reaches this only
  // with D, S, W or P, never with T.
  if (kind == 0 || kind == u'D') context.ascii_digit = on;
  if (kind == 0 || kind == u'S') context.ascii_space = on;
  if (kind == 0 || kind == u'W') context.ascii_word = on;
  if (kind == 0 || kind == u'P') context.ascii_posix = on;
  if (kind == 0 || kind == u'T') context.ascii_posix_digit = on;
}

// The five letters that narrow one class kind: PCRE2 writes them after a, and Swift uses D, S, W
// and P alone.
bool IsAsciiKind(char16_t c) { return std::u16string_view(u"DSWPT").find(c) != std::u16string_view::npos; }

}  // namespace

ExplainContext ContextAfterModes(const ExplainContext& context, std::u16string_view modifiers) {
  // Works on a copy: the caller's context is unchanged, and the result applies only to what
  // follows the modifiers.
  ExplainContext after = context;
  const Flavor f = context.flavor;
  if (f == Flavor::kVim) return after;  // Vim's switches are not modes of a group
  // Once a '-' is seen, every later letter switches its mode off. For example, "i-s" turns
  // ignore_case on and dot_all off.
  bool off = false;
  for (std::size_t i = 0; i < modifiers.size(); ++i) {
    const char16_t c = modifiers[i];
    const bool on = !off;
    switch (c) {
      case u'-': off = true; break;
      // '^' leaves `off` untouched, so letters after it still switch modes on until a '-' appears.
      case u'^':
        // Back to the defaults: i, m, n, s and x off (and Perl's d on).
        after.ignore_case = false;
        // Ruby's ^ and $ are a line's whatever the modes say.
        if (f != Flavor::kRuby) after.multiline = false;
        after.dot_all = false;
        if (f == Flavor::kPerl) after.ucp = true;
        break;
      case u'i': after.ignore_case = on; break;
      case u's':
        // Ruby has no s mode, so the letter changes nothing there.
        if (f != Flavor::kRuby) after.dot_all = on;
        break;
      case u'm':
        // Ruby's m is the dot's; its ^ and $ are always a line's.
        if (f == Flavor::kRuby) {
          after.dot_all = on;
        } else {
          after.multiline = on;
        }
        break;
      // In Java U means every script for the classes; in PCRE2, Go, RE2, Rust and Swift it means
      // lazy quantifiers. Other flavors ignore it.
      case u'U':
        if (f == Flavor::kJava) {
          after.ucp = on;
        } else if (f == Flavor::kPcre2 || f == Flavor::kGo || f == Flavor::kRe2 || f == Flavor::kRust ||
                   f == Flavor::kSwift) {
          after.ungreedy = on;
        }
        break;
      case u'a':
        if (f == Flavor::kPcre2) {
          // PCRE2's aD, aS, … narrow one kind of class; a alone, all of them.
          // They only narrow: without u nothing knew every script anyway.
          const bool one = i + 1 < modifiers.size() && IsAsciiKind(modifiers[i + 1]);
          SetAscii(after, one ? modifiers[i + 1] : 0, on);
          if (one) ++i;
        } else if (f == Flavor::kRuby) {
          // Ruby's a takes the POSIX brackets to ASCII too; d leaves them
          // Unicode's.
          after.ucp = false;
          after.ascii_posix = true;
        } else if ((f == Flavor::kPython || f == Flavor::kPerl) && on) {
          // In Python and Perl, "-a" leaves ucp as it was.
          after.ucp = false;
        }
        break;
      case u'D':
      case u'S':
      case u'W':
      case u'P':
        // Only Swift treats these capitals alone as ASCII switches; other flavors skip them here.
        if (f == Flavor::kSwift) SetAscii(after, c, on);
        break;
      case u'u':
        if (f == Flavor::kRust) after.ucp = on;
        // For Perl and Python u can only turn ucp on. A "-u" leaves it unchanged.
        if ((f == Flavor::kPerl || f == Flavor::kPython) && on) after.ucp = true;
        if (f == Flavor::kRuby) {
          after.ucp = true;
          after.ascii_posix = false;
        }
        break;
      case u'd':
        // In Java and ICU, d controls unix_lines. In Perl, an on d sets ucp, and Ruby's d clears
        // both ucp and ascii_posix.
        if (f == Flavor::kJava || f == Flavor::kIcu) after.unix_lines = on;
        if (f == Flavor::kPerl && on) after.ucp = true;
        if (f == Flavor::kRuby) {
          after.ucp = false;
          after.ascii_posix = false;
        }
        break;
      case u'R':
        if (f == Flavor::kRust) after.crlf = on;
        break;
      default: break;
    }
  }
  return after;
}

ExplainContext ContextAfterSwitches(const ExplainContext& context, const PatternNode& node) {
  // A flags node is applied directly. A sequence folds the modes of each of its direct flags
  // children in order, each on top of the one before. Any other node leaves the context unchanged.
  if (node.type == NodeType::kFlags) return ContextAfterModes(context, node.text);
  ExplainContext after = context;
  if (node.type != NodeType::kSequence) return after;
  for (const PatternNode& item : node.children) {
    if (item.type == NodeType::kFlags) after = ContextAfterModes(after, item.text);
  }
  return after;
}

// Builds a comma-joined phrase, one part per letter, each ending in " on" or " off" depending on
// whether a '-' came before it.
std::u16string ModesPhrase(std::u16string_view modifiers, Flavor flavor) {
  std::vector<std::u16string> parts;
  bool off = false;
  for (std::size_t i = 0; i < modifiers.size(); ++i) {
    const char16_t c = modifiers[i];
    // The '-' produces no part of its own; it only flips the letters after it.
    if (c == u'-') {
      off = true;
      continue;
    }
    if (c == u'^') {
      parts.push_back(u"i, m, n, s and x reset to off");
      continue;
    }
    // Before a '-', "xx" is described as one part and both letters are consumed.
    if (!off && c == u'x' && Is(modifiers, i + 1, u'x')) {
      parts.push_back(u"whitespace and # comments ignored, also in classes, on");
      ++i;
      continue;
    }
    if (!off && c == u'a' && Is(modifiers, i + 1, u'a')) {
      parts.push_back(
          u"ASCII-only \\d, \\s, \\w and POSIX classes, and ASCII and other letters kept apart when "
          u"ignoring case, on");
      ++i;
      continue;
    }
    // The PCRE2 a is dropped here, and the kind letter after it is described on its own. For
    // example, "aD" reads "ASCII-only \d on".
    if (flavor == Flavor::kPcre2 && c == u'a' && i + 1 < modifiers.size() && IsAsciiKind(modifiers[i + 1])) {
      continue;
    }
    const std::u16string_view text = LetterText(c, flavor);
    // A letter with no text for this flavor is shown as itself.
    std::u16string part = text.empty() ? std::u16string(1, c) : std::u16string(text);
    part += off ? u" off" : u" on";
    parts.push_back(std::move(part));
  }
  // Modifiers that yield no parts, such as an empty string or a lone "-", read "none".
  if (parts.empty()) return u"none";
  std::u16string phrase;
  for (const std::u16string& part : parts) {
    if (!phrase.empty()) phrase += u", ";
    phrase += part;
  }
  return phrase;
}

Head ExplainGroup(const PatternNode& node, const ExplainContext& context) {
  ExplainItem item(node.start, node.end, Badge::kGroup, u"");
  const Flavor f = context.flavor;
  // A missing number is shown as "0".
  const std::u16string number = Digits(node.number.value_or(0));
  // Only a modifiers group changes `inside`; the body is explained with it, so the modes apply
  // only within the group.
  ExplainContext inside = context;
  switch (node.group_kind) {
    case GroupKind::kCapture:
      item.label = u"Capturing group " + number;
      // In Lua an empty () captures a position. It is recognized by a body that is an empty
      // sequence.
      if (f == Flavor::kLua && !node.children.empty() && node.body().type == NodeType::kSequence &&
          node.body().children.empty()) {
        item.glyph = u"()";
        item.label = u"Position capture " + number +
                     u": captures where it is (a number, counting from 1), not text";
      }
      break;
    case GroupKind::kNamed:
      item.glyph = u"(?<>)";
      item.label = u"Named capturing group " + Quote(node.name.value_or(u"")) + u" (group " + number + u")";
      break;
    case GroupKind::kNoncapture:
      item.glyph = u"(?:)";
      item.label = u"Non-capturing group";
      break;
    case GroupKind::kLookahead:
      item.badge = Badge::kLookaround;
      item.glyph = u"?=";
      item.label = u"Assert that what follows matches (positive lookahead)";
      break;
    case GroupKind::kNegLookahead:
      item.badge = Badge::kLookaround;
      item.variant = Variant::kNegated;
      item.glyph = u"?!";
      item.label = u"Assert that what follows does not match (negative lookahead)";
      break;
    case GroupKind::kLookbehind:
      item.badge = Badge::kLookaround;
      item.glyph = u"?<=";
      item.label = u"Assert that what precedes matches (positive lookbehind)";
      break;
    case GroupKind::kNegLookbehind:
      item.badge = Badge::kLookaround;
      item.variant = Variant::kNegated;
      item.glyph = u"?<!";
      item.label = u"Assert that what precedes does not match (negative lookbehind)";
      break;
    case GroupKind::kModifiers:
      item.label = u"Group with modes: " + ModesPhrase(node.text, f);
      inside = ContextAfterModes(context, node.text);
      break;
    case GroupKind::kAtomic:
      item.glyph = u"(?>)";
      item.label = u"Atomic group: once it has matched, it never gives anything back";
      break;
    case GroupKind::kBranchReset:
      item.glyph = u"(?|)";
      item.label = u"Branch reset group: each alternative numbers its groups from the same number";
      break;
    case GroupKind::kScriptRun:
      item.glyph = u"(*sr:)";
      item.label = u"Script run: every character must come from one script (no mixing Latin and Cyrillic, say)";
      break;
    case GroupKind::kConditional:
      item.glyph = u"(?()";
      break;
    case GroupKind::kAbsent:
      item.glyph = u"(?~)";
      item.label = u"Match anything that doesn’t contain what’s below (the absent operator): the longest such run";
      break;
    case GroupKind::kBalancing: {
      item.glyph = u"(?<-)";
      const std::u16string balance = node.arg.value_or(u"");
      // An all-digit argument names a group by number ("group 2"). Anything else, including an
      // empty argument, is quoted as a name.
      const bool numbered = !balance.empty() && balance.find_first_not_of(u"0123456789") == std::u16string::npos;
      item.label = u"Balancing group: match, then take the last capture of " +
                   (numbered ? u"group " + balance : u"group " + Quote(balance)) +
                   u" off its stack (failing if it has none)";
      if (node.name) {
        item.label += u", and capture what lay between as group " + Quote(*node.name) + u" (group " + number + u")";
      }
      break;
    }
  }
  // These overrides run after the generic switch, so their glyphs and labels win for Vim and
  // Emacs.
  if (f == Flavor::kVim) VimGroup(item, node);
  if (f == Flavor::kEmacs) EmacsGroup(item, node, context);

  Head head(std::move(item));
  // A conditional without a condition falls through and has its body explained like any other
  // group.
  if (node.group_kind == GroupKind::kConditional && node.condition) {
    AddConditional(head, node, context);
  } else if (!node.children.empty()) {
    head.AddItemsOf(RowPath(), node.body(), inside);
  }
  // The not-closed row is added after the contents, so it appears last.
  if (node.unterminated) head.AddRow(RowPath(), NotClosedRow(node, u")"));
  return head;
}

ExplainItem ExplainFlags(const PatternNode& node, const ExplainContext& context) {
  ExplainItem item(node.start, node.end, Badge::kGroup, u"");
  // Outside Vim this is an inline mode switch that lasts until the group ends.
  if (context.flavor != Flavor::kVim) {
    item.glyph = u"(?i)";
    item.label = u"From here to the end of the group: " + ModesPhrase(node.text, context.flavor);
    return item;
  }
  item.glyph = u"\\" + node.text;
  // Empty text maps to '\0', which takes the default label "Switch \".
  const char16_t letter = node.text.empty() ? u'\0' : node.text[0];
  switch (letter) {
    case u'c': item.label = u"Ignore case in the whole pattern (\\c, wherever it is, wins over the i flag)"; break;
    case u'C': item.label = u"Match case in the whole pattern (\\C, wherever it is, wins over the i flag)"; break;
    case u'v':
      item.label = u"Very magic from here on: every ASCII character but 0–9, a–z, A–Z and _ is special, so ( ) | + "
                   u"= { are written without a backslash";
      break;
    case u'm':
      item.label = u"Magic from here on (the default): ^ $ . * [ ~ are special, the rest takes a backslash";
      break;
    case u'M': item.label = u"Nomagic from here on: only ^ and $ are special; \\. \\* \\[ \\~ for the others"; break;
    case u'V':
      item.label = u"Very nomagic from here on: only \\ is special (and ^ first, $ last), so everything else is itself";
      break;
    case u'Z': item.label = u"Ignore combining characters: a letter matches with or without an accent mark after it"; break;
    default: item.label = u"Switch \\" + node.text; break;
  }
  return item;
}

}  // namespace qx::explain
