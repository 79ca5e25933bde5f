// The Emacs* bridge. Emacs's classes go by its syntax and category tables,
// which PCRE2 has no counterpart for; the nearest Unicode property or set is
// written, with a note where they part.

#include "analysis/convert/bridge_emacs.h"

#include <algorithm>
#include <string>

#include "analysis/readers/emacs_reader.h"
#include "analysis/tree/parse_pattern.h"

namespace qx::convert::bridge {

using tree::AnchorKind;
using tree::GroupKind;
using tree::NodeType;
using tree::PatternNode;

namespace {

// Short alias for the severity that most notes here carry.
constexpr NoteSeverity kDiffers = NoteSeverity::kDiffers;

// Shared by several paths in both directions. The test expects it only once for \<x\>, even though
// both anchors add it, so repeated Adds of this text collapse into one note.
const char kEmacsWordNote[] =
    "Emacs’s \\w goes by its syntax table: é, Ω and 漢 are word characters, _ isn’t (it’s a "
    "symbol character); PCRE2’s \\w with u takes letters, digits and _";

// ASCII A–Z plus the Latin-1 capitals 0xC0–0xDE, leaving out 0xD7 (the multiplication sign).
bool IsCapital(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
}

// A capital letter outside an escape, as search-upper-case looks for one.
bool HasCapital(std::u16string_view pattern) {
  // The unit after a backslash is skipped, so escapes such as \W or \S never count as capitals:
  // u"\\W" gives false, u"A" gives true.
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == u'\\') {
      ++i;
      continue;
    }
    if (IsCapital(pattern[i])) return true;
  }
  return false;
}

// Named controls get their short escapes, and other C0 controls and DEL become two-digit \xHH
// (0x01 gives \x01). Only ASCII metacharacters are escaped; every other code point is appended as
// it is.
void WritePcreChar(std::u16string& out, char32_t c, bool in_class) {
  switch (c) {
    case U'\n': out += u"\\n"; return;
    case U'\r': out += u"\\r"; return;
    case U'\t': out += u"\\t"; return;
    case 0x1B: out += u"\\e"; return;
    default: break;
  }
  if (c < 0x20 || c == 0x7F) {
    out += u"\\x" + Hex(static_cast<std::uint32_t>(c), 2);
    return;
  }
  // Inside a class only these five are special, so a '.' or '*' there is written without a
  // backslash.
  const std::u16string_view specials = in_class ? u"\\]^-[" : u"\\^$.|?*+()[]{}";
  if (c < 0x80 && specials.find(static_cast<char16_t>(c)) != std::u16string_view::npos) out += u'\\';
  AppendCodePoint(out, c);
}

// `set` is what goes inside the PCRE2 brackets; a non-empty `equivalent` is the PCRE2 form named
// in a kDiffers note.
struct PosixRow {
  std::u16string_view name;
  std::u16string_view set;
  std::u16string_view equivalent;  // empty: no note
};

// Names are distinct, so a [:name:] matches at most one row. A name that matches no row adds
// nothing to the class.
constexpr PosixRow kPosix[] = {
    {u"alnum", u"\\p{L}\\p{N}", u"\\p{L}\\p{N}"},
    {u"alpha", u"\\p{L}", u"\\p{L}"},
    {u"ascii", u"\\x00-\\x7f", u""},
    {u"blank", u"\\h", u"\\h"},
    {u"cntrl", u"\\x00-\\x1f", u""},
    {u"digit", u"0-9", u""},
    {u"graph", u"[:graph:]", u"[:graph:]"},
    {u"lower", u"\\p{Ll}", u"\\p{Ll}"},
    {u"multibyte", u"\\x{80}-\\x{10ffff}", u""},
    {u"nonascii", u"\\x{80}-\\x{10ffff}", u""},
    {u"print", u"[:print:]", u"[:print:]"},
    {u"punct", u"[:punct:]", u"[:punct:]"},
    {u"space", u"\\t\\n\\f\\r ", u"\\s"},
    {u"unibyte", u"\\x00-\\x7f", u""},
    {u"upper", u"\\p{Lu}", u"\\p{Lu}"},
    {u"word", u"\\w", u"\\w"},
    {u"xdigit", u"0-9A-Fa-f", u""},
};

