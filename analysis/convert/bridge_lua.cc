// The Lua bridge. Lua's patterns are a small language of single-character
// items, so going to JavaScript is a matter of spelling, while coming from
// JavaScript loses alternation, groups under repeats and lookarounds, each
// with a note.

#include "analysis/convert/bridge_lua.h"

#include <string>

#include "analysis/readers/lua_reader.h"
#include "analysis/tree/parse_pattern.h"

namespace qx::convert::bridge {

using tree::AnchorKind;
using tree::GroupKind;
using tree::NodeType;
using tree::PatternNode;

namespace {

constexpr NoteSeverity kDiffers = NoteSeverity::kDiffers;

// Shared note text, added for each non-ASCII character, each dot and each negated set in either
// direction, because Lua works on bytes while JavaScript works on UTF-16 units.
const char kByteNote[] =
    "Lua reads the text a byte at a time (é is two in UTF-8), so ., sets and classes can match "
    "part of a character there";

// Maps a lowercase Lua class letter to the body of a JavaScript set, without brackets, that spells
// the same ASCII characters. A complement such as %S is formed by the caller as [^…] around the
// same body. Letters that are not Lua classes give an empty view, which callers test to fall back
// to a literal.
std::u16string_view LuaClassSet(char16_t lower) {
  switch (lower) {
    case u'a': return u"A-Za-z";
    case u'c': return u"\\x00-\\x1f\\x7f";
    case u'd': return u"0-9";
    case u'g': return u"!-~";
    case u'l': return u"a-z";
    // Punctuation here is printable ASCII minus letters and digits: ! to /, : to @, [ to ` and {
    // to ~. The backslashes keep / and [ literal inside the set.
    case u'p': return u"!-\\/:-@\\[-`{-~";
    // Tab through carriage return (\t \n \v \f \r) plus the space.
    case u's': return u"\\t-\\r ";
    case u'u': return u"A-Z";
    case u'w': return u"0-9A-Za-z";
    case u'x': return u"0-9A-Fa-f";
    default: return {};
  }
}

// ASCII-only case mapping; anything else passes through unchanged. So Lower(c) != c holds exactly
// for an uppercase ASCII letter, and the ±32 is the distance between the two ASCII cases.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }
char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }
bool IsAsciiLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }

void WriteJsChar(std::u16string& out, char32_t c, bool in_class) {
  switch (c) {
    case U'\n': out += u"\\n"; return;
    case U'\r': out += u"\\r"; return;
    case U'\t': out += u"\\t"; return;
    default: break;
  }
  if (c < 0x20 || c == 0x7F) {
    out += u"\\x" + Hex(static_cast<std::uint32_t>(c), 2);
    return;
  }
  const std::u16string_view specials = in_class ? u"\\]^-[" : u"\\^$.*+?()[]{}|/";
  // The c < 0x80 test comes before the narrowing cast, so a code point above U+FFFF cannot
  // truncate to a special character.
  if (c < 0x80 && specials.find(static_cast<char16_t>(c)) != std::u16string_view::npos) out += u'\\';
  AppendCodePoint(out, c);
}

// Walks the tree built by LuaReader and appends JavaScript source. Notes for anything that matches
// differently go into the caller's Notes. src_ is the original Lua text, used to copy a node
// verbatim when it has no translation.
class LuaToJs {
 public:
  LuaToJs(std::u16string_view source, Notes& notes) : src_(source), notes_(notes) {}

  std::u16string Write(const PatternNode& root) {
    std::u16string out;
    Node(out, root, 0, nullptr);
    return out;
  }

