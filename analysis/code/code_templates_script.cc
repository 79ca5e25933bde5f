// Test, Find all and Replace for JavaScript, TypeScript, Dart, Python, PHP,
// Perl, Ruby and Lua.

#include <algorithm>

#include "analysis/code/code_support.h"
#include "analysis/replacement/read_replacement.h"
#include "base/utf16.h"
#include "engines/catalogue/catalogue.h"

namespace qx::code {

namespace {

using catalogue::Flavor;
using Kind = convert::TemplatePiece::Kind;
using tree::NodeType;
using tree::PatternNode;

// Removes every copy of the letter. For example, "gim" without 'g' gives "im".
std::string Without(std::string flags, char letter) {
  std::erase(flags, letter);
  return flags;
}

// --- JavaScript and TypeScript ---------------------------------------------

// The replacement in JavaScript's template syntax, its escapes decoded.
std::string JavascriptTemplate(const SnippetInput& in) {
  // Works like CppFormat but writes named groups as $<name>. A numbered piece with no CodeGroup
  // and a positive number stays as $n. Named or non-positive pieces with no group are dropped.
  const std::vector<convert::TemplatePiece> pieces = ReplacementPieces(in);
  std::string out;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const convert::TemplatePiece& piece = pieces[i];
    switch (piece.kind) {
      case Kind::kText:
        for (char c : Utf16ToUtf8(piece.text)) {
          if (c == '$') out += '$';
          out += c;
        }
        break;
      case Kind::kMatch: out += "$&"; break;
      case Kind::kBefore: out += "$`"; break;
      case Kind::kAfter: out += "$'"; break;
      case Kind::kGroup: {
        const CodeGroup* group = PieceGroup(in, piece);
        if (group == nullptr) {
          if (piece.name || piece.group <= 0) break;
          out += "$" + std::to_string(piece.group);
          break;
        }
        if (group->name) {
          out += "$<" + *group->name + ">";
          break;
        }
        // $1 before a digit would read as $1n: two digits keep it apart.
        const bool digit_follows = i + 1 < pieces.size() && pieces[i + 1].kind == Kind::kText &&
                                   !pieces[i + 1].text.empty() && pieces[i + 1].text[0] >= u'0' &&
                                   pieces[i + 1].text[0] <= u'9';
        out += "$" + std::string(group->number < 10 && digit_follows ? "0" : "") + std::to_string(group->number);
        break;
      }
      case Kind::kOther: break;
    }
  }
  return out;
}

Snippet Javascript(const SnippetInput& in) {
  const bool ts = in.language == Language::kTypescript;
  Snippet s;
  switch (in.operation) {
    case Operation::kTest:
    case Operation::kTests:
      if (in.global) s.body.push_back("// No g: with it, test() would go on from where its last call stopped.");
      s.body.push_back(std::string(ts ? "const re: RegExp = " : "const re = ") +
                       RegexLiteral(in.pattern, Without(in.flags, 'g')));
      s.body.push_back(std::string(ts ? "const matched: boolean = " : "const matched = ") + "re.test(text)");
      break;
    case Operation::kFind: {
      s.body.push_back(std::string(ts ? "const re: RegExp = " : "const re = ") +
                       RegexLiteral(in.pattern, catalogue::EffectiveFlags(Flavor::kJavascript, in.flags + "g")));
      s.body.push_back("for (const match of text.matchAll(re)) {");
      s.body.push_back("  console.log(`${match[0]} at ${match.index}`)");
      for (const CodeGroup& group : in.groups) {
        std::string value;
        if (group.name) {
          // Names that are identifiers (with $ allowed) use dot access. Other names use bracket
          // access with a double-quoted key. TypeScript uses ?. because match.groups may be
          // undefined.
          const std::string groups = ts ? "match.groups?." : "match.groups.";
          value = IsIdentifier(*group.name, true)
                      ? groups + *group.name
                      : (ts ? "match.groups?.[" : "match.groups[") + QuotedLiteral(*group.name, '"') + "]";
        } else {
          value = "match[" + std::to_string(group.number) + "]";
        }
        s.body.push_back("  console.log(`  " + group.label + ": ${" + value + "}`)");
      }
      s.body.push_back("}");
      break;
    }
    case Operation::kReplace:
      s.body.push_back(std::string(ts ? "const re: RegExp = " : "const re = ") + RegexLiteral(in.pattern, in.flags));
      if (!in.global) s.body.push_back("// Without the g flag, only the first match is replaced.");
      s.body.push_back(std::string(ts ? "const result: string = " : "const result = ") + "text.replace(re, " +
                       QuotedLiteral(JavascriptTemplate(in), '\'') + ")");
      break;
  }
  return s;
}

// --- Dart --------------------------------------------------------------------

std::string DartStringInside(std::string_view text) {
  // Quotes the text as a single-quoted literal, removes the outer quotes, and puts a backslash
  // before every $ so Dart does not interpolate it.
  std::string quoted = QuotedLiteral(text, '\'');
  std::string out;
  for (char c : quoted.substr(1, quoted.size() - 2)) {
    if (c == '$') out += '\\';
    out += c;
  }
  return out;
}

Snippet Dart(const SnippetInput& in) {
  std::vector<std::string> options;
  if (in.Has('i')) options.push_back("caseSensitive: false");
  if (in.Has('m')) options.push_back("multiLine: true");
  if (in.Has('s')) options.push_back("dotAll: true");
  // Both u and v map to unicode: true, and v also gets a note.
  if (in.Has('u') || in.Has('v')) options.push_back("unicode: true");
  if (in.Has('v')) in.Note("Dart has no v flag; its class syntax won’t carry over");
  if (in.Has('y')) in.Note("Dart has no sticky (y) flag; matches may start anywhere");
  Snippet s;
  s.body.push_back("final re = RegExp(" + Lit(in, in.pattern) + (options.empty() ? "" : ", " + Join(options, ", ")) +
                   ");");
  switch (in.operation) {
    case Operation::kTest:
    case Operation::kTests: s.body.push_back("final matched = re.hasMatch(text);"); break;
    case Operation::kFind:
      s.body.push_back("for (final match in re.allMatches(text)) {");
      s.body.push_back("  print('${match[0]} at ${match.start}');");
      for (const CodeGroup& group : in.groups) {
        const std::string value =
            group.name ? "match.namedGroup('" + *group.name + "')" : "match[" + std::to_string(group.number) + "]";
        s.body.push_back("  print('  " + group.label + ": ${" + value + "}');");
      }
      s.body.push_back("}");
      break;
    case Operation::kReplace: {
      std::string inside;
      bool only_text = true;
      for (const convert::TemplatePiece& piece : ReplacementPieces(in)) {
        switch (piece.kind) {
          case Kind::kText: inside += DartStringInside(Utf16ToUtf8(piece.text)); break;
          case Kind::kMatch: inside += "${m[0]}"; only_text = false; break;
          case Kind::kBefore: inside += "${text.substring(0, m.start)}"; only_text = false; break;
          case Kind::kAfter: inside += "${text.substring(m.end)}"; only_text = false; break;
          case Kind::kGroup:
            if (const CodeGroup* group = PieceGroup(in, piece)) {
              inside += "${m[" + std::to_string(group->number) + "] ?? ''}";
              only_text = false;
            }
            break;
          case Kind::kOther: break;
        }
      }
      if (only_text) {
        s.body.push_back(std::string("final result = text.") + (in.global ? "replaceAll" : "replaceFirst") +
                         "(re, '" + inside + "');");
      } else {
        s.body.push_back(std::string("final result = text.") + (in.global ? "replaceAllMapped" : "replaceFirstMapped") +
                         "(re, (m) => '" + inside + "');");
      }
      break;
    }
  }
  return s;
}

// --- Python ------------------------------------------------------------------

Snippet Python(const SnippetInput& in) {
  std::vector<std::string> options;
  if (in.Has('i')) options.push_back("re.IGNORECASE");
  if (in.Has('m')) options.push_back("re.MULTILINE");
  if (in.Has('s')) options.push_back("re.DOTALL");
  if (in.Has('x')) options.push_back("re.VERBOSE");
  if (in.Has('a')) options.push_back("re.ASCII");
  Snippet s;
  s.imports.push_back("import re");
  s.body.push_back("pattern = re.compile(" + Lit(in, in.pattern) + (options.empty() ? "" : ", " + Join(options, " | ")) +
                   ")");
  switch (in.operation) {
    case Operation::kTest:
    case Operation::kTests: s.body.push_back("matched = pattern.search(text) is not None"); break;
    case Operation::kFind:
      s.body.push_back("for match in pattern.finditer(text):");
      s.body.push_back("    print(f\"{match.group(0)} at {match.start()}\")");
      for (const CodeGroup& group : in.groups) {
        // Named groups are looked up by a quoted name and the rest by number.
        const std::string key = group.name ? "'" + *group.name + "'" : std::to_string(group.number);
        s.body.push_back("    print(f\"  " + group.label + ": {match.group(" + key + ")}\")");
      }
      break;
    case Operation::kReplace:
      // The replacement goes to sub as written, and count=1 limits it to the first match when not
      // global.
      s.body.push_back("result = pattern.sub(" + Lit(in, Replacement(in)) + ", text" + (in.global ? "" : ", count=1") +
                       ")");
      break;
  }
  return s;
}

// --- PHP ---------------------------------------------------------------------

struct Edit {
  // Offsets are UTF-16 positions in pattern16, taken from the node's start and end.
  std::uint32_t start, end;
  std::string text;
};

// Without the u flag Quilvex's PCRE2 keeps \d, \w, \s, \b and POSIX classes
// to ASCII, while PHP's u modifier (always written) makes them Unicode: the
// ASCII meaning is written out where it can be.
std::string PhpAsciiPattern(const SnippetInput& in, bool& needs_ascii_mode) {
  needs_ascii_mode = false;
  std::vector<Edit> edits;
  // Each stack entry carries whether the node sits inside a character class. That decides the
  // rewrite: for example, \D outside a class becomes [^0-9], and [\d_] becomes [0-9_].
  std::vector<std::pair<const PatternNode*, bool>> stack{{&in.parsed->root, false}};
  bool any = false;
  while (!stack.empty()) {
    const auto [node, in_class] = stack.back();
    stack.pop_back();
    if (node->type == NodeType::kShorthand && node->text.size() == 1) {
      const char16_t letter = node->text[0];
      // Setting bit 0x20 lowercases an ASCII letter so that d and D share one branch. The
      // uppercase form means negated.
      const char lower = static_cast<char>(letter | 0x20);
      const bool negated = letter >= u'A' && letter <= u'Z';
      std::string contents;
      if (lower == 'd') contents = "0-9";
      else if (lower == 'w') contents = "0-9A-Za-z_";
      else if (lower == 's') contents = "\\t\\n\\x0B\\f\\r ";
      // A negated shorthand inside a class, \b, \B and POSIX classes cannot be spelled out this
      // way, so they only set needs_ascii_mode.
      if (!contents.empty()) {
        any = true;
        if (!in_class) edits.push_back({node->start, node->end, std::string(negated ? "[^" : "[") + contents + "]"});
        else if (!negated) edits.push_back({node->start, node->end, contents});
        else needs_ascii_mode = true;
      }
    } else if (node->type == NodeType::kAnchor &&
               (node->anchor_kind == tree::AnchorKind::kBoundary || node->anchor_kind == tree::AnchorKind::kNonBoundary)) {
      any = needs_ascii_mode = true;
    } else if (node->type == NodeType::kPosix) {
      any = needs_ascii_mode = true;
    }
    const bool child_in_class = in_class || node->type == NodeType::kClass;
    // Children are pushed in reverse so they pop in source order.
    for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) stack.push_back({&*it, child_in_class});
  }
  // Nothing ASCII-sensitive was found, so the UTF-8 pattern is returned unchanged.
  if (!any) return in.pattern;
  // Edits run from the highest start down, so each replacement's change in length leaves the
  // earlier offsets valid.
  std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.start > b.start; });
  std::u16string pattern = in.pattern16;
  for (const Edit& edit : edits) pattern.replace(edit.start, edit.end - edit.start, Utf8ToUtf16(edit.text));
  return Utf16ToUtf8(pattern);
}