// Walks the Emacs tree depth first and appends PCRE2 text to one output string. Notes go to the
// caller's Notes, and place_ counts capturing groups in the order they open.
class EmacsToPcre2 {
 public:
  EmacsToPcre2(std::u16string_view source, Notes& notes) : src_(source), notes_(notes) {}

  std::u16string Write(const PatternNode& root) {
    std::u16string out;
    Node(out, root, 0);
    return out;
  }

 private:
  void Node(std::u16string& out, const PatternNode& node, int depth) {
    // Past kMaxDepth, the node's source text is copied unconverted, which bounds the recursion on
    // deeply nested input.
    if (depth > kMaxDepth) {
      out += SourceOf(node, src_);
      return;
    }
    switch (node.type) {
      case NodeType::kSequence:
        for (const PatternNode& item : node.children) Node(out, item, depth + 1);
        return;
      case NodeType::kAlternation:
        for (std::size_t i = 0; i < node.children.size(); ++i) {
          if (i > 0) out += u'|';
          Node(out, node.children[i], depth + 1);
        }
        return;
      case NodeType::kGroup: {
        if (node.group_kind == GroupKind::kNoncapture) {
          out += u"(?:";
        } else {
          // Counted before the body is written, so an outer group is numbered before its inner
          // ones, in PCRE2's left-parenthesis order. For \(?3:x\), place_ becomes 1 and 3 ≠ 1, so
          // the note says group 1.
          ++place_;
          if (node.number && *node.number != place_) {
            notes_.Add(U("PCRE2 numbers its groups in order: Emacs’s \\(?") +
                           U(std::to_string(*node.number)) + U(":…\\) is group ") +
                           U(std::to_string(place_)) + U(" there"),
                       kDiffers);
          }
          out += u'(';
        }
        // A group with no children is written as "()".
        if (!node.children.empty()) Node(out, node.children[0], depth + 1);
        out += u')';
        return;
      }
      case NodeType::kQuantified: Quantified(out, node, depth); return;
      case NodeType::kChar: WritePcreChar(out, CodePoint(node), false); return;
      case NodeType::kLiteral:
        for (char16_t c : node.text) WritePcreChar(out, c, false);
        return;
      case NodeType::kDot: out += u'.'; return;
      case NodeType::kShorthand: Shorthand(out, node); return;
      case NodeType::kClass: Class(out, node); return;
      case NodeType::kAnchor: Anchor(out, node); return;
      case NodeType::kBackref: out += u'\\' + U(std::to_string(node.number.value_or(0))); return;
      case NodeType::kError:
        // The unparsed text is kept in the output so the rest of the pattern still converts.
        notes_.Add(U("Not converted: ") + node.text);
        out += SourceOf(node, src_);
        return;
      default: out += SourceOf(node, src_); return;
    }
  }

  // A quantified \` becomes \A when lazy and the never-matching (?!) otherwise; the test shows \`*
  // followed by x reads as \A\*x, so this branch needs a tree that holds such a node.
  void Quantified(std::u16string& out, const PatternNode& node, int depth) {
    const PatternNode& target = node.children[0];
    if (target.type == NodeType::kAnchor && target.anchor_kind == AnchorKind::kTextStart) {
      out += node.lazy ? u"\\A" : u"(?!)";
      return;
    }
    std::u16string inner;
    Node(inner, target, depth + 1);
    // Single atoms and groups take a quantifier directly. Literal runs and other nodes are wrapped
    // in (?:…), so "ab" with + becomes (?:ab)+ and not ab+.
    const bool bare = target.type == NodeType::kChar || target.type == NodeType::kDot ||
                      target.type == NodeType::kShorthand || target.type == NodeType::kClass ||
                      target.type == NodeType::kGroup;
    out += bare ? inner : u"(?:" + inner + u")";
    // {0,∞} becomes *, {1,∞} becomes + and {0,1} becomes ?; otherwise min 2, max 3 gives {2,3},
    // min = max = 2 gives {2}, and min 2 with no max gives {2,}.
    if (node.min == 0 && !node.max) {
      out += u'*';
    } else if (node.min == 1 && !node.max) {
      out += u'+';
    } else if (node.min == 0 && node.max == 1) {
      out += u'?';
    } else {
      out += u'{' + U(std::to_string(node.min));
      if (!node.max) {
        out += u',';
      } else if (*node.max != node.min) {
        out += u',' + U(std::to_string(*node.max));
      }
      out += u'}';
    }
    if (node.lazy) out += u'?';
  }

