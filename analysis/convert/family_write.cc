// The family core's writer: sequences, alternations, quantifiers and the
// nodes kept as written. Groups, anchors, classes and characters have files
// of their own.

#include "analysis/convert/family_internal.h"
#include "base/utf16.h"

namespace qx::convert::internal {

namespace {

using tree::NodeType;

// Decimal digits of n as UTF-16, as used for group numbers and repetition counts.
std::u16string Number(std::int64_t n) { return AsciiToUtf16(std::to_string(n)); }

// True when every unit is a space, tab, line feed, carriage return, form feed or vertical tab; an
// empty view is true as well.
bool AllBlank(std::u16string_view text) {
  for (char16_t c : text) {
    if (!(c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == 0x0B)) return false;
  }
  return true;
}

// True when no unit is one of those six blanks; an empty view is true. A quantifier spelled with
// blanks inside is rebuilt rather than copied.
bool AllBlankFree(std::u16string_view text) {
  for (char16_t c : text) {
    if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == 0x0B) return false;
  }
  return true;
}

// True when `side` stops a dot at \r and the Unicode line separators too.
bool WideDotStops(Flavor side, bool unix_lines) {
  // JavaScript always stops there; Java and ICU stop there unless their d flag (unix_lines) is on.
  // Every other flavor stops at \n only.
  return side == Flavor::kJavascript || ((side == Flavor::kJava || side == Flavor::kIcu) && !unix_lines);
}

}  // namespace

