// Writing characters for the target: an escape kept when it reads back the
// same there, otherwise the character by the target's own rules.

#include "analysis/convert/family_internal.h"
#include "analysis/tree/parse_pattern.h"
#include "base/utf16.h"

namespace qx::convert::internal {

namespace {

using tree::NodeType;

// Uppercase hex, left-padded with zeros to min_digits: Hex(0x7, 2) is "07", Hex(0, 1) is "0" and
// Hex(0x1F600, 1) is "1F600".
std::u16string Hex(char32_t c, int min_digits) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string digits;
  while (c > 0 || static_cast<int>(digits.size()) < min_digits) {
    digits.insert(digits.begin(), kDigits[c & 0xF]);
    c >>= 4;
  }
  return digits;
}

// Decodes one code point and reports its UTF-16 length; for example, D83D DE00 gives 0x10000 +
// (0x3D << 10) + 0x200 = 0x1F600 with length 2. A lone surrogate is returned as itself with length
// 1.
char32_t FirstCodePoint(std::u16string_view text, std::size_t* length) {
  if (text.empty()) {
    *length = 0;
    return 0;
  }
  if (IsHighSurrogate(text[0]) && text.size() > 1 && IsLowSurrogate(text[1])) {
    *length = 2;
    return 0x10000 + ((static_cast<char32_t>(text[0]) - 0xD800) << 10) + (text[1] - 0xDC00);
  }
  *length = 1;
  return text[0];
}

// 0x0B is the vertical tab.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == 0x0B; }

// The single node `text` reads as in `flavor`, unwrapping one-item sequences;
// nullptr when it reads as more than one.
const PatternNode* Single(const tree::ParsedPattern& parsed) {
  const PatternNode* node = &parsed.root;
  // Nested one-item sequences are unwrapped; an empty or longer sequence gives nullptr.
  while (node->type == NodeType::kSequence) {
    if (node->children.size() != 1) return nullptr;
    node = &node->children[0];
  }
  return node;
}

// kChar and kLiteral count as the same leaf when their texts match. Empty text never matches for a
// literal or a char, while other node types must agree on type, text and negation.
bool SameLeaf(const PatternNode& a, const PatternNode& b) {
  if (a.type == NodeType::kLiteral || b.type == NodeType::kLiteral) {
    return (a.type == NodeType::kChar || a.type == NodeType::kLiteral) &&
           (b.type == NodeType::kChar || b.type == NodeType::kLiteral) && a.text == b.text && !a.text.empty();
  }
  return a.type == b.type && a.text == b.text && a.negated == b.negated &&
         (a.type != NodeType::kChar || !a.text.empty());
}

}  // namespace

bool FamilyConverter::ReadsBackSame(const PatternNode& node, std::u16string_view written, bool in_class) const {
  const std::u16string flags = to_ == Flavor::kJavascript ? u"u" : u"";
  if (in_class) {
    // Inside a class the escape is wrapped as [written]; it must parse to a non-negated class with
    // exactly one member equal to `node`, so "\-" is checked as "[\-]".
    std::u16string text = u"[";
    text += written;
    text += u"]";
    const tree::ParsedPattern parsed = tree::ParsePattern(to_, text, flags);
    const PatternNode* cls = Single(parsed);
    return cls != nullptr && cls->type == NodeType::kClass && !cls->negated && cls->children.size() == 1 &&
           SameLeaf(cls->children[0], node);
  }
  const tree::ParsedPattern parsed = tree::ParsePattern(to_, written, flags);
  const PatternNode* single = Single(parsed);
  return single != nullptr && SameLeaf(*single, node);
}