  // \w and \W pass through with the word note. \c and \C write nothing and only add a note. \s and
  // \S go through the syntax-class table below, and any other letter is copied from the source.
  void Shorthand(std::u16string& out, const PatternNode& node) {
    const char16_t letter = node.text.empty() ? u'?' : node.text[0];
    if (letter == u'w' || letter == u'W') {
      out += u'\\';
      out += letter;
      notes_.Add(kEmacsWordNote, kDiffers);
      return;
    }
    const char16_t cls = node.arg && !node.arg->empty() ? (*node.arg)[0] : u'?';
    if (letter == u'c' || letter == u'C') {
      notes_.Add(U("PCRE2 has no categories like Emacs’s \\") + std::u16string(1, letter) +
                 std::u16string(1, cls));
      return;
    }
    if (letter != u's' && letter != u'S') {
      out += SourceOf(node, src_);
      return;
    }
    const bool complement = letter == u'S';
    std::u16string written;
    // '-' and ' ' are Emacs's whitespace class, so they map to \s or \S without a note. The other
    // mapped classes get a "close" note, for example \s. becomes [\p{P}\p{S}].
    switch (cls) {
      case u'-':
      case u' ': written = complement ? u"\\S" : u"\\s"; break;
      case u'w': written = complement ? u"\\W" : u"\\w"; break;
      case u'.': written = complement ? u"[^\\p{P}\\p{S}]" : u"[\\p{P}\\p{S}]"; break;
      case u'(': written = complement ? u"[^([{]" : u"[([{]"; break;
      case u')': written = complement ? u"[^)\\]}]" : u"[)\\]}]"; break;
      case u'"': written = complement ? u"[^\"]" : u"\""; break;
      // An unmapped syntax class writes nothing at all, only the note.
      default:
        notes_.Add(U("PCRE2 has nothing like Emacs’s syntax class \\s") + std::u16string(1, cls));
        return;
    }
    out += written;
    if (cls != u'-' && cls != u' ') {
      notes_.Add(U("Emacs’s \\") + std::u16string(1, letter) + std::u16string(1, cls) +
                     U(" goes by its syntax table; PCRE2’s ") + written + U(" is close"),
                 kDiffers);
    }
  }

  // Reversed ranges are dropped. only_reversed stays true only while every item is a reversed
  // range, and then (?!) is written: [z-a] gives (?!), and [z-ax] gives [x].
  void Class(std::u16string& out, const PatternNode& node) {
    std::u16string items;
    bool any = false;
    bool only_reversed = !node.children.empty();
    for (const PatternNode& item : node.children) {
      switch (item.type) {
        case NodeType::kChar:
          only_reversed = false;
          WritePcreChar(items, CodePoint(item), true);
          any = true;
          break;
        case NodeType::kRange: {
          const char32_t a = CodePoint(item.children[0]);
          const char32_t b = CodePoint(item.children[1]);
          if (a > b) break;  // Emacs takes a reversed range as empty
          only_reversed = false;
          WritePcreChar(items, a, true);
          items += u'-';
          WritePcreChar(items, b, true);
          any = true;
          break;
        }
        case NodeType::kPosix: {
          only_reversed = false;
          any = true;
          // The scan does not stop at the first hit, but distinct names mean at most one row adds
          // its set and note.
          for (const PosixRow& row : kPosix) {
            if (row.name != item.text) continue;
            items += row.set;
            if (!row.equivalent.empty()) {
              notes_.Add(U("Emacs’s [:") + item.text +
                             U(":] goes by its own tables (syntax and Unicode’s), close to "
                               "PCRE2’s ") +
                             std::u16string(row.equivalent) + U(" but not always the same"),
                         kDiffers);
            }
          }
          break;
        }
        default:
          only_reversed = false;
          items += SourceOf(item, src_);
          any = true;
          break;
      }
    }
    if (!any && only_reversed) {
      out += u"(?!)";
      return;
    }
    out += node.negated ? u"[^" : u"[";
    out += items + u']';
  }

