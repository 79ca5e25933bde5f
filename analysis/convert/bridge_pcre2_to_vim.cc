// PCRE2 to Vim: the tree written anew at Vim's default magic level, so every
// operator carries its backslash and the result reads the same whatever
// 'magic' a user's Vim has.

#include <string>

#include "analysis/convert/bridge_vim.h"
#include "analysis/tree/parse_pattern.h"

namespace qx::convert::bridge {

using tree::AnchorKind;
using tree::GroupKind;
using tree::NodeType;
using tree::PatternNode;

namespace {

// Severity for notes where Vim has the construct but it matches differently. Notes added without
// it get the default severity of Notes::Add.
constexpr NoteSeverity kDiffers = NoteSeverity::kDiffers;

// Two hex digits with the letters lowered, so 0x1F gives "1f".
std::u16string LowerHex2(char32_t c) {
  std::u16string h = Hex(static_cast<std::uint32_t>(c), 2);
  for (char16_t& d : h) {
    if (d >= u'A' && d <= u'F') d = static_cast<char16_t>(d - u'A' + u'a');
  }
  return h;
}

void WriteChar(std::u16string& out, char32_t c, bool in_class) {
  switch (c) {
    case U'\n': out += u"\\n"; return;
    case U'\t': out += u"\\t"; return;
    case U'\r': out += u"\\r"; return;
    case 0x1B: out += u"\\e"; return;
    default: break;
  }
  if (c < 0x20 || c == 0x7F) {
    out += in_class ? u"\\x" : u"\\%x";
    out += LowerHex2(c);
    return;
  }
  const std::u16string_view specials = in_class ? u"\\]^-" : u"\\.*[~^$";
  // The c < 0x80 test comes first because the cast keeps only 16 bits. Without it, a code point
  // above 0xFFFF could be cut down to one of the special characters and get a stray backslash.
  if (c < 0x80 && specials.find(static_cast<char16_t>(c)) != std::u16string_view::npos) out += u'\\';
  AppendCodePoint(out, c);
}

// Walks the parse tree of a PCRE2 pattern and writes Vim text. The m, s, u and U flags are read
// once, and each construct Vim lacks, or matches differently, adds a note. groups_ and notes_ are
// references, so the parsed groups and the Notes must outlive the writer.
class Pcre2ToVim {
 public:
  Pcre2ToVim(std::u16string_view source, std::string_view flags,
             const std::vector<tree::GroupEntry>& groups, Notes& notes)
      : src_(source),
        multiline_(HasFlag(flags, 'm')),
        dotall_(HasFlag(flags, 's')),
        unicode_(HasFlag(flags, 'u')),
        ungreedy_(HasFlag(flags, 'U')),
        groups_(groups),
        notes_(notes) {}

  // The root is both the first and last item of its branch and has no neighbours, which lets ^ and
  // $ at the pattern's edges take their plain forms.
  std::u16string Write(const PatternNode& root) {
    std::u16string out;
    Node(out, root, 0, true, true, nullptr, nullptr);
    return out;
  }

