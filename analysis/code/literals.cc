/*
 * Writes text as a string literal that each target language reads back unchanged, and writes
 * JavaScript regex literals. Each writer decodes the UTF-8 text into code points with CodePoints,
 * escapes only control characters and the characters its language treats specially, and re-encodes
 * the rest with Put, so non-ASCII text stays literal. Most writers first ask HasControl: without
 * controls they take a raw, verbatim or single-quoted form, with controls an escaped double-quoted
 * one. StringLiteral dispatches on the language, and QuotedLiteral is the shared backslash form
 * that several writers fall back to or post-process.
 */
#include "analysis/code/literals.h"

#include <cstdio>
#include <vector>

#include "base/utf16.h"

namespace qx::code {

namespace {

// Only C0 controls and DEL count, so code points from 0x80 up are always written as they are.
bool IsControl(char32_t c) { return c < 0x20 || c == 0x7F; }

std::vector<char32_t> CodePoints(std::string_view text) {
  std::vector<char32_t> out;
  std::size_t pos = 0;
  while (pos < text.size()) out.push_back(DecodeUtf8(text, &pos));
  return out;
}

void Put(std::string& out, char32_t c) { AppendUtf8(out, c); }

// Zero-pads to at least `digits` digits and never truncates: Hex(0x7F, 1) gives 7f, Hex(1, 2,
// true) gives 01, Hex(1, 4) gives 0001.
std::string Hex(unsigned value, int digits, bool upper = false) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, upper ? "%0*X" : "%0*x", digits, value);
  return buffer;
}

// Always three digits, so a following digit in the text can't extend the escape: 13 gives \015.
// Controls are at most 0x7F (177 octal), so the buffer fits.
std::string Octal(unsigned value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "\\%03o", value);
  return buffer;
}

std::string Decimal3(unsigned value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "\\%03u", value);
  return buffer;
}

bool EndsInOddBackslashes(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && text[text.size() - 1 - n] == '\\') ++n;
  return n % 2 == 1;
}

// \\, \", \n, \r, \t and \u{hex}: the normal string of Rust and Swift.
std::string BraceEscaped(std::string_view text) {
  std::string out = "\"";
  for (char32_t c : CodePoints(text)) {
    if (c == '\\') out += "\\\\";
    else if (c == '"') out += "\\\"";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (IsControl(c)) out += "\\u{" + Hex(c, 1) + "}";
    else Put(out, c);
  }
  return out + "\"";
}

// C, C++ and Emacs Lisp: simple escapes, the rest three-digit octal.
std::string OctalEscaped(std::string_view text, bool cr_escape) {
  // cr_escape picks \r or octal for a carriage return. C and Emacs Lisp pass true; C++ passes
  // false, so a\r\nb becomes "a\015\nb".
  std::string out = "\"";
  for (char32_t c : CodePoints(text)) {
    if (c == '\\') out += "\\\\";
    else if (c == '"') out += "\\\"";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c == '\r' && cr_escape) out += "\\r";
    else if (IsControl(c)) out += Octal(c);
    else Put(out, c);
  }
  return out + "\"";
}

std::string SingleQuotedBackslashes(std::string_view text) {
  // Walks bytes, not code points, because no byte of a multi-byte UTF-8 sequence equals a
  // backslash or a quote. For example, a'\b becomes 'a\'\\b'.
  std::string out = "'";
  for (char c : text) {
    if (c == '\\' || c == '\'') out += '\\';
    out += c;
  }
  return out + "'";
}

// Perl's double-quoted string also interpolates @ and has no \v.
std::string PerlLiteral(std::string_view text) {
  // In the double-quoted form, $ and @ are escaped so Perl doesn't interpolate, and the other
  // controls become \xHH: "\n@$" gives "\n\@\$".
  if (!HasControl(text)) return SingleQuotedBackslashes(text);
  std::string out = "\"";
  for (char32_t c : CodePoints(text)) {
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\f': out += "\\f"; break;
      case 0x1B: out += "\\e"; break;
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '$': out += "\\$"; break;
      case '@': out += "\\@"; break;
      default:
        if (IsControl(c)) out += "\\x" + Hex(c, 2, true);
        else Put(out, c);
    }
  }
  return out + "\"";
}