void FamilyConverter::WriteCodePoint(char32_t c, std::u16string& out, bool in_class) {
  // Inside a POSIX bracket expression a backslash is literal, so characters are written raw and
  // only control characters get a note.
  if (to_posix_) {
    if (in_class) {
      if (c < 0x20 || c == 0x7F) {
        Note(u"A control character in a class can’t be written in " + L() +
             u": in a bracket expression a backslash is just a backslash");
      }
      AppendUtf16(out, c);
      return;
    }
    // In BRE, ( ) + ? { and | are ordinary characters, so only these get a backslash.
    const std::u16string_view special = Bre() ? u".[\\*^$" : u".[\\()*+?{|^$";
    if (c < 0x80 && special.find(static_cast<char16_t>(c)) != std::u16string_view::npos) {
      out += u'\\';
      out += static_cast<char16_t>(c);
      return;
    }
    switch (c) {
      case '\n': out += u"\\n"; return;
      case '\r': out += u"\\r"; return;
      case '\t': out += u"\\t"; return;
      case '\f': out += u"\\f"; return;
      case 0x07: out += u"\\a"; return;
      case 0x1B: out += u"\\e"; return;
      default: break;
    }
    // Any other control character becomes \xHH: 0x01 is written as \x01.
    if (c < 0x20 || c == 0x7F) {
      out += u"\\x" + Hex(c, 2);
      return;
    }
    AppendUtf16(out, c);
    return;
  }

  std::u16string_view special = in_class ? u"\\][^-" : u"\\.*+?^${}()|[]";
  if (c < 0x80 && special.find(static_cast<char16_t>(c)) != std::u16string_view::npos) {
    out += u'\\';
    out += static_cast<char16_t>(c);
    return;
  }
  // Rust reads a doubled && or ~~ in a class as a set operator, so each one is escaped.
  if (in_class && to_ == Flavor::kRust && (c == '&' || c == '~')) {
    out += u'\\';
    out += static_cast<char16_t>(c);
    return;
  }
  // With extended_ set, # would start a comment and a space would be skipped; 0x0B is written as
  // \x0B rather than left raw.
  if (extended_ && !in_class) {
    if (c == '#' || c == ' ') {
      out += u'\\';
      out += static_cast<char16_t>(c);
      return;
    }
    if (c == 0x0B) {
      out += u"\\x0B";
      return;
    }
  }
  switch (c) {
    case '\n': out += u"\\n"; return;
    case '\r': out += u"\\r"; return;
    case '\t': out += u"\\t"; return;
    case '\f': out += u"\\f"; return;
    default: break;
  }
  if (to_ == Flavor::kDotnet && in_class && c > 0xFFFF) {
    Note(u".NET reads a character beyond U+FFFF in a class as its two UTF-16 halves, so the class matches "
         u"differently",
         NoteSeverity::kDiffers);
  }
  // Plain visible characters go out raw; the escapes below are only for everything else.
  if (IsPlainVisible(c)) {
    AppendUtf16(out, c);
    return;
  }
  switch (to_) {
    case Flavor::kJavascript:
      if (c < 0x100) {
        out += u"\\x" + Hex(c, 2);
      } else if (c <= 0xFFFF) {
        out += u"\\u" + Hex(c, 4);
      } else {
        out += u"\\u{" + Hex(c, 1) + u"}";
        wrote_unicode_syntax_ = true;
      }
      return;
    case Flavor::kPython:
      if (c < 0x100) {
        out += u"\\x" + Hex(c, 2);
      } else if (c <= 0xFFFF) {
        out += u"\\u" + Hex(c, 4);
      } else {
        // Python's \U takes exactly eight digits: 0x1F600 becomes \U0001F600.
        out += u"\\U" + Hex(c, 8);
      }
      return;
    case Flavor::kDotnet:
      if (c < 0x100) {
        out += u"\\x" + Hex(c, 2);
      } else if (c <= 0xFFFF) {
        out += u"\\u" + Hex(c, 4);
      } else {
        const char32_t v = c - 0x10000;
        out += u"\\u" + Hex(0xD800 + (v >> 10), 4) + u"\\u" + Hex(0xDC00 + (v & 0x3FF), 4);
      }
      return;
    default:
      // Other targets use braced hex of at least two digits: 0xE9 becomes \x{E9}.
      out += u"\\x{" + Hex(c, 2) + u"}";
      return;
  }
}