// Uses the first delimiter absent from the pattern; for example, "a/b" with "iu" gives "#a/b#iu".
// If all seven appear, it uses / and escapes only the slashes not already escaped.
std::string PhpDelimited(std::string_view pattern, std::string_view modifiers) {
  for (char delimiter : std::string_view("/#~%!@;")) {
    if (pattern.find(delimiter) == std::string_view::npos) {
      return std::string(1, delimiter) + std::string(pattern) + delimiter + std::string(modifiers);
    }
  }
  std::string out = "/";
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '\\' && i + 1 < pattern.size()) {
      out += pattern.substr(i, 2);
      ++i;
    } else if (pattern[i] == '/') {
      out += "\\/";
    } else {
      out += pattern[i];
    }
  }
  return out + "/" + std::string(modifiers);
}

std::string PhpDoubleQuoted(std::string_view text) {
  // The appended \x01 forces the double-quoted form. The last five characters are then cut off and
  // the closing quote restored.
  std::string quoted = PhpLiteral(std::string(text) + "\x01");  // forces the double-quoted form
  return quoted.substr(0, quoted.size() - 5) + "\"";
}

// One piece of the callback's expression: a PHP expression, or literal text
// that case changes can convert at once.
struct PhpPiece {
  // Used when text is empty (std::nullopt); text holds literal text that case changes can apply to
  // right away.
  std::string expression;
  std::optional<std::string> text;
};

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Only ASCII letters change, so multibyte UTF-8 bytes pass through untouched.
std::string AsciiCase(std::string text, bool upper) {
  for (char& c : text) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return text;
}

