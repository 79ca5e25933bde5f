// Vim to PCRE2: the tree written anew. Vim's class letters and POSIX classes
// become explicit sets because Vim's are ASCII (or Latin-1) by definition,
// whatever PCRE2's options say.

#include <string>

#include "analysis/convert/bridge_common.h"
#include "analysis/convert/bridge_equivalence.h"
#include "analysis/convert/bridge_vim.h"
#include "analysis/readers/vim_reader.h"

namespace qx::convert::bridge {

using tree::AnchorKind;
using tree::GroupKind;
using tree::NodeType;
using tree::PatternNode;

namespace {

// Severity passed with the notes that describe a difference in matching, rather than a part that
// was dropped.
constexpr NoteSeverity kDiffers = NoteSeverity::kDiffers;

// The contents of a bracket expression for Vim's class letter `letter`
// (lower case), or empty for a letter that is no class.
std::u16string_view LetterSet(char16_t letter) {
  // Uppercase I, K, F and P have their own sets, which are the lowercase ones without 0-9.
  // Shorthand only builds a complement from a lowercase set for an uppercase letter that has no
  // case here.
  switch (letter) {
    case u's': return u" \\t";
    case u'd': return u"0-9";
    case u'w': return u"0-9A-Za-z_";
    case u'a': return u"A-Za-z";
    case u'l': return u"a-z";
    case u'u': return u"A-Z";
    case u'x': return u"0-9A-Fa-f";
    case u'o': return u"0-7";
    case u'h': return u"A-Za-z_";
    case u'i': return u"0-9A-Za-z_\\xaa\\xb5\\xba\\xc0-\\xff";
    case u'I': return u"A-Za-z_\\xaa\\xb5\\xba\\xc0-\\xff";
    case u'k': return u"0-9A-Za-z_\\xaa\\xb5\\xba\\xc0-\\xff\\x{100}-\\x{10ffff}";
    case u'K': return u"A-Za-z_\\xaa\\xb5\\xba\\xc0-\\xff\\x{100}-\\x{10ffff}";
    case u'f': return u"0-9A-Za-z/.\\-_+,#$%~=\\xa0-\\x{10ffff}";
    case u'F': return u"A-Za-z/.\\-_+,#$%~=\\xa0-\\x{10ffff}";
    case u'p': return u" -~\\xa0-\\x{10ffff}";
    case u'P': return u" -/:-~\\xa0-\\x{10ffff}";
    default: return {};
  }
}

// Vim's [:name:] as the contents of a bracket expression.
std::u16string_view PosixSet(std::u16string_view name) {
  // lower and upper add Latin-1 ranges and \p{Ll} or \p{Lu}. ident, keyword and fname reuse the
  // class-letter sets. An unknown name yields an empty view, which Item appends as nothing.
  if (name == u"alnum") return u"0-9A-Za-z";
  if (name == u"alpha") return u"A-Za-z";
  if (name == u"blank") return u" \\t";
  if (name == u"cntrl") return u"\\x00-\\x1f\\x7f";
  if (name == u"digit") return u"0-9";
  if (name == u"graph") return u"!-~";
  if (name == u"lower") return u"a-z\\xb5\\xdf-\\xf6\\xf8-\\xff\\p{Ll}";
  if (name == u"print") return u" -~\\xa0-\\x{10ffff}";
  if (name == u"punct") return u"!-\\/:-@\\[-`{-~";
  if (name == u"space") return u"\\t-\\r ";
  if (name == u"upper") return u"A-Z\\xc0-\\xd6\\xd8-\\xde\\p{Lu}";
  if (name == u"xdigit") return u"0-9A-Fa-f";
  if (name == u"return") return u"\\r";
  if (name == u"tab") return u"\\t";
  if (name == u"escape") return u"\\e";
  if (name == u"backspace") return u"\\x08";
  if (name == u"ident") return LetterSet(u'i');
  if (name == u"keyword") return LetterSet(u'k');
  if (name == u"fname") return LetterSet(u'f');
  return {};
}

// Hex's digits are lowercased, so 0x7F becomes \x7f and 0x1B would become \x1b.
void AppendHex2(std::u16string& out, char32_t c) {
  out += u"\\x";
  std::u16string h = Hex(static_cast<std::uint32_t>(c), 2);
  for (char16_t& d : h) d = static_cast<char16_t>(d >= u'A' && d <= u'F' ? d - u'A' + u'a' : d);
  out += h;
}

// A character as PCRE2 reads it literally; in a class when `in_class`.
void WriteChar(std::u16string& out, char32_t c, bool in_class) {
  // Named escapes come first, then \xNN for the remaining control characters and DEL. ASCII
  // characters that are special in the current context get a backslash. Everything else, including
  // every non-ASCII code point, is appended as is.
  switch (c) {
    case U'\n': out += u"\\n"; return;
    case U'\r': out += u"\\r"; return;
    case U'\t': out += u"\\t"; return;
    case 0x1B: out += u"\\e"; return;
    default: break;
  }
  if (c < 0x20 || c == 0x7F) {
    AppendHex2(out, c);
    return;
  }
  const std::u16string_view specials = in_class ? u"\\]^-[" : u"\\^$.|?*+()[]{}";
  if (c < 0x80 && specials.find(static_cast<char16_t>(c)) != std::u16string_view::npos) {
    out += u'\\';
  }
  AppendCodePoint(out, c);
}

// Walks a tree from VimReader and writes PCRE2 text, adding warnings to notes_ as it goes.
// in_lookaround_ counts the lookarounds being written, so Anchor can drop a \zs inside one.
// closed_ records which capture numbers have been closed so far in writing order, so a
// backreference to a group that is later or still open gets a note.
class VimToPcre2 {
 public:
  // The source and notes are held by view and by reference, so both must stay alive while Write
  // runs; SourceOf slices node text from src_.
  VimToPcre2(std::u16string_view source, bool ignore_case, Notes& notes)
      : src_(source), ignore_case_(ignore_case), notes_(notes) {}