 private:
  // Past kMaxDepth, a node's original text is copied unchanged instead of recursing further.
  // `next` is the node that follows in the enclosing sequence; only the backreference case reads
  // it.
  void Node(std::u16string& out, const PatternNode& node, int depth, const PatternNode* next) {
    if (depth > kMaxDepth) {
      out += SourceOf(node, src_);
      return;
    }
    switch (node.type) {
      case NodeType::kSequence:
        for (std::size_t i = 0; i < node.children.size(); ++i) {
          // The last child inherits the parent's `next`, so a backreference that ends a nested
          // sequence still sees what follows the sequence.
          Node(out, node.children[i], depth + 1,
               i + 1 < node.children.size() ? &node.children[i + 1] : next);
        }
        return;
      case NodeType::kGroup:
        // An empty Lua () is a position capture. It is recognised both with no child and with an
        // empty sequence as its child.
        if (node.children.empty() || (node.children[0].type == NodeType::kSequence &&
                                      node.children[0].children.empty())) {
          out += u"()";
          notes_.Add("Lua’s () captures a position (a number); here it captures an empty string",
                     kDiffers);
          return;
        }
        out += u'(';
        Node(out, node.children[0], depth + 1, nullptr);
        out += u')';
        return;
      case NodeType::kQuantified: {
        // Lua's four repeats map directly. Lazy (Lua's -) is tested first because it too has min 0
        // and no max; then min 1 gives +, max 1 gives ?, and the rest give *.
        Node(out, node.children[0], depth + 1, nullptr);
        if (node.lazy) {
          out += u"*?";
        } else if (node.min == 1) {
          out += u'+';
        } else if (node.max == 1) {
          out += u'?';
        } else {
          out += u'*';
        }
        return;
      }
      case NodeType::kChar: {
        const char32_t c = CodePoint(node);
        if (c >= 0x80) notes_.Add(kByteNote, kDiffers);
        WriteJsChar(out, c, false);
        return;
      }
      case NodeType::kLiteral:
        for (char16_t c : node.text) {
          if (c >= 0x80) notes_.Add(kByteNote, kDiffers);
          WriteJsChar(out, c, false);
        }
        return;
      case NodeType::kDot:
        notes_.Add(kByteNote, kDiffers);
        // Lua's . matches any byte, newline included, whereas JavaScript's . without the s flag
        // stops at line terminators; hence [\s\S].
        out += u"[\\s\\S]";
        return;
      case NodeType::kShorthand: {
        // A shorthand with no text becomes '?', which is not a class letter, so it falls through
        // to a literal.
        const char16_t letter = node.text.empty() ? u'?' : node.text[0];
        // %d and %D map straight to \d and \D, since both sides mean ASCII 0-9.
        if (letter == u'd' || letter == u'D') {
          out += u'\\';
          out += letter;
          return;
        }
        const std::u16string_view set = LuaClassSet(Lower(letter));
        // Not a class letter: in Lua, %x before a non-class character means that character itself,
        // so the letter is written as a literal.
        if (set.empty()) {
          WriteJsChar(out, letter, false);
          return;
        }
        // An uppercase letter means the complement, e.g. %S → [^\t-\r ].
        const bool complement = letter != Lower(letter);
        out += complement ? u"[^" : u"[";
        out += set;
        out += u']';
        return;
      }
      case NodeType::kClass: Class(out, node); return;
      case NodeType::kAnchor:
        out += node.anchor_kind == AnchorKind::kStart ? u"^" : u"$";
        return;
      case NodeType::kBackref: {
        out += u'\\' + U(std::to_string(node.number.value_or(0)));
        // The empty (?:) keeps a following digit out of the group number. Lua's %1 followed by the
        // literal 0 becomes \1(?:)0, not \10.
        if (next != nullptr && (next->type == NodeType::kChar || next->type == NodeType::kLiteral) &&
            !next->text.empty() && next->text[0] >= u'0' && next->text[0] <= u'9') {
          out += u"(?:)";
        }
        return;
      }
      case NodeType::kBalanced: {
        std::u16string pair = node.text;
        // %bxy opens with x and closes with y; with one character, x serves as both. The output is
        // x[^xy]*y, with x listed only once when x == y. For example, %b() becomes \([^()]*\).
        const char32_t x = pair.empty() ? 0 : pair[0];
        const char32_t y = pair.size() > 1 ? pair.back() : x;
        WriteJsChar(out, x, false);
        out += u"[^";
        if (x != y) WriteJsChar(out, x, true);
        WriteJsChar(out, y, true);
        out += u"]*";
        WriteJsChar(out, y, false);
        notes_.Add(U("%b") + pair +
                       U(" matches nested pairs; regular expressions can’t, so this matches only "
                         "an unnested one"),
                   kDiffers);
        return;
      }
      case NodeType::kFrontier: {
        std::u16string set;
        if (!node.children.empty()) Class(set, node.children[0]);
        // A frontier %f[set] holds where the previous character is outside the set and the next is
        // inside it. The negative lookbehind and the lookahead express exactly that.
        out += u"(?<!" + set + u")(?=" + set + u")";
        return;
      }
      case NodeType::kError:
        notes_.Add(U("Not converted: ") + node.text);
        // Unparsed input is kept as written, alongside the note, so the output still shows where
        // it was.
        out += SourceOf(node, src_);
        return;
      default: out += SourceOf(node, src_); return;
    }
  }