std::string RubyLiteral(std::string_view text) {
  if (!HasControl(text)) return SingleQuotedBackslashes(text);
  std::string out = "\"";
  for (char32_t c : CodePoints(text)) {
    if (c == '\\' || c == '"' || c == '#') {
      out += '\\';
      Put(out, c);
    } else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (IsControl(c)) out += "\\u{" + Hex(c, 1) + "}";
    else Put(out, c);
  }
  return out + "\"";
}

std::string VisualBasicLiteral(std::string_view text) {
  // VB strings have no escapes, so quotes are doubled and each control becomes a ChrW(code) piece
  // joined with &: a\nb" gives "a" & ChrW(10) & "b""". Empty text needs the early return, because
  // otherwise no piece would be written.
  if (text.empty()) return "\"\"";
  std::vector<std::string> pieces;
  std::string run;
  for (char32_t c : CodePoints(text)) {
    if (IsControl(c)) {
      if (!run.empty()) pieces.push_back("\"" + run + "\"");
      run.clear();
      pieces.push_back("ChrW(" + std::to_string(c) + ")");
    } else if (c == '"') {
      run += "\"\"";
    } else {
      Put(run, c);
    }
  }
  if (!run.empty()) pieces.push_back("\"" + run + "\"");
  std::string out;
  for (std::size_t i = 0; i < pieces.size(); ++i) out += (i ? " & " : "") + pieces[i];
  return out;
}

std::string PowershellLiteral(std::string_view text) {
  // Single quotes need only the quote doubled, and PowerShell also treats the typographic single
  // quotes as quotes, so each one is written twice: it's $x gives 'it''s $x'.
  if (!HasControl(text)) {
    std::string out = "'";
    for (char32_t c : CodePoints(text)) {
      // PowerShell also ends a single-quoted string at the typographic quotes.
      if (c == '\'' || c == 0x2018 || c == 0x2019 || c == 0x201A || c == 0x201B) Put(out, c);
      Put(out, c);
    }
    return out + "'";
  }
  // Backtick escapes; $ and ` are escaped against interpolation, and the typographic double quotes
  // get a backtick like ": "a\n$`\"" gives "a`n`$```\"".
  std::string out = "\"";
  for (char32_t c : CodePoints(text)) {
    if (c == '\n') out += "`n";
    else if (c == '\r') out += "`r";
    else if (c == '\t') out += "`t";
    else if (c == '`') out += "``";
    else if (c == '$') out += "`$";
    else if (c == '"' || c == 0x201C || c == 0x201D || c == 0x201E) {
      out += '`';
      Put(out, c);
    } else if (IsControl(c)) out += "`u{" + Hex(c, 1) + "}";
    else Put(out, c);
  }
  return out + "\"";
}

std::string RustLiteral(std::string_view text) {
  // A raw string can't hold escapes, so controls force BraceEscaped. Otherwise # marks are added
  // until a quote followed by them no longer occurs: for a"#b, the run "# occurs and "## does not,
  // giving r##"a"#b"##.
  if (HasControl(text)) return BraceEscaped(text);
  if (text.find('"') == std::string_view::npos) return "r\"" + std::string(text) + "\"";
  std::string hashes = "#";
  while (text.find("\"" + hashes) != std::string_view::npos) hashes += '#';
  return "r" + hashes + "\"" + std::string(text) + "\"" + hashes;
}

std::string SwiftLiteral(std::string_view text) {
  // Swift always takes at least one #, because a plain "..." would interpret backslashes: \w gives
  // #"\w"#.
  if (HasControl(text)) return BraceEscaped(text);
  std::string hashes = "#";
  while (text.find("\"" + hashes) != std::string_view::npos) hashes += '#';
  return hashes + "\"" + std::string(text) + "\"" + hashes;
}

std::string CppLiteral(std::string_view text, bool wide) {
  const std::string prefix = wide ? "L" : "";
  // The raw form with delimiter re works only without controls and without a )re" that would close
  // it early; x)re" falls back to "x)re\"". The L prefix goes on both forms.
  if (!HasControl(text) && text.find(")re\"") == std::string_view::npos) {
    return prefix + "R\"re(" + std::string(text) + ")re\"";
  }
  return prefix + OctalEscaped(text, false);
}

