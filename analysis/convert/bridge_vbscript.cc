// The VBScript* bridge.

#include "analysis/convert/bridge_vbscript.h"

#include <string>

#include "analysis/convert/bridge_common.h"
#include "analysis/tree/parse_pattern.h"

namespace qx::convert::bridge {

using catalogue::Flavor;
using tree::GroupKind;
using tree::NodeType;
using tree::PatternNode;

namespace {

constexpr NoteSeverity kDiffers = NoteSeverity::kDiffers;

// Escapes one code point for a JavaScript pattern. The named control escapes come first, then the
// other C0 controls and DEL as \x with two hex digits. Then a backslash goes before any ASCII
// character special in the current context, e.g. '/' outside a class (a/b → a\/b) and '-' inside
// one. Everything else, non-ASCII included, is appended as it is.
void WriteChar(std::u16string& out, char32_t c, bool in_class) {
  switch (c) {
    case U'\n': out += u"\\n"; return;
    case U'\r': out += u"\\r"; return;
    case U'\t': out += u"\\t"; return;
    case U'\v': out += u"\\v"; return;
    case U'\f': out += u"\\f"; return;
    default: break;
  }
  if (c < 0x20 || c == 0x7F) {
    out += u"\\x" + Hex(static_cast<std::uint32_t>(c), 2);
    return;
  }
  const std::u16string_view specials = in_class ? u"\\]^-[" : u"\\^$.|?*+()[]{}/";
  if (c < 0x80 && specials.find(static_cast<char16_t>(c)) != std::u16string_view::npos) out += u'\\';
  AppendCodePoint(out, c);
}

// Rebuilds a VBScript pattern's tree as JavaScript text. It keeps a view of the source, from which
// nodes are copied verbatim, and the notes it adds to. Node positions index into that source, so
// Write expects a tree parsed from the same text.
class VbscriptToJs {
 public:
  VbscriptToJs(std::u16string_view source, Notes& notes) : src_(source), notes_(notes) {}

  std::u16string Write(const PatternNode& root) {
    std::u16string out;
    Node(out, root, 0, nullptr);
    return out;
  }

 private:
  // A capture group that is being written: its number, and whether some enclosing quantifier
  // repeats it.
  struct Open {
    std::int64_t number;
    bool repeated;
  };

  // next is the node that follows this one in the output, so a backreference can tell whether a
  // digit comes right after it. A sequence passes each child its sibling, and the last child gets
  // the parent's next. Alternatives and group bodies get nullptr. Past kMaxDepth, the node's
  // source text is copied as it stands.
  void Node(std::u16string& out, const PatternNode& node, int depth, const PatternNode* next) {
    if (depth > kMaxDepth) {
      out += SourceOf(node, src_);
      return;
    }
    switch (node.type) {
      case NodeType::kSequence:
        for (std::size_t i = 0; i < node.children.size(); ++i) {
          Node(out, node.children[i], depth + 1,
               i + 1 < node.children.size() ? &node.children[i + 1] : next);
        }
        return;
      case NodeType::kAlternation:
        for (std::size_t i = 0; i < node.children.size(); ++i) {
          if (i > 0) out += u'|';
          Node(out, node.children[i], depth + 1, nullptr);
        }
        return;
      case NodeType::kGroup: {
        switch (node.group_kind) {
          case GroupKind::kCapture: out += u'('; break;
          case GroupKind::kLookahead: out += u"(?="; break;
          case GroupKind::kNegLookahead: out += u"(?!"; break;
          default: out += u"(?:"; break;
        }
        // A backreference checks the open_ stack to learn whether it sits inside its own group.
        // repeats_ at this moment says whether an enclosing quantifier repeats that group.
        const bool capture = IsCapture(node) && node.number;
        if (capture) open_.push_back({*node.number, repeats_ > 0});
        if (!node.children.empty()) Node(out, node.children[0], depth + 1, nullptr);
        if (capture) open_.pop_back();
        out += u')';
        return;
      }
      case NodeType::kQuantified: {
        // An empty max means no upper bound, and that also counts as repeating here.
        const bool repeats = node.max != 1;
        if (repeats) ++repeats_;
        Node(out, node.children[0], depth + 1, nullptr);
        if (repeats) --repeats_;
        // A plain {1} is dropped, so a{1} becomes a. Otherwise the shortest form is written: {0,}
        // → *, {1,} → +, {0,1} → ?, {2,2} → {2}, {2,} → {2,}, {2,3} → {2,3}. A lazy quantifier
        // then gets a trailing ?.
        if (node.min == 1 && node.max == 1 && !node.lazy) return;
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
        return;
      }
      case NodeType::kChar: WriteChar(out, CodePoint(node), false); return;
      case NodeType::kLiteral:
        for (char16_t c : node.text) WriteChar(out, c, false);
        return;
      // Characters and range ends are escaped with the in-class set, so [\]a-] comes out as
      // [\]a\-]. Other items, such as shorthands, are copied from the source.
      case NodeType::kClass: {
        out += node.negated ? u"[^" : u"[";
        for (const PatternNode& item : node.children) {
          if (item.type == NodeType::kChar) {
            WriteChar(out, CodePoint(item), true);
          } else if (item.type == NodeType::kRange) {
            WriteChar(out, CodePoint(item.children[0]), true);
            out += u'-';
            WriteChar(out, CodePoint(item.children[1]), true);
          } else {
            out += SourceOf(item, src_);
          }
        }
        out += u']';
        return;
      }
      case NodeType::kBackref: {
        const std::int64_t n = node.number.value_or(0);
        // Searching the stack of open groups shows whether the reference is inside its own group.
        // (a\1) becomes (a(?:)), while (a\1)* keeps \1 and adds a note.
        for (const Open& open : open_) {
          if (open.number != n) continue;
          // Inside its own group VBScript's reference matches the empty
          // string, or, when the group repeats, what it took the time before.
          if (!open.repeated) {
            out += u"(?:)";
          } else {
            out += u'\\' + U(std::to_string(n));
            notes_.Add(U("VBScript’s \\") + U(std::to_string(n)) + U(" inside group ") +
                       U(std::to_string(n)) +
                       U(", which repeats, matches what the group took the time before; the "
                         "others have no way to say that"));
          }
          return;
        }
        out += u'\\' + U(std::to_string(n));
        // Outside its group, the reference is written as \n. When the next node's text starts with
        // a digit, an empty (?:) keeps that digit from joining the number: (a)\1\x30 becomes
        // (a)\1(?:)0, while (a)\1 0 needs nothing.
        if (next != nullptr && (next->type == NodeType::kChar || next->type == NodeType::kLiteral) &&
            !next->text.empty() && next->text[0] >= u'0' && next->text[0] <= u'9') {
          out += u"(?:)";
        }
        return;
      }
      // Parts that could not be parsed are reported and copied unchanged, so the output still
      // holds every part of the input.
      case NodeType::kError:
        notes_.Add(U("Not converted: ") + node.text);
        out += SourceOf(node, src_);
        return;
      default: out += SourceOf(node, src_); return;
    }
  }