  // The translation always sets m, so ^ and $ here are line anchors, as in Emacs.
  void Anchor(std::u16string& out, const PatternNode& node) {
    switch (node.anchor_kind) {
      case AnchorKind::kStart: out += u'^'; return;
      case AnchorKind::kEnd: out += u'$'; return;
      case AnchorKind::kTextStart: out += u"\\A"; return;
      case AnchorKind::kTextEnd: out += u"\\z"; return;
      case AnchorKind::kSearchStart: out += u"\\G"; return;
      case AnchorKind::kBoundary:
        out += u"\\b";
        notes_.Add(
            "Emacs’s \\b also matches at the very start and end of the text, whatever is there, "
            "and between scripts (a and 漢)",
            kDiffers);
        return;
      case AnchorKind::kNonBoundary:
        out += u"\\B";
        notes_.Add("Emacs’s \\B never matches at the very start or end of the text", kDiffers);
        return;
      case AnchorKind::kWordStart:
        // A boundary followed by a word character; the Emacs word-end form below uses a boundary
        // preceded by one.
        out += u"\\b(?=\\w)";
        notes_.Add(kEmacsWordNote, kDiffers);
        return;
      case AnchorKind::kWordEnd:
        out += u"\\b(?<=\\w)";
        notes_.Add(kEmacsWordNote, kDiffers);
        return;
      // Symbol edges are built from lookarounds over [\w_] and get no note.
      case AnchorKind::kSymbolStart: out += u"(?<![\\w_])(?=[\\w_])"; return;
      case AnchorKind::kSymbolEnd: out += u"(?<=[\\w_])(?![\\w_])"; return;
      default: out += SourceOf(node, src_); return;
    }
  }

  // Viewed, not owned: the source pattern must outlive the writer, and SourceOf slices it for raw
  // copies.
  std::u16string_view src_;
  Notes& notes_;
  // Running count of capturing groups opened so far; the group case compares it with explicit
  // numbers.
  std::int64_t place_ = 0;
};

// PCRE2 to Emacs.
class Pcre2ToEmacs {
 public:
  // Reads m, s, u and U from the flags once. groups_ is the parser's group list, used to resolve
  // named backreferences to numbers; the writer keeps a reference to it, so the list must outlive
  // the writer.
  Pcre2ToEmacs(std::u16string_view source, std::string_view flags,
               const std::vector<tree::GroupEntry>& groups, Notes& notes)
      : src_(source),
        multiline_(HasFlag(flags, 'm')),
        dotall_(HasFlag(flags, 's')),
        unicode_(HasFlag(flags, 'u')),
        ungreedy_(HasFlag(flags, 'U')),
        groups_(groups),
        notes_(notes) {}

  std::u16string Write(const PatternNode& root) {
    std::u16string out;
    Node(out, root, 0, true, true);
    return out;
  }

 private:
  // The note depends on u: with it, PCRE2's \w is compared with Emacs's syntax table; without it,
  // the note says PCRE2's \w is ASCII only.
  void WordNote() {
    if (unicode_) {
      notes_.Add(kEmacsWordNote, kDiffers);
    } else {
      notes_.Add("PCRE2’s \\w without u is ASCII’s; Emacs’s goes by its syntax table, every script",
                 kDiffers);
    }
  }

  void Char(std::u16string& out, char32_t c) {
    if (c < 0x80 && std::u16string_view(u".*+?[^$\\").find(static_cast<char16_t>(c)) !=
                        std::u16string_view::npos) {
      out += u'\\';
    }
    AppendCodePoint(out, c);
  }