  void Class(std::u16string& out, const PatternNode& node) {
    // A negated set can match a lone byte of a multibyte character in Lua, so it gets the byte
    // note.
    if (node.negated) notes_.Add(kByteNote, kDiffers);
    std::u16string items;
    for (const PatternNode& item : node.children) {
      switch (item.type) {
        case NodeType::kChar: {
          const char32_t c = CodePoint(item);
          if (c >= 0x80) notes_.Add(kByteNote, kDiffers);
          WriteJsChar(items, c, true);
          break;
        }
        case NodeType::kRange:
          // Range ends are written with set-context escaping, so a ] or - end stays literal.
          WriteJsChar(items, CodePoint(item.children[0]), true);
          items += u'-';
          WriteJsChar(items, CodePoint(item.children[1]), true);
          break;
        case NodeType::kShorthand: {
          const char16_t letter = item.text.empty() ? u'?' : item.text[0];
          // \D and \S can appear inside a JavaScript set as they are. A lowercase letter
          // contributes LuaClassSet's body. Any other uppercase class would need a complement
          // nested in a set, so it is dropped with a note.
          if (letter == u'D' || letter == u'S') {
            items += u'\\';
            items += letter;
          } else if (letter == Lower(letter)) {
            items += LuaClassSet(letter);
          } else {
            notes_.Add(U("JavaScript can’t put %") + std::u16string(1, letter) +
                       U(" (the complement of %") + std::u16string(1, Lower(letter)) +
                       U(") inside a set"));
          }
          break;
        }
        // Items with no set translation are copied from the source text.
        default: items += SourceOf(item, src_); break;
      }
    }
    out += node.negated ? u"[^" : u"[";
    out += items + u']';
  }

  std::u16string_view src_;
  Notes& notes_;
};

// JavaScript to Lua.
class JsToLua {
 public:
  // Only the i and s flags affect the output. groups_ is held by reference, so the caller's group
  // list must outlive this object; in TranslateJavascriptToLua, `parsed` outlives the Write call.
  JsToLua(std::u16string_view source, std::string_view flags,
          const std::vector<tree::GroupEntry>& groups, Notes& notes)
      : src_(source),
        groups_(groups),
        ignore_case_(HasFlag(flags, 'i')),
        dotall_(HasFlag(flags, 's')),
        notes_(notes) {}

  std::u16string Write(const PatternNode& root) {
    std::u16string out;
    Node(out, root, 0, nullptr, nullptr);
    return out;
  }

 private:
  // Lua has no case-insensitive mode, so under i an ASCII letter becomes a two-case set: 'b' →
  // [bB]. Other ASCII magic characters get Lua's % escape: '.' → %.
  void Char(std::u16string& out, char32_t c) {
    if (ignore_case_ && IsAsciiLetter(c)) {
      out += u'[';
      out += Lower(static_cast<char16_t>(c));
      out += Upper(static_cast<char16_t>(c));
      out += u']';
      return;
    }
    if (c >= 0x80) notes_.Add(kByteNote, kDiffers);
    if (c < 0x80 && std::u16string_view(u"^$()%.[]*+-?").find(static_cast<char16_t>(c)) !=
                        std::u16string_view::npos) {
      out += u'%';
    }
    AppendCodePoint(out, c);
  }

  // Inside a Lua set only % ] ^ - [ need escaping. The other case under i is added by the callers,
  // not here.
  void SetChar(std::u16string& out, char32_t c) {
    if (c >= 0x80) notes_.Add(kByteNote, kDiffers);
    if (c < 0x80 && std::u16string_view(u"%]^-[").find(static_cast<char16_t>(c)) !=
                        std::u16string_view::npos) {
      out += u'%';
    }
    AppendCodePoint(out, c);
  }