 private:
  // `first`, `last`: the node begins or ends its branch; `prev`, `next`: its
  // neighbours in the sequence, if any.
  void Node(std::u16string& out, const PatternNode& node, int depth, bool first, bool last,
            const PatternNode* prev, const PatternNode* next) {
    // Beyond kMaxDepth the node's source text is copied unconverted, which bounds the recursion on
    // deeply nested trees.
    if (depth > kMaxDepth) {
      out += SourceOf(node, src_);
      return;
    }
    switch (node.type) {
      case NodeType::kSequence:
        // A child is first only if the sequence is first and the child is number 0, and likewise
        // for last. At the ends of the sequence, a child's neighbours are the sequence's own
        // neighbours, so a \b at the edge of a nested sequence still sees the item beyond it.
        for (std::size_t i = 0; i < node.children.size(); ++i) {
          Node(out, node.children[i], depth + 1, first && i == 0,
               last && i + 1 == node.children.size(), i > 0 ? &node.children[i - 1] : prev,
               i + 1 < node.children.size() ? &node.children[i + 1] : next);
        }
        return;
      case NodeType::kAlternation:
        // Each alternative is a branch of its own, first and last with no neighbours, so ^ at the
        // start of any alternative is written as plain ^.
        for (std::size_t i = 0; i < node.children.size(); ++i) {
          if (i > 0) out += u"\\|";
          Node(out, node.children[i], depth + 1, true, true, nullptr, nullptr);
        }
        return;
      case NodeType::kGroup: Group(out, node, depth); return;
      case NodeType::kQuantified: Quantified(out, node, depth); return;
      case NodeType::kChar: WriteChar(out, CodePoint(node), false); return;
      case NodeType::kLiteral: Literal(out, node.text); return;
      // With s, the dot must take a line feed too, which is the \_. form.
      case NodeType::kDot: out += dotall_ ? u"\\_." : u"."; return;
      case NodeType::kShorthand: Shorthand(out, node); return;
      // A property writes nothing: the item is dropped from the pattern and only the note records
      // it.
      case NodeType::kProperty:
        notes_.Add(U("Vim has no Unicode properties like ") + std::u16string(SourceOf(node, src_)));
        return;
      case NodeType::kClass: Class(out, node); return;
      case NodeType::kAnchor: Anchor(out, node, first, last, prev, next); return;
      case NodeType::kBackref: Backref(out, node); return;
      case NodeType::kFlags:
        notes_.Add("Vim has no inline modes like (?i) (only \\c, for the whole pattern)");
        return;
      case NodeType::kComment: return;
      case NodeType::kError: notes_.Add(U("Not converted: ") + node.text); return;
      default:
        notes_.Add(U("Vim has no ") + std::u16string(SourceOf(node, src_)));
        return;
    }
  }

  // Joins each surrogate pair into one code point before writing. For example, D83D DE00 gives
  // 0x1F600. A lone surrogate is written as it stands.
  void Literal(std::u16string& out, std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      char32_t c = text[i];
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
          text[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
        ++i;
      }
      WriteChar(out, c, false);
    }
  }

  // Only under u, and only for the digit, word, space and boundary letters, whose meaning u widens
  // in PCRE2.
  void UnicodeNote(char16_t letter) {
    if (unicode_ && std::u16string_view(u"dDwWsSbB").find(letter) != std::u16string_view::npos) {
      notes_.Add("With u PCRE2’s \\w, \\d, \\s and \\b know every script; Vim’s only ASCII",
                 kDiffers);
    }
  }

  // \s uses the \_ form, which already takes a line end, so its set leaves out \n. \S stays a
  // plain [^…], which in Vim refuses a line feed, matching PCRE2, where \S can't match \n. \D and
  // \W need \_[^…] because PCRE2's versions do take a line feed.
  void Shorthand(std::u16string& out, const PatternNode& node) {
    const char16_t letter = node.text.empty() ? u'?' : node.text[0];
    UnicodeNote(letter);
    switch (letter) {
      case u'd': out += u"\\d"; return;
      case u'D': out += u"\\_[^0-9]"; return;
      case u'w':
        out += u"\\w";
        if (unicode_) {
          notes_.Add("With u PCRE2’s \\w knows every script; Vim’s only ASCII (its \\k knows them)",
                     kDiffers);
        }
        return;
      case u'W': out += u"\\_[^0-9A-Za-z_]"; return;
      case u's': out += u"\\_[ \\t\\r\\x0b\\x0c]"; return;
      case u'S': out += u"[^ \\t\\r\\x0b\\x0c]"; return;
      case u'N': out += u"."; return;
      case u'h': out += u"[ \\t\\xa0]"; return;
      default:
        notes_.Add(U("Vim has no \\") + std::u16string(1, letter));
        return;
    }
  }