  // first and last say whether the node begins or ends its alternative. The anchor case needs them
  // because Emacs treats ^ and $ as anchors only at those edges.
  void Node(std::u16string& out, const PatternNode& node, int depth, bool first, bool last) {
    if (depth > kMaxDepth) {
      out += SourceOf(node, src_);
      return;
    }
    switch (node.type) {
      case NodeType::kSequence:
        for (std::size_t i = 0; i < node.children.size(); ++i) {
          Node(out, node.children[i], depth + 1, first && i == 0,
               last && i + 1 == node.children.size());
        }
        return;
      case NodeType::kAlternation:
        for (std::size_t i = 0; i < node.children.size(); ++i) {
          if (i > 0) out += u"\\|";
          // Each branch is a new alternative, so both edges reset to true.
          Node(out, node.children[i], depth + 1, true, true);
        }
        return;
      case NodeType::kGroup: Group(out, node, depth); return;
      case NodeType::kQuantified: Quantified(out, node, depth); return;
      case NodeType::kChar: Char(out, CodePoint(node)); return;
      case NodeType::kLiteral:
        for (char16_t c : node.text) Char(out, c);
        return;
      // Emacs's . never matches a newline, so under s it becomes a shy group of . or a literal
      // newline character.
      case NodeType::kDot: out += dotall_ ? u"\\(?:.\\|\n\\)" : u"."; return;
      case NodeType::kShorthand: {
        const char16_t letter = node.text.empty() ? u'?' : node.text[0];
        if (unicode_ && (letter == u'w' || letter == u'W')) notes_.Add(kEmacsWordNote, kDiffers);
        switch (letter) {
          case u'd': out += u"[0-9]"; return;
          case u'D': out += u"[^0-9]"; return;
          case u'w':
            out += u"\\w";
            if (!unicode_) WordNote();
            return;
          case u'W': out += u"\\W"; return;
          // \s- is Emacs's whitespace syntax class; Emacs has no \d, so digits become [0-9].
          case u's': out += u"\\s-"; return;
          case u'S': out += u"\\S-"; return;
          case u'h': out += u"[ \t]"; return;
          case u'N': out += u"."; return;
          default: notes_.Add(U("Emacs has no \\") + std::u16string(1, letter)); return;
        }
      }
      case NodeType::kProperty:
        notes_.Add(U("Emacs has no Unicode properties like ") + std::u16string(SourceOf(node, src_)));
        return;
      case NodeType::kClass: Class(out, node); return;
      case NodeType::kAnchor: Anchor(out, node, first, last); return;
      case NodeType::kBackref: {
        // A named reference takes the number of the last group entry with that name. Only 1–9 can
        // be written; anything else, including an unresolved 0, is dropped with a note.
        std::int64_t n = node.number.value_or(0);
        if (node.name && !node.number) {
          for (const tree::GroupEntry& g : groups_) {
            if (g.name == node.name) n = g.number;
          }
        }
        if (n < 1 || n > 9) {
          notes_.Add("Emacs’s backreferences go up to \\9");
          return;
        }
        out += u'\\';
        // n is within 1–9 here, so a single digit character is enough.
        out += static_cast<char16_t>(u'0' + n);
        return;
      }
      case NodeType::kFlags: notes_.Add("Emacs has no inline modes like (?i)"); return;
      // Comments are dropped silently.
      case NodeType::kComment: return;
      case NodeType::kError: notes_.Add(U("Not converted: ") + node.text); return;
      default: notes_.Add(U("Emacs has no ") + std::u16string(SourceOf(node, src_))); return;
    }
  }

  // The body is written with both edges true, because inside \( an anchor again begins and ends
  // its alternative. Group kinds with no Emacs form fall through to a shy group, so for example
  // (?=a) consumes as \(?:a\), and the note says so.
  void Group(std::u16string& out, const PatternNode& node, int depth) {
    std::u16string body;
    if (!node.children.empty()) Node(body, node.children[0], depth + 1, true, true);
    const char* note = nullptr;
    switch (node.group_kind) {
      case GroupKind::kCapture: out += u"\\(" + body + u"\\)"; return;
      case GroupKind::kNamed:
        out += u"\\(" + body + u"\\)";
        notes_.Add("Emacs has no named groups: this one is numbered", kDiffers);
        return;
      case GroupKind::kNoncapture: out += u"\\(?:" + body + u"\\)"; return;
      case GroupKind::kLookahead:
      case GroupKind::kNegLookahead:
      case GroupKind::kLookbehind:
      case GroupKind::kNegLookbehind: note = "Emacs has no lookarounds like (?=…)"; break;
      case GroupKind::kAtomic: note = "Emacs has no atomic groups like (?>…)"; break;
      case GroupKind::kModifiers: note = "Emacs has no modes for part of a pattern, like (?i:…)"; break;
      default: note = "Emacs has no groups like this one"; break;
    }
    out += u"\\(?:" + body + u"\\)";
    notes_.Add(note);
  }