  // A single item (Lua repeats only those); empty when `node` is none.
  std::optional<std::u16string> Single(const PatternNode& node) {
    // A non-ASCII character is several UTF-8 bytes, and a Lua repeat would bind only to the last
    // one, so it is refused. Dot, shorthand and class nodes each produce exactly one Lua item,
    // [aA] included.
    std::u16string out;
    switch (node.type) {
      case NodeType::kChar:
        if (CodePoint(node) >= 0x80) return std::nullopt;
        Char(out, CodePoint(node));
        return out;
      case NodeType::kDot:
      case NodeType::kShorthand:
      case NodeType::kClass:
        Node(out, node, 0, nullptr, nullptr);
        return out;
      default: return std::nullopt;
    }
  }

  // prev and next are the neighbouring nodes in the enclosing sequence; only Anchor reads them, to
  // choose a frontier for \b.
  void Node(std::u16string& out, const PatternNode& node, int depth, const PatternNode* prev,
            const PatternNode* next) {
    if (depth > kMaxDepth) {
      out += SourceOf(node, src_);
      return;
    }
    switch (node.type) {
      case NodeType::kSequence:
        for (std::size_t i = 0; i < node.children.size(); ++i) {
          Node(out, node.children[i], depth + 1, i > 0 ? &node.children[i - 1] : prev,
               i + 1 < node.children.size() ? &node.children[i + 1] : next);
        }
        return;
      case NodeType::kAlternation: {
        // An alternation of single ASCII characters becomes a set: a|b|c → [abc]. Under i, the
        // other case is added: a|B → [aAbB]. A one-child sequence counts as its child. Any other
        // alternative abandons the set, and the partly built `set` is discarded.
        bool single = true;
        std::u16string set;
        for (const PatternNode& alt : node.children) {
          const PatternNode* one = &alt;
          if (alt.type == NodeType::kSequence && alt.children.size() == 1) one = &alt.children[0];
          if (one->type != NodeType::kChar || CodePoint(*one) >= 0x80) {
            single = false;
            break;
          }
          SetChar(set, CodePoint(*one));
          if (ignore_case_ && IsAsciiLetter(CodePoint(*one))) {
            const char16_t c = static_cast<char16_t>(CodePoint(*one));
            set += c == Lower(c) ? Upper(c) : Lower(c);
          }
        }
        if (single && !node.children.empty()) {
          out += u'[' + set + u']';
          return;
        }
        notes_.Add("Lua has no alternation (|): only the first alternative is kept");
        // The first alternative keeps the alternation's own neighbours, so a \b inside it still
        // sees the surrounding text.
        if (!node.children.empty()) Node(out, node.children[0], depth + 1, prev, next);
        return;
      }
      case NodeType::kGroup: Group(out, node, depth); return;
      case NodeType::kQuantified: Quantified(out, node, depth); return;
      case NodeType::kChar: Char(out, CodePoint(node)); return;
      case NodeType::kLiteral:
        for (char16_t c : node.text) Char(out, c);
        return;
      case NodeType::kDot:
        notes_.Add(kByteNote, kDiffers);
        // With s, Lua's . already matches every byte. Without it, the dot becomes a set that
        // excludes \n and \r.
        out += dotall_ ? u"." : u"[^\n\r]";
        return;
      case NodeType::kShorthand: {
        const char16_t letter = node.text.empty() ? u'?' : node.text[0];
        switch (letter) {
          // \d \D \s \S map letter for letter. \w adds the underscore, because Lua's %w covers
          // only letters and digits.
          case u'd': case u'D': case u's': case u'S':
            out += u'%';
            out += letter;
            return;
          case u'w': out += u"[%w_]"; return;
          case u'W': out += u"[^%w_]"; return;
          default: break;
        }
        // Other shorthands produce nothing in the output, only this note.
        notes_.Add(U("Lua has no ") + std::u16string(SourceOf(node, src_)));
        return;
      }
      case NodeType::kProperty:
        notes_.Add(U("Lua has no Unicode properties like ") + std::u16string(SourceOf(node, src_)));
        return;
      case NodeType::kClass: Class(out, node); return;
      case NodeType::kAnchor: Anchor(out, node, prev, next); return;
      case NodeType::kBackref: {
        std::int64_t n = node.number.value_or(0);
        // A named backreference takes its number from the group list, with the last entry of that
        // name winning. An unknown name leaves n at 0 and ends in the range note below.
        if (node.name && !node.number) {
          for (const tree::GroupEntry& g : groups_) {
            if (g.name == node.name) n = g.number;
          }
        }
        if (n < 1 || n > 9) {
          notes_.Add("Lua’s backreferences go up to %9");
          return;
        }
        out += u'%';
        // With n checked to be 1..9, adding it to '0' yields that single digit.
        out += static_cast<char16_t>(u'0' + n);
        return;
      }
      case NodeType::kError: notes_.Add(U("Not converted: ") + node.text); return;
      default: notes_.Add(U("Lua has no ") + std::u16string(SourceOf(node, src_))); return;
    }
  }