// The replacement read as PCRE2's template: preg_replace when it holds only
// text, the match and groups; else a preg_replace_callback expression.
std::string PhpReplacement(const SnippetInput& in, std::vector<std::string>& args_after, bool& callback) {
  using replacement::TokenKind;
  // The first pass decides between a template and a callback. Before and after need match offsets,
  // so they also switch on PREG_OFFSET_CAPTURE, which turns each $m entry into a [text, offset]
  // pair.
  const std::vector<replacement::ReplacementToken> tokens =
      replacement::ReadReplacement(in.replacement16.value_or(u""), in.parsed->groups, in.replacement_escapes, in.flavor);
  callback = false;
  bool offsets = false;
  for (const replacement::ReplacementToken& token : tokens) {
    switch (token.kind) {
      case TokenKind::kText: case TokenKind::kEscape: case TokenKind::kDollar: case TokenKind::kMatch:
      case TokenKind::kGroup: break;
      case TokenKind::kBefore: case TokenKind::kAfter: offsets = callback = true; break;
      case TokenKind::kInput: case TokenKind::kCase: case TokenKind::kConditional: case TokenKind::kHighest:
      case TokenKind::kMark: case TokenKind::kBackslash: case TokenKind::kEscaped: case TokenKind::kLiteralRef:
        callback = true;
        break;
      default: break;  // what the flavor refuses or can't find inserts nothing
    }
  }
  // Template form: the match becomes ${0} and groups become ${n}, with backslash and $ in text
  // escaped. A kDollar token with an empty value writes a single $.
  if (!callback) {
    std::string text;
    for (const replacement::ReplacementToken& token : tokens) {
      if (token.kind == TokenKind::kMatch) {
        text += "${0}";
      } else if (token.kind == TokenKind::kGroup && token.group) {
        text += "${" + std::to_string(token.group->number) + "}";
      } else if (token.kind == TokenKind::kText || token.kind == TokenKind::kEscape || token.kind == TokenKind::kDollar) {
        for (char c : Utf16ToUtf8(token.kind == TokenKind::kDollar && token.value.empty() ? u"$" : token.value)) {
          if (c == '\\' || c == '$') text += '\\';
          text += c;
        }
      }
    }
    return PhpLiteral(text);
  }
  const std::string m0 = offsets ? "$m[0][0]" : "$m[0]";
  auto group_value = [&](std::int64_t n, const std::optional<std::u16string>& name) {
    const std::string key = name ? "'" + Utf16ToUtf8(*name) + "'" : std::to_string(n);
    return "($m[" + key + "]" + (offsets ? "[0]" : "") + " ?? '')";
  };
  std::vector<std::string> parts;
  enum class Mode { kNone, kUpper, kLower } mode = Mode::kNone, next = Mode::kNone;
  auto add = [&](PhpPiece piece) {
    // Empty text is skipped before the pending one-character case change is used, so that change
    // carries over to the next piece that is not empty.
    if (piece.text && piece.text->empty()) return;
    const bool upper_all = mode == Mode::kUpper;
    // ASCII text is converted now. Anything else is wrapped in mb_strtoupper or mb_strtolower,
    // applied to the whole piece.
    if (mode != Mode::kNone) {
      if (piece.text && IsAscii(*piece.text)) piece.text = AsciiCase(*piece.text, upper_all);
      else {
        const std::string e = piece.text ? PhpDoubleQuoted(*piece.text) : piece.expression;
        piece = {std::string(upper_all ? "mb_strtoupper(" : "mb_strtolower(") + e + ")", std::nullopt};
      }
    }
    if (next != Mode::kNone) {
      const bool up = next == Mode::kUpper;
      next = Mode::kNone;
      if (piece.text && IsAscii(*piece.text)) {
        (*piece.text)[0] = AsciiCase(piece.text->substr(0, 1), up)[0];
      } else {
        const std::string e = piece.text ? PhpDoubleQuoted(*piece.text) : piece.expression;
        const std::string f = up ? "mb_strtoupper" : "mb_strtolower";
        piece = {f + "(mb_substr(" + e + ", 0, 1)) . mb_substr(" + e + ", 1)", std::nullopt};
      }
    }
    // Only a part that begins with a quote was a text literal. Its closing quote and the new
    // literal's opening quote are dropped so the two merge into one string.
    if (piece.text && !parts.empty() && parts.back().starts_with("\"")) {
      // Text after text joins one string.
      const std::string joined = PhpDoubleQuoted(*piece.text);
      parts.back() = parts.back().substr(0, parts.back().size() - 1) + joined.substr(1);
      return;
    }
    parts.push_back(piece.text ? PhpDoubleQuoted(*piece.text) : piece.expression);
  };
  for (const replacement::ReplacementToken& token : tokens) {
    switch (token.kind) {
      case TokenKind::kText: case TokenKind::kEscape: case TokenKind::kEscaped: case TokenKind::kLiteralRef:
        add({"", Utf16ToUtf8(token.value)});
        break;
      case TokenKind::kDollar: add({"", "$"}); break;
      case TokenKind::kBackslash: add({"", "\\"}); break;
      case TokenKind::kMatch: add({m0, std::nullopt}); break;
      case TokenKind::kBefore: add({"substr($text, 0, $m[0][1])", std::nullopt}); break;
      case TokenKind::kAfter: add({"substr($text, $m[0][1] + strlen($m[0][0]))", std::nullopt}); break;
      case TokenKind::kInput: add({"$text", std::nullopt}); break;
      case TokenKind::kGroup:
        if (token.group) add({group_value(token.group->number, token.by_name ? token.group->name : std::nullopt), std::nullopt});
        break;
      case TokenKind::kCase:
        // Case tokens only change state. kEnd clears the running mode but leaves a pending
        // one-character change in place.
        if (!token.mode) break;
        switch (*token.mode) {
          case replacement::CaseMode::kUpper: mode = Mode::kUpper; break;
          case replacement::CaseMode::kLower: mode = Mode::kLower; break;
          case replacement::CaseMode::kUpperNext: next = Mode::kUpper; break;
          case replacement::CaseMode::kLowerNext: next = Mode::kLower; break;
          case replacement::CaseMode::kEnd: mode = Mode::kNone; break;
          default: break;
        }
        break;
      case TokenKind::kConditional:
        if (token.group) {
          const std::string value = group_value(token.group->number, std::nullopt);
          const std::string isset = "isset($m[" + std::to_string(token.group->number) + "]" + (offsets ? "[0]" : "") + ")";
          // Without a set text, or with an empty one, the group's value is used when the group is
          // set. The unset text is always double-quoted.
          const std::string set = token.set ? (token.set->empty() ? value : PhpDoubleQuoted(Utf16ToUtf8(*token.set))) : value;
          add({"(" + isset + " ? " + set + " : " + PhpDoubleQuoted(Utf16ToUtf8(token.unset)) + ")", std::nullopt});
        }
        break;
      case TokenKind::kHighest:
        in.Note("PHP has no $+ (the highest group that matched) in replacements, so it is left out here.");
        break;
      case TokenKind::kMark: in.Note("PHP has no $*MARK in replacements, so it is left out here."); break;
      default: break;
    }
  }
  // Only the callback path reaches this line, so after[0] exists whenever Php reads it.
  args_after.push_back(std::string("flags: ") + (offsets ? "PREG_UNMATCHED_AS_NULL | PREG_OFFSET_CAPTURE"
                                                          : "PREG_UNMATCHED_AS_NULL"));
  // With no parts, the callback returns ''.
  return "fn($m) => " + (parts.empty() ? std::string("''") : Join(parts, " . "));
}