  void Quantified(std::u16string& out, const PatternNode& node, int depth) {
    const PatternNode& target = node.children[0];
    std::u16string inner;
    Node(inner, target, depth + 1, false, false);
    const bool bare = target.type == NodeType::kChar || target.type == NodeType::kDot ||
                      target.type == NodeType::kShorthand || target.type == NodeType::kClass ||
                      target.type == NodeType::kGroup;
    out += bare ? inner : u"\\(?:" + inner + u"\\)";
    // U swaps greedy and lazy, so lazy is node.lazy XOR ungreedy_: a+ under U becomes a+?.
    // Possessive quantifiers are written greedy, never lazy.
    const bool lazy = node.lazy != ungreedy_ && !node.possessive;
    if (node.possessive) notes_.Add("Emacs has no possessive quantifiers like a++: this one gives back");
    if (node.min == 0 && !node.max) {
      out += u'*';
    } else if (node.min == 1 && !node.max) {
      out += u'+';
    } else if (node.min == 0 && node.max == 1) {
      out += u'?';
    } else {
      // Emacs has no lazy bounded repeat, so a{2}? becomes a\{2\}, and the laziness is dropped
      // with a note.
      out += u"\\{" + U(std::to_string(node.min));
      if (!node.max) {
        out += u',';
      } else if (*node.max != node.min) {
        out += u',' + U(std::to_string(*node.max));
      }
      out += u"\\}";
      if (lazy) notes_.Add("Emacs has no lazy \\{m,n\\}: this one is greedy");
      return;
    }
    if (lazy) out += u'?';
  }

  // Emacs brackets have no escapes, so ], ^ and - are collected apart and placed where they read
  // as literals: ] first, ^ after other items, - last. For example [\]a^-] gives []a^-].
  void Class(std::u16string& out, const PatternNode& node) {
    bool close = false, caret = false, dash = false;
    std::u16string chars, ranges, classes;
    for (const PatternNode& item : node.children) {
      switch (item.type) {
        case NodeType::kChar: {
          const char32_t c = CodePoint(item);
          if (c == U']') {
            close = true;
          } else if (c == U'^') {
            caret = true;
          } else if (c == U'-') {
            dash = true;
          } else {
            AppendCodePoint(chars, c);
          }
          break;
        }
        case NodeType::kRange: {
          const char32_t a = CodePoint(item.children[0]);
          const char32_t b = CodePoint(item.children[1]);
          // Such ranges are still written as-is; only the note flags them.
          for (char32_t end : {a, b}) {
            if (end == U']' || end == U'-' || end == U'^') {
              notes_.Add(
                  "A range that starts or ends with ], - or ^ is hard to write in Emacs’s [...]: "
                  "check this one",
                  kDiffers);
            }
          }
          AppendCodePoint(ranges, a);
          ranges += u'-';
          AppendCodePoint(ranges, b);
          break;
        }
        case NodeType::kShorthand: {
          const char16_t letter = item.text.empty() ? u'?' : item.text[0];
          if (letter == u'd') {
            ranges += u"0-9";
          } else if (letter == u'w') {
            classes += u"[:word:]";
            WordNote();
          } else if (letter == u's') {
            classes += u"[:space:]";
          } else if (letter == u'h') {
            chars += u" \t";
          } else {
            notes_.Add(U("Emacs can’t put \\") + std::u16string(1, letter) + U(" inside a [...]"));
          }
          break;
        }
        case NodeType::kPosix: {
          if (item.negated) {
            notes_.Add("Emacs has no negated [:^name:] in a [...]");
            break;
          }
          classes += u"[:" + item.text + u":]";
          const std::u16string& n = item.text;
          if (!unicode_ && (n == u"alpha" || n == u"alnum" || n == u"upper" || n == u"lower" ||
                            n == u"punct" || n == u"graph" || n == u"print")) {
            notes_.Add(U("Emacs’s [:") + n + U(":] knows every script; PCRE2’s without u only ASCII"),
                       kDiffers);
          }
          break;
        }
        default:
          notes_.Add(U("Emacs’s [...] has no ") + std::u16string(SourceOf(item, src_)));
          break;
      }
    }
    std::u16string body = (close ? u"]" : u"") + chars + ranges + classes;
    if (caret) body += u'^';
    if (dash) body += u'-';
    // An empty body means no item could be written. Negated, it matches any character including a
    // newline; plain, it becomes [z-a], a reversed range that Emacs takes as empty.
    if (body.empty()) {
      out += node.negated ? u"\\(?:.\\|\n\\)" : u"[z-a]";
      return;
    }
    // [^] would start a negated set, so a class holding only ^ is written as the escaped
    // character.
    if (!node.negated && body == u"^") {
      out += u"\\^";
      return;
    }
    out += node.negated ? u"[^" : u"[";
    out += body + u']';
  }