  // The root is written with top set, so a \ze in the pattern's own sequence can become a trailing
  // lookahead.
  std::u16string Write(const PatternNode& root) {
    std::u16string out;
    Node(out, root, 0, /*top=*/true);
    return out;
  }

 private:
  void Node(std::u16string& out, const PatternNode& node, int depth, bool top = false) {
    // Past kMaxDepth the node's source text is copied unchanged, which bounds the recursion.
    if (depth > kMaxDepth) {
      out += SourceOf(node, src_);
      return;
    }
    switch (node.type) {
      case NodeType::kSequence: Sequence(out, node.children, 0, depth, top); return;
      case NodeType::kAlternation:
        for (std::size_t i = 0; i < node.children.size(); ++i) {
          if (i > 0) out += u'|';
          Node(out, node.children[i], depth + 1);
        }
        return;
      case NodeType::kAnd:
        // Every branch must match here; the last one's match is the result.
        for (std::size_t i = 0; i < node.children.size(); ++i) {
          // For example, foo\&.*bar gives (?=foo).*bar: every branch but the last is written as a
          // lookahead.
          if (i + 1 < node.children.size()) {
            out += u"(?=";
            Node(out, node.children[i], depth + 1);
            out += u')';
          } else {
            Node(out, node.children[i], depth + 1);
          }
        }
        return;
      // \%[…]: each item opens a (?: and all of them are closed afterwards. Each later item is
      // thus optional only once the earlier ones matched, so fu\%[nction] gives
      // fu(?:n(?:c(?:…)?)?)?.
      case NodeType::kOptionalSequence: {
        for (const PatternNode& item : node.children) {
          out += u"(?:";
          Node(out, item, depth + 1);
        }
        // One ")?" for each item closes the nest from the innermost outward.
        for (std::size_t i = 0; i < node.children.size(); ++i) out += u")?";
        return;
      }
      case NodeType::kGroup: Group(out, node, depth); return;
      case NodeType::kQuantified: Quantified(out, node, depth); return;
      case NodeType::kChar: WriteChar(out, CodePoint(node), false); return;
      case NodeType::kLiteral:
        // The text is UTF-16, so a high surrogate followed by a low one is joined into one code
        // point before WriteChar. A lone surrogate is passed on as it is.
        for (std::size_t i = 0; i < node.text.size();) {
          char32_t c = node.text[i];
          std::size_t n = 1;
          if (i + 1 < node.text.size() && c >= 0xD800 && c <= 0xDBFF && node.text[i + 1] >= 0xDC00 &&
              node.text[i + 1] <= 0xDFFF) {
            // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (node.text[i + 1] - 0xDC00);
            n = 2;
          }
          WriteChar(out, c, false);
          i += n;
        }
        return;
      // \_. becomes [\s\S], which matches a newline whatever the flags. The output flags never
      // include s, so a plain "." never matches one.
      case NodeType::kDot: out += node.newline ? u"[\\s\\S]" : u"."; return;
      case NodeType::kShorthand: Shorthand(out, node); return;
      case NodeType::kClass: Class(out, node); return;
      case NodeType::kAnchor: Anchor(out, node); return;
      case NodeType::kFlags:
        // \c and \C write nothing here, because TranslateVimToPcre2 scans the tree for them before
        // writing. Only \Z gets a note.
        if (node.text == u"Z") notes_.Add("The others have no \\Z (ignoring combining characters)");
        return;
      case NodeType::kBackref: {
        const std::int64_t n = node.number.value_or(0);
        // A group counts as closed only once Group has written its ")". So in \(a\1\) the
        // backreference meets an open group 1 and is noted, but it is still written.
        if (n >= 1 && (n > static_cast<std::int64_t>(closed_.size()) || !closed_[n - 1])) {
          notes_.Add(u"\\" + U(std::to_string(n)) +
                     U(" refers to a group that isn’t closed before it, which Vim allows before a "
                       "lookbehind and the others don’t"));
        }
        out += u'\\';
        out += U(std::to_string(n));
        return;
      }
      // A line, column or mark position is dropped from the output and quoted in a note: a\%23lb
      // gives ab.
      case NodeType::kPosition:
        notes_.Add(U("The others have no ") + std::u16string(SourceOf(node, src_)) +
                   U(" (a line, column, mark or the like)"));
        return;
      // The reader's error message becomes a note, and the unconverted source text is kept in
      // place.
      case NodeType::kError:
        notes_.Add(U("Not converted: ") + node.text);
        out += SourceOf(node, src_);
        return;
      default:
        out += SourceOf(node, src_);
        return;
    }
  }