Snippet Php(const SnippetInput& in) {
  std::string modifiers;
  // Modifiers follow the order imsxnUJ, and u is always added at the end.
  for (char letter : std::string_view("imsxnUJ")) {
    if (in.Has(letter)) modifiers += letter;
  }
  modifiers += 'u';
  if (in.Has('n')) in.Note("The n modifier needs PHP 8.2 or later.");
  Snippet s;
  bool ascii_mode = false;
  // With the u flag the pattern is kept as written. Otherwise PhpAsciiPattern writes out ASCII
  // meanings and reports whether (?a) is still needed.
  const std::string pattern = in.Has('u') ? in.pattern : PhpAsciiPattern(in, ascii_mode);
  const std::string literal = PhpLiteral(PhpDelimited(pattern, modifiers));
  if (ascii_mode) {
    in.Note("(?a) keeps \\b and POSIX classes to ASCII, as without Quilvex’s u flag. PCRE2 has it from 10.43 (PHP "
            "8.4); on an older one the code leaves it out, and those match beyond ASCII too.");
    // At run time, the generated code picks the (?a)-prefixed pattern when PCRE_VERSION is 10.43
    // or later.
    s.body.push_back("$pattern = (float) PCRE_VERSION >= 10.43 ? " + PhpLiteral(PhpDelimited("(?a)" + pattern, modifiers)) +
                     " : " + literal + ";");
  } else {
    s.body.push_back("$pattern = " + literal + ";");
  }
  switch (in.operation) {
    case Operation::kTest:
    case Operation::kTests: s.body.push_back("$matched = preg_match($pattern, $text) === 1;"); break;
    case Operation::kFind:
      s.body.push_back("preg_match_all($pattern, $text, $matches, PREG_SET_ORDER | PREG_OFFSET_CAPTURE);");
      s.body.push_back("foreach ($matches as $match) {");
      // preg_match_all reports offsets in bytes, which is why the printed text says "byte".
      s.body.push_back("    echo \"{$match[0][0]} at byte {$match[0][1]}\\n\";");
      for (const CodeGroup& group : in.groups) {
        const std::string key = group.name ? "'" + *group.name + "'" : std::to_string(group.number);
        s.body.push_back("    echo \"  " + group.label + ": {$match[" + key + "][0]}\\n\";");
      }
      s.body.push_back("}");
      break;
    case Operation::kReplace: {
      std::vector<std::string> after;
      bool callback = false;
      const std::string replacement = PhpReplacement(in, after, callback);
      if (!callback) {
        s.body.push_back("$result = preg_replace($pattern, " + replacement + ", $text" + (in.global ? "" : ", 1") + ");");
      } else {
        // limit is passed by name because the flags argument follows it.
        s.body.push_back("$result = preg_replace_callback($pattern, " + replacement + ", $text" +
                         (in.global ? "" : ", limit: 1") + ", " + after[0] + ");");
      }
      break;
    }
  }
  return s;
}

