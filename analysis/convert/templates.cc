// Replacement templates: read with the source flavor's reader into neutral
// pieces, written in the target's syntax.

#include "analysis/convert/conversion.h"
#include "analysis/replacement/read_replacement.h"
#include "analysis/tree/parse_pattern.h"
#include "base/utf16.h"

namespace qx::convert {

namespace {

using catalogue::Flavor;
using replacement::TokenKind;
using Kind = TemplatePiece::Kind;

// The catalogue's display label for a flavor, converted to UTF-16 for note text.
std::u16string Label(Flavor flavor) { return Utf8ToUtf16(catalogue::Info(flavor).label); }
std::u16string Number(std::int64_t n) { return AsciiToUtf16(std::to_string(n)); }

// A piece the writer can't convert: text is copied into the output unchanged, and what names it in
// the note.
TemplatePiece Other(std::u16string text, std::u16string what) {
  TemplatePiece piece;
  piece.kind = Kind::kOther;
  piece.text = std::move(text);
  piece.what = std::move(what);
  return piece;
}

// Merges adjacent text into one piece, so word_follows sees the whole text that follows a group;
// empty text adds nothing.
void AddText(std::vector<TemplatePiece>& pieces, std::u16string_view text) {
  if (text.empty()) return;
  if (!pieces.empty() && pieces.back().kind == Kind::kText) {
    pieces.back().text += text;
    return;
  }
  TemplatePiece piece;
  piece.kind = Kind::kText;
  piece.text = std::u16string(text);
  pieces.push_back(std::move(piece));
}

// ASCII letters, digits and underscore: units that would extend a group name or number written
// just before them.
bool IsWordUnit(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

// C0 controls and DEL.
bool IsControl(char16_t c) { return c < 0x20 || c == 0x7F; }

// Two uppercase hex digits from the low eight bits, such as 0x1B giving "1B".
std::u16string Hex2(unsigned value) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string out;
  out += kDigits[(value >> 4) & 0xF];
  out += kDigits[value & 0xF];
  return out;
}

// A control character as the shared escapes read it.
std::u16string ControlEscape(char16_t c, bool re2) {
  switch (c) {
    case u'\n': return u"\\n";
    case u'\r': return u"\\r";
    case u'\t': return u"\\t";
    case u'\f': return u"\\f";
    case 0x0B: return u"\\v";
    case 0: return re2 ? u"\\0" : u"\\x00";
    default: return u"\\x" + Hex2(c);
  }
}

}  // namespace

// Parses the pattern with the source flavor first, so the replacement reader can resolve group
// names and numbers against its groups. Each token is then mapped to a neutral piece, and adjacent
// literal text is merged.
std::vector<TemplatePiece> ReadTemplatePieces(std::u16string_view replacement, bool escapes,
                                              std::u16string_view pattern, std::string_view flags,
                                              Flavor flavor) {
  const tree::ParsedPattern parsed = tree::ParsePattern(flavor, pattern, AsciiToUtf16(flags));
  const std::vector<replacement::ReplacementToken> tokens =
      replacement::ReadReplacement(replacement, parsed.groups, escapes, flavor);
  std::vector<TemplatePiece> pieces;
  for (const replacement::ReplacementToken& token : tokens) {
    // The token's raw source text, kept for pieces copied unchanged.
    const std::u16string own(replacement.substr(token.start, token.end - token.start));
    switch (token.kind) {
      case TokenKind::kText:
      case TokenKind::kEscape:
      case TokenKind::kEscaped:
      case TokenKind::kLiteralRef:
        // Escapes and escaped signs have already been decoded by the reader into value, so they
        // join the literal text.
        AddText(pieces, token.value);
        break;
      case TokenKind::kDollar:
        // An empty value falls back to the sign itself, such as $ written as $$.
        AddText(pieces, token.value.empty() ? u"$" : std::u16string_view(token.value));
        break;
      case TokenKind::kPercent:
        AddText(pieces, token.value.empty() ? u"%" : std::u16string_view(token.value));
        break;
      case TokenKind::kBackslash:
        AddText(pieces, token.value.empty() ? u"\\" : std::u16string_view(token.value));
        break;
      case TokenKind::kMatch: {
        TemplatePiece piece;
        piece.kind = Kind::kMatch;
        pieces.push_back(std::move(piece));
        break;
      }
      case TokenKind::kBefore:
      case TokenKind::kAfter: {
        TemplatePiece piece;
        piece.kind = token.kind == TokenKind::kBefore ? Kind::kBefore : Kind::kAfter;
        pieces.push_back(std::move(piece));
        break;
      }
      case TokenKind::kGroup: {
        TemplatePiece piece;
        piece.kind = Kind::kGroup;
        // Without a resolved group, number and name keep TemplatePiece's defaults.
        if (token.group) {
          piece.group = token.group->number;
          piece.name = token.group->name;
        }
        pieces.push_back(std::move(piece));
        break;
      }
      case TokenKind::kLast:
        // VBScript's last-group reference is resolved here to the last group in the parsed list,
        // or to the whole match when the pattern has no groups.
        if (flavor == Flavor::kVbscript) {
          TemplatePiece piece;
          if (parsed.groups.empty()) {
            piece.kind = Kind::kMatch;
          } else {
            piece.kind = Kind::kGroup;
            piece.group = parsed.groups.back().number;
            piece.name = parsed.groups.back().name;
          }
          pieces.push_back(std::move(piece));
        } else if (flavor == Flavor::kRuby) {
          pieces.push_back(Other(own, u"the last group that matched (\\+)"));
        } else if (flavor == Flavor::kPerl) {
          pieces.push_back(Other(own, u"the last group that matched ($+)"));
        } else {
          // Flavors without a description of their own use the raw text as what, so the note
          // quotes the token.
          pieces.push_back(Other(own, own));
        }
        break;
      case TokenKind::kInput:
        pieces.push_back(Other(own, flavor == Flavor::kVbscript ? u"$_ (the whole text)" : own));
        break;
      case TokenKind::kClosed:
        pieces.push_back(Other(own, flavor == Flavor::kPerl ? u"the group that closed last ($^N)" : own));
        break;
      case TokenKind::kCase:
        if (flavor == Flavor::kVim) {
          pieces.push_back(Other(own, u"case changes like \\u and \\U"));
        } else if (flavor == Flavor::kPcre2 || flavor == Flavor::kPerl) {
          pieces.push_back(Other(own, u"case changes like \\U"));
        } else {
          pieces.push_back(Other(own, own));
        }
        break;
      case TokenKind::kConditional:
        pieces.push_back(Other(own, flavor == Flavor::kPcre2 ? u"conditionals like ${1:+…}" : own));
        break;
      case TokenKind::kVariable:
        pieces.push_back(Other(own, u"Perl’s own variables like " + (token.name.empty() ? own : token.name)));
        break;
      case TokenKind::kExpression:
        pieces.push_back(Other(own, u"Vim script expressions (\\=)"));
        break;
      case TokenKind::kQuery:
        pieces.push_back(Other(own, u"a \\? to edit the replacement for each match"));
        break;
      case TokenKind::kHighest:
      case TokenKind::kMark:
      case TokenKind::kTilde:
      case TokenKind::kMissing:
      case TokenKind::kMissingName:
      case TokenKind::kUnknown:
      case TokenKind::kNumberedIgnored:
      case TokenKind::kInvalid:
        pieces.push_back(Other(own, own));
        break;
    }
  }
  return pieces;
}

// Writes pieces in the target's syntax in one of three branches: sed-style POSIX, RE2, or the
// $-based flavors. Anything it can't write is added to notes; written.escapes reports whether the
// output needs escape decoding.
WrittenTemplate WriteTemplate(const std::vector<TemplatePiece>& pieces, Flavor to, bool escapes, NoteList& notes) {
  const std::u16string label = Label(to);
  WrittenTemplate written;
  // True when the next piece is text starting with a word unit, so a bare $1 would run into it, as
  // $1 followed by 0 reads as $10.
  auto word_follows = [&](std::size_t i) {
    return i + 1 < pieces.size() && pieces[i + 1].kind == Kind::kText && !pieces[i + 1].text.empty() &&
           IsWordUnit(pieces[i + 1].text[0]);
  };
  // Checks every text piece once for a control unit, which forces escape decoding on targets that
  // have a switch for it.
  bool has_control = false;
  for (const TemplatePiece& piece : pieces) {
    if (piece.kind != Kind::kText) continue;
    for (char16_t c : piece.text) has_control = has_control || IsControl(c);
  }
  std::u16string& out = written.text;

  if (catalogue::IsPosixFlavor(to)) {
    for (const TemplatePiece& piece : pieces) {
      switch (piece.kind) {
        case Kind::kText:
          for (char16_t c : piece.text) {
            if (c == u'\\' || c == u'&') {
              out += u'\\';
              out += c;
            } else if (c == u'\n') {
              out += u"\\n";
            } else if (c == u'\t') {
              out += u"\\t";
            } else {
              out += c;
            }
          }
          break;
        case Kind::kGroup:
          // Group 12 is still written as \12 after the note.
          if (piece.group > 9 || piece.group < 1) {
            notes.Add(label + u" replacements (sed’s) refer to groups \\1 to \\9 only");
          }
          out += u"\\" + Number(piece.group);
          break;
        case Kind::kMatch:
          out += u"&";
          break;
        case Kind::kBefore:
          notes.Add(label + u" replacements can’t insert the text before the match");
          break;
        case Kind::kAfter:
          notes.Add(label + u" replacements can’t insert the text after the match");
          break;
        case Kind::kOther:
          notes.Add(label + u" replacements have no " + piece.what);
          out += piece.text;
          break;
      }
    }
    return written;
  }

  if (to == Flavor::kRe2) {
    // Turned on whenever there is a control unit, so the unit can be written as an escape rather
    // than raw.
    written.escapes = has_control || escapes;
    for (const TemplatePiece& piece : pieces) {
      switch (piece.kind) {
        case Kind::kText:
          for (char16_t c : piece.text) {
            if (c == u'\\') {
              out += u"\\\\";  // RE2 reads \\ as a backslash before any escape
            } else if (IsControl(c) && *written.escapes) {
              out += ControlEscape(c, true);
            } else {
              out += c;
            }
          }
          break;
        case Kind::kGroup:
          // \0 is the whole match, so groups 0 to 9 pass without a note.
          if (piece.group > 9 || piece.group < 0) notes.Add(u"RE2 replacements refer to groups \\1 to \\9 only");
          out += u"\\" + Number(piece.group);
          break;
        case Kind::kMatch:
          out += u"\\0";
          break;
        case Kind::kBefore:
          notes.Add(u"RE2 replacements can’t insert the text before the match");
          break;
        case Kind::kAfter:
          notes.Add(u"RE2 replacements can’t insert the text after the match");
          break;
        case Kind::kOther:
          notes.Add(u"RE2 replacements have no " + piece.what);
          out += piece.text;
          break;
      }
    }
    return written;
  }

  // The targets whose reader follows the escapes switch decode escapes only
  // when it is on; Python always does; .NET, Java and ICU never.
  const bool reads_switch = to == Flavor::kJavascript || to == Flavor::kPcre2 || to == Flavor::kGo ||
                            to == Flavor::kRust;
  const bool python = to == Flavor::kPython;
  const bool java = to == Flavor::kJava || to == Flavor::kIcu;
  // Python always decodes escapes and leaves written.escapes unset; switch-reading targets follow
  // the caller or a control unit; other targets pass the caller's flag through.
  bool escaped = python;
  if (reads_switch) escaped = escapes || has_control;
  if (!python) written.escapes = reads_switch ? escaped : escapes;

  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const TemplatePiece& piece = pieces[i];
    switch (piece.kind) {
      case Kind::kText:
        for (char16_t c : piece.text) {
          if (escaped && IsControl(c)) {
            out += ControlEscape(c, false);
          } else if (c == u'\\') {
            if (java) out += u'\\';
            if (escaped) out += u'\\';
            out += c;
          } else if (c == u'$') {
            // Java and ICU escape $ as \$, Python needs nothing, and the others double it to $$.
            out += java ? u"\\$" : python ? u"$" : u"$$";
          } else {
            out += c;
          }
        }
        break;
      case Kind::kGroup:
        if (python) {
          out += u"\\g<" + (piece.name ? *piece.name : Number(piece.group)) + u">";
        } else if (to == Flavor::kJavascript) {
          if (piece.name) {
            out += u"$<" + *piece.name + u">";
          } else if (piece.group < 10 && word_follows(i)) {
            out += u"$0" + Number(piece.group);
          } else {
            out += u"$" + Number(piece.group);
          }
        } else if (java) {
          if (piece.name) {
            out += u"${" + *piece.name + u"}";
          } else {
            if (word_follows(i)) notes.Add(u"In " + label + u" a digit right after $1 can be read as part of the group number");
            out += u"$" + Number(piece.group);
          }
        } else if (piece.name) {
          out += u"${" + *piece.name + u"}";
        } else if (word_follows(i)) {
          out += u"${" + Number(piece.group) + u"}";
        } else {
          out += u"$" + Number(piece.group);
        }
        break;
      case Kind::kMatch:
        // Whole match: $& for JavaScript and .NET, \g<0> for Python, ${0} for Go and Rust, and $0
        // for the rest.
        if (to == Flavor::kJavascript || to == Flavor::kDotnet) {
          out += u"$&";
        } else if (python) {
          out += u"\\g<0>";
        } else if (to == Flavor::kGo || to == Flavor::kRust) {
          out += u"${0}";
        } else {
          out += u"$0";
        }
        break;
      case Kind::kBefore:
      case Kind::kAfter: {
        const bool before = piece.kind == Kind::kBefore;
        // Only JavaScript, PCRE2 and .NET have $` and $'; other targets drop the piece and add a
        // note.
        if (to == Flavor::kJavascript || to == Flavor::kPcre2 || to == Flavor::kDotnet) {
          out += before ? u"$`" : u"$'";
        } else {
          notes.Add(label + u" replacements can’t insert the text " + (before ? u"before" : u"after") +
                    u" the match");
        }
        break;
      }
      case Kind::kOther:
        notes.Add(label + u" replacements have no " + piece.what);
        out += piece.text;
        break;
    }
  }
  return written;
}

}  // namespace qx::convert