void FamilyConverter::WriteCharNode(const PatternNode& node, std::u16string& out, bool in_class) {
  const std::u16string_view written = SourceOf(node);
  std::size_t length = 0;
  const char32_t c = FirstCodePoint(node.text, &length);
  // Inside a Rust (?-u:) scope with i, a non-ASCII letter is matched as written, while other
  // targets fold its case.
  if (rust_ascii_depth_ > 0 && ignore_case_ && c >= 0x80 && IsPlainVisible(c) && to_ != Flavor::kRust) {
    std::u16string shown;
    AppendUtf16(shown, c);
    Note(u"In (?-u:…) Rust ignores case only for ASCII letters; " + L() + u" for " + shown + u" too",
         NoteSeverity::kDiffers);
  }
  if (from_posix_ && ignore_case_ && written.size() > 2 && written.substr(0, 2) == u"\\x" && c < 0x80 &&
      ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
    Note(u"POSIX (musl) matches " + std::u16string(written) + u" only as written, even with i; " + L() +
             u" in either case",
         NoteSeverity::kDiffers);
  }
  // Only an escape is kept as written: a plain character can read back the
  // same alone and still mean something else in place (a - in a class).
  const bool escape = !written.empty() && written[0] == u'\\';
  // Empty text keeps the source spelling; an escape is kept only when the target parses it back to
  // the same leaf.
  if (node.text.empty() || (escape && ReadsBackSame(node, written, in_class))) {
    if (to_ == Flavor::kJavascript && written.find(u"\\u{") != std::u16string_view::npos) wrote_unicode_syntax_ = true;
    out += written;
    return;
  }
  WriteCodePoint(c, out, in_class);
}

void FamilyConverter::WriteLiteral(const PatternNode& node, std::u16string& out) {
  const std::u16string_view written = SourceOf(node);
  // Fast path: when neither extended_ nor the source's x flag is on and the target is not POSIX,
  // the span is reparsed in the target and kept as is when it reads as plain characters spelling
  // the same value.
  if (!extended_ && !FromFlag('x') && !to_posix_) {
    const tree::ParsedPattern parsed = tree::ParsePattern(to_, written, to_ == Flavor::kJavascript ? u"u" : u"");
    const PatternNode* root = &parsed.root;
    std::u16string text;
    bool plain = true;
    auto take = [&](const PatternNode& leaf) {
      if (leaf.type == NodeType::kChar || leaf.type == NodeType::kLiteral) {
        text += leaf.text;
      } else {
        plain = false;
      }
    };
    if (root->type == NodeType::kSequence) {
      for (const PatternNode& item : root->children) take(item);
    } else {
      take(*root);
    }
    if (plain && text == node.text) {
      out += written;
      return;
    }
  }
  // Walk the written span along the value, so that blanks between the
  // characters are kept in extended mode and escapes are read as one.
  std::u16string result;
  std::size_t pos = 0;
  std::size_t at = 0;
  bool aligned = true;
  // `at` walks the value and `pos` walks the written span. A backslash uses up itself and the next
  // code point, and the value's current character is written in its place; a blank uses up only
  // source text.
  while (at < node.text.size()) {
    std::size_t value_length = 0;
    const char32_t c = FirstCodePoint(std::u16string_view(node.text).substr(at), &value_length);
    if (pos >= written.size()) {
      aligned = false;
      break;
    }
    std::size_t written_length = 0;
    const char32_t here = FirstCodePoint(written.substr(pos), &written_length);
    if (here == u'\\' && pos + 1 < written.size()) {
      std::size_t next_length = 0;
      (void)FirstCodePoint(written.substr(pos + 1), &next_length);
      pos += 1 + next_length;
    } else if (here == c) {
      pos += written_length;
    } else if (here < 0x80 && IsBlank(static_cast<char16_t>(here))) {
      // Blanks are copied only with extended_ set and are dropped otherwise, and the value does
      // not advance.
      if (extended_) result += static_cast<char16_t>(here);
      pos += written_length;
      continue;
    } else {
      aligned = false;
      break;
    }
    WriteCodePoint(c, result, false);
    at += value_length;
  }
  if (aligned) {
    out += result;
    return;
  }
  // When the spans don't line up, each code point of the value is written afresh, so any source
  // spacing is lost.
  for (std::size_t i = 0; i < node.text.size();) {
    std::size_t value_length = 0;
    WriteCodePoint(FirstCodePoint(std::u16string_view(node.text).substr(i), &value_length), out, false);
    i += value_length;
  }
}

}  // namespace qx::convert::internal