  // Decides whether a class item can match a line feed, which in turn picks the \_ form. For
  // example, a range from \x00 to \x20 covers it because 0x0A lies in between, a to z doesn't, and
  // a negated POSIX class never counts.
  static bool CoversLineFeed(const PatternNode& item) {
    switch (item.type) {
      case NodeType::kChar: return CodePoint(item) == U'\n';
      case NodeType::kRange:
        return CodePoint(item.children[0]) <= U'\n' && CodePoint(item.children[1]) >= U'\n';
      case NodeType::kShorthand:
        return item.text == u"s" || item.text == u"D" || item.text == u"W" || item.text == u"V" ||
               item.text == u"v";
      case NodeType::kPosix:
        return !item.negated &&
               (item.text == u"space" || item.text == u"cntrl" || item.text == u"ascii");
      default: return false;
    }
  }

  // Collects the items first and chooses the opening afterwards. Vim's collections have no \d or
  // \w, so shorthands are spelled out as ranges.
  void Class(std::u16string& out, const PatternNode& node) {
    std::u16string items;
    bool covers = false;           // an item matches a line feed
    bool covers_not_char = false;  // … one that is not a literal line feed
    for (const PatternNode& item : node.children) {
      if (CoversLineFeed(item)) {
        covers = true;
        if (item.type != NodeType::kChar) covers_not_char = true;
      }
      switch (item.type) {
        case NodeType::kChar: WriteChar(items, CodePoint(item), true); break;
        case NodeType::kRange:
          WriteChar(items, CodePoint(item.children[0]), true);
          items += u'-';
          WriteChar(items, CodePoint(item.children[1]), true);
          break;
        case NodeType::kShorthand: {
          const char16_t letter = item.text.empty() ? u'?' : item.text[0];
          UnicodeNote(letter);
          if (letter == u'd') {
            items += u"0-9";
          } else if (letter == u'w') {
            items += u"0-9A-Za-z_";
          } else if (letter == u's') {
            // In a negated class, the plain [^…] written below already refuses a line feed, so \n
            // is left out. A positive class lists it.
            items += node.negated ? u" \\t\\r\\x0b\\x0c" : u" \\t\\r\\x0b\\x0c\\n";
          } else if (letter == u'h') {
            items += u" \\t\\xa0";
          } else {
            notes_.Add(U("Vim can’t put \\") + std::u16string(1, letter) +
                       U(" inside a collection"));
          }
          break;
        }
        case NodeType::kPosix: {
          if (item.negated) {
            notes_.Add("Vim has no negated [:^name:] in a collection");
            break;
          }
          const std::u16string& name = item.text;
          if (name == u"word") {
            items += u"0-9A-Za-z_";
          } else if (name == u"ascii") {
            items += u"\\x01-\\x7f";
          } else {
            // Other POSIX names pass through unchanged. A note is added where the two engines
            // disagree on scripts: without u for lower and upper, and with u for alpha, alnum,
            // punct and graph.
            items += u"[:" + name + u":]";
            if (!unicode_ && (name == u"lower" || name == u"upper")) {
              notes_.Add(U("Vim’s [:") + name + U(":] knows every script; PCRE2’s only ASCII"),
                         kDiffers);
            } else if (unicode_ && (name == u"alpha" || name == u"alnum" || name == u"punct" ||
                                    name == u"graph")) {
              notes_.Add(U("Vim’s [:") + name + U(":] knows only ASCII"), kDiffers);
            }
          }
          break;
        }
        case NodeType::kError: notes_.Add(U("Not converted: ") + item.text); break;
        default:
          notes_.Add(U("Vim’s collections have no ") + std::u16string(SourceOf(item, src_)));
          break;
      }
    }
    // Vim's plain [^…] never matches a line feed, and PCRE2's does unless an item covers it. So
    // [^a] becomes \_[^a], while [^\n] stays [^\n].
    if (node.negated) {
      // PCRE2's [^…] takes a line feed; Vim's only in the \_ form.
      out += covers ? u"[^" : u"\\_[^";
      out += items + u']';
      return;
    }
    if (items.empty()) {
      out += u"\\%[]";
      notes_.Add("Vim has no collection that matches nothing");
      return;
    }
    // A positive class needs \_ only when an item other than a literal line feed covers one. For
    // example, [\s] takes the \_ form and [\n] doesn't.
    out += covers_not_char ? u"\\_[" : u"[";
    out += items + u']';
  }