std::string LuaLiteral(std::string_view text) {
  // Long brackets are usable only when the text doesn't start with a line break, which Lua drops,
  // and holds no control but tab and newline.
  bool long_ok = text.empty() || (text[0] != '\n' && text[0] != '\r');
  for (char32_t c : CodePoints(text)) {
    // Lua reads a line break in a long string as \n, whatever it was, so a
    // carriage return can't be written in one.
    if (IsControl(c) && c != '\t' && c != '\n') long_ok = false;
  }
  if (long_ok) {
    std::string equals;
    // Finds the shortest run of = such that the text doesn't contain ]=…] and doesn't end in ]=…,
    // which would join the closing bracket. For a], the empty run fails on the tail and one =
    // passes, giving [=[a]]=].
    auto bad = [&](const std::string& eq) {
      const std::string close = "]" + eq + "]";
      const std::string tail = "]" + eq;
      return text.find(close) != std::string_view::npos ||
             (text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail);
    };
    while (bad(equals)) equals += '=';
    return "[" + equals + "[" + std::string(text) + "]" + equals + "]";
  }
  std::string out = "\"";
  for (char32_t c : CodePoints(text)) {
    if (c == '\\') out += "\\\\";
    else if (c == '"') out += "\\\"";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (IsControl(c)) out += Decimal3(c);
    else Put(out, c);
  }
  return out + "\"";
}

std::string VimLiteral(std::string_view text) {
  if (!HasControl(text)) {
    std::string out = "'";
    for (char c : text) {
      if (c == '\'') out += '\'';
      out += c;
    }
    return out + "'";
  }
  std::string out = "\"";
  for (char32_t c : CodePoints(text)) {
    if (c == '\\') out += "\\\\";
    else if (c == '"') out += "\\\"";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (IsControl(c)) out += "\\x" + Hex(c, 2, true);
    else Put(out, c);
  }
  return out + "\"";
}

std::string DartLiteral(std::string_view text) {
  // A raw string takes whichever quote the text lacks. Otherwise QuotedLiteral with ' is used and
  // every $ is escaped; each $ comes from the text, since QuotedLiteral writes none: a'b"$ gives
  // 'a\'b"\$'.
  if (!HasControl(text)) {
    if (text.find('\'') == std::string_view::npos) return "r'" + std::string(text) + "'";
    if (text.find('"') == std::string_view::npos) return "r\"" + std::string(text) + "\"";
  }
  std::string quoted = QuotedLiteral(text, '\'');
  std::string out;
  for (char c : quoted) {
    if (c == '$') out += '\\';
    out += c;
  }
  return out;
}

std::string PythonLiteral(std::string_view text) {
  const bool raw_ok = !HasControl(text) && !EndsInOddBackslashes(text);
  if (raw_ok && text.find('\'') == std::string_view::npos) return "r'" + std::string(text) + "'";
  if (raw_ok && text.find('"') == std::string_view::npos) return "r\"" + std::string(text) + "\"";
  return QuotedLiteral(text, '\'');
}

}  // namespace

bool HasControl(std::string_view text) {
  // The cast keeps bytes 0x80–0xFF from going negative. Those bytes are never controls, so this
  // byte test agrees with the code-point test.
  for (char c : text) {
    if (IsControl(static_cast<unsigned char>(c))) return true;
  }
  return false;
}

std::string QuotedLiteral(std::string_view text, char quote) {
  std::string out(1, quote);
  for (char32_t c : CodePoints(text)) {
    if (c == '\\') out += "\\\\";
    else if (c == static_cast<char32_t>(quote)) {
      out += '\\';
      out += quote;
    } else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (IsControl(c)) out += "\\u" + Hex(c, 4);
    else Put(out, c);
  }
  out += quote;
  return out;
}