  // src_ is only a view, so the source string must outlive this writer.
  std::u16string_view src_;
  Notes& notes_;
  // open_ and repeats_ are pushed and popped in pairs around each child, so they are back to empty
  // and zero when Write returns.
  std::vector<Open> open_;
  int repeats_ = 0;
};

std::u16string Unit4(char16_t unit) { return u"\\u" + Hex(unit, 4); }

// JavaScript reads \c before a non-letter as a backslash and a c; VBScript
// wants that backslash escaped.
void EscapeLoneControlEscapes(Edits& edits, const PatternNode& n, std::u16string_view written) {
  // written starts at n.start, so index i maps straight to a source offset. After each backslash
  // the next unit is skipped, so an escaped backslash followed by c is not read as \c. For x\c1
  // the backslash is replaced by two, giving x\\c1. A \c at the very end counts as being before a
  // non-letter.
  for (std::size_t i = 0; i + 1 < written.size(); ++i) {
    if (written[i] != u'\\') continue;
    if (written[i + 1] == u'c') {
      const char16_t next = i + 2 < written.size() ? written[i + 2] : 0;
      const bool letter = (next >= u'a' && next <= u'z') || (next >= u'A' && next <= u'Z');
      if (!letter) {
        const std::uint32_t at = n.start + static_cast<std::uint32_t>(i);
        edits.Add(at, at + 1, u"\\\\");
      }
    }
    ++i;
  }
}

}  // namespace

Translation TranslateVbscriptToJavascript(std::u16string_view pattern, std::string_view flags) {
  // The VBScript side is parsed with no flags, and the flags pass through unchanged.
  const tree::ParsedPattern parsed = tree::ParsePattern(Flavor::kVbscript, pattern, u"");
  Notes notes;
  Translation t;
  t.pattern = VbscriptToJs(pattern, notes).Write(parsed.root);
  t.flags = std::string(flags);
  t.notes = notes.Take();
  return t;
}

// Patches the JavaScript source instead of regenerating it. Each change is an edit on a source
// span, collected during one walk and applied at the end, so untouched text keeps its own
// spelling.
Translation TranslateJavascriptToVbscript(std::u16string_view pattern, std::string_view flags) {
  const tree::ParsedPattern parsed = tree::ParsePattern(Flavor::kJavascript, pattern, U(flags));
  const bool dotall = HasFlag(flags, 's');
  Notes notes;
  Edits edits;
  struct Item {
    const PatternNode* node;
    bool in_class;
  };
  // This is an iterative depth-first walk. in_class is true for nodes inside a character class,
  // where . is literal and needs no rewrite.
  std::vector<Item> stack{{&parsed.root, false}};
  while (!stack.empty()) {
    const Item item = stack.back();
    stack.pop_back();
    const PatternNode& n = *item.node;
    const std::u16string_view written = SourceOf(n, pattern);
    switch (n.type) {
      case NodeType::kGroup:
        if (n.group_kind == GroupKind::kNamed && !n.children.empty()) {
          // Replaces the span from (?<name> up to the start of the body with a plain (, leaving
          // the body and the closing parenthesis as written.
          edits.Add(n.start, n.children[0].start, u"(");
          notes.Add("VBScript has no named groups, so they are numbered here", kDiffers);
        } else if (n.group_kind == GroupKind::kLookbehind ||
                   n.group_kind == GroupKind::kNegLookbehind) {
          notes.Add("VBScript has no lookbehind");
        } else if (n.group_kind == GroupKind::kModifiers) {
          notes.Add("VBScript has no modes for a part of the pattern, like (?i:…)");
        }
        break;
      case NodeType::kBackref:
        if (n.name) {
          for (const tree::GroupEntry& g : parsed.groups) {
            if (g.name == n.name) {
              edits.Add(n.start, n.end, u"\\" + U(std::to_string(g.number)));
              break;
            }
          }
        } else if (n.number && static_cast<std::size_t>(*n.number) > parsed.groups.size()) {
          // Without so many groups, JavaScript reads \101 as an octal escape.
          std::uint32_t value = 0;
          // Reads the digits after the backslash in base 8: \101 gives 1·64 + 0·8 + 1 = 65,
          // written as \x41. A digit 8 or 9 stops the rewrite, and so does a value of 0x100 or
          // more.
          bool octal = written.size() > 1;
          for (char16_t d : written.substr(1)) {
            if (d < u'0' || d > u'7') octal = false;
            value = value * 8 + (d - u'0');
          }
          if (octal && value < 0x100) edits.Add(n.start, n.end, u"\\x" + Hex(value, 2));
        }
        break;
      case NodeType::kDot:
        if (dotall && !item.in_class) {
          edits.Add(n.start, n.end, u"[\\s\\S]");
          notes.Add("VBScript has no s flag: . is written [\\s\\S] there", kDiffers);
        }
        break;
      case NodeType::kClass:
        if (n.children.empty() && !n.unterminated) {
          // [] never matches and [^] matches any unit, so they become (?!) and [\s\S]. An
          // unterminated class is left as written.
          edits.Add(n.start, n.end, n.negated ? u"[\\s\\S]" : u"(?!)");
        }
        break;
      case NodeType::kProperty: notes.Add("VBScript has no \\p{…}"); break;
      case NodeType::kQuantified:
        // A written {1} is deleted, but only when the quantifier has source text, so a{1} becomes
        // a.
        if (n.min == 1 && n.max == 1 && !n.lazy && n.quantifier_end > n.quantifier_start) {
          edits.Add(n.quantifier_start, n.quantifier_end, u"");
        }
        break;
      case NodeType::kChar: {
        const char32_t c = CodePoint(n);
        if (written.starts_with(u"\\u{")) {
          std::u16string units;
          AppendCodePoint(units, c);
          std::u16string with;
          for (char16_t unit : units) with += Unit4(unit);
          edits.Add(n.start, n.end, with);
        } else if (written.size() >= 2 && written[0] == u'\\' && written[1] >= u'0' &&
                   written[1] <= u'7' && c != 0 && c < 0x100) {
          // A single-digit octal escape such as \7 becomes \x07. A value of zero is left as
          // written.
          edits.Add(n.start, n.end, u"\\x" + Hex(static_cast<std::uint32_t>(c), 2));
        }
        // Only a \c before a non-letter is touched here.
        EscapeLoneControlEscapes(edits, n, written);
        break;
      }
      case NodeType::kLiteral: EscapeLoneControlEscapes(edits, n, written); break;
      default: break;
    }
    const bool in_class = item.in_class || n.type == NodeType::kClass;
    // Children are pushed last-first so they are popped in source order. Everything under a class
    // inherits in_class.
    for (auto it = n.children.rbegin(); it != n.children.rend(); ++it) {
      stack.push_back({&*it, in_class});
    }
  }
  // These flags only add notes here. Their letters are removed, along with s and d, when the flags
  // are copied below.
  if (HasFlag(flags, 'u') || HasFlag(flags, 'v')) {
    notes.Add(
        "VBScript has no u or v flag: it reads the pattern as JavaScript without them, a character "
        "past U+FFFF as two",
        kDiffers);
  }
  if (HasFlag(flags, 'y')) notes.Add("VBScript has no sticky (y) flag; matches may start anywhere");
  Translation t;
  t.pattern = edits.Apply(pattern);
  // Every other flag is kept in its order, so gs becomes g and gy becomes g.
  for (char c : flags) {
    if (c != 's' && c != 'u' && c != 'v' && c != 'y' && c != 'd') t.flags.push_back(c);
  }
  t.notes = notes.Take();
  return t;
}

void AddVbscriptChecks(std::u16string_view vbscript_pattern, std::string_view flags,
                       bool from_vbscript, Notes& notes) {
  const tree::ParsedPattern parsed = tree::ParsePattern(Flavor::kVbscript, vbscript_pattern, u"");
  const PatternNode& root = parsed.root;
  // Notes are collected here first, so the " (here)" rewrite touches only these notes and not what
  // the caller's notes already hold.
  Notes raised;
  // Each check is one tree-wide Any scan and adds at most one note, so a pattern with many dots
  // still yields a single note.
  if (Any(root, [](const PatternNode& n) { return n.type == NodeType::kDot; })) {
    raised.Add(
        "VBScript’s . matches anything but \\n, a \\r (as in Windows’ line breaks) and U+2028 and "
        "U+2029 too",
        kDiffers);
  }
  if (Any(root, [](const PatternNode& n) {
        return n.type == NodeType::kShorthand && (n.text == u"s" || n.text == u"S");
      })) {
    raised.Add(
        "VBScript’s \\s is only the ASCII spaces [\\t\\n\\v\\f\\r ], not U+00A0, U+FEFF and the "
        "other Unicode spaces",
        kDiffers);
  }
  if (Any(root, [](const PatternNode& n) {
        return n.type == NodeType::kQuantified && !n.children.empty() && n.max != 1 &&
               CanMatchEmpty(n.children[0]);
      })) {
    raised.Add(
        "A repeated part that can match nothing: VBScript ends the repetition at the first round "
        "that matches nothing, where the others try for one that matches something, so the "
        "matches can differ",
        kDiffers);
  }
  if (Any(root, [](const PatternNode& n) {
        return n.type == NodeType::kQuantified && n.max != 1 && !n.children.empty() &&
               Any(n.children[0], IsCapture);
      })) {
    raised.Add(
        "A group inside a repeated part: VBScript keeps what it took in an earlier repetition when "
        "a later one leaves it out, so the groups can differ",
        kDiffers);
  }
  if (Any(root, [](const PatternNode& n) {
        return n.type == NodeType::kGroup && n.group_kind == GroupKind::kLookahead &&
               !n.children.empty() && Any(n.children[0], IsCapture);
      })) {
    raised.Add("A group in a lookahead that ends after the match: VBScript reports it as taking no part",
               kDiffers);
  }
  // Under i, only char or literal text holding a unit of 0x80 or above raises the case-folding
  // note. é under i raises it; abc under gi does not.
  if (HasFlag(flags, 'i') && Any(root, [](const PatternNode& n) {
        if (n.type != NodeType::kChar && n.type != NodeType::kLiteral) return false;
        for (char16_t c : n.text) {
          if (c >= 0x80) return true;
        }
        return false;
      })) {
    raised.Add(
        "VBScript ignores case by its own table, from about Unicode 2.0: some letters past ASCII "
        "fold differently",
        kDiffers);
  }
  // Each note is taken by value so its message can be edited. " (here)" goes before the first
  // space after the prefix: "VBScript’s . matches" becomes "VBScript’s . (here) matches". Notes
  // without the prefix, or with no later space, pass unchanged.
  for (ConversionNote note : raised.Take()) {
    const std::u16string prefix = U("VBScript’s ");
    if (from_vbscript && note.message.starts_with(prefix)) {
      const std::size_t space = note.message.find(u' ', prefix.size());
      if (space != std::u16string::npos) note.message.insert(space, u" (here)");
    }
    notes.Add(note.message, note.severity);
  }
}

std::u16string WriteVbscriptReplacement(std::vector<TemplatePiece> pieces, bool escapes,
                                        Notes& notes) {
  // Dropping the name of a numbered group makes the JavaScript writer emit it by number, so group
  // 1 named y becomes $1. A group numbered 0 or below keeps its name.
  for (TemplatePiece& piece : pieces) {
    if (piece.kind == TemplatePiece::Kind::kGroup && piece.group > 0) piece.name.reset();
  }
  NoteList written_notes;
  // The JavaScript writer's notes are relabeled to VBScript before they are appended to the
  // caller's notes.
  WrittenTemplate written = WriteTemplate(pieces, Flavor::kJavascript, escapes, written_notes);
  std::vector<ConversionNote> taken = written_notes.Take();
  RelabelAll(taken, U("JavaScript"), Label(Flavor::kVbscript));
  notes.Append(taken);
  return written.text;
}

}  // namespace qx::convert::bridge