  // from lets the method resume just after a \ze. top is true only for the root's own sequence.
  void Sequence(std::u16string& out, const std::vector<PatternNode>& items, std::size_t from,
                int depth, bool top) {
    for (std::size_t i = from; i < items.size(); ++i) {
      const PatternNode& item = items[i];
      // At top, everything after \ze is written inside (?=…) with top false, so a second \ze there
      // is dropped with a note. The return ends the loop because the rest has already been
      // written: foo\zebar gives foo(?=bar).
      if (item.type == NodeType::kAnchor && item.anchor_kind == AnchorKind::kMatchEnd) {
        // Anywhere else, \ze is skipped with a note, so \(a\zeb\) gives (ab).
        if (!top) {
          notes_.Add(
              "\\ze inside a group or an alternative can’t be converted: only one in the "
              "pattern’s own sequence");
          continue;
        }
        // What follows \ze must match but is not part of the match.
        out += u"(?=";
        Sequence(out, items, i + 1, depth, /*top=*/false);
        out += u')';
        return;
      }
      Node(out, item, depth + 1);
    }
  }

  void Group(std::u16string& out, const PatternNode& node, int depth) {
    const bool lookaround = IsLookaround(node);
    // The count stays raised while the children are written and is lowered at the end. This lets a
    // \zs at any depth inside the lookaround see it.
    if (lookaround) ++in_lookaround_;
    switch (node.group_kind) {
      case GroupKind::kCapture: out += u'('; break;
      case GroupKind::kLookahead: out += u"(?="; break;
      case GroupKind::kNegLookahead: out += u"(?!"; break;
      case GroupKind::kLookbehind:
      case GroupKind::kNegLookbehind: {
        const bool negative = node.group_kind == GroupKind::kNegLookbehind;
        out += negative ? u"(?<!" : u"(?<=";
        // The length limit in \@3<= has no PCRE2 form. It is dropped and noted as a difference.
        if (node.limit) {
          notes_.Add(negative ? "Vim’s \\@123<! looks back only so far; PCRE2’s lookbehind as far "
                                "as it needs"
                              : "Vim’s \\@123<= looks back only so far; PCRE2’s lookbehind as far "
                                "as it needs",
                     kDiffers);
        }
        // A lookbehind body that holds a backreference or an unbounded quantifier anywhere gets a
        // note, since PCRE2 needs a bounded length. For example, \(a*\)\@<=b.
        if (!node.children.empty() && Any(node.children[0], [](const PatternNode& n) {
              return n.type == NodeType::kBackref ||
                     (n.type == NodeType::kQuantified && !n.max.has_value());
            })) {
          notes_.Add(
              "PCRE2’s lookbehind needs a limit on its length; Vim’s looks back as far as it must");
        }
        break;
      }
      case GroupKind::kAtomic:
        out += u"(?>";
        notes_.Add("Vim’s \\@> doesn’t always match as an atomic group (?>…) does", kDiffers);
        break;
      // Any other group kind is written as non-capturing.
      default: out += u"(?:"; break;
    }
    // Only the first child is written as the group's body.
    if (!node.children.empty()) Node(out, node.children[0], depth + 1);
    out += u')';
    // closed_ grows with false entries, so a gap stays "not closed". Closing group 3 first gives
    // [false, false, true].
    if (node.group_kind == GroupKind::kCapture && node.number) {
      const std::size_t n = static_cast<std::size_t>(*node.number);
      if (closed_.size() < n) closed_.resize(n, false);
      if (n >= 1) closed_[n - 1] = true;
    }
    if (lookaround) --in_lookaround_;
  }