  // Under i, each ASCII letter gets its other case, and a range whose ends are letters of the same
  // case gets the mirrored range too: a-c → a-cA-C. A mixed-case range such as A-z is left
  // unmirrored.
  void Class(std::u16string& out, const PatternNode& node) {
    std::u16string items;
    if (node.negated) notes_.Add(kByteNote, kDiffers);
    for (const PatternNode& item : node.children) {
      switch (item.type) {
        case NodeType::kChar: {
          const char32_t c = CodePoint(item);
          SetChar(items, c);
          if (ignore_case_ && IsAsciiLetter(c)) {
            const char16_t x = static_cast<char16_t>(c);
            items += x == Lower(x) ? Upper(x) : Lower(x);
          }
          break;
        }
        case NodeType::kRange: {
          const char32_t a = CodePoint(item.children[0]);
          const char32_t b = CodePoint(item.children[1]);
          // Lua's set ranges compare single bytes, so a range with a non-ASCII end is dropped
          // entirely.
          if (a >= 0x80 || b >= 0x80) {
            notes_.Add("Lua’s ranges are of bytes: one beyond ASCII can’t be written");
            break;
          }
          for (char32_t end : {a, b}) {
            // Range ends are appended raw rather than through SetChar, so a % or ] end cannot be
            // escaped. The note flags it, but the range is still written.
            if (end == U'%' || end == U']') {
              notes_.Add(U("Lua can’t start or end a range with ") +
                             std::u16string(1, static_cast<char16_t>(end)),
                         kDiffers);
            }
          }
          AppendCodePoint(items, a);
          items += u'-';
          AppendCodePoint(items, b);
          if (ignore_case_ && IsAsciiLetter(a) && IsAsciiLetter(b) &&
              (Lower(static_cast<char16_t>(a)) == a) == (Lower(static_cast<char16_t>(b)) == b)) {
            const bool lower = Lower(static_cast<char16_t>(a)) == a;
            items += lower ? Upper(static_cast<char16_t>(a)) : Lower(static_cast<char16_t>(a));
            items += u'-';
            items += lower ? Upper(static_cast<char16_t>(b)) : Lower(static_cast<char16_t>(b));
          }
          break;
        }
        case NodeType::kShorthand: {
          const char16_t letter = item.text.empty() ? u'?' : item.text[0];
          switch (letter) {
            case u'd': items += u"%d"; break;
            case u's': items += u"%s"; break;
            case u'w': items += u"%w_"; break;
            case u'D': items += u"%D"; break;
            case u'S': items += u"%S"; break;
            // \W would need [^%w_] nested inside this set, which Lua cannot write, so it is
            // dropped.
            case u'W': notes_.Add("Lua can’t put \\W inside a set"); break;
            default: notes_.Add(U("Lua’s sets have no ") + std::u16string(SourceOf(item, src_)));
          }
          break;
        }
        default: notes_.Add(U("Lua’s sets have no ") + std::u16string(SourceOf(item, src_))); break;
      }
    }
    // Every item may have been dropped. An empty negated set matches any character, so Lua's .
    // stands in; an empty positive set is written as [] with a note.
    if (items.empty()) {
      if (node.negated) {
        out += u'.';
      } else {
        out += u"[]";
        notes_.Add("Lua has no set that matches nothing");
      }
      return;
    }
    out += node.negated ? u"[^" : u"[";
    out += items + u']';
  }

