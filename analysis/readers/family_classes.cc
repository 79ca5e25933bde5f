// The Perl-like family reader: bracket expressions.
//
// Classes nest in the flavors with set operations ([a-z&&[^aeiou]]), so open
// classes are kept on a stack of their own rather than on the call stack.

#include <algorithm>

#include "analysis/readers/family_state.h"
#include "base/utf16.h"

namespace qx::readers {
namespace {

// Only these names are accepted between [: and :]; any other run of letters there becomes an error
// node.
constexpr std::u16string_view kPosixNames[] = {
    u"alnum", u"alpha", u"ascii", u"blank", u"cntrl", u"digit", u"graph",
    u"lower", u"print", u"punct", u"space", u"upper", u"word",  u"xdigit"};

char32_t CharValue(const PatternNode& node) {
  const std::u16string& text = node.text;
  // A surrogate pair decodes to one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
  // 0x1F600. An empty text gives 0, and otherwise the first unit is the value.
  if (text.size() == 2 && IsHighSurrogate(text[0]) && IsLowSurrogate(text[1])) {
    return 0x10000 + ((char32_t{text[0]} - 0xD800) << 10) + (char32_t{text[1]} - 0xDC00);
  }
  return text.empty() ? 0 : text[0];
}

bool IsChar(const PatternNode& node) {
  // Only a char node with text can be a range bound; a shorthand, POSIX item or error fails this
  // test.
  return node.type == NodeType::kChar && !node.text.empty();
}

PatternNode MakeRange(PatternNode from, PatternNode to) {
  // The range runs from its first bound's start to its second bound's end, and keeps both bounds
  // as children in that order.
  PatternNode range(NodeType::kRange, from.start, to.end);
  range.children.push_back(std::move(from));
  range.children.push_back(std::move(to));
  return range;
}

}  // namespace

// At "[:" it returns false and leaves pos_ alone when the letters are not followed by ":]", so the
// caller reads that [ some other way. Once ":]" is found the item is always consumed, as an error
// if the name is unknown. "[:^alpha:]" reads as negated.
bool FamilyReader::ReadPosixItem(std::vector<PatternNode>& items) {
  const std::uint32_t start = pos_;
  std::size_t i = pos_ + 2;
  const bool negated = At(i) == '^';
  if (negated) ++i;
  const std::size_t name_start = i;
  while (IsAsciiLetter(At(i))) ++i;
  if (!AheadAt(i, u":]")) return false;
  const std::u16string name(src_.substr(name_start, i - name_start));
  pos_ = static_cast<std::uint32_t>(i + 2);
  if (std::find(std::begin(kPosixNames), std::end(kPosixNames), name) == std::end(kPosixNames)) {
    items.push_back(tree::MakeError(start, pos_, u"Unknown POSIX class [:" + name + u":]"));
    return true;
  }
  PatternNode item(NodeType::kPosix, start, pos_);
  item.text = name;
  item.negated = negated;
  // Swift does not take a POSIX class as a range's start: for "[:digit:]-a" it consumes the dash
  // and the bound and pushes one error that spans both.
  if (Is(Flavor::kSwift) && Peek() == '-' && Peek(1) != ']' && Peek(1) != '-' && Peek(1) != kEnd) {
    ++pos_;
    PatternNode bound = ReadClassAtom();
    items.push_back(
        tree::MakeError(start, bound.end, u"Invalid bound for character class range"));
    return true;
  }
  items.push_back(std::move(item));
  return true;
}

PatternNode FamilyReader::ReadClassAtom() {
  // While quoting_ is set, a backslash is a plain member.
  if (Peek() == '\\' && !quoting_) {
    PatternNode node = ReadEscape(true);
    return node;
  }
  return ReadPlainChar();
}

PatternNode FamilyReader::ReadClass() {
  // The open classes sit in `open` with the innermost at the back; items go into the back's
  // children. Closing a nested class appends it to its parent, so the function returns only when
  // the outermost class closes or input ends.
  std::vector<PatternNode> open;
  // Opens a class at '[' (the position), taking ^ and a leading ] as the
  // flavor reads them. Returns false when the class closed at once.
  auto open_class = [&]() {
    PatternNode cls(NodeType::kClass, pos_, pos_);
    ++pos_;
    if (Peek() == '^') {
      cls.negated = true;
      ++pos_;
    }
    // PCRE2 skips \E (and an empty \Q\E) before it decides whether a ]
    // is the class's first character.
    while (Is(Flavor::kPcre2) && !quoting_ && (Ahead(u"\\E") || Ahead(u"\\Q\\E"))) {
      pos_ += Ahead(u"\\E") ? 2 : 4;
    }
    // A ] right after the opening: JavaScript reads [] or [^] as a class closed at once, Swift
    // puts an error inside it, and the other flavors take the ] as the first member.
    if (Peek() == ']') {
      if (Is(Flavor::kJavascript)) {
        ++pos_;
        cls.end = pos_;
        open.push_back(std::move(cls));
        return false;
      }
      if (Is(Flavor::kSwift)) {
        cls.children.push_back(
            tree::MakeError(pos_, pos_ + 1, u"Expected custom character class members"));
        ++pos_;
        cls.end = pos_;
        open.push_back(std::move(cls));
        return false;
      }
      cls.children.push_back(tree::MakeChar(pos_, pos_ + 1, ']'));
      ++pos_;
    }
    open.push_back(std::move(cls));
    return true;
  };
  // Closes the innermost class; returns it when it was the outermost.
  auto close_class = [&](bool terminated) -> std::optional<PatternNode> {
    PatternNode cls = std::move(open.back());
    open.pop_back();
    // End is taken from pos_, which callers have already moved past the ] for a terminated class.
    // In Rust's ascii mode every child is rewritten on close.
    if (!terminated) cls.unterminated = true;
    cls.end = pos_;
    if (Is(Flavor::kRust) && modes_.ascii) {
      for (PatternNode& item : cls.children) item = ApplyRustAscii(std::move(item), true);
    }
    if (open.empty()) return cls;
    open.back().children.push_back(std::move(cls));
    return std::nullopt;
  };

  if (!open_class()) {
    // A class that closed at once is the outermost, so it is returned at once.
    if (std::optional<PatternNode> done = close_class(true)) return std::move(*done);
  }
  // \Q…\E quotes inside a class only in the flavors that quote outside one;
  // Perl, Ruby and Rust read \Q there as they read it anywhere (the letter, or
  // Rust's refusal).
  const bool pcre_quotes = Is(Flavor::kPcre2) || Is(Flavor::kGo) || Is(Flavor::kRe2) ||
                           JavaLike() || Is(Flavor::kSwift);
  // POSIX classes, though, are read by every PCRE-like flavor but Python,
  // .NET, Java and ICU.
  const bool posix_classes = Pcre() && !Is(Flavor::kPython) && !Is(Flavor::kDotnet) && !JavaLike();
  for (;;) {
    std::vector<PatternNode>& items = open.back().children;
    const int c = Peek();
    if (c == kEnd) {
      std::optional<PatternNode> done;
      while (!open.empty()) done = close_class(false);
      return std::move(*done);
    }
    if (pcre_quotes) {
      // A stray \E outside a quote is dropped in these flavors, except the Java-like ones, where
      // it falls through and is read as an escape.
      if (Ahead(u"\\E") && (quoting_ || !JavaLike())) {
        pos_ += 2;
        quoting_ = false;
        continue;
      }
      if (!quoting_ && Ahead(u"\\Q")) {
        pos_ += 2;
        quoting_ = true;
        continue;
      }
    }
    if (quoting_) {
      // Inside \Q…\E every unit is a plain member, including ] and [.
      items.push_back(ReadPlainChar());
      continue;
    }
    if (c == ']') {
      ++pos_;
      if (std::optional<PatternNode> done = close_class(true)) return std::move(*done);
      continue;
    }
    // A "[:" that does not form a full POSIX item falls through, so its [ becomes a nested class
    // where sets exist and an ordinary atom otherwise.
    if (posix_classes && Ahead(u"[:") && ReadPosixItem(items)) continue;
    if (Is(Flavor::kSwift) && modes_.extended && IsWhitespace(c, false)) {
      ++pos_;
      continue;
    }
    // .NET subtraction: a "-[" after at least one item records a setop "--" that spans just the
    // dash, then opens the subtracted class as nested.
    if (Is(Flavor::kDotnet) && Ahead(u"-[") && !items.empty()) {
      PatternNode op(NodeType::kSetop, pos_, pos_ + 1);
      op.text = u"--";
      items.push_back(std::move(op));
      ++pos_;
      if (!open_class()) {
        if (std::optional<PatternNode> done = close_class(true)) return std::move(*done);
      }
      continue;
    }
    if (Sets()) {
      if (c == '[') {
        if (!open_class()) {
          if (std::optional<PatternNode> done = close_class(true)) return std::move(*done);
        }
        continue;
      }
      // && is a set operator in every flavor with sets, -- in all of them but the Java-like ones,
      // and ~~ only in Rust.
      const bool op = Ahead(u"&&") || (Ahead(u"--") && !JavaLike()) ||
                      (Ahead(u"~~") && Is(Flavor::kRust));
      if (op) {
        PatternNode setop(NodeType::kSetop, pos_, pos_ + 2);
        setop.text = std::u16string(src_.substr(pos_, 2));
        items.push_back(std::move(setop));
        pos_ += 2;
        continue;
      }
    }

    PatternNode atom = ReadClassAtom();
    // A POSIX class after the - is an item of its own, never a range's end.
    const auto dash_then_bound = [&]() {
      // A dash starts a range only when something other than ], another - or the end follows. So
      // "[a-]" keeps - as a member, and in "[a-[:digit:]]" the POSIX class stays its own item.
      return Peek() == '-' && Peek(1) != ']' && Peek(1) != '-' && Peek(1) != kEnd &&
             !(posix_classes && AheadAt(pos_ + 1, u"[:"));
    };
    if (Is(Flavor::kSwift) && dash_then_bound()) {
      ++pos_;
      PatternNode second = ReadClassAtom();
      // If Swift's second bound is an error, both nodes are kept as they are. Reversed char bounds
      // give Swift's ordering error, and any other non-char bound gives the invalid-bound error.
      if (second.type == NodeType::kError) {
        items.push_back(std::move(atom));
        items.push_back(std::move(second));
      } else if (IsChar(atom) && IsChar(second)) {
        if (CharValue(atom) > CharValue(second)) {
          items.push_back(tree::MakeError(atom.start, second.end,
                                          u"Character '" + atom.text +
                                              u"' must compare less than or equal to '" +
                                              second.text + u"'"));
        } else {
          items.push_back(MakeRange(std::move(atom), std::move(second)));
        }
      } else {
        items.push_back(tree::MakeError(atom.start, second.end,
                                        u"Invalid bound for character class range"));
      }
      continue;
    }
    if (Is(Flavor::kRuby) && Peek() == '-' && Peek(1) != ']' && Peek(1) != kEnd) {
      // Ruby: a dash after a non-char atom such as \d is consumed into an error. A char atom reads
      // a range unless [ or && follows the dash: reversed bounds and a non-char second bound are
      // errors, and an error as the second bound keeps the atom, the dash and the error as three
      // items.
      if (!IsChar(atom) && atom.type != NodeType::kError) {
        ++pos_;
        items.push_back(tree::MakeError(atom.start, pos_, u"unmatched range specifier in char-class"));
        continue;
      }
      if (IsChar(atom) && Peek(1) != '[' && !AheadAt(pos_ + 1, u"&&")) {
        const std::uint32_t dash = pos_;
        ++pos_;
        PatternNode second = ReadClassAtom();
        if (IsChar(second)) {
          if (CharValue(second) < CharValue(atom)) {
            items.push_back(tree::MakeError(atom.start, second.end, u"empty range in char class"));
          } else {
            items.push_back(MakeRange(std::move(atom), std::move(second)));
          }
        } else if (second.type != NodeType::kError) {
          items.push_back(tree::MakeError(atom.start, second.end, u"char-class value at end of range"));
        } else {
          items.push_back(std::move(atom));
          items.push_back(tree::MakeChar(dash, dash + 1, '-'));
          items.push_back(std::move(second));
        }
        continue;
      }
    }
    // With set operations, "a-[" leaves the dash for the nested class that follows. Only Perl
    // refuses reversed bounds, quoting the range's source text; the others keep a range such as
    // z-a.
    if (IsChar(atom) && dash_then_bound() && !(Sets() && Peek(1) == '[')) {
      const std::uint32_t dash = pos_;
      ++pos_;
      PatternNode second = ReadClassAtom();
      if (IsChar(second)) {
        if (Is(Flavor::kPerl) && CharValue(second) < CharValue(atom)) {
          items.push_back(tree::MakeError(
              atom.start, second.end,
              u"Invalid [] range \"" +
                  std::u16string(src_.substr(atom.start, second.end - atom.start)) + u"\""));
        } else {
          items.push_back(MakeRange(std::move(atom), std::move(second)));
        }
        continue;
      }
      // Any second atom that is not a char is dropped, and pos_ rewinds to just after the dash so
      // the next pass reads it again as its own item, leaving the dash as a literal member.
      pos_ = dash + 1;
      items.push_back(std::move(atom));
      items.push_back(tree::MakeChar(dash, dash + 1, '-'));
      continue;
    }
    items.push_back(std::move(atom));
  }
}

}  // namespace qx::readers