// Dispatches on node type to a writer, appending to out; nested writers call back here with depth
// + 1. Kinds the target can't express are copied with KeepAsWritten and noted.
void FamilyConverter::Write(const PatternNode& node, std::u16string& out, int depth) {
  // Past kMaxWriteDepth, the whole subtree is copied unchanged, so the recursion depth stays
  // bounded however deeply the input nests.
  if (depth > kMaxWriteDepth) {
    KeepAsWritten(node, out);
    Note(u"Not converted: a part nested too deeply to follow");
    return;
  }
  const std::u16string label = L();
  switch (node.type) {
    case NodeType::kSequence:
      WriteSequence(node, out, depth);
      return;
    case NodeType::kAlternation:
      // The note is added only when one side is POSIX and the other is not; POSIX to POSIX and
      // Perl to Perl pick matches the same way.
      if (from_posix_ != to_posix_) {
        Note(u"POSIX takes the longest match of all the alternatives; the Perl family takes the first alternative "
             u"that matches, so a|ab finds a there, ab in POSIX",
             NoteSeverity::kDiffers);
      }
      for (std::size_t i = 0; i < node.children.size(); ++i) {
        // BRE spells the alternation bar \|; ERE and the Perl family use a bare |.
        if (i > 0) out += Bre() ? u"\\|" : u"|";
        Write(node.children[i], out, depth + 1);
      }
      return;
    case NodeType::kAnd:
      KeepAsWritten(node, out);
      Note(label + u" has no \\& (all of these must match here)");
      return;
    case NodeType::kOptionalSequence:
      KeepAsWritten(node, out);
      Note(label + u" has no \\%[…] (as much of a sequence as matches)");
      return;
    case NodeType::kPosition:
      KeepAsWritten(node, out);
      Note(label + u" has no " + std::u16string(SourceOf(node)));
      return;
    case NodeType::kGroup:
      if (to_posix_) {
        WritePosixGroup(node, out, depth);
      } else {
        WriteGroup(node, out, depth);
      }
      return;
    case NodeType::kQuantified:
      WriteQuantified(node, out, depth);
      return;
    case NodeType::kChar:
      WriteCharNode(node, out, false);
      return;
    case NodeType::kLiteral:
      WriteLiteral(node, out);
      return;
    case NodeType::kDot: {
      // The note applies only without s, because with s the dot also matches line breaks in every
      // flavor. For example, JavaScript to PCRE2 gives "In JavaScript . also stops at …; in PCRE2
      // only at \n".
      const bool dotall = FromFlag('s');
      const bool from_wide = WideDotStops(from_, FromFlag('d'));
      const bool to_wide = WideDotStops(to_, ToFlag('d'));
      if (!dotall && from_wide != to_wide) {
        const std::u16string one = from_wide ? SourceLabel() : label;
        const std::u16string other = from_wide ? label : SourceLabel();
        Note(u"In " + one + u" . also stops at \\r and the Unicode line separators; in " + other + u" only at \\n",
             NoteSeverity::kDiffers);
      }
      // ICU's . with s takes \r\n as one character, never giving back the \n.
      if (ToFlag('s') && to_ == Flavor::kIcu && from_ != Flavor::kIcu) {
        // [\s\S] matches any single unit, \r and \n each on their own, so a dot converted into ICU
        // with s never joins \r\n.
        out += u"[\\s\\S]";
        return;
      }
      // From ICU with s, the \r\n pair is rebuilt for targets that have atomic groups. Elsewhere,
      // including inside lookbehind for PCRE2 or Python, a plain dot is written and the difference
      // is noted.
      if (dotall && from_ == Flavor::kIcu && to_ != Flavor::kIcu) {
        // PCRE2 and Python take only fixed lengths behind.
        const bool fixed_behind = lookbehind_depth_ > 0 && (to_ == Flavor::kPcre2 || to_ == Flavor::kPython);
        if (!fixed_behind &&
            (to_ == Flavor::kPcre2 || to_ == Flavor::kPython || to_ == Flavor::kDotnet || to_ == Flavor::kJava)) {
          // Alternatives of length two and one; the atomic group stops backtracking from splitting
          // a matched \r\n back into \r alone.
          out += u"(?>\\r\\n|[\\s\\S])";
          return;
        }
        Note(u"With s, . in ICU takes \\r\\n as one character; in " + label + u" \\r and \\n are two",
             NoteSeverity::kDiffers);
      }
      out += u'.';
      return;
    }
    case NodeType::kShorthand:
      WriteShorthand(node, out, false);
      return;
    case NodeType::kProperty:
      WriteProperty(node, out, false);
      return;
    case NodeType::kClass:
      if (to_posix_) {
        WritePosixClass(node, out);
      } else {
        WriteClass(node, out, depth);
      }
      return;
    case NodeType::kRange:
    case NodeType::kPosix:
    case NodeType::kEquivalence:
    case NodeType::kSetop:
      KeepAsWritten(node, out);
      return;
    case NodeType::kAnchor:
      if (to_posix_) {
        WritePosixAnchor(node, out);
      } else {
        WriteAnchor(node, out);
      }
      return;
    case NodeType::kBackref:
      WriteBackref(node, out);
      return;
    case NodeType::kRecursion:
      KeepAsWritten(node, out);
      if (to_ != Flavor::kPcre2) Note(label + u" has no recursion like (?R) or (?1)");
      return;
    case NodeType::kFlags:
      WriteInlineSwitch(node, out);
      return;
    case NodeType::kComment: {
      const std::u16string_view written = SourceOf(node);
      // In extended mode a # comment is copied as written, since the target reads it the same way.
      if (extended_ && !written.empty() && written[0] == u'#') {
        out += written;
        return;
      }
      // Each ) is dropped from the text, because the first ) would end the (?# comment early.
      if (to_ == Flavor::kPcre2 || to_ == Flavor::kPython || to_ == Flavor::kDotnet) {
        out += u"(?#";
        for (char16_t c : node.text) {
          if (c != u')') out += c;
        }
        out += u")";
        return;
      }
      // Targets without comment syntax drop the comment; the match is unaffected, so the note is
      // only "differs".
      Note(label + u" has no comments in patterns, so they are left out", NoteSeverity::kDiffers);
      return;
    }
    case NodeType::kVerb:
      KeepAsWritten(node, out);
      if (to_ != Flavor::kPcre2) Note(label + u" has no (*" + node.text + u") and the like");
      return;
    case NodeType::kCallout:
      KeepAsWritten(node, out);
      if (to_ != Flavor::kPcre2) Note(label + u" has no callouts");
      return;
    case NodeType::kBalanced:
      KeepAsWritten(node, out);
      Note(label + u" has no balanced match like %b()");
      return;
    case NodeType::kFrontier:
      KeepAsWritten(node, out);
      Note(label + u" has no frontier like %f[%w]");
      return;
    case NodeType::kError:
      KeepAsWritten(node, out);
      Note(u"Not converted: " + node.text);
      return;
  }
}