std::string PhpLiteral(std::string_view text) {
  if (!HasControl(text)) return SingleQuotedBackslashes(text);
  std::string out = "\"";
  for (char32_t c : CodePoints(text)) {
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\v': out += "\\v"; break;
      case '\f': out += "\\f"; break;
      case 0x1B: out += "\\e"; break;
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '$': out += "\\$"; break;
      default:
        if (IsControl(c)) out += "\\x" + Hex(c, 2, true);
        else Put(out, c);
    }
  }
  return out + "\"";
}

std::string RegexLiteral(std::string_view pattern, std::string_view flags) {
  // // would start a comment, so an empty pattern is written as an empty non-capturing group,
  // which matches the same.
  if (pattern.empty()) return "/(?:)/" + std::string(flags);
  std::string out = "/";
  const std::vector<char32_t> cps = CodePoints(pattern);
  for (std::size_t i = 0; i < cps.size(); ++i) {
    const char32_t c = cps[i];
    // An escape pair is copied as one unit, so an escaped \/ isn't escaped twice (a\/b gives
    // /a\/b/). An escaped line break becomes \n or \r, and a lone trailing backslash is written as
    // itself.
    if (c == '\\' && i + 1 < cps.size()) {
      const char32_t next = cps[i + 1];
      ++i;
      if (next == '\n') out += "\\n";
      else if (next == '\r') out += "\\r";
      else {
        out += '\\';
        Put(out, next);
      }
      continue;
    }
    // Every unescaped / is escaped, even inside a class ([/] gives /[\/]/). U+2028 and U+2029 also
    // end lines in JavaScript.
    if (c == '/') out += "\\/";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == 0x2028) out += "\\u2028";
    else if (c == 0x2029) out += "\\u2029";
    else Put(out, c);
  }
  return out + "/" + std::string(flags);
}

std::string StringLiteral(Language language, std::string_view text, bool wide) {
  switch (language) {
    case Language::kJavascript:
    case Language::kTypescript: return QuotedLiteral(text, '\'');
    case Language::kDart: return DartLiteral(text);
    case Language::kPython: return PythonLiteral(text);
    case Language::kPhp: return PhpLiteral(text);
    case Language::kPerl: return PerlLiteral(text);
    case Language::kRuby: return RubyLiteral(text);
    case Language::kJava: return QuotedLiteral(text, '"');
    // Kotlin interpolates $ in ordinary strings, so each $ is escaped after quoting: $x\d gives
    // "\$x\\d".
    case Language::kKotlin: {
      std::string out;
      for (char c : QuotedLiteral(text, '"')) {
        if (c == '$') out += '\\';
        out += c;
      }
      return out;
    }
    // Without controls, a verbatim @"..." keeps backslashes as they are and only doubles quotes:
    // a"b\d gives @"a""b\d".
    case Language::kCsharp:
    case Language::kFsharp: {
      if (HasControl(text)) return QuotedLiteral(text, '"');
      std::string out = "@\"";
      for (char c : text) {
        if (c == '"') out += '"';
        out += c;
      }
      return out + "\"";
    }
    case Language::kVb:
    case Language::kVba:
    case Language::kVbscript: return VisualBasicLiteral(text);
    case Language::kPowershell: return PowershellLiteral(text);
    // A Go backquoted string has no escapes and can't hold a backquote, so either one forces the
    // escaped form.
    case Language::kGo:
      if (HasControl(text) || text.find('`') != std::string_view::npos) return QuotedLiteral(text, '"');
      return "`" + std::string(text) + "`";
    case Language::kRust: return RustLiteral(text);
    case Language::kSwift: return SwiftLiteral(text);
    case Language::kCpp: return CppLiteral(text, wide);
    case Language::kC: return OctalEscaped(text, true);
    // Each ' is written as '\'' (close, escaped quote, reopen): it's gives 'it'\''s'.
    case Language::kShell: {
      std::string out = "'";
      for (char c : text) {
        if (c == '\'') out += "'\\''";
        else out += c;
      }
      return out + "'";
    }
    case Language::kLua: return LuaLiteral(text);
    case Language::kVim: return VimLiteral(text);
    case Language::kElisp: return OctalEscaped(text, true);
  }
  return QuotedLiteral(text, '"');
}

}  // namespace qx::code