  // Without m, ^ and $ mean text start and end, written \` and \'. With m, ^ and $ are kept bare
  // only at their alternative's edge; elsewhere they are wrapped in a shy group, where Emacs still
  // reads them as anchors.
  void Anchor(std::u16string& out, const PatternNode& node, bool first, bool last) {
    switch (node.anchor_kind) {
      case AnchorKind::kStart:
        if (multiline_) {
          out += first ? u"^" : u"\\(?:^\\)";
          notes_.Add(
              "Emacs’s ^ also matches at the very end, after a line break that ends the text; "
              "PCRE2’s (with m) doesn’t",
              kDiffers);
        } else {
          out += u"\\`";
        }
        return;
      case AnchorKind::kEnd:
        if (multiline_) {
          out += last ? u"$" : u"\\(?:$\\)";
        } else {
          out += u"\\'";
          notes_.Add(
              "PCRE2’s $ (without m) also matches before a line break at the very end; Emacs’s "
              "\\' only at the end",
              kDiffers);
        }
        return;
      case AnchorKind::kTextStart: out += u"\\`"; return;
      case AnchorKind::kTextEnd: out += u"\\'"; return;
      case AnchorKind::kTextEndNewline:
        out += u"\\'";
        notes_.Add(
            "Emacs has no \\Z (the end, or before a line break that ends the text): \\' instead",
            kDiffers);
        return;
      // \G (where the search started) is written as Emacs's \= (point).
      case AnchorKind::kSearchStart: out += u"\\="; return;
      case AnchorKind::kBoundary:
        if (unicode_) notes_.Add(kEmacsWordNote, kDiffers);
        out += u"\\b";
        notes_.Add(
            "Emacs’s \\b also matches at the very start and end of the text, whatever is there",
            kDiffers);
        return;
      case AnchorKind::kNonBoundary:
        if (unicode_) notes_.Add(kEmacsWordNote, kDiffers);
        out += u"\\B";
        notes_.Add("Emacs’s \\B never matches at the very start or end of the text", kDiffers);
        return;
      default: notes_.Add(U("Emacs has no ") + std::u16string(SourceOf(node, src_))); return;
    }
  }

  std::u16string_view src_;
  bool multiline_;
  bool dotall_;
  bool unicode_;
  bool ungreedy_;
  const std::vector<tree::GroupEntry>& groups_;
  Notes& notes_;
};

}  // namespace

