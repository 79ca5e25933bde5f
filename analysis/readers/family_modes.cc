// The Perl-like family reader: inline mode switches — which letters each
// flavor reads, how a mode text is matched and applied, and the messages for
// the mode groups a flavor can't read.

#include <algorithm>

#include "analysis/readers/family_state.h"

namespace qx::readers {

// Returns the letters each flavor reads inline. Matching, refusal messages and what may be turned
// off all start from this set, and an unlisted flavor has none.
std::u16string_view FamilyReader::ModeLetters() const {
  switch (flavor_) {
    case Flavor::kJavascript: return u"ims";
    case Flavor::kPcre2: return u"imnsxJUa";
    case Flavor::kPerl: return u"imnsxpadlu";
    case Flavor::kRuby: return u"imxadu";
    case Flavor::kSwift: return u"imnsxUDPSW";
    case Flavor::kPython: return u"aiLmsux";
    case Flavor::kRust: return u"imsUuxR";
    case Flavor::kGo:
    case Flavor::kRe2: return u"imsU";
    case Flavor::kDotnet: return u"imnsx";
    case Flavor::kIcu: return u"dimsuwx";
    case Flavor::kJava: return u"idmsuxU";
    default: return u"";
  }
}

// Ruby and Python can turn off fewer letters than they can turn on. In Ruby, "(?-a)" matches no
// letter after the "-", so the group falls to the message "can’t turn a off inline".
bool FamilyReader::CanTurnOff(char16_t letter) const {
  switch (flavor_) {
    case Flavor::kRuby: return letter == 'i' || letter == 'm' || letter == 'x';
    case Flavor::kPython: return letter == 'i' || letter == 'm' || letter == 's' || letter == 'x';
    default: return ModeLetters().find(letter) != std::u16string_view::npos;
  }
}

// Only these four flavors read a "^" that resets the modes. Elsewhere, "^" ends the mode text
// before any letter.
bool FamilyReader::CaretAllowed() const {
  return Is(Flavor::kPcre2) || Is(Flavor::kPerl) || Is(Flavor::kRuby) || Is(Flavor::kSwift);
}

// Returns how many code units at `at` form a mode text, and reports through any_letter whether a
// letter or "^" was seen. For "i-s:a" it returns 3. A lone "-" returns 1 with any_letter false.
std::size_t FamilyReader::MatchModeText(std::size_t at, bool* any_letter) const {
  std::size_t i = at;
  *any_letter = false;
  // A ^ alone is a whole mode text: it resets the modes.
  if (At(i) == '^' && CaretAllowed()) {
    ++i;
    *any_letter = true;
  }
  const std::u16string_view letters = ModeLetters();
  // Letters may come in any order and may repeat. Refusing repeats is left to checks such as
  // PerlModeRefusal.
  while (At(i) != kEnd && letters.find(static_cast<char16_t>(At(i))) != std::u16string_view::npos) {
    // PCRE2's a may carry one of D S W P T (ASCII for one kind only).
    if (Is(Flavor::kPcre2) && At(i) == 'a' && At(i + 1) != kEnd &&
        std::u16string_view(u"DSWPT").find(static_cast<char16_t>(At(i + 1))) !=
            std::u16string_view::npos) {
      // The extra step skips the class letter, so PCRE2's "aD" counts as one mode of two code
      // units.
      ++i;
    }
    ++i;
    *any_letter = true;
  }
  // At most one "-" is read. Any second "-" ends the text, as does any letter the flavor can't
  // turn off.
  if (At(i) == '-') {
    ++i;
    while (At(i) != kEnd && CanTurnOff(static_cast<char16_t>(At(i)))) {
      ++i;
      *any_letter = true;
    }
  }
  // The result is zero when nothing matched, for example at "q" in PCRE2.
  return i - at;
}

// Records only the modes later reading depends on. For example, "i-x" sets ignore_case and clears
// extended, and m, s and the other letters change nothing here.
void FamilyReader::ApplyModeText(std::u16string_view text) {
  bool on = true;
  for (char16_t c : text) {
    switch (c) {
      // "^" clears these four modes but keeps `on` true, so letters after it turn modes on.
      case '^':
        modes_.extended = false;
        modes_.no_auto_capture = false;
        modes_.ignore_case = false;
        modes_.locale = false;
        break;
      case '-':
        on = false;
        break;
      case 'i':
        modes_.ignore_case = on;
        // case_ignored_anywhere_ stays set even after a later "-i". The Ruby lookbehind check uses
        // it.
        if (on) case_ignored_anywhere_ = true;
        break;
      case 'x':
        modes_.extended = on;
        break;
      case 'n':
        modes_.no_auto_capture = on;
        break;
      case 'a':
      case 'd':
        if (on) modes_.locale = false;
        break;
      case 'l':
        if (on) modes_.locale = true;
        break;
      case 'u':
        if (on) modes_.locale = false;
        // In Rust, "-u" sets ascii and "u" clears it. In other flavors, u only clears locale.
        if (Is(Flavor::kRust)) modes_.ascii = !on;
        break;
      default:
        break;
    }
  }
}

// Builds the refusal message for a mode text. Unknown letters decide the message first. Only if
// every letter is known does the message name a "^" where none is allowed, or letters that can't
// be turned off.
std::u16string FamilyReader::ModeMessage(std::u16string_view written) const {
  const std::u16string_view letters = ModeLetters();
  std::u16string unknown;
  bool caret = false;
  for (char16_t c : written) {
    if (c == '^') caret = true;
    if (c == '-' || c == '^') continue;
    if (letters.find(c) == std::u16string_view::npos && unknown.find(c) == std::u16string::npos) {
      unknown.push_back(c);
    }
  }
  if (unknown.empty()) {
    if (Is(Flavor::kJavascript)) {
      return u"JavaScript sets flags only around a part, as in (?i:…), not from here on";
    }
    // A form the flavor refuses with letters it knows: a ^ where none is
    // allowed, or a letter it can't turn off.
    if (caret && !CaretAllowed()) {
      return FlavorName() + u" has no (?^…): turn modes off with -, as in (?-i)";
    }
    std::u16string stuck;
    const std::size_t dash = written.find(u'-');
    // Only letters after the "-" are checked. Without a "-", the loop reads an empty tail, so
    // `stuck` stays empty.
    for (char16_t c : written.substr(dash == std::u16string_view::npos ? written.size() : dash + 1)) {
      if (!CanTurnOff(c) && stuck.find(c) == std::u16string::npos) {
        if (!stuck.empty()) stuck += u", ";
        stuck.push_back(c);
      }
    }
    // A `-` with no letter after it, where the flavor wants one.
    if (stuck.empty()) return FlavorName() + u" needs a mode letter after the “-”";
    // Ruby "-a" gives "Ruby can’t turn a off inline". Several such letters are joined as "a, d".
    return FlavorName() + u" can’t turn " + stuck + u" off inline";
  }
  // PCRE2's u is handled before the general listing, with a hint to use the flag row.
  if (Is(Flavor::kPcre2) && unknown.find(u'u') != std::u16string::npos) {
    return u"PCRE2 has no inline u flag: turn on u in the flag row instead (it’s PHP’s /u "
           u"modifier)";
  }
  std::u16string listed;
  for (char16_t c : unknown) {
    if (!listed.empty()) listed += u", ";
    listed.push_back(c);
  }
  std::u16string all;
  for (char16_t c : letters) {
    if (!all.empty()) all.push_back(u' ');
    all.push_back(c);
  }
  // Example: Java "a" gives "Java has no inline a flag; its inline flags are i d m s u x U".
  return FlavorName() + u" has no inline " + listed + u" flag" + (unknown.size() > 1 ? u"s" : u"") +
         u"; its inline flags are " + all;
}

// Returns Perl's own wording for a mode text it refuses, or nullopt when Perl takes it. The checks
// run in a fixed order: "^" with "-", then character-set letters after "-", then conflicts and
// repeats before the "-".
std::optional<std::u16string> FamilyReader::PerlModeRefusal(std::u16string_view text) const {
  const bool caret = text.find(u'^') != std::u16string_view::npos;
  const std::size_t dash = text.find(u'-');
  if (caret && dash != std::u16string_view::npos) return u"Sequence (?^-...) not recognized";
  if (dash != std::u16string_view::npos) {
    for (char16_t c : text.substr(dash + 1)) {
      if (c == 'a' || c == 'd' || c == 'l' || c == 'u') {
        return u"Regexp modifier \"" + std::u16string(1, c) +
               u"\" may not appear after the \"-\"";
      }
    }
  }
  // Without a "-", substr(0, npos) takes the whole text.
  const std::u16string_view on = text.substr(0, dash);
  char16_t charset = 0;
  int a_count = 0;
  std::u16string seen;
  for (char16_t c : on) {
    if (c == '^') continue;
    if (c == 'a' || c == 'd' || c == 'l' || c == 'u') {
      // a, d, l and u pick one character set, so any two different ones conflict. In "ad", charset
      // is a when d arrives.
      if (charset != 0 && charset != c) {
        return u"Regexp modifiers \"" + std::u16string(1, charset) + u"\" and \"" +
               std::u16string(1, c) + u"\" are mutually exclusive";
      }
      charset = c;
      if (c == 'a') {
        // "aa" passes, and a third a is refused. The continue also keeps a out of `seen`, so only
        // its count limits it.
        if (++a_count > 2) return u"Regexp modifier \"a\" may appear a maximum of twice";
        continue;
      }
    }
    // Only the character-set letters are refused twice; Perl takes the
    // others again ((?xx) even means more than (?x)).
    if (c != 'd' && c != 'l' && c != 'u') continue;
    if (seen.find(c) != std::u16string::npos) {
      return u"Regexp modifier \"" + std::u16string(1, c) + u"\" may not appear twice";
    }
    seen.push_back(c);
  }
  return std::nullopt;
}

}  // namespace qx::readers