  void Anchor(std::u16string& out, const PatternNode& node, bool first, bool last,
              const PatternNode* prev, const PatternNode* next) {
    switch (node.anchor_kind) {
      case AnchorKind::kStart:
        // Without m, ^ and $ mean the ends of the text, \%^ and \%$. With m, plain ^ is written
        // only where the node begins its branch and plain $ only where it ends one; everywhere
        // else the \_^ and \_$ forms are used.
        out += !multiline_ ? u"\\%^" : first ? u"^" : u"\\_^";
        return;
      case AnchorKind::kEnd:
        out += !multiline_ ? u"\\%$" : last ? u"$" : u"\\_$";
        return;
      case AnchorKind::kTextStart: out += u"\\%^"; return;
      case AnchorKind::kTextEnd:
      case AnchorKind::kTextEndNewline: out += u"\\%$"; return;
      case AnchorKind::kKeep: out += u"\\zs"; return;
      case AnchorKind::kBoundary:
        UnicodeNote(u'b');
        // A plain \b next to a word character uses Vim's word-edge atoms. The neighbours decide
        // the choice: in \bcat, next begins with c, so \< is written. A boundary with a bound such
        // as {wb}, or one with no word character beside it, gets the general form below.
        if (node.bound.empty() && BeginsWithWordChar(next)) {
          out += u"\\<";
          notes_.Add("Vim’s \\< knows 'iskeyword' (é too), PCRE2’s \\b only \\w", kDiffers);
        } else if (node.bound.empty() && EndsWithWordChar(prev)) {
          out += u"\\>";
          notes_.Add("Vim’s \\> knows 'iskeyword' (é too), PCRE2’s \\b only \\w", kDiffers);
        } else {
          // Either no \w before and a \w after, or a \w before and none after, built from Vim's
          // lookbehind and lookahead.
          out += u"\\%(\\w\\@<!\\w\\@=\\|\\w\\@<=\\w\\@!\\)";
        }
        return;
      case AnchorKind::kNonBoundary:
        UnicodeNote(u'B');
        out += u"\\%(\\w\\@<=\\w\\@=\\|\\w\\@<!\\w\\@!\\)";
        return;
      default:
        notes_.Add(U("Vim has no ") + std::u16string(SourceOf(node, src_)));
        return;
    }
  }

  void Backref(std::u16string& out, const PatternNode& node) {
    // A reference by name only is looked up in groups_. An unknown name leaves n at 0, which falls
    // into the note below.
    std::int64_t n = node.number.value_or(0);
    if (node.name && !node.number) {
      n = 0;
      for (const tree::GroupEntry& g : groups_) {
        if (g.name == node.name) {
          n = g.number;
          break;
        }
      }
    }
    // Vim has only \1 to \9. Any other number drops the reference and adds a note.
    if (n < 1 || n > 9) {
      notes_.Add("Vim’s backreferences go up to \\9");
      return;
    }
    out += u'\\';
    out += static_cast<char16_t>(u'0' + n);
  }

  // The body is written as a branch of its own, and the group kind picks the wrapper. Every kind
  // except a capture uses \%(…\), followed by Vim's suffix for lookarounds and atomic groups.
  void Group(std::u16string& out, const PatternNode& node, int depth) {
    std::u16string body;
    if (!node.children.empty()) Node(body, node.children[0], depth + 1, true, true, nullptr, nullptr);
    switch (node.group_kind) {
      case GroupKind::kCapture: out += u"\\(" + body + u"\\)"; return;
      case GroupKind::kNamed:
        out += u"\\(" + body + u"\\)";
        notes_.Add("Vim has no named groups: this one is numbered", kDiffers);
        return;
      case GroupKind::kNoncapture: out += u"\\%(" + body + u"\\)"; return;
      case GroupKind::kLookahead: out += u"\\%(" + body + u"\\)\\@="; return;
      case GroupKind::kNegLookahead: out += u"\\%(" + body + u"\\)\\@!"; return;
      case GroupKind::kLookbehind: out += u"\\%(" + body + u"\\)\\@<="; return;
      case GroupKind::kNegLookbehind: out += u"\\%(" + body + u"\\)\\@<!"; return;
      case GroupKind::kAtomic:
        out += u"\\%(" + body + u"\\)\\@>";
        AtomicNote();
        return;
      case GroupKind::kModifiers:
        out += u"\\%(" + body + u"\\)";
        notes_.Add("Vim has no modes for part of a pattern, like (?i:…)");
        return;
      default:
        out += u"\\%(" + body + u"\\)";
        notes_.Add("Vim has no groups like this");
        return;
    }
  }

