// The Swift* bridge. Swift's Regex reads PCRE2's syntax with its own
// spellings (\u{…}, \N{U+…}, ASCII switches D S W P) and matches whole
// characters, so the pattern is patched and the ways the engines part are
// noted.

#include "analysis/convert/bridge_swift.h"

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

// Severity for notes saying the two engines match differently; notes about syntax that one side
// lacks are added without it.
constexpr NoteSeverity kDiffers = NoteSeverity::kDiffers;

// Shared by both directions, and only raised when ignoring case and a \p body is one of the names
// IsCaseCategory accepts.
const char kCaseCategoryNote[] =
    "Ignoring case, PCRE2’s \\p{Lu} takes lowercase letters too (and \\p{Ll} uppercase); Swift’s "
    "doesn’t";
// Raised by EngineNotes only when the Swift side's flags lack u and the pattern has \X, \R or a
// literal combining mark.
const char kWholeCharacters[] =
    "Swift matches whole characters: é written as e and a combining accent is one character "
    "there, two in PCRE2; and \\r\\n is one";
// Raised by EngineNotes only when m is on and the pattern has ^ or $.
const char kLineAnchors[] =
    "With m, Swift’s ^ and $ know every line break (\\r, \\u2028 too); PCRE2’s only \\n";
// Raised by EngineNotes whenever s is off and the pattern has a dot.
const char kDot[] = "Swift’s . takes no line break of any kind (\\r, \\u2028 too); PCRE2’s . only not \\n";

std::u16string LowerHex(char32_t c) {
  std::u16string h = Hex(static_cast<std::uint32_t>(c));
  for (char16_t& d : h) {
    if (d >= u'A' && d <= u'F') d = static_cast<char16_t>(d - u'A' + u'a');
  }
  return h;
}

// Compares the property body exactly, so only these spellings count as case-sensitive categories.
// Anything else, such as "L" or "Letter", never raises the case note.
bool IsCaseCategory(std::u16string_view body) {
  for (std::u16string_view name :
       {u"Lu", u"Ll", u"Lt", u"LC", u"L&", u"Uppercase_Letter", u"Lowercase_Letter",
        u"Titlecase_Letter", u"Cased_Letter", u"gc=Lu", u"gc=Ll", u"gc=Lt", u"gc=LC",
        u"General_Category=Lu", u"General_Category=Ll"}) {
    if (body == name) return true;
  }
  return false;
}

// Tests single UTF-16 units against combining-mark blocks, all of which lie in the BMP, so a
// surrogate never counts. Only marks written literally in the pattern are seen this way; a mark
// written as an escape is not.
bool IsCombiningMark(char16_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) ||
         (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F);
}

// The notes both directions raise about how Swift matches, on a pattern read
// as `flavor` (the Swift side's flags).
void EngineNotes(const PatternNode& root, std::u16string_view pattern, std::string_view flags,
                 Notes& notes) {
  // The Swift side's u flag makes it match scalars rather than whole characters, so the note is
  // only needed without it. The trigger is either a shorthand that spans characters (\X, \R) or a
  // combining mark sitting in the raw pattern text.
  if (!HasFlag(flags, 'u') &&
      (Any(root, [](const PatternNode& n) {
         return n.type == NodeType::kShorthand && (n.text == u"X" || n.text == u"R");
       }) ||
       std::any_of(pattern.begin(), pattern.end(), IsCombiningMark))) {
    notes.Add(kWholeCharacters, kDiffers);
  }
  // With m, the note appears only if ^ or $ actually occur.
  if (HasFlag(flags, 'm') && Any(root, [](const PatternNode& n) {
        return n.type == NodeType::kAnchor &&
               (n.anchor_kind == AnchorKind::kStart || n.anchor_kind == AnchorKind::kEnd);
      })) {
    notes.Add(kLineAnchors, kDiffers);
  }
  // With s, both dots take every character, so the note is only for patterns without s that use a
  // dot.
  if (!HasFlag(flags, 's') && Any(root, [](const PatternNode& n) { return n.type == NodeType::kDot; })) {
    notes.Add(kDot, kDiffers);
  }
}

}  // namespace

