// The Perl-like family reader: the group openings each flavor refuses, with
// its own words. A refused group is still read to its end (the PCRE2 way) by
// family_groups.cc; this file only decides whether, and says why.

#include <algorithm>

#include "analysis/readers/family_state.h"

namespace qx::readers {
namespace {

// True only for a non-empty name that starts with an ASCII letter and goes on with ASCII letters
// or digits, so "a1" passes while "_a", "1a" and "é" fail; the Java-like branch quotes any name
// that fails.
bool IsJavaName(std::u16string_view name) {
  if (name.empty() || !IsAsciiLetter(name[0])) return false;
  return std::all_of(name.begin(), name.end(),
                     [](char16_t c) { return IsAsciiLetter(c) || IsAsciiDigit(c); });
}

}  // namespace

// Expects pos_ on the '(' of a group opening and returns the refusal message, or nullopt to let
// the group open normally. The flavor branches are tried in a fixed order (Go-like, Python, .NET,
// Java-like, Swift), and any other flavor refuses nothing here. Within a branch the first matching
// test wins, so the order of the tests decides which message a pattern gets.
std::optional<std::u16string> FamilyReader::GroupRefusal() {
  // Every test below looks at the text from this index, so "?=" means the opening "(?=".
  const std::size_t at = pos_ + 1;  // after '('
  auto ahead = [&](std::u16string_view text) { return AheadAt(at, text); };
  // True for "(?R", "(?&", or "(?" followed by an optional sign and a digit. With need_close the
  // digits must end at ')': "(?-2)" steps over '-' and "2" and finds ')', so it is true, while
  // "(?2x" is false.
  auto recursion_like = [&](bool need_close) {
    if (ahead(u"?R") || ahead(u"?&")) return true;
    std::size_t i = at + 1;
    if (At(at) != '?') return false;
    if (At(i) == '+' || At(i) == '-') ++i;
    if (!IsAsciiDigit(At(i))) return false;
    if (!need_close) return true;
    while (IsAsciiDigit(At(i))) ++i;
    return At(i) == ')';
  };
  // `(?` + letters, ^ and - + `)` or `:`: a mode group of some flavor.
  auto mode_group = [&](std::size_t* end) {
    if (At(at) != '?') return false;
    std::size_t i = at + 1;
    while (IsAsciiLetter(At(i)) || At(i) == '^' || At(i) == '-') ++i;
    *end = i;
    return At(i) == ')' || At(i) == ':';
  };

  // Go, RE2 and Rust accept plain groups, "(?:", "(?P<", "(?<name" and mode groups with at least
  // one letter. Every other "(?" or "(*" opening ends in one of the messages below.
  if (GoLike()) {
    const std::u16string f = FlavorName();
    if (At(at) != '?' && At(at) != '*') return std::nullopt;
    if (ahead(u"?:") || ahead(u"?P<")) return std::nullopt;
    // "(?<" that is not a lookbehind is a named group, so it is let through like "(?P<".
    if (ahead(u"?<") && !ahead(u"?<=") && !ahead(u"?<!")) return std::nullopt;
    bool any = false;
    // For "(?i)" the mode text is "i", so len is 1, any is true and At(at + 2) is ')', which
    // accepts the group. "(?)" has no letter, so it falls through to the mode message at the end.
    const std::size_t len = At(at) == '?' ? MatchModeText(at + 1, &any) : 0;
    if (At(at) == '?' && any && (At(at + 1 + len) == ')' || At(at + 1 + len) == ':')) {
      return std::nullopt;
    }
    const bool rust = Is(Flavor::kRust);
    if (ahead(u"?=") || ahead(u"?!") || ahead(u"?<=") || ahead(u"?<!")) {
      return rust ? u"Rust doesn’t support lookarounds (look-ahead and look-behind): it never "
                    u"backtracks"
                  : f + u" doesn’t support lookarounds";
    }
    if (ahead(u"?>")) return f + u" doesn’t support atomic groups";
    if (ahead(u"?|")) return f + u" doesn’t support branch reset groups";
    if (ahead(u"?(")) return f + u" doesn’t support conditionals";
    if (ahead(u"?#")) {
      return rust ? u"Rust doesn’t support (?#…) comments; with the x flag, # starts one"
                  : f + u" doesn’t support comments in patterns";
    }
    if (recursion_like(false) || ahead(u"?P>")) return f + u" doesn’t support recursion";
    if (ahead(u"?P=")) return f + u" doesn’t support backreferences";
    if (ahead(u"?'")) return f + u" names groups as (?P<name>…) or (?<name>…)";
    if (ahead(u"*")) return f + u" doesn’t support (*…) verbs";
    if (ahead(u"?C")) return f + u" doesn’t support callouts";
    // An opening that starts with '?' and matched nothing above is reported as a mode group with
    // letters this flavor lacks.
    return rust ? u"Rust only knows the modes i, m, s, U, u, x and R"
                : f + u" only knows the modes i, m, s and U";
  }
  // Python also accepts plain groups. The openings in kAllowed are accepted before any other test,
  // so, for example, "(?P=" never reaches the backreference-like checks.
  if (Is(Flavor::kPython)) {
    if (At(at) != '?' && At(at) != '*') return std::nullopt;
    static constexpr std::u16string_view kAllowed[] = {u"?:",  u"?=",  u"?!",  u"?>",
                                                       u"?#",  u"?<=", u"?<!", u"?P<",
                                                       u"?P="};
    for (std::u16string_view allowed : kAllowed) {
      if (ahead(allowed)) return std::nullopt;
    }
    // The condition is read from just after "(?(" up to ')' and is accepted when it is a valid
    // group name or all digits, as in "(?(1)" or "(?(name)". "(?()" and "(?(1a)" get the message
    // below.
    if (ahead(u"?(")) {
      std::size_t i = at + 2;
      std::u16string name;
      std::size_t after = 0;
      if (ReadName(i, ')', &name, &after) && !name.empty() &&
          (IsValidName(name) ||
           std::all_of(name.begin(), name.end(), [](char16_t c) { return IsAsciiDigit(c); }))) {
        return std::nullopt;
      }
      return u"Python’s conditionals test a group number or name only";
    }
    bool any = false;
    const std::size_t len = MatchModeText(at + 1, &any);
    // Scoped modes such as "(?i:…)" are accepted anywhere.
    if (At(at) == '?' && any && At(at + 1 + len) == ':') return std::nullopt;
    // "(?i)" without '-' is a global flag and is accepted only at the start. "(?-i)" skips this
    // block and, matching nothing else, ends at the unknown-extension message.
    if (At(at) == '?' && any && At(at + 1 + len) == ')') {
      const std::u16string_view text = src_.substr(at + 1, len);
      if (text.find(u'-') == std::u16string_view::npos) {
        const Frame& frame = frames_.back();
        // "At the start" means only the root frame is open and no '|' has closed an alternative in
        // it yet.
        bool at_start = frames_.size() == 1 && frame.alternatives.empty();
        if (at_start) {
          // The counter survives between calls, so a run of leading flags and comments is scanned
          // once. For "(?i)(?m)", when "(?m)" is read the items are [flags], the counter moves
          // from 0 to 1, equals the size, and the group is accepted. For "a(?i)" it stays at 0
          // against a size of 1, so the group is refused.
          while (root_global_checked_ < frame.items.size() &&
                 (frame.items[root_global_checked_].type == NodeType::kFlags ||
                  frame.items[root_global_checked_].type == NodeType::kComment)) {
            ++root_global_checked_;
          }
          at_start = root_global_checked_ == frame.items.size();
        }
        if (at_start) return std::nullopt;
        return u"Global flags like (?i) must be at the start of the pattern; use (?i:…) for part "
               u"of it";
      }
    }
    if (recursion_like(false) || ahead(u"?P>")) return u"Python doesn’t support recursion";
    if (ahead(u"?|")) return u"Python doesn’t support branch reset groups";
    // Lookbehinds were already accepted by kAllowed, so "(?<" followed by a word start here is a
    // .NET-style named group.
    if ((ahead(u"?<") && (IsWordStart(static_cast<char32_t>(At(at + 2))))) || ahead(u"?'")) {
      return u"Python names groups as (?P<name>…)";
    }
    if (ahead(u"*")) return u"Python doesn’t support (*…) verbs";
    return u"Unknown extension: Python doesn’t know this (? group";
  }
  // .NET accepts every opening not named below, including "(?'name'" and balancing groups.
  if (Is(Flavor::kDotnet)) {
    if (ahead(u"?P<") || ahead(u"?P=") || ahead(u"?P>")) {
      return u".NET names groups as (?<name>…) or (?'name'…), and refers to them as \\k<name>";
    }
    if (ahead(u"?|")) return u".NET doesn’t support branch reset groups";
    // A numbered call counts only when its digits end at ')', as in "(?1)" or "(?+2)".
    if (ahead(u"?R") || ahead(u"?&") || recursion_like(true)) {
      return u".NET doesn’t support recursion";
    }
    if (ahead(u"*")) return u".NET doesn’t support (*…) verbs";
    if (ahead(u"?C")) return u".NET doesn’t support callouts";
    if (ahead(u"?*") || ahead(u"?<*")) return u".NET doesn’t support non-atomic lookarounds";
    return std::nullopt;
  }
  if (JavaLike()) {
    if (ahead(u"?P<") || ahead(u"?P=") || ahead(u"?P>") || ahead(u"?'")) {
      return u"Java names groups as (?<name>…), and refers to them as \\k<name>";
    }
    // The comment refusal applies only to Java; ICU, the other Java-like flavor, goes on to the
    // later tests.
    if (Is(Flavor::kJava) && ahead(u"?#")) {
      return u"Java has no (?#…) comments; with the x flag, # starts one to the end of the line";
    }
    if (ahead(u"?(")) return u"Java doesn’t support conditionals";
    if (ahead(u"?|")) return u"Java doesn’t support branch reset groups";
    if (ahead(u"?R") || ahead(u"?&") || recursion_like(true)) {
      return u"Java doesn’t support recursion";
    }
    if (ahead(u"*")) return u"Java doesn’t support (*…) verbs";
    if (ahead(u"?C")) return u"Java doesn’t support callouts";
    if (ahead(u"?*") || ahead(u"?<*")) return u"Java doesn’t support non-atomic lookarounds";
    // Only a name that ReadName manages to read up to '>' is checked, so "(?<a_b>" is refused with
    // "a_b" quoted, while an unterminated name is not refused here.
    if (ahead(u"?<") && !ahead(u"?<=") && !ahead(u"?<!")) {
      std::u16string name;
      std::size_t after = 0;
      if (ReadName(at + 2, '>', &name, &after) && !IsJavaName(name)) {
        return u"“" + name + u"” isn’t a name Java takes: letters and digits, starting with a "
                             u"letter";
      }
    }
    return std::nullopt;
  }
  if (Is(Flavor::kSwift)) {
    static constexpr std::u16string_view kLookbehind[] = {
        u"?<=", u"?<!", u"?<*", u"*plb:", u"*nlb:", u"*positive_lookbehind:",
        u"*negative_lookbehind:", u"*napla:", u"*naplb:", u"*non_atomic_positive_lookahead:",
        u"*non_atomic_positive_lookbehind:"};
    for (std::u16string_view opening : kLookbehind) {
      // Every spelling in the list gets the same message.
      if (ahead(opening)) return u"Lookbehind is not currently supported";
    }
    if (ahead(u"?*")) return u"Non-atomic lookahead is not currently supported";
    if (ahead(u"?|")) return u"Branch reset group is not currently supported";
    if (ahead(u"?(")) return u"Conditional is not currently supported";
    if (ahead(u"?R") || ahead(u"?&") || ahead(u"?P>") || recursion_like(true)) {
      return u"Subpattern is not currently supported";
    }
    if (ahead(u"?C")) return u"Callout is not currently supported";
    if (ahead(u"*sr:") || ahead(u"*asr:") || ahead(u"*script_run:") ||
        ahead(u"*atomic_script_run:")) {
      return u"Script run is not currently supported";
    }
    if (ahead(u"?~")) return u"Absent function is not currently supported";
    // "(?<=" and "(?<!" have already returned above, so "(?<" here opens a name; a '-' in it, as
    // in "(?<a-b>", marks a balanced capture.
    if (ahead(u"?<") || ahead(u"?'")) {
      std::u16string name;
      std::size_t after = 0;
      if (ReadName(at + 2, ahead(u"?<") ? '>' : '\'', &name, &after) &&
          name.find(u'-') != std::u16string::npos) {
        return u"Balanced capture is not currently supported";
      }
    }
    // An uppercase verb such as "(*SKIP)" or "(*MARK:x)", with any argument after ':', is refused
    // once its ')' is found. Without that ')', or with lowercase letters after '*', nothing is
    // refused here.
    if (At(at) == '*') {
      std::size_t i = at + 1;
      while (At(i) >= 'A' && At(i) <= 'Z') ++i;
      if (i > at + 1) {
        if (At(i) == ':') {
          while (At(i) != kEnd && At(i) != ')') ++i;
        }
        if (At(i) == ')') return u"Backtracking directive is not currently supported";
      }
    }
    if (At(at) == '?') {
      std::size_t i = at + 1;
      // A 'y' followed directly by '{' anywhere in the letter run, as in "(?y{g})", is refused
      // before the mode letters are examined.
      while (IsAsciiLetter(At(i)) || At(i) == '^' || At(i) == '-') {
        if (At(i) == 'y' && At(i + 1) == '{') return u"Text segment mode is not currently supported";
        ++i;
      }
      std::size_t end = 0;
      if (mode_group(&end)) {
        // The letters include those after '-', so "(?-u)" is refused like "(?u)". With several
        // unsupported letters, the first in the order J, w, X, u, b picks the message.
        const std::u16string_view letters = src_.substr(at + 1, end - at - 1);
        auto holds = [&](char16_t c) { return letters.find(c) != std::u16string_view::npos; };
        if (holds('J')) return u"Duplicate group naming is not currently supported";
        if (holds('w')) return u"Unicode word boundary mode is not currently supported";
        if (holds('X')) return u"Grapheme semantic mode is not currently supported";
        if (holds('u')) return u"Unicode scalar semantic mode is not currently supported";
        if (holds('b')) return u"Byte semantic mode is not currently supported";
      }
    }
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace qx::readers