  void AtomicNote() {
    notes_.Add("Vim’s \\@> doesn’t always match as an atomic group (?>…) does", kDiffers);
  }

  // The target is written with no neighbours and not at a branch edge, so an anchor inside it
  // takes its \_ form. Targets other than single items and plain groups are wrapped in \%(…\), so
  // the quantifier covers the whole target.
  void Quantified(std::u16string& out, const PatternNode& node, int depth) {
    const PatternNode& target = node.children[0];
    std::u16string inner;
    Node(inner, target, depth + 1, false, false, nullptr, nullptr);
    const bool bare =
        target.type == NodeType::kChar || target.type == NodeType::kDot ||
        target.type == NodeType::kShorthand || target.type == NodeType::kClass ||
        (target.type == NodeType::kGroup && (target.group_kind == GroupKind::kCapture ||
                                             target.group_kind == GroupKind::kNamed ||
                                             target.group_kind == GroupKind::kNoncapture));
    if (!bare) inner = u"\\%(" + inner + u"\\)";
    // U swaps greediness, so a*? under U is written greedy, and a* under U is written lazy. A
    // possessive quantifier is never lazy.
    const bool lazy = node.lazy != ungreedy_ && !node.possessive;
    const std::int64_t min = node.min;
    std::u16string q;
    // Greedy quantifiers use the short forms *, \+ and \=. Otherwise \{…} is used: {3} becomes
    // \{3}, {2,} becomes \{2,} and {2,4} becomes \{2,4}.
    if (!lazy) {
      if (min == 0 && !node.max) {
        q = u"*";
      } else if (min == 1 && !node.max) {
        q = u"\\+";
      } else if (min == 0 && node.max == 1) {
        q = u"\\=";
      } else {
        q = u"\\{" + U(std::to_string(min));
        if (!node.max) {
          q += u',';
        } else if (*node.max != min) {
          q += u',' + U(std::to_string(*node.max));
        }
        q += u'}';
      }
    } else if (min == 0 && !node.max) {
      q = u"\\{-}";
    } else {
      q = u"\\{-";
      if (min != 0) q += U(std::to_string(min));
      if (!node.max) {
        q += u',';
      } else if (*node.max != min) {
        q += u',' + U(std::to_string(*node.max));
      }
      q += u'}';
    }
    // A possessive quantifier is written as an atomic group around the greedy form.
    if (node.possessive) {
      out += u"\\%(" + inner + q + u"\\)\\@>";
      AtomicNote();
      return;
    }
    out += inner + q;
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

// Parses the pattern as PCRE2, notes a group number above nine, and writes the tree. The flags go
// through OrderFlags with "gi"; m, s, u and U have already shaped the written text.
Translation TranslatePcre2ToVim(std::u16string_view pattern, std::string_view flags) {
  const std::u16string flag_text = U(flags);
  tree::ParsedPattern parsed = tree::ParsePattern(catalogue::Flavor::kPcre2, pattern, flag_text);
  Notes notes;
  std::int64_t captures = 0;
  for (const tree::GroupEntry& g : parsed.groups) captures = std::max(captures, g.number);
  if (captures > 9) notes.Add("Vim has no more than nine groups");
  Translation t;
  t.pattern = Pcre2ToVim(pattern, flags, parsed.groups, notes).Write(parsed.root);
  t.flags = OrderFlags(flags, "gi");
  t.notes = notes.Take();
  return t;
}

}  // namespace qx::convert::bridge