// Writes each child in order. In extended mode, the source text between children is copied only
// when it is all blank, so layout survives; any other gap text is dropped.
void FamilyConverter::WriteSequence(const PatternNode& node, std::u16string& out, int depth) {
  std::uint32_t at = node.start;
  for (const PatternNode& item : node.children) {
    // start <= source_.size() keeps substr within the source when a node's offsets run past it.
    if (extended_ && item.start > at && item.start <= source_.size()) {
      const std::u16string_view gap = source_.substr(at, item.start - at);
      if (AllBlank(gap)) out += gap;
    }
    // The first/last flags are set for the child's own call. They are reset to true afterwards, so
    // a node written outside any sequence counts as both first and last.
    first_in_sequence_ = &item == &node.children.front();
    last_in_sequence_ = &item == &node.children.back();
    Write(item, out, depth + 1);
    first_in_sequence_ = last_in_sequence_ = true;
    at = item.end;
  }
  if (extended_ && node.end > at && node.end <= source_.size()) {
    const std::u16string_view gap = source_.substr(at, node.end - at);
    if (AllBlank(gap)) out += gap;
  }
}

// Adds notes about how the repetition differs between the flavors, then writes the target followed
// by either the quantifier as spelled in the source or one rebuilt from min and max.
void FamilyConverter::WriteQuantified(const PatternNode& node, std::u16string& out, int depth) {
  const std::u16string label = L();
  if (node.children.empty()) {
    KeepAsWritten(node, out);
    return;
  }
  const PatternNode& target = node.children[0];

  // A repeated anchor matches where the anchor does, or anywhere when it may
  // be left out; several engines refuse the repetition itself.
  if (target.type == NodeType::kAnchor) {
    // For example, ^* becomes nothing and ^+ becomes ^; no quantifier is written after the anchor.
    if (node.min > 0) Write(target, out, depth + 1);
    return;
  }

  // Notes on how the repetition matches.
  if (CanMatchEmpty(target)) {
    Note(u"A repeated or optional part that can match an empty string, like (a?)*, matches and captures "
         u"differently in " +
             SourceLabel() + u" and " + label,
         NoteSeverity::kDiffers);
  }
  std::int64_t target_length = 0;
  // A target of exactly one character, such as a in a*, is exempt from the longest-match note
  // below.
  const bool single = FixedLength(target, &target_length) && target_length == 1;
  // An exact count such as {3} also skips the note, because there is only one way to repeat it.
  if (from_posix_ != to_posix_ && (!node.max || *node.max != node.min) && !single) {
    Note(u"POSIX takes the longest match overall; the Perl family repeats as it first can, so with a repeated part "
         u"of more than one character, as in \\w*(..)+, the match can end sooner there",
         NoteSeverity::kDiffers);
  }
  // Applies when the count can exceed one (max absent or not 1) and a capture is inside the
  // repeated part.
  if ((!node.max || *node.max != 1) && (from_ == Flavor::kJavascript || to_ == Flavor::kJavascript) &&
      HoldsCapture(target, true)) {
    Note(u"JavaScript clears the groups inside a repeated group on each repetition; the other flavors keep their "
         u"last match",
         NoteSeverity::kDiffers);
  }
  if (target.type == NodeType::kShorthand && target.text == u"R" &&
      ((from_ == Flavor::kPcre2 && to_ == Flavor::kJava) || (from_ == Flavor::kJava && to_ == Flavor::kPcre2))) {
    Note(u"A repeated \\R gives nothing back in PCRE2, as if possessive; in Java it does, so they can match "
         u"differently",
         NoteSeverity::kDiffers);
  }

  // flip_lazy_ swaps greedy and lazy for the whole pattern: a lazy node becomes greedy and a
  // greedy one lazy.
  const bool lazy = node.lazy != flip_lazy_;
  bool possessive = node.possessive;
  bool atomic_wrap = false;
  if (possessive) {
    // .NET keeps the meaning via an atomic group: a++ becomes (?>a+).
    if (to_ == Flavor::kDotnet) {
      possessive = false;
      atomic_wrap = true;
    } else if (to_ == Flavor::kJavascript || IsLinear(to_) || to_posix_) {
      possessive = false;
      Note(label + u" has no possessive quantifiers like ++, so they become greedy ones", NoteSeverity::kDiffers);
    }
  }
  bool write_lazy = lazy;
  if (to_posix_ && lazy) {
    write_lazy = false;
    Note(label + u" has no lazy quantifiers like *?: POSIX takes the longest match");
  }
  // bound is max, or min when there is no upper bound: a{3,300} gives 300 and a{5,} gives 5; the
  // larger of min and bound is checked against each target's limit.
  const std::int64_t bound = node.max.value_or(node.min);
  if (InGoFamily(to_) && std::max(node.min, bound) > 1000) {
    Note(label + u" allows at most 1000 repetitions in {n,m}");
  }
  if (to_posix_ && std::max(node.min, bound) > 255) Note(label + u" allows at most 255 repetitions in {n,m}");

  std::u16string body;
  Write(target, body, depth + 1);
  // .NET reads a character beyond U+FFFF, written or escaped, as its two
  // UTF-16 halves, which a quantifier must take together.
  const bool split_char = to_ == Flavor::kDotnet && target.type == NodeType::kChar && target.text.size() == 2;
  // A quantified target, as in a{2}{3}, is wrapped as (?:a{2}){3} so the second quantifier is not
  // read as a modifier; Rust and POSIX targets get no wrap.
  const bool wrap = (target.type == NodeType::kQuantified && to_ != Flavor::kRust && !to_posix_) || split_char;
  if (atomic_wrap) out += u"(?>";
  if (wrap) out += u"(?:";
  out += body;
  if (wrap) out += u")";

  // The quantifier's own source text, or empty when its offsets are missing or outside the source.
  const std::u16string_view spelled =
      node.quantifier_end > node.quantifier_start && node.quantifier_end <= source_.size()
          ? source_.substr(node.quantifier_start, node.quantifier_end - node.quantifier_start)
          : std::u16string_view();
  // The source spelling is reused only when nothing about it changes: not for POSIX, not under
  // flip_lazy_, not when possessiveness was dropped, and not for {,n}, escaped or blank-containing
  // forms.
  const bool keep_spelling = !spelled.empty() && !to_posix_ && !flip_lazy_ && possessive == node.possessive &&
                             spelled.find(u"{,") == std::u16string_view::npos &&
                             spelled.find(u'\\') == std::u16string_view::npos && AllBlankFree(spelled);
  if (keep_spelling) {
    out += spelled;
  } else {
    const bool bre = Bre();
    std::u16string q;
    // Rebuilt forms: {0,∞} is *, {1,∞} is +, {0,1} is ?; otherwise braces. For example, min 2 with
    // no max gives {2,}, 3..3 gives {3}, and 2..5 gives {2,5}; BRE backslashes each operator.
    if (node.min == 0 && !node.max) {
      q = u"*";
    } else if (node.min == 1 && !node.max) {
      q = bre ? u"\\+" : u"+";
    } else if (node.min == 0 && node.max && *node.max == 1) {
      q = bre ? u"\\?" : u"?";
    } else {
      q = bre ? u"\\{" : u"{";
      q += Number(node.min);
      if (!node.max) {
        q += u",";
      } else if (*node.max != node.min) {
        q += u"," + Number(*node.max);
      }
      q += bre ? u"\\}" : u"}";
    }
    out += q;
    // A lazy ? or possessive + follows the rebuilt quantifier; both were already cleared for
    // targets that lack them.
    if (write_lazy) out += u'?';
    if (possessive) out += u'+';
  }
  if (atomic_wrap) out += u")";
}

}  // namespace qx::convert::internal