// --- Perl --------------------------------------------------------------------

std::string EscapeUnescaped(std::string_view text, char c) {
  // Each backslash and the character after it are copied as a pair, so only unescaped copies of c
  // get a backslash. For example, it's becomes it\'s, while an existing \' stays as it is.
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      out += text.substr(i, 2);
      ++i;
    } else {
      if (text[i] == c) out += '\\';
      out += text[i];
    }
  }
  return out;
}

Snippet Perl(const SnippetInput& in) {
  std::string modifiers;
  for (char letter : std::string_view("imsxn")) {
    if (in.Has(letter)) modifiers += letter;
  }
  Snippet s;
  s.imports.push_back("use utf8;");
  // Single quotes as the qr delimiter stop Perl from interpolating variables in the pattern.
  s.body.push_back("my $re = qr'" + EscapeUnescaped(in.pattern, '\'') + "'" + modifiers + ";");
  switch (in.operation) {
    case Operation::kTest:
    case Operation::kTests: s.body.push_back("my $matched = $text =~ $re;"); break;
    case Operation::kFind:
      s.body.push_back("while ($text =~ /$re/g) {");
      // $-[0] is the match's start offset.
      s.body.push_back("    print \"$& at $-[0]\\n\";");
      for (const CodeGroup& group : in.groups) {
        const std::string value = group.name ? "$+{" + *group.name + "}" : "$" + std::to_string(group.number);
        // The // '' operator prints an empty string for a group that did not match.
        s.body.push_back("    print \"  " + group.label + ": \", " + value + " // '', \"\\n\";");
      }
      s.body.push_back("}");
      break;
    case Operation::kReplace:
      s.body.push_back("my $result = $text =~ s/$re/" + EscapeUnescaped(Replacement(in), '/') + "/" +
                       (in.global ? "g" : "") + "r;");
      break;
  }
  return s;
}