// Walks the parse tree depth-first and in source order, recording edits against spans of the
// original pattern, which are applied together at the end. Alongside the walk it collects notes. A
// second pass checks for backreferences that come before their group closes. EngineNotes then adds
// the matching differences under the Swift flags.
Translation TranslateSwiftToPcre2(std::u16string_view pattern, std::string_view flags) {
  const tree::ParsedPattern parsed = tree::ParsePattern(Flavor::kSwift, pattern, U(flags));
  const bool ignore_case = HasFlag(flags, 'i');
  const bool multiline = HasFlag(flags, 'm');
  const bool extended = HasFlag(flags, 'x');
  const bool simple_words = HasFlag(flags, 'w');
  Notes notes;
  Edits edits;
  // A tree node plus whether some ancestor is a bracket class. The bare-[:name:] rule and the
  // whitespace stripping under x need this to tell an outermost class from a nested one.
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
      case NodeType::kFlags:
      case NodeType::kGroup: {
        // Only inline modifier groups and bare flag switches carry letters to rewrite. Other
        // groups fall through, so that their children are still pushed.
        if (n.type == NodeType::kGroup && n.group_kind != GroupKind::kModifiers) break;
        std::u16string kept;
        // Swift's ASCII switches become PCRE2's two-letter forms, imnsxU and '-' are kept, and any
        // other letter is dropped. For example, the text "DW" becomes "aDaW", so (?DW) is written
        // as (?aDaW).
        for (char16_t c : n.text) {
          if (c == u'D' || c == u'S' || c == u'W' || c == u'P') {
            kept += u'a';
            kept += c;
          } else if (c == u'-' || std::u16string_view(u"imnsxU").find(c) != std::u16string_view::npos) {
            kept += c;
          }
        }
        while (!kept.empty() && kept.back() == u'-') kept.pop_back();
        // The edit replaces just the letters after "(?" (start+2 onward). A group whose letters
        // all go still reads (?:…). A bare switch left empty would be "(?)", so the whole node is
        // removed instead.
        if (kept != n.text && written.starts_with(u"(?")) {
          if (n.type == NodeType::kFlags && kept.empty()) {
            edits.Add(n.start, n.end, u"");
          } else {
            edits.Add(n.start + 2, n.start + 2 + static_cast<std::uint32_t>(n.text.size()), kept);
          }
        }
        break;
      }
      case NodeType::kChar:
        // Swift-only code-point escapes become PCRE2's \x{…}, built from the decoded code point.
        if (written.starts_with(u"\\u") || written.starts_with(u"\\U") ||
            written.starts_with(u"\\N{U+")) {
          edits.Add(n.start, n.end, u"\\x{" + LowerHex(CodePoint(n)) + u"}");
        }
        break;
      case NodeType::kLiteral:
        for (std::size_t i = 0; i + 1 < written.size(); ++i) {
          if (written[i] != u'\\') continue;
          std::size_t end = 0;
          std::u16string hex;
          if (written[i + 1] == u'u' && i + 2 < written.size() && written[i + 2] == u'{') {
            const std::size_t close = written.find(u'}', i);
            // An unclosed brace stops the scan of this literal and leaves the rest as written.
            if (close == std::u16string_view::npos) break;
            hex = std::u16string(written.substr(i + 3, close - i - 3));
            end = close + 1;
          } else if (written[i + 1] == u'u' && i + 6 <= written.size()) {
            hex = std::u16string(written.substr(i + 2, 4));
            end = i + 6;
          } else if (written[i + 1] == u'U' && i + 10 <= written.size()) {
            hex = std::u16string(written.substr(i + 2, 8));
            end = i + 10;
          } else if (written.substr(i + 1).starts_with(u"N{U+")) {
            const std::size_t close = written.find(u'}', i);
            if (close == std::u16string_view::npos) break;
            hex = std::u16string(written.substr(i + 5, close - i - 5));
            end = close + 1;
          } else {
            ++i;
            continue;
          }
          edits.Add(n.start + static_cast<std::uint32_t>(i), n.start + static_cast<std::uint32_t>(end),
                    u"\\x{" + hex + u"}");
          // The loop's ++i then lands on end, just past the replaced escape.
          i = end - 1;
        }
        break;
      case NodeType::kProperty:
        // Named characters have no PCRE2 spelling, so they are only noted and left unchanged.
        if (n.text.starts_with(u"name=") || n.text.starts_with(u"na=")) {
          notes.Add(U("PCRE2 doesn’t know characters by name, like ") + std::u16string(written));
        }
        if (ignore_case && IsCaseCategory(n.text)) notes.Add(kCaseCategoryNote, kDiffers);
        break;
      case NodeType::kClass: {
        if (std::any_of(n.children.begin(), n.children.end(),
                        [](const PatternNode& c) { return c.type == NodeType::kSetop; })) {
          notes.Add("PCRE2 has no class operations like && and --");
        }
        // A bare [:alpha:] or [:Name:] is the class or the property.
        if (!item.in_class && n.children.size() == 1 && n.children[0].start == n.start &&
            n.children[0].end == n.end) {
          const PatternNode& only = n.children[0];
          if (only.type == NodeType::kPosix) {
            edits.Add(n.start, n.end, u"[" + std::u16string(written) + u"]");
          } else if (only.type == NodeType::kProperty) {
            edits.Add(n.start, n.end, u"\\p{" + only.text + u"}");
          }
          break;
        }
        // Only an unnegated class holding nothing but [:word:] raises this note.
        if (n.children.size() == 1 && n.children[0].type == NodeType::kPosix &&
            n.children[0].text == u"word" && !n.negated) {
          notes.Add("Swift’s [[:word:]] leaves out _ (a bug in Swift); PCRE2’s takes it", kDiffers);
        }
        if (extended && !item.in_class) {
          for (std::size_t i = n.start; i < n.end; ++i) {
            const char16_t c = pattern[i];
            if (c == u'\\') {
              ++i;
            } else if (c == u' ' || c == u'\t' || c == u'\n') {
              edits.Add(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i + 1), u"");
            }
          }
        }
        break;
      }
      case NodeType::kAnchor:
        // Without m, $ becomes \z, so PCRE2 does not also match before a final newline. With m it
        // is left unchanged and EngineNotes raises the line-anchor note.
        if (n.anchor_kind == AnchorKind::kEnd && !multiline) {
          edits.Add(n.start, n.end, u"\\z");
        } else if (n.anchor_kind == AnchorKind::kGraphemeBoundary) {
          notes.Add(U("PCRE2 has no ") + std::u16string(written) + U(" (a boundary between characters)"));
          edits.Add(n.start, n.end, u"");
        } else if ((n.anchor_kind == AnchorKind::kBoundary ||
                    n.anchor_kind == AnchorKind::kNonBoundary) &&
                   !simple_words) {
          notes.Add(
              "Swift’s \\b is Unicode’s word boundary (don’t and 3.14 one word each, and one at "
              "either side of a space); PCRE2’s is between \\w and \\W, as Swift’s with w",
              kDiffers);
        }
        break;
      case NodeType::kQuantified:
        // Checks every node under the repeated item, not just its top.
        if (n.possessive && !n.children.empty() && Any(n.children[0], [](const PatternNode& k) {
              return k.type == NodeType::kQuantified && k.lazy;
            })) {
          notes.Add(
              "Swift gives back from a possessive repeat of something lazy, as (?:a+?)*+a matching "
              "“aa” (a bug in Swift); PCRE2 doesn’t",
              kDiffers);
        }
        break;
      default: break;
    }
    // Children are pushed in reverse so they pop in source order, and each inherits whether it
    // lies inside a class.
    const bool in_class = item.in_class || n.type == NodeType::kClass;
    for (auto it = n.children.rbegin(); it != n.children.rend(); ++it) stack.push_back({&*it, in_class});
  }
  // A backreference before its group closes.
  std::vector<std::pair<std::int64_t, std::uint32_t>> closes;
  Walk(parsed.root, [&](const PatternNode& n) {
    if (IsCapture(n) && n.number) closes.emplace_back(*n.number, n.end);
    return true;
  });
  // A backreference counts when its group ends after the backreference starts. For example, in
  // (a\1) the \1 starts at 3 and the group ends at 5.
  if (Any(parsed.root, [&](const PatternNode& n) {
        if (n.type != NodeType::kBackref || !n.number) return false;
        return std::any_of(closes.begin(), closes.end(), [&](const auto& c) {
          return c.first == *n.number && c.second > n.start;
        });
      })) {
    notes.Add("A backreference comes before its group closes, which Swift allows and others don’t");
  }
  // The Swift flags are passed as given, because these notes describe how Swift itself matches.
  EngineNotes(parsed.root, pattern, flags, notes);
  Translation t;
  t.pattern = edits.Apply(pattern);
  // u is always added. OrderFlags keeps only the listed letters in that order, so Swift's w is
  // dropped, as the \bx-with-w test shows ("w" → "u").
  t.flags = OrderFlags(std::string(flags) + "u", "gimsxnUu");
  t.notes = notes.Take();
  return t;
}