  // Bare targets are single atoms that take a quantifier directly. Any other target, such as a
  // literal run or a lookaround, is wrapped in (?:…), so a quantified "ab" would become (?:ab)*.
  void Quantified(std::u16string& out, const PatternNode& node, int depth) {
    const PatternNode& target = node.children[0];
    const bool bare = target.type == NodeType::kChar || target.type == NodeType::kDot ||
                      target.type == NodeType::kShorthand || target.type == NodeType::kClass ||
                      (target.type == NodeType::kGroup && !IsLookaround(target));
    std::u16string inner;
    Node(inner, target, depth + 1);
    // A class letter written as (?-i:…) is a group already.
    if (bare || inner.empty()) {
      out += inner;
    } else {
      out += u"(?:" + inner + u")";
    }
    const std::int64_t min = node.min;
    // The shortest PCRE2 form is chosen. {0,} gives *, {1,} gives + and {0,1} gives ?. Otherwise
    // braces are used: "{n,}" with no max, "{n}" when max equals min, and "{n,m}" otherwise. So
    // a\{-1,} gives a+? and b\{2,3} gives b{2,3}.
    if (min == 0 && !node.max) {
      out += u'*';
    } else if (min == 1 && !node.max) {
      out += u'+';
    } else if (min == 0 && node.max == 1) {
      out += u'?';
    } else {
      out += u'{' + U(std::to_string(min));
      if (!node.max) {
        out += u',';
      } else if (*node.max != min) {
        out += u',' + U(std::to_string(*node.max));
      }
      out += u'}';
    }
    // Vim's lazy \{-…} forms become the same quantifier followed by ?: c\{-} gives c*?.
    if (node.lazy) out += u'?';
  }