// [:upper:] and [:lower:] count as capitals along with literal capitals, so either turns off case
// folding, and a note says so. Flags come out in the order g, i, m, u, with m and u always set:
// "Abc" with "gi" gives "gmu" plus the note.
Translation TranslateEmacsToPcre2(std::u16string_view pattern, std::string_view flags) {
  const tree::ParsedPattern parsed = readers::EmacsReader(pattern).Read();
  Notes notes;
  const bool case_classes = Any(parsed.root, [](const PatternNode& n) {
    return n.type == NodeType::kPosix && (n.text == u"upper" || n.text == u"lower");
  });
  const bool capital = HasCapital(pattern) || case_classes;
  const bool ignore_case = HasFlag(flags, 'i') && !capital;
  if (HasFlag(flags, 'i') && capital) {
    notes.Add(
        "With a capital in the pattern, Emacs doesn’t ignore case (search-upper-case): here "
        "neither",
        kDiffers);
  }
  Translation t;
  t.pattern = EmacsToPcre2(pattern, notes).Write(parsed.root);
  if (HasFlag(flags, 'g')) t.flags += 'g';
  if (ignore_case) t.flags += 'i';
  t.flags += "mu";
  t.notes = notes.Take();
  return t;
}

// Parsed as PCRE2 with the given flags. The capital check runs on the written Emacs pattern, where
// escapes are skipped. Only g and i are kept, so "m" gives no flags.
Translation TranslatePcre2ToEmacs(std::u16string_view pattern, std::string_view flags) {
  const tree::ParsedPattern parsed =
      tree::ParsePattern(catalogue::Flavor::kPcre2, pattern, U(flags));
  Notes notes;
  Translation t;
  t.pattern = Pcre2ToEmacs(pattern, flags, parsed.groups, notes).Write(parsed.root);
  if (HasFlag(flags, 'i') && HasCapital(t.pattern)) {
    notes.Add("With a capital in the pattern, Emacs doesn’t ignore case (search-upper-case)",
              kDiffers);
  }
  t.flags = OrderFlags(flags, "gi");
  t.notes = notes.Take();
  return t;
}

// The flags are not read; the note depends only on whether the tree can match an empty string.
void AddEmacsChecks(std::u16string_view emacs_pattern, std::string_view, Notes& notes) {
  const tree::ParsedPattern parsed = readers::EmacsReader(emacs_pattern).Read();
  if (CanMatchEmpty(parsed.root)) {
    notes.Add(
        "This pattern can match an empty string, and Emacs steps past empty matches its own way "
        "and never matches at the very end (nor in an empty text), so the list of matches may "
        "differ",
        kDiffers);
  }
}

// Only with i. A letter here means an ASCII letter or any unit from 0xC0 up. For example "\1x"
// gets the note because of x, while "\1" alone would not.
void AddEmacsReplacementCheck(std::string_view flags, std::u16string_view replacement,
                              Notes& notes) {
  if (!HasFlag(flags, 'i')) return;
  const bool letter = std::any_of(replacement.begin(), replacement.end(), [](char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c >= 0xC0;
  });
  if (letter) {
    notes.Add(
        "Ignoring case, Emacs gives the replacement the match’s case (a match in capitals gets "
        "capitals); the others insert it as written",
        kDiffers);
  }
}

std::u16string WriteEmacsReplacement(const std::vector<TemplatePiece>& pieces, Notes& notes) {
  std::u16string out;
  for (const TemplatePiece& piece : pieces) {
    switch (piece.kind) {
      case TemplatePiece::Kind::kText:
        for (char16_t c : piece.text) {
          if (c == u'\\') out += u'\\';
          out += c;
        }
        break;
      case TemplatePiece::Kind::kGroup:
        if (piece.group < 1 || piece.group > 9) {
          notes.Add("Emacs’s replacements go up to \\9");
        } else {
          out += u'\\';
          out += static_cast<char16_t>(u'0' + piece.group);
        }
        break;
      case TemplatePiece::Kind::kMatch: out += u"\\&"; break;
      case TemplatePiece::Kind::kBefore:
        notes.Add("Emacs’s replacements have no text before the match");
        break;
      case TemplatePiece::Kind::kAfter:
        notes.Add("Emacs’s replacements have no text after the match");
        break;
      case TemplatePiece::Kind::kOther:
        notes.Add(U("Emacs’s replacements have no ") + piece.what);
        break;
    }
  }
  return out;
}

}  // namespace qx::convert::bridge