namespace {

// PCRE2 without u treats POSIX classes as ASCII, so each is spelled out as an explicit ASCII set.
// An unknown name returns empty and that class is left as written.
std::u16string_view AsciiPosix(std::u16string_view name) {
  if (name == u"alnum") return u"0-9A-Za-z";
  if (name == u"alpha") return u"A-Za-z";
  if (name == u"ascii") return u"\\x{0}-\\x{7f}";
  if (name == u"blank") return u"\\t ";
  if (name == u"cntrl") return u"\\x{0}-\\x{1f}\\x{7f}";
  if (name == u"digit") return u"0-9";
  if (name == u"graph") return u"!-~";
  if (name == u"lower") return u"a-z";
  if (name == u"print") return u" -~";
  if (name == u"punct") return u"!-/:-@\\[-`{-~";
  if (name == u"space") return u"\\t\\n\\x{b}\\f\\r ";
  if (name == u"upper") return u"A-Z";
  if (name == u"word") return u"0-9A-Za-z_";
  if (name == u"xdigit") return u"0-9A-Fa-f";
  return {};
}

// Characters a rebuilt literal must escape to stay literal outside a class.
bool IsSpecialOutside(char16_t c) {
  return std::u16string_view(u"\\^$.|?*+()[]{}").find(c) != std::u16string_view::npos;
}

}  // namespace