  void Shorthand(std::u16string& out, const PatternNode& node) {
    const char16_t letter = node.text.empty() ? u'?' : node.text[0];
    if (letter == u'l' || letter == u'L' || letter == u'u' || letter == u'U') {
      // Vim's case classes keep their case even when case is ignored.
      std::u16string set(LetterSet(letter == u'l' || letter == u'L' ? u'l' : u'u'));
      std::u16string cls = u'[' + std::u16string(letter == u'L' || letter == u'U' ? u"^" : u"") + set;
      if (letter == u'L' || letter == u'U') {
        if (!node.newline) cls += u"\\n";
      } else if (node.newline) {
        cls += u"\\n";
      }
      cls += u']';
      out += ignore_case_ ? u"(?-i:" + cls + u")" : cls;
      return;
    }
    // \d and \w stay as PCRE2 escapes. The output flags never include u, so these stay ASCII as
    // Vim's are.
    if (!node.newline && (letter == u'd' || letter == u'w')) {
      out += u'\\';
      out += letter;
      return;
    }
    const bool upper = letter >= u'A' && letter <= u'Z';
    std::u16string_view set = LetterSet(letter);
    bool complement = false;
    // An uppercase letter without its own set takes the lowercase set and complements it. \A gives
    // [^A-Za-z\n], while \_A gives [^A-Za-z] and so also matches a newline.
    if (set.empty() && upper) {
      // S D W A L U X O H: the complements.
      set = LetterSet(static_cast<char16_t>(letter - u'A' + u'a'));
      complement = !set.empty();
    }
    // A letter with no set here is copied from the source unchanged.
    if (set.empty()) {
      out += SourceOf(node, src_);
      return;
    }
    if (complement) {
      out += u"[^" + std::u16string(set) + (node.newline ? u"]" : u"\\n]");
    } else {
      out += u'[' + std::u16string(set) + (node.newline ? u"\\n]" : u"]");
    }
  }

  // One class item's contents; false when it is [:lower:] or [:upper:] kept
  // apart because case is ignored.
  void Item(std::u16string& out, const PatternNode& item) {
    // Writes one item's contents inside a bracket. Range ends are escaped for the class context. A
    // shorthand letter inside a class writes its LetterSet as is, with no complement handling.
    switch (item.type) {
      case NodeType::kChar: WriteChar(out, CodePoint(item), true); return;
      case NodeType::kRange:
        WriteChar(out, CodePoint(item.children[0]), true);
        out += u'-';
        WriteChar(out, CodePoint(item.children[1]), true);
        return;
      case NodeType::kPosix: out += PosixSet(item.text); return;
      case NodeType::kEquivalence: {
        const char32_t c = CodePoint(item);
        WriteChar(out, c, true);
        // An ASCII base letter is followed by its accented equivalents, so [[=e=]] lists e, è, é
        // and the rest. A non-ASCII letter writes only itself.
        if (c < 0x80) {
          for (char16_t other : EquivalentLetters(c)) AppendCodePoint(out, other);
        }
        return;
      }
      case NodeType::kShorthand: {
        const char16_t letter = item.text.empty() ? u'?' : item.text[0];
        out += LetterSet(letter);
        return;
      }
      case NodeType::kError:
        notes_.Add(U("Not converted: ") + item.text);
        return;
      default: out += SourceOf(item, src_); return;
    }
  }

  void Class(std::u16string& out, const PatternNode& node) {
    std::u16string items;
    std::u16string cased;  // [:lower:] and [:upper:] when case is ignored
    for (const PatternNode& item : node.children) {
      // With case ignored, [:lower:] and [:upper:] in a positive class are collected apart so they
      // can be written under (?-i:). A negated class can't be split that way, so there they stay
      // with the other items and a note is added.
      if (ignore_case_ && item.type == NodeType::kPosix &&
          (item.text == u"lower" || item.text == u"upper")) {
        if (node.negated) {
          notes_.Add(
              "Vim’s [:lower:] and [:upper:] keep their case when case is ignored; in a [^…] that "
              "can’t be written",
              kDiffers);
          Item(items, item);
        } else {
          Item(cased, item);
        }
        continue;
      }
      Item(items, item);
    }
    // A plain [^…] gets \n added to its exclusion, so it never matches a newline: [^a-c] gives
    // [^a-c\n]. \_[^…] leaves the newline allowed.
    if (node.negated) {
      out += u"[^" + items + (node.newline ? u"]" : u"\\n]");
      return;
    }
    // \_[ab] adds the newline as a member, giving [ab\n].
    if (node.newline) items += u"\\n";
    // There are three shapes. Without case-kept parts the class is one bracket. With only such
    // parts it is one bracket under (?-i:). With both it is an alternation, e.g.
    // (?:[x]|(?-i:[A-Z…\p{Lu}])).
    if (cased.empty()) {
      out += u'[' + items + u']';
    } else if (items.empty()) {
      out += u"(?-i:[" + cased + u"])";
    } else {
      out += u"(?:[" + items + u"]|(?-i:[" + cased + u"]))";
    }
  }