// --- Ruby --------------------------------------------------------------------

Snippet Ruby(const SnippetInput& in) {
  std::vector<std::string> options;
  if (in.Has('i')) options.push_back("Regexp::IGNORECASE");
  if (in.Has('x')) options.push_back("Regexp::EXTENDED");
  if (in.Has('m')) options.push_back("Regexp::MULTILINE");
  Snippet s;
  s.body.push_back("regex = Regexp.new(" + Lit(in, in.pattern) + (options.empty() ? "" : ", " + Join(options, " | ")) +
                   ")");
  switch (in.operation) {
    case Operation::kTest:
    case Operation::kTests: s.body.push_back("matched = regex.match?(text)"); break;
    case Operation::kFind:
      s.body.push_back("text.scan(regex) do");
      // Inside scan's block, Regexp.last_match gives the current MatchData, which has positions
      // and groups.
      s.body.push_back("  m = Regexp.last_match");
      s.body.push_back("  puts \"#{m[0]} at #{m.begin(0)}\"");
      for (const CodeGroup& group : in.groups) {
        std::string key = std::to_string(group.number);
        // Names that are identifiers become symbols, such as :year. Other names become quoted
        // strings.
        if (group.name) key = IsIdentifier(*group.name, false) ? ":" + *group.name : "'" + *group.name + "'";
        s.body.push_back("  puts \"  " + group.label + ": #{m[" + key + "]}\"");
      }
      s.body.push_back("end");
      break;
    case Operation::kReplace:
      s.body.push_back(std::string("result = text.") + (in.global ? "gsub" : "sub") + "(regex, " +
                       Lit(in, Replacement(in)) + ")");
      break;
  }
  return s;
}