  // Lua's ^ and $ anchor only at the pattern's first and last position, so the node's offsets in
  // the source decide. In "a^", the ^ yields only a note. For \bword\b, the first \b sees 'w' next
  // and becomes %f[%w_]; the second sees 'd' before it and becomes %f[^%w_].
  void Anchor(std::u16string& out, const PatternNode& node, const PatternNode* prev,
              const PatternNode* next) {
    switch (node.anchor_kind) {
      case AnchorKind::kStart:
        if (node.start == 0) {
          out += u'^';
        } else {
          notes_.Add("Lua’s ^ is an anchor only at the very start of the pattern");
        }
        return;
      case AnchorKind::kEnd:
        if (node.end == src_.size()) {
          out += u'$';
        } else {
          notes_.Add("Lua’s $ is an anchor only at the very end of the pattern");
        }
        return;
      case AnchorKind::kBoundary:
        if (BeginsWithWordChar(next)) {
          out += u"%f[%w_]";
        } else if (EndsWithWordChar(prev)) {
          out += u"%f[^%w_]";
        } else {
          notes_.Add(
              "Lua has no \\b; only one next to a word character can be written, as a frontier "
              "(%f[%w_])");
        }
        return;
      default: notes_.Add(U("Lua has no ") + std::u16string(SourceOf(node, src_))); return;
    }
  }

  void Group(std::u16string& out, const PatternNode& node, int depth) {
    switch (node.group_kind) {
      case GroupKind::kCapture:
      case GroupKind::kNamed:
        // JavaScript counts named groups in order among the numbered ones, so a plain Lua capture
        // keeps the same number.
        if (node.group_kind == GroupKind::kNamed) {
          notes_.Add("Lua has no named captures: this one is numbered", kDiffers);
        }
        out += u'(';
        if (!node.children.empty()) Node(out, node.children[0], depth + 1, nullptr, nullptr);
        out += u')';
        return;
      case GroupKind::kNoncapture:
        // A non-capturing group's contents are written inline without parentheses.
        if (!node.children.empty()) Node(out, node.children[0], depth + 1, nullptr, nullptr);
        return;
      case GroupKind::kLookahead:
      case GroupKind::kNegLookahead:
      case GroupKind::kLookbehind:
      case GroupKind::kNegLookbehind:
        notes_.Add("Lua has no lookarounds");
        return;
      default: notes_.Add("Lua has no groups like this"); return;
    }
  }

  void Quantified(std::u16string& out, const PatternNode& node, int depth) {
    const PatternNode& target = node.children[0];
    if (node.possessive) notes_.Add("Lua has no possessive quantifiers", kDiffers);
    // For a single item x: * gives x* or lazy x-. + gives x+, or lazy xx-, since Lua has no lazy
    // +. ? gives x?. {n,} gives n-1 copies then x+. {n,m} gives n copies then m-n copies of x?. So
    // a{2,4} → aaa?a? and a{3,}b → aaa+b.
    if (std::optional<std::u16string> x = Single(target)) {
      const std::int64_t min = node.min;
      if (!node.max && min == 0) {
        out += *x + (node.lazy ? u"-" : u"*");
        return;
      }
      if (!node.max && min == 1) {
        out += node.lazy ? *x + *x + u"-" : *x + u"+";
        return;
      }
      // Every lazy form except * and + reaches this point, so {n,}? is also written greedy, with
      // the note.
      if (node.lazy) {
        notes_.Add("Lua has a lazy * (written -), and no lazy ? or {n,m}, so this one is greedy",
                   kDiffers);
      }
      if (node.max == 1 && min == 0) {
        out += *x + u"?";
        return;
      }
      if (!node.max) {
        for (std::int64_t i = 0; i + 1 < min; ++i) out += *x;
        out += *x + u"+";
        return;
      }
      // The note is only a warning; the repetition is still written out in full below.
      if (*node.max - min > 20) {
        notes_.Add("A long {n,m} is written out in full: Lua has no counted repetition");
      }
      for (std::int64_t i = 0; i < min; ++i) out += *x;
      for (std::int64_t i = min; i < *node.max; ++i) out += *x + u"?";
      return;
    }
    // Any other target is written once. It is repeated only for an exact count {n} with n ≤ 20 and
    // no capture inside, since each copy of a capture would add a capture and shift the numbers of
    // those after it. For example, (?:ab){2} → abab.
    const bool has_capture = Any(target, [](const PatternNode& n) {
      return n.type == NodeType::kGroup &&
             (n.group_kind == GroupKind::kCapture || n.group_kind == GroupKind::kNamed);
    });
    std::u16string once;
    Node(once, target, depth + 1, nullptr, nullptr);
    if (node.max == node.min && node.min <= 20 && !has_capture) {
      for (std::int64_t i = 0; i < node.min; ++i) out += once;
      return;
    }
    // A non-ASCII character gets here because Single refused it.
    if (target.type == NodeType::kChar && CodePoint(target) >= 0x80) {
      std::u16string c;
      AppendCodePoint(c, CodePoint(target));
      notes_.Add(U("Lua repeats a byte, not a character: ") + c +
                 U(" is several, and only the last would repeat"));
    } else {
      notes_.Add("Lua repeats only a single character or class, not a group");
    }
    out += once;
  }

