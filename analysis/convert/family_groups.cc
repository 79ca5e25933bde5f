// Groups, backreferences and inline modes, for every target (POSIX targets'
// groups at the end).

#include "analysis/convert/family_internal.h"
#include "analysis/tree/pattern_node.h"
#include "base/utf16.h"

namespace qx::convert::internal {

namespace {

using tree::GroupKind;
using tree::NodeType;

// Writes a group number as UTF-16 decimal digits, so 12 becomes u"12", for backreferences,
// conditionals and notes.
std::u16string Number(std::int64_t n) { return AsciiToUtf16(std::to_string(n)); }

// True only for the four lookahead and lookbehind kinds; atomic and other groups don't count.
bool IsLookaround(GroupKind kind) {
  return kind == GroupKind::kLookahead || kind == GroupKind::kNegLookahead || kind == GroupKind::kLookbehind ||
         kind == GroupKind::kNegLookbehind;
}

// Checks the group-name rule that Java and ICU get a note for: the name must be non-empty, start
// with an ASCII letter and hold only ASCII letters and digits. "a1" passes, while "1a", "a_b" and
// "" fail.
bool ValidJavaName(std::u16string_view name) {
  if (name.empty()) return false;
  auto letter = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
  if (!letter(name[0])) return false;
  for (char16_t c : name) {
    if (!letter(c) && !(c >= u'0' && c <= u'9')) return false;
  }
  return true;
}

// Facts about a lookbehind's body for the notes on lookbehind limits.
struct BodyFacts {
  bool unbounded = false;        // a quantifier without a maximum
  bool repeated_varying = false;  // a repeated group with alternatives or of varying length
  // Set when an alternation lies anywhere in the body, nested groups included.
  bool alternatives = false;
  // Set when any quantifier in the body is lazy.
  bool lazy = false;
  // Set for an unbounded quantifier under a lookaround nested in the body, as in (?=a+).
  bool unbounded_lookaround = false;
};

// Walks the whole body with an explicit stack instead of recursion and sets each fact once it is
// met anywhere. Each node carries whether it lies under a nested lookaround, and a lookaround
// group passes that on to all its descendants.
BodyFacts Inspect(const PatternNode& body) {
  BodyFacts facts;
  std::vector<std::pair<const PatternNode*, bool>> stack{{&body, false}};  // node, inside a lookaround
  while (!stack.empty()) {
    auto [node, in_look] = stack.back();
    stack.pop_back();
    if (node->type == NodeType::kAlternation) facts.alternatives = true;
    if (node->type == NodeType::kQuantified) {
      if (!node->max) {
        facts.unbounded = true;
        if (in_look) facts.unbounded_lookaround = true;
      }
      if (node->lazy) facts.lazy = true;
      // Only a quantifier whose operand is a group is checked here: (a|b){2} sets the fact by its
      // alternation and (a+)? by its varying length, while (ab)* and a* do not.
      if (!node->children.empty() && node->children[0].type == NodeType::kGroup) {
        std::int64_t length = 0;
        const PatternNode& group = node->children[0];
        bool has_alternatives = !group.children.empty() && group.children[0].type == NodeType::kAlternation;
        if (has_alternatives || !FixedLength(group, &length)) facts.repeated_varying = true;
      }
    }
    const bool look = in_look || (node->type == NodeType::kGroup && IsLookaround(node->group_kind));
    for (const PatternNode* child : tree::NodeChildren(*node)) stack.push_back({child, look});
  }
  return facts;
}

// Whether a capturing group lies in `body`, and whether one lies inside a
// repetition there.
void CapturesIn(const PatternNode& body, bool* any, bool* repeated) {
  // Uses the same stack walk as Inspect, but each node carries whether it lies under a quantifier
  // that can repeat, meaning one with no maximum or a maximum above 1. So (a)* and (a){2} count
  // and (a)? does not. Both outputs are only ever set to true, so callers start them at false.
  std::vector<std::pair<const PatternNode*, bool>> stack{{&body, false}};
  while (!stack.empty()) {
    auto [node, in_repeat] = stack.back();
    stack.pop_back();
    if (node->type == NodeType::kGroup &&
        (node->group_kind == GroupKind::kCapture || node->group_kind == GroupKind::kNamed)) {
      *any = true;
      if (in_repeat) *repeated = true;
    }
    const bool repeat = in_repeat || (node->type == NodeType::kQuantified && (!node->max || *node->max > 1));
    for (const PatternNode* child : tree::NodeChildren(*node)) stack.push_back({child, repeat});
  }
}

}  // namespace

// Builds the target's opening for inline modifier text such as "i-s": a switch "(?…" when
// for_switch is set, else a group opening "(?…:". Each letter the target can't take is removed,
// mostly with a note, and *dropped_all reports that no letter is left on either side. The results
// depend on from_, to_, extended_, leading_switch_ and flip_lazy_, so these must be set before a
// call.
std::u16string FamilyConverter::ModifierOpening(std::u16string_view modifiers, bool for_switch, bool* dropped_all) {
  const std::u16string label = L();
  // "i-s" splits into on "i" and off "s"; with no dash every letter is on and off is empty.
  const std::size_t dash = modifiers.find(u'-');
  std::u16string on(modifiers.substr(0, dash));
  std::u16string off(dash == std::u16string_view::npos ? std::u16string_view() : modifiers.substr(dash + 1));
  if (!on.empty() && on[0] == u'^') on.erase(0, 1);

  if (from_ == Flavor::kPcre2) {
    // PCRE2's ASCII switches: a alone, or a followed by D, S, W, P or T.
    bool d = false, s = false, w = false;
    // Example: "aD" leaves kept empty and sets only d, while a lone "a" sets d, s and w. Other
    // letters are kept in their order.
    std::u16string kept;
    for (std::size_t i = 0; i < on.size(); ++i) {
      if (on[i] != u'a') {
        kept += on[i];
        continue;
      }
      if (i + 1 < on.size() && std::u16string_view(u"DSWPT").find(on[i + 1]) != std::u16string_view::npos) {
        const char16_t which = on[++i];
        d = d || which == u'D';
        s = s || which == u'S';
        w = w || which == u'W';
      } else {
        d = s = w = true;
      }
    }
    on = kept;
    std::vector<std::u16string> list;
    if (d) list.push_back(u"\\d");
    if (s) list.push_back(u"\\s");
    if (w) list.push_back(u"\\w");
    // The note is made only when TargetUnicode() holds, and not for a switch while ascii_prefix_
    // is set. Three classes are joined as "\d, \s and \w", two as "\d and \s".
    if (!list.empty() && TargetUnicode() && !(for_switch && ascii_prefix_)) {
      std::u16string joined;
      for (std::size_t i = 0; i < list.size(); ++i) {
        if (i > 0) joined += (i + 1 == list.size()) ? u" and " : u", ";
        joined += list[i];
      }
      Note(label + u" has no inline mode for ASCII-only " + joined + u": here they know every script",
           NoteSeverity::kDiffers);
    }
    // Only a full a, covering all three classes, becomes Python's a: (?a:\d) gives "(?a:", while
    // (?aD:\d) is left with no letters and opens as "(?:".
    if (to_ == Flavor::kPython && d && s && w) on.insert(on.begin(), u'a');
    // This \s note appears only when the source pattern itself contains \s.
    if (to_ == Flavor::kJavascript && s && source_.find(u"\\s") != std::u16string_view::npos) {
      Note(u"JavaScript’s \\s takes Unicode’s spaces too (\\u00a0, \\u2028 and more), not only ASCII’s",
           NoteSeverity::kDiffers);
    }
  }
  auto remove = [](std::u16string& letters, char16_t c) {
    std::erase(letters, c);
  };
  const bool has_u = on.find(u'U') != std::u16string::npos || off.find(u'U') != std::u16string::npos;
  // U matters only when exactly one of the two flavors swaps greed with it; it is then removed
  // from both sides.
  if (has_u && SwapsGreed(from_) != SwapsGreed(to_)) {
    // A leading (?U) is carried over by flipping every quantifier instead.
    const bool flipped = for_switch && leading_switch_ && flip_lazy_ && on.find(u'U') != std::u16string::npos;
    if (!flipped) Note(u"Inline U means something else in " + label + u", so it is left out");
    remove(on, u'U');
    remove(off, u'U');
  }
  // Rust's u is never carried over; a turned-off u is handled by WriteGroup, which writes ASCII
  // classes.
  if (from_ == Flavor::kRust) {
    remove(on, u'u');
    remove(off, u'u');
  }
  // Python's a in a group is written out as ASCII classes (see WriteGroup).
  if (from_ == Flavor::kPython && to_ != Flavor::kPython && !for_switch) remove(on, u'a');
  if (to_ != Flavor::kRust &&
      (on.find(u'R') != std::u16string::npos || off.find(u'R') != std::u16string::npos)) {
    Note(label + u" has no CRLF mode: ^, $ and . see only \\n as a line break", NoteSeverity::kDiffers);
    remove(on, u'R');
    remove(off, u'R');
  }
  // Letters the target doesn't accept inline collect in refused, once each and comma-separated, so
  // one opening gives one note.
  const std::u16string_view accepted = InlineLetters(to_);
  std::u16string refused;
  auto filter = [&](std::u16string& letters) {
    std::u16string kept;
    for (char16_t c : letters) {
      if (accepted.find(c) != std::u16string_view::npos) {
        kept += c;
      } else if (refused.find(c) == std::u16string::npos) {
        if (!refused.empty()) refused += u", ";
        refused += c;
      }
    }
    letters = kept;
  };
  filter(on);
  // Python turns a, L and u only on: they choose one of its matching modes.
  if (to_ == Flavor::kPython) {
    // Turned-off a and u go into refused here, before the general filter runs on off.
    std::u16string kept;
    for (char16_t c : off) {
      if (c != u'a' && c != u'u') {
        kept += c;
      } else if (refused.find(c) == std::u16string::npos) {
        if (!refused.empty()) refused += u", ";
        refused += c;
      }
    }
    off = kept;
  }
  filter(off);
  if (!refused.empty()) Note(label + u" has no inline " + refused + u" mode");
  // Outside extended mode the writer drops blanks and writes a space as
  // itself, which an inline x would then ignore.
  if (!extended_) {
    remove(on, u'x');
    remove(off, u'x');
  }
  *dropped_all = on.empty() && off.empty();
  std::u16string opening = u"(?" + on;
  if (!off.empty()) opening += u"-" + off;
  if (!for_switch) opening += u":";
  if (*dropped_all && !for_switch) return u"(?:";
  return opening;
}

// Writes a switch that applies to the rest of the pattern, such as (?i). Depending on the target
// it becomes flags, is written again through ModifierOpening, is left out, or is kept as written
// with a note.
void FamilyConverter::WriteInlineSwitch(const PatternNode& node, std::u16string& out) {
  const std::u16string label = L();
  // A switch counts as leading when it ends within leading_'s source text.
  const bool at_start = node.end <= leading_.source.size();
  const std::u16string_view text = node.text;
  const bool has_off = text.find(u'-') != std::u16string_view::npos;
  // POSIX targets take only a leading (?i), as the i flag; any other switch is dropped with a
  // note, so a(?i)b comes out as ab.
  if (to_posix_) {
    if (at_start && text == u"i") {
      AddToFlag('i');
      return;
    }
    Note(label + u" has no inline modes like (?i)");
    return;
  }
  const bool python_start = to_ == Flavor::kPython && at_start;
  // Set before ModifierOpening runs, so that it knows whether a U switch can be carried by
  // flipping quantifiers.
  leading_switch_ = at_start;
  // These targets accept switches for the rest of a pattern. Python takes one only at the start,
  // or when it turns something off, and that case is kept but noted.
  if (to_ == Flavor::kGo || to_ == Flavor::kRe2 || to_ == Flavor::kRust || to_ == Flavor::kPcre2 ||
      to_ == Flavor::kDotnet || to_ == Flavor::kJava || to_ == Flavor::kIcu || python_start ||
      (to_ == Flavor::kPython && has_off)) {
    bool dropped = false;
    std::u16string opening = ModifierOpening(text, true, &dropped);
    // None of the letters were accepted, so the switch is left out entirely.
    if (dropped) return;
    out += opening + u")";
    if (to_ == Flavor::kPython && has_off) {
      Note(u"Python can’t switch modes off for the rest of a pattern");
    }
    return;
  }
  // Targets without switches for the rest of a pattern.
  std::u16string letters(text);
  // PCRE2's ASCII letters (a, or a followed by D, S, W, P or T) are stripped first. "aD" leaves
  // nothing and "aD-" leaves only "-", and in both cases nothing is written.
  if (from_ == Flavor::kPcre2) {
    std::u16string kept;
    for (std::size_t i = 0; i < letters.size(); ++i) {
      if (letters[i] == u'a') {
        if (i + 1 < letters.size() && std::u16string_view(u"DSWPT").find(letters[i + 1]) != std::u16string::npos) ++i;
        continue;
      }
      kept += letters[i];
    }
    letters = kept;
    if (letters.empty() || letters == u"-") return;
  }
  // A leading switch that turns nothing off becomes target flags: only i, m and s, and only those
  // the target has. Other letters vanish without a note, and (?ims) for JavaScript gives the ims
  // flags.
  if (at_start && !has_off) {
    for (char16_t c : letters) {
      if ((c == u'i' || c == u'm' || c == u's') && HasFlag(to_, static_cast<char>(c))) {
        AddToFlag(static_cast<char>(c));
      }
    }
    return;
  }
  // A switch in mid-pattern, or one that turns modes off, is copied verbatim.
  KeepAsWritten(node, out);
  Note(label + u" can’t switch modes for the rest of a pattern; use (?i:…) around the part instead");
}

// Writes a non-POSIX group. Kinds the target has are rebuilt around the converted body, and the
// rest are kept as written with a note. Notes on names and lookarounds come before the group is
// written.
void FamilyConverter::WriteGroup(const PatternNode& node, std::u16string& out, int depth) {
  const std::u16string label = L();
  const bool has_body = !node.children.empty();
  const bool is_lookbehind =
      node.group_kind == GroupKind::kLookbehind || node.group_kind == GroupKind::kNegLookbehind;
  // lookbehind_depth_ counts the lookbehinds enclosing the body being written and is restored
  // after the body.
  auto write_body = [&](std::u16string& into) {
    if (is_lookbehind) ++lookbehind_depth_;
    if (has_body) Write(node.children[0], into, depth + 1);
    if (is_lookbehind) --lookbehind_depth_;
  };
  // An unterminated group is written without a closing parenthesis, just as in the source.
  auto close = [&](std::u16string& into) {
    if (!node.unterminated) into += u")";
  };
  // The group kept as written around its converted body, with a note.
  auto as_written = [&](std::u16string_view what) {
    // An empty what keeps the group without a note, as for branch reset groups with a PCRE2
    // target.
    if (!what.empty()) Note(label + u" has no " + std::u16string(what));
    // With no body, both bounds are node.end, so the whole group text is copied from the source
    // and nothing is converted.
    const std::uint32_t body_start = has_body ? node.children[0].start : node.end;
    const std::uint32_t body_end = has_body ? node.children[0].end : node.end;
    out += source_.substr(node.start, body_start - node.start);
    write_body(out);
    out += source_.substr(body_end, node.end - body_end);
  };
  switch (node.group_kind) {
    case GroupKind::kCapture:
      out += u"(";
      write_body(out);
      close(out);
      return;
    case GroupKind::kNamed: {
      const std::u16string name = node.name.value_or(u"");
      if ((to_ == Flavor::kJava || to_ == Flavor::kIcu) && !ValidJavaName(name)) {
        Note(label + u" group names are letters and digits, starting with a letter, so “" + name + u"” won’t do");
      }
      // Go before 1.22 and RE2 before 2023 read only (?P<name>…), which the
      // newer ones read too.
      const bool p_form = to_ == Flavor::kPython || InGoFamily(to_);
      out += (p_form ? u"(?P<" : u"(?<") + name + u">";
      write_body(out);
      close(out);
      return;
    }
    case GroupKind::kNoncapture:
      out += u"(?:";
      write_body(out);
      close(out);
      return;
    case GroupKind::kLookahead:
    case GroupKind::kNegLookahead:
    case GroupKind::kLookbehind:
    case GroupKind::kNegLookbehind: {
      const bool behind = node.group_kind == GroupKind::kLookbehind || node.group_kind == GroupKind::kNegLookbehind;
      const bool negative =
          node.group_kind == GroupKind::kNegLookahead || node.group_kind == GroupKind::kNegLookbehind;
      // Only when exactly one of source and target is Java: a negative lookaround with any
      // capture, or a positive one with a capture under a repeating quantifier, gets a note.
      if (has_body && (from_ == Flavor::kJava) != (to_ == Flavor::kJava)) {
        bool any = false;
        bool repeated = false;
        CapturesIn(node.children[0], &any, &repeated);
        if ((negative && any) || (!negative && repeated)) {
          Note(u"A group inside a lookaround: Java can keep what it captured on a try that failed, the others "
               u"don’t",
               NoteSeverity::kDiffers);
        }
      }
      // Linear targets keep the lookaround as written with a note, before any lookbehind checks.
      if (IsLinear(to_)) {
        as_written(u"lookarounds");
        return;
      }
      // Each lookbehind rule is checked on its own, so one body can give several notes. (?<=a+)
      // notes the missing length limit for PCRE2, Java or ICU, and the non-fixed length for
      // Python.
      if (behind && has_body) {
        const PatternNode& body = node.children[0];
        std::int64_t length = 0;
        const bool fixed = FixedLength(body, &length);
        const BodyFacts facts = Inspect(body);
        if (to_ == Flavor::kPython && !fixed) Note(u"Python’s lookbehind must match a fixed length");
        if ((to_ == Flavor::kPcre2 || to_ == Flavor::kJava || to_ == Flavor::kIcu) && facts.unbounded) {
          Note(label + u"’s lookbehind must have a limited length");
        }
        if (to_ == Flavor::kJava && facts.repeated_varying) {
          Note(u"Java’s lookbehind can’t repeat a group with alternatives or of varying length, as in (a|b){2}");
        }
        if (to_ == Flavor::kIcu && (facts.lazy || facts.unbounded_lookaround)) {
          Note(u"ICU’s lookbehind can’t hold a lazy quantifier (even a?\?), nor a lookaround that repeats without "
               u"end, as (?=a+)");
        }
        if (from_ == Flavor::kJava && facts.unbounded) {
          Note(u"Java takes a lookbehind without a length limit, but doesn’t always match it as the others do",
               NoteSeverity::kDiffers);
        }
      }
      // The lookaround itself is written in the common (?=, (?!, (?<= or (?<! form.
      out += behind ? (negative ? u"(?<!" : u"(?<=") : (negative ? u"(?!" : u"(?=");
      write_body(out);
      close(out);
      return;
    }
    case GroupKind::kAtomic:
      if (to_ == Flavor::kJavascript || IsLinear(to_)) {
        as_written(u"atomic groups");
        return;
      }
      out += u"(?>";
      write_body(out);
      close(out);
      return;
    case GroupKind::kBranchReset:
      // PCRE2 keeps branch reset groups and script runs as written without a note; other targets
      // get one.
      as_written(to_ == Flavor::kPcre2 ? u"" : u"branch reset groups");
      return;
    case GroupKind::kScriptRun:
      as_written(to_ == Flavor::kPcre2 ? u"" : u"script runs");
      return;
    case GroupKind::kConditional: {
      // A conditional without a parsed condition is treated as one on a group.
      const tree::ConditionKind kind = node.condition ? node.condition->kind : tree::ConditionKind::kGroup;
      // Targets with no conditionals at all are checked first, then the limits on condition kinds
      // for Python and .NET.
      if (to_ == Flavor::kJavascript || IsLinear(to_) || to_ == Flavor::kJava || to_ == Flavor::kIcu) {
        as_written(u"conditionals");
        return;
      }
      if (to_ == Flavor::kPython && kind != tree::ConditionKind::kGroup) {
        as_written(u"conditionals on anything but a group");
        return;
      }
      if (to_ == Flavor::kDotnet && kind != tree::ConditionKind::kGroup && kind != tree::ConditionKind::kAssert) {
        as_written(u"conditionals on DEFINE, recursion or versions");
        return;
      }
      // Python's condition is mapped through groups_ to the target's group, written by name when
      // the mapped group has one, else by number. The body with its branches is then converted as
      // usual.
      if (to_ == Flavor::kPython && node.condition) {
        const tree::GroupCondition& condition = *node.condition;
        const TargetGroup mapped = groups_.Map(condition.number.value_or(0), condition.name);
        out += u"(?(" + (mapped.name ? *mapped.name : Number(mapped.number)) + u")";
        write_body(out);
        close(out);
        return;
      }
      // Whatever remains, .NET with a group or assertion condition among it, keeps the conditional
      // as written without a note.
      as_written(u"");
      return;
    }
    case GroupKind::kModifiers: {
      bool dropped = false;
      // An ASCII scope: Rust's (?-u:…), or Python's (?a:…) for a target that
      // is told it by writing ASCII classes in place of \d, \w, \s and \b.
      const std::u16string_view turned_on = std::u16string_view(node.text).substr(0, node.text.find(u'-'));
      // An ASCII scope comes from Rust when u appears after the dash, as in (?-u:…), or from
      // Python to another target when a is turned on. rust_ascii_depth_ is raised only around the
      // body, so the classes inside are written as ASCII.
      const bool rust_ascii =
          (from_ == Flavor::kRust && node.text.find(u'-') != std::u16string::npos &&
           node.text.substr(node.text.find(u'-')).find(u'u') != std::u16string::npos) ||
          (from_ == Flavor::kPython && to_ != Flavor::kPython && turned_on.find(u'a') != std::u16string_view::npos);
      // dropped goes unused here, because an emptied opening is already "(?:".
      out += ModifierOpening(node.text, false, &dropped);
      if (rust_ascii) ++rust_ascii_depth_;
      write_body(out);
      if (rust_ascii) --rust_ascii_depth_;
      close(out);
      return;
    }
    case GroupKind::kBalancing:
      as_written(u"balancing groups");
      return;
    case GroupKind::kAbsent:
      as_written(u"the absent operator (?~…)");
      return;
  }
}

// The POSIX counterpart of WriteGroup. Capturing, named, non-capturing and modifier groups all
// become plain numbered groups, so the groups after them are numbered on. The other kinds are kept
// as written with a note.
void FamilyConverter::WritePosixGroup(const PatternNode& node, std::u16string& out, int depth) {
  const std::u16string label = L();
  // BRE writes groups as \( and \), ERE as ( and ).
  const std::u16string_view open = Bre() ? u"\\(" : u"(";
  const std::u16string_view close = Bre() ? u"\\)" : u")";
  auto numbered = [&] {
    out += open;
    if (!node.children.empty()) Write(node.children[0], out, depth + 1);
    if (!node.unterminated) out += close;
  };
  auto as_written = [&](std::u16string message) {
    Note(std::move(message));
    KeepAsWritten(node, out);
  };
  switch (node.group_kind) {
    case GroupKind::kCapture:
      numbered();
      return;
    case GroupKind::kNamed: {
      // The note gives the named group's number in the target's numbering from groups_, mapped
      // with no name.
      const TargetGroup mapped = groups_.Map(node.number.value_or(0), std::nullopt);
      Note(label + u" has no named groups: (?<" + node.name.value_or(u"") + u">…) is group " +
               Number(mapped.number) + u" there",
           NoteSeverity::kDiffers);
      numbered();
      return;
    }
    case GroupKind::kNoncapture:
      Note(label + u" has no non-capturing groups: (?:…) becomes a group, and the groups after it are numbered on",
           NoteSeverity::kDiffers);
      numbered();
      return;
    case GroupKind::kModifiers:
      Note(label + u" can’t switch modes for a part, as (?i:…) does");
      numbered();
      return;
    case GroupKind::kLookahead:
    case GroupKind::kNegLookahead:
    case GroupKind::kLookbehind:
    case GroupKind::kNegLookbehind:
      as_written(label + u" has no lookarounds");
      return;
    case GroupKind::kAtomic:
      as_written(label + u" has no atomic groups");
      return;
    case GroupKind::kConditional:
      as_written(label + u" has no conditionals");
      return;
    case GroupKind::kBranchReset:
    case GroupKind::kBalancing:
    case GroupKind::kAbsent:
    case GroupKind::kScriptRun:
      as_written(label + u" has no groups like this one");
      return;
  }
}

// True when a capturing or named group with this number spans the reference's source range, as in
// (a\1). Walks from root_ with a stack; nodes at kMaxWriteDepth are checked, but their children
// are not visited.
bool FamilyConverter::InsideGroup(const PatternNode& reference, std::int64_t number) const {
  std::vector<std::pair<const PatternNode*, int>> stack{{root_, 0}};
  while (!stack.empty()) {
    auto [at, depth] = stack.back();
    stack.pop_back();
    if (at->type == NodeType::kGroup && at->number == number &&
        (at->group_kind == GroupKind::kCapture || at->group_kind == GroupKind::kNamed)) {
      if (at->start <= reference.start && reference.end <= at->end) return true;
    }
    if (depth >= kMaxWriteDepth) continue;
    for (const PatternNode* child : tree::NodeChildren(*at)) stack.push_back({child, depth + 1});
  }
  return false;
}

// Writes a backreference in the target's form. The group number comes from the node, or for a name
// from the first parsed group with that name. groups_ then maps it to the target's numbering.
void FamilyConverter::WriteBackref(const PatternNode& node, std::u16string& out) {
  const std::u16string label = L();
  // The group referred to, by number, from the parse's list.
  std::optional<std::int64_t> number = node.number;
  if (!number && node.name) {
    for (const tree::GroupEntry& group : parsed_.groups) {
      if (group.name == node.name) {
        number = group.number;
        break;
      }
    }
  }
  // Differences in how groups that match nothing, don't take part or aren't closed yet are handled
  // get noted only when POSIX or a C++ flavor is on either side and the reader differs from the
  // real target.
  const bool posix_or_std = from_posix_ || to_posix_ || catalogue::IsCppFlavor(reader_) ||
                            catalogue::IsCppFlavor(real_to_);
  if (posix_or_std && number && reader_ != real_to_) {
    const std::u16string shown = u"\\" + Number(*number);
    // The group, whether it may take no part, and where it closes: one walk
    // for all the references, so many references stay linear.
    if (!group_facts_) {
      group_facts_.emplace();
      std::vector<std::pair<const PatternNode*, bool>> stack{{root_, false}};
      while (!stack.empty()) {
        auto [at, maybe] = stack.back();
        stack.pop_back();
        if (at->type == NodeType::kGroup && at->number &&
            (at->group_kind == GroupKind::kCapture || at->group_kind == GroupKind::kNamed)) {
          group_facts_->emplace(*at->number, GroupFact{at, maybe});
        }
        // A group counts as optional when it lies at any depth under an alternation or under a
        // quantifier with minimum 0. Every branch counts, so (a)|b marks group 1 optional.
        const bool child_maybe = maybe || at->type == NodeType::kAlternation ||
                                 (at->type == NodeType::kQuantified && at->min == 0);
        std::vector<const PatternNode*> children = tree::NodeChildren(*at);
        // Children are pushed in reverse, so they are popped, and their groups met, in source
        // order.
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back({*it, child_maybe});
      }
    }
    const auto fact = group_facts_->find(*number);
    // A number with no group found gives none of the notes below.
    const PatternNode* group = fact == group_facts_->end() ? nullptr : fact->second.node;
    const bool optional = group != nullptr && fact->second.optional;
    if (group != nullptr) {
      if (CanMatchEmpty(*group)) {
        Note(shown + u" refers to a group that can match nothing, which " + label + u" doesn’t match as " +
                 SourceLabel() + u" does",
             NoteSeverity::kDiffers);
      }
      if (optional) {
        Note(shown + u" refers to a group that may not take part in the match, which " + label +
                 u" doesn’t take as " + SourceLabel() + u" does",
             NoteSeverity::kDiffers);
      }
      // Only for POSIX or C++ readers: the reference starts before its group ends, as \1 inside
      // (a\1).
      if ((from_posix_ || catalogue::IsCppFlavor(reader_)) && group->end > node.start) {
        Note(shown + u" refers to a group that isn’t closed before it, which " + label + u" doesn’t take as POSIX does");
      }
    }
  }
  // Linear targets copy the reference verbatim, after any notes above.
  if (IsLinear(to_)) {
    KeepAsWritten(node, out);
    Note(label + u" has no backreferences");
    return;
  }
  if (to_ == Flavor::kPython && number && InsideGroup(node, *number)) {
    Note(label + u" refuses a backreference inside the group it refers to");
  }
  const TargetGroup mapped = groups_.Map(number.value_or(0), node.name);
  if (to_posix_) {
    // POSIX writes only \1 to \9; a mapped number above 9, or a reference with no number, is
    // copied as written.
    if (mapped.number >= 1 && mapped.number <= 9 && number) {
      out += u"\\" + Number(mapped.number);
    } else {
      KeepAsWritten(node, out);
    }
    // BRE notes names and numbers above 9, while ERE writes the digit form and always notes that
    // it has no backreferences.
    if (Bre() && (node.name || mapped.number > 9)) {
      Note(label + u"’s backreferences are \\1 to \\9, by number");
    } else if (!Bre()) {
      Note(label + u" has no backreferences; POSIX BRE has them");
    }
    return;
  }
  // A reference by name, or one whose number wasn't found, uses the mapped name: (?P=name) for
  // Python and \k<name> elsewhere.
  if (mapped.name && (node.name || !number)) {
    out += (to_ == Flavor::kPython ? u"(?P=" + *mapped.name + u")" : u"\\k<" + *mapped.name + u">");
    return;
  }
  // For .NET, a numbered reference also becomes \k<name> when the target group is named.
  if (mapped.name && to_ == Flavor::kDotnet) {
    out += u"\\k<" + *mapped.name + u">";
    return;
  }
  // A digit right after the reference in the source would join its number, so a \1 before 0 is
  // written (?:\1) rather than running on as \10.
  const bool digit_follows = node.end < source_.size() && source_[node.end] >= u'0' && source_[node.end] <= u'9';
  if (digit_follows) {
    out += u"(?:\\" + Number(mapped.number) + u")";
  } else {
    out += u"\\" + Number(mapped.number);
  }
}

}  // namespace qx::convert::internal