// --- Lua ---------------------------------------------------------------------

Snippet Lua(const SnippetInput& in) {
  Snippet s;
  s.body.push_back("local pattern = " + Lit(in, in.pattern));
  switch (in.operation) {
    case Operation::kTest:
    case Operation::kTests: s.body.push_back("local matched = string.find(text, pattern) ~= nil"); break;
    case Operation::kFind:
      if (in.global) {
        in.Note("string.gmatch finds them all too, but gives no positions: this steps string.find along instead");
      }
      s.body.push_back("local init = 1");
      // init may reach #text + 1 so that an empty match at the very end is still found.
      s.body.push_back("while init <= #text + 1 do");
      s.body.push_back("  local found = { string.find(text, pattern, init) }");
      s.body.push_back("  if not found[1] then break end");
      s.body.push_back("  local s, e = found[1], found[2]");
      s.body.push_back("  print(text:sub(s, e) .. \" at \" .. (s - 1))");
      if (!in.groups.empty()) {
        // string.find returns captures after the start and end, so group i is found[i + 2].
        s.body.push_back("  for i = 3, #found do print(\"  \" .. (i - 2) .. \": \" .. tostring(found[i])) end");
      }
      // An empty match has e = s - 1, for example s = 3 and e = 2, so init moves to s + 1.
      // Otherwise init moves past the match.
      s.body.push_back("  init = e >= s and e + 1 or s + 1");
      if (!in.global) s.body.push_back("  break");
      s.body.push_back("end");
      break;
    case Operation::kReplace:
      s.body.push_back("local result = (string.gsub(text, pattern, " + Lit(in, Replacement(in)) +
                       (in.global ? "" : ", 1") + "))");
      break;
  }
  return s;
}

}  // namespace

Snippet ScriptSnippet(const SnippetInput& in) {
  switch (in.language) {
    case Language::kJavascript:
    case Language::kTypescript: return Javascript(in);
    case Language::kDart: return Dart(in);
    case Language::kPython: return Python(in);
    case Language::kPhp: return Php(in);
    case Language::kPerl: return Perl(in);
    case Language::kRuby: return Ruby(in);
    case Language::kLua: return Lua(in);
    // Languages outside this family get an empty Snippet.
    default: return {};
  }
}

}  // namespace qx::code