// Uses the same depth-first walk and span edits as the other direction. It also collects two facts
// for the end of the pattern: whether \d, \w, \s, \b or \B appear (ascii_classes), and whether \b
// or \B appear (boundaries). These decide the leading (?DSW) and the added w flag.
Translation TranslatePcre2ToSwift(std::u16string_view pattern, std::string_view flags,
                                  std::u16string_view source) {
  const tree::ParsedPattern parsed = tree::ParsePattern(Flavor::kPcre2, pattern, U(flags));
  const bool unicode = HasFlag(flags, 'u');
  const bool multiline = HasFlag(flags, 'm');
  Notes notes;
  Edits edits;
  bool ascii_classes = false;
  bool boundaries = false;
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
      case NodeType::kFlags:
      case NodeType::kGroup: {
        if (n.type == NodeType::kGroup && n.group_kind != GroupKind::kModifiers) break;
        std::u16string kept;
        for (std::size_t i = 0; i < n.text.size(); ++i) {
          const char16_t c = n.text[i];
          // PCRE2's J flag has no Swift counterpart; the letter is dropped and only noted.
          if (c == u'J') {
            notes.Add("Swift doesn’t let groups share a name");
          } else if (c == u'a') {
            // "aD"-style pairs keep just the second letter. A bare "a", or "aT", turns on all four
            // ASCII switches. For example, (?a)x becomes (?DSWP)x.
            const char16_t next = i + 1 < n.text.size() ? n.text[i + 1] : 0;
            if (next == u'D' || next == u'S' || next == u'W' || next == u'P') {
              kept += next;
              ++i;
            } else {
              kept += u"DSWP";
              if (next == u'T') ++i;
            }
          } else {
            kept += c;
          }
        }
        while (!kept.empty() && kept.back() == u'-') kept.pop_back();
        // Uses the same span rule as the other direction, so an empty bare switch is removed
        // whole.
        if (kept != n.text && written.starts_with(u"(?")) {
          if (n.type == NodeType::kFlags && kept.empty()) {
            edits.Add(n.start, n.end, u"");
          } else {
            edits.Add(n.start + 2, n.start + 2 + static_cast<std::uint32_t>(n.text.size()), kept);
          }
        }
        break;
      }
      case NodeType::kQuantified: {
        if (n.children.empty()) break;
        const PatternNode& target = n.children[0];
        // A quantified assertion only ever matches once. With min > 0 the quantifier is dropped,
        // turning (?=a)+ into (?=a). With min 0 it becomes an optional group, turning (?=a)* into
        // (?:(?=a)|).
        if (target.type == NodeType::kAnchor || IsLookaround(target)) {
          if (n.min > 0) {
            edits.Add(n.quantifier_start, n.quantifier_end, u"");
          } else {
            edits.Insert(target.start, u"(?:");
            edits.Add(n.quantifier_start, n.quantifier_end, u"|)");
          }
        } else if (n.possessive && Any(target, [](const PatternNode& k) {
                     return k.type == NodeType::kQuantified && k.lazy;
                   })) {
          // Swift gives back from such a repeat; an atomic group doesn't.
          edits.Insert(n.start, u"(?>");
          edits.Add(n.quantifier_end - 1, n.quantifier_end, u")");
        }
        break;
      }
      case NodeType::kAnchor:
        // PCRE2's $ without m also matches before a final newline, which is what \Z does.
        if (n.anchor_kind == AnchorKind::kEnd && !multiline) edits.Add(n.start, n.end, u"\\Z");
        // PCRE2's \b sits between \w and \W, so Swift needs its w flag for simple boundaries.
        // Without u it also needs ASCII \w.
        if (n.anchor_kind == AnchorKind::kBoundary || n.anchor_kind == AnchorKind::kNonBoundary) {
          boundaries = true;
          ascii_classes = true;
        }
        break;
      case NodeType::kShorthand:
        // Inside a class, \N is left as written.
        if (n.text == u"N" && !item.in_class) edits.Add(n.start, n.end, u"[^\\n]");
        // Without u, PCRE2's \d, \w and \s are ASCII, and the leading (?DSW) added at the end
        // gives Swift the same sets.
        if (n.text == u"d" || n.text == u"w" || n.text == u"s") ascii_classes = true;
        break;
      case NodeType::kPosix:
        // With [:^alpha:] the set is negated in place. The surrounding brackets come from the
        // enclosing class, so [[:alpha:]] becomes [A-Za-z].
        if (!unicode) {
          if (const std::u16string_view set = AsciiPosix(n.text); !set.empty()) {
            edits.Add(n.start, n.end, n.negated ? u"[^" + std::u16string(set) + u"]" : std::u16string(set));
          }
        }
        break;
      case NodeType::kProperty: {
        // A one-letter form such as \pL gains braces (\p{L}). The \p{^…} form becomes \P{…};
        // substr(4) carries the closing brace.
        if (written.size() >= 3 && written[2] != u'{') {
          edits.Add(n.start, n.end, u"\\" + std::u16string(1, written[1]) + u"{" +
                                        std::u16string(written.substr(2)) + u"}");
        } else if (written.starts_with(u"\\p{^")) {
          edits.Add(n.start, n.end, u"\\P{" + std::u16string(written.substr(4)));
        }
        if (HasFlag(flags, 'i') && IsCaseCategory(n.text)) notes.Add(kCaseCategoryNote, kDiffers);
        break;
      }
      case NodeType::kBackref:
        // A relative backreference is replaced by the absolute group number the parser resolved.
        // For example, (a)\g{-1} becomes (a)\g{1}.
        if (n.number && (written.starts_with(u"\\g{-") || written.starts_with(u"\\g-"))) {
          edits.Add(n.start, n.end, u"\\g{" + U(std::to_string(*n.number)) + u"}");
        }
        break;
      case NodeType::kComment: edits.Add(n.start, n.end, u""); break;
      case NodeType::kChar: {
        const char32_t c = CodePoint(n);
        // The parser already made this node a character, so a backslash and digit here is an octal
        // escape. A lone "\0" is excluded.
        const bool octal = written.size() >= 2 && written[0] == u'\\' &&
                           ((written[1] >= u'1' && written[1] <= u'9') ||
                            (written[1] == u'0' && written.size() > 2));
        if (octal || written.starts_with(u"\\c") || written.starts_with(u"\\o{")) {
          edits.Add(n.start, n.end, u"\\x{" + LowerHex(c) + u"}");
        } else if (item.in_class && c == U']' && written == u"]") {
          edits.Add(n.start, n.end, u"\\]");
        } else if (!item.in_class && written == u"{") {
          edits.Add(n.start, n.end, u"\\{");
        }
        if (HasFlag(flags, 'i') && !unicode && c >= 0x80) {
          notes.Add("Ignoring case, Swift lets é match É; PCRE2 without u only ASCII letters", kDiffers);
        }
        break;
      }
      case NodeType::kLiteral: {
        // Only literals whose source holds an escape or a brace are rebuilt, from their decoded
        // text. Controls and the space become \x{…}, so whitespace stays literal even under x, and
        // specials gain a backslash. For example, a\.b decodes to "a.b" and is written a\.b.
        const bool respell = written.find(u'\\') != std::u16string_view::npos ||
                             written.find(u'{') != std::u16string_view::npos;
        if (respell) {
          std::u16string out;
          for (char16_t c : n.text) {
            if (c < 0x20 || c == 0x7F || c == u' ') {
              out += u"\\x{" + LowerHex(c) + u"}";
            } else {
              if (IsSpecialOutside(c)) out += u'\\';
              out += c;
            }
          }
          edits.Add(n.start, n.end, out);
        }
        if (HasFlag(flags, 'i') && !unicode &&
            std::any_of(n.text.begin(), n.text.end(), [](char16_t c) { return c >= 0x80; })) {
          notes.Add("Ignoring case, Swift lets é match É; PCRE2 without u only ASCII letters", kDiffers);
        }
        break;
      }
      default: break;
    }
    const bool in_class = item.in_class || n.type == NodeType::kClass;
    for (auto it = n.children.rbegin(); it != n.children.rend(); ++it) stack.push_back({&*it, in_class});
  }
  // Inserted at offset 0, so it covers the whole pattern. With u the classes are Unicode on both
  // sides and nothing is needed.
  if (!unicode && ascii_classes) edits.Insert(0, u"(?DSW)");
  if (HasFlag(flags, 'J')) notes.Add("Swift doesn’t let groups share a name");
  Translation t;
  t.pattern = edits.Apply(pattern);
  // u is dropped from the result, since Swift's u means something else. For example, "gu" becomes
  // "g".
  std::string letters = OrderFlags(flags, "gimsxnU");
  if (boundaries) letters += 'w';
  t.flags = letters;
  // Swift's own flags decide how it matches (its u is about scalars).
  EngineNotes(parsed.root, pattern, t.flags, notes);
  t.notes = notes.Take();
  // Every "PCRE2" in the notes is renamed to the conversion's source flavor, as the test with
  // "Java" shows.
  RelabelAll(t.notes, U("PCRE2"), source);
  return t;
}