  std::u16string_view src_;
  const std::vector<tree::GroupEntry>& groups_;
  bool ignore_case_;
  bool dotall_;
  Notes& notes_;
};

}  // namespace

Translation TranslateLuaToJavascript(std::u16string_view pattern, std::string_view flags) {
  const tree::ParsedPattern parsed = readers::LuaReader(pattern).Read();
  Notes notes;
  Translation t;
  // The notes from writing the pattern accumulate in `notes` and are moved into the result once
  // Write has finished.
  t.pattern = LuaToJs(pattern, notes).Write(parsed.root);
  t.flags = OrderFlags(flags, "g");
  t.notes = notes.Take();
  return t;
}

Translation TranslateJavascriptToLua(std::u16string_view pattern, std::string_view flags) {
  const tree::ParsedPattern parsed =
      tree::ParsePattern(catalogue::Flavor::kJavascript, pattern, U(flags));
  Notes notes;
  // The flag notes are added before the pattern is written, so they come first in the list.
  if (HasFlag(flags, 'm')) notes.Add("Lua has no multiline mode: ^ and $ are the text’s start and end only");
  if (HasFlag(flags, 'y')) notes.Add("Lua has no sticky flag (y)");
  std::int64_t captures = 0;
  // The highest group number, not the count of entries, is what the capture limit is measured
  // against.
  for (const tree::GroupEntry& g : parsed.groups) captures = std::max(captures, g.number);
  Translation t;
  t.pattern = JsToLua(pattern, flags, parsed.groups, notes).Write(parsed.root);
  // Checked after Write, so this note follows the pattern's own notes.
  if (captures > 32) notes.Add("Lua takes no more than 32 captures");
  t.flags = OrderFlags(flags, "g");
  t.notes = notes.Take();
  return t;
}

void AddLuaChecks(std::u16string_view lua_pattern, std::string_view flags,
                  std::u16string_view other, Notes& notes) {
  // Only with g is the text scanned for more than one match, which is where stepping past empty
  // matches matters.
  if (!HasFlag(flags, 'g')) return;
  const tree::ParsedPattern parsed = readers::LuaReader(lua_pattern).Read();
  if (CanMatchEmpty(parsed.root)) {
    notes.Add(U("This pattern can match an empty string, and Lua steps past empty matches "
                "differently from ") +
                  std::u16string(other) +
                  U(" (and also between the bytes of a character), so the list of matches may "
                    "differ"),
              kDiffers);
  }
}

std::u16string WriteLuaReplacement(const std::vector<TemplatePiece>& pieces, Notes& notes) {
  std::u16string out;
  for (const TemplatePiece& piece : pieces) {
    switch (piece.kind) {
      case TemplatePiece::Kind::kText:
        for (char16_t c : piece.text) {
          // % is the escape character in Lua replacements, so a literal % is doubled: "50%" →
          // "50%%".
          if (c == u'%') out += u'%';
          out += c;
        }
        break;
      case TemplatePiece::Kind::kGroup:
        if (piece.group < 1 || piece.group > 9) {
          notes.Add("Lua’s replacements refer to captures %1 to %9 only");
        } else {
          out += u'%';
          out += static_cast<char16_t>(u'0' + piece.group);
        }
        break;
      case TemplatePiece::Kind::kMatch: out += u"%0"; break;
      case TemplatePiece::Kind::kBefore:
        notes.Add("Lua’s replacements can’t insert the text before the match");
        break;
      case TemplatePiece::Kind::kAfter:
        notes.Add("Lua’s replacements can’t insert the text after the match");
        break;
      case TemplatePiece::Kind::kOther:
        notes.Add(U("Lua’s replacements have no ") + piece.what);
        // An unsupported piece is kept as its own text, as well as noted.
        out += piece.text;
        break;
    }
  }
  return out;
}

}  // namespace qx::convert::bridge