  void Anchor(std::u16string& out, const PatternNode& node) {
    switch (node.anchor_kind) {
      // ^ and $ are written unchanged. TranslateVimToPcre2 always adds m, so they match at every
      // line as Vim's do.
      case AnchorKind::kStart: out += u'^'; return;
      case AnchorKind::kEnd: out += u'$'; return;
      case AnchorKind::kWordStart:
      case AnchorKind::kWordEnd:
        // \b alone can't tell a start from an end. The lookaround that follows puts the word
        // character after the boundary for \< and before it for \>.
        out += node.anchor_kind == AnchorKind::kWordStart ? u"\\b(?=\\w)" : u"\\b(?<=\\w)";
        notes_.Add(
            "Vim’s \\< and \\> count é and the other letters beyond ASCII as word characters "
            "('iskeyword'); \\b only a–z, A–Z, 0–9 and _",
            kDiffers);
        return;
      case AnchorKind::kKeep:
        // PCRE2 has no \K inside a lookaround, so a \zs there is dropped with a note. At the outer
        // level it becomes \K.
        if (in_lookaround_ > 0) {
          notes_.Add("\\zs inside \\@=, \\@! and the like can’t be converted: PCRE2 has no \\K there");
          return;
        }
        out += u"\\K";
        return;
      case AnchorKind::kTextStart: out += u"\\A"; return;
      // \%$ becomes \z and \%^ becomes \A. Anchor kinds with no case here write nothing.
      case AnchorKind::kTextEnd:
        out += u"\\z";
        notes_.Add(
            "Vim’s \\%$ is the end of the last line, before a line break that ends the text; "
            "PCRE2’s \\z is after it",
            kDiffers);
        return;
      default: return;
    }
  }

  std::u16string_view src_;
  bool ignore_case_;
  Notes& notes_;
  // Depth of lookaround groups currently being written; it is raised and lowered in Group.
  int in_lookaround_ = 0;
  // Indexed by group number minus one; an entry is true once that capture has been written in
  // full.
  std::vector<bool> closed_;
};

}  // namespace

// The pattern is parsed with VimReader. \c anywhere in it turns case-insensitivity on, and \C only
// cancels an i flag. So \c wins when both appear, and "\Cabc" with "i" gives flags "m".
Translation TranslateVimToPcre2(std::u16string_view pattern, std::string_view flags) {
  tree::ParsedPattern parsed = readers::VimReader(pattern).Read();
  const bool has_c = Any(parsed.root, [](const PatternNode& n) {
    return n.type == NodeType::kFlags && n.text == u"c";
  });
  const bool has_capital_c = Any(parsed.root, [](const PatternNode& n) {
    return n.type == NodeType::kFlags && n.text == u"C";
  });
  const bool ignore_case = has_c || (HasFlag(flags, 'i') && !has_capital_c);
  Notes notes;
  Translation t;
  // notes is owned here; the writer only holds a reference for the duration of this call.
  t.pattern = VimToPcre2(pattern, ignore_case, notes).Write(parsed.root);
  if (HasFlag(flags, 'g')) t.flags += 'g';
  if (ignore_case) t.flags += 'i';
  // Only g and i carry over from the input. m is always added, and every other input flag is
  // dropped.
  t.flags += 'm';
  t.notes = notes.Take();
  return t;
}

}  // namespace qx::convert::bridge