void AddSwiftChecks(std::u16string_view swift_pattern, std::string_view flags, Notes& notes) {
  // The empty-match note matters only when every match is listed, so flag g is required.
  if (!HasFlag(flags, 'g')) return;
  const tree::ParsedPattern parsed = tree::ParsePattern(Flavor::kSwift, swift_pattern, U(flags));
  if (CanMatchEmpty(parsed.root)) {
    notes.Add(
        "This pattern can match an empty string, and after one Swift goes on from the next "
        "character (a?? never finds the a), so the list of matches may differ",
        kDiffers);
  }
}

void AddSwiftTargetChecks(std::u16string_view swift_pattern, std::string_view flags, Flavor target,
                          Notes& notes) {
  // Only targets whose negated classes stop at line breaks, and only with m on.
  if (!NegatedClassesStopAtLineBreaks(target) || !HasFlag(flags, 'm')) return;
  const tree::ParsedPattern parsed = tree::ParsePattern(Flavor::kSwift, swift_pattern, U(flags));
  if (HasNegatedClass(parsed.root)) {
    notes.Add("Swift’s [^…] and \\W take line breaks; there, with m, they don’t", kDiffers);
  }
}

// Text and kOther pieces are copied verbatim. Each other piece, such as a group or the whole
// match, adds a note and contributes nothing. Without control characters the text is returned raw,
// backslashes included. With them, the whole text is escaped Swift-literal style and *escapes is
// set.
std::u16string WriteSwiftReplacement(const std::vector<TemplatePiece>& pieces, bool* escapes,
                                     Notes& notes) {
  std::u16string text;
  for (const TemplatePiece& piece : pieces) {
    if (piece.kind == TemplatePiece::Kind::kText) {
      text += piece.text;
    } else if (piece.kind == TemplatePiece::Kind::kOther) {
      text += piece.text;
    } else {
      notes.Add(
          "Swift’s replacing(_:with:) puts its text in as it is: no groups or the match (the Code "
          "tab writes a closure for those)");
    }
  }
  const bool controls =
      std::any_of(text.begin(), text.end(), [](char16_t c) { return c < 0x20 || c == 0x7F; });
  *escapes = controls;
  if (!controls) return text;
  std::u16string out;
  for (char16_t c : text) {
    switch (c) {
      case u'\\': out += u"\\\\"; break;
      case u'\n': out += u"\\n"; break;
      case u'\t': out += u"\\t"; break;
      case u'\r': out += u"\\r"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += u"\\u{" + LowerHex(c) + u"}";
        } else {
          out += c;
        }
    }
  }
  return out;
}

}  // namespace qx::convert::bridge
