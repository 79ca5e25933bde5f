// The recognisers run in a fixed order on each piece of code, the first that
// finds a pattern wins. String literals are read as each language reads them;
// option names become flag letters by one table per language.

#include "analysis/code/pasted_patterns.h"

#include <algorithm>
#include <array>
#include <utility>

#include "analysis/request_arguments.h"
#include "base/utf16.h"

namespace qx::code {

namespace {

using std::u16string;
using std::u16string_view;

// The literal syntaxes ReadLiteral can read, one for each source language the recognisers look
// for.
enum class Lang { kPython, kPhp, kJava, kKotlin, kCsharp, kGo, kRust, kJavascript, kPerl };

// value holds the body as the language reads it. Callers use end to find the arguments after the
// literal or to check what follows on the line.
struct Literal {
  u16string value;
  std::size_t end = 0;  // just past the closing quote
};

// ASCII letters, digits and underscore only; used to reject matches that are part of a longer
// identifier.
bool IsWord(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}
bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// Returns false rather than read past the end of text.
bool At(u16string_view text, std::size_t pos, std::string_view ascii) {
  if (pos + ascii.size() > text.size()) return false;
  for (std::size_t i = 0; i < ascii.size(); ++i) {
    if (text[pos + i] != static_cast<char16_t>(ascii[i])) return false;
  }
  return true;
}

std::size_t Find(u16string_view text, std::string_view ascii, std::size_t from = 0) {
  return text.find(AsciiToUtf16(ascii), from);
}

std::size_t SkipSpaces(u16string_view text, std::size_t pos) {
  while (pos < text.size() && IsSpace(text[pos])) ++pos;
  return pos;
}

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Reads `count` hex digits (or, with count 0, digits up to `}`) from pos.
std::optional<char32_t> ReadHex(u16string_view text, std::size_t& pos, std::size_t count) {
  // Reads up to count hex digits, or all that follow when count is 0. It fails once the value
  // passes 0x10FFFF, or when fewer digits than a fixed count are found: \x4 followed by a non-hex
  // character reads one digit of two and fails. Either way pos is left past the digits read.
  char32_t value = 0;
  std::size_t read = 0;
  while (pos < text.size() && (count == 0 || read < count)) {
    const int digit = HexValue(text[pos]);
    if (digit < 0) break;
    value = value * 16 + static_cast<char32_t>(digit);
    ++pos;
    ++read;
    if (value > 0x10FFFF) return std::nullopt;
  }
  if (read == 0 || (count != 0 && read != count)) return std::nullopt;
  return value;
}

// The body between `pos` (just past the opening quote) and the closing
// `quote`, escapes decoded or (raw) kept; a backslash always takes the next
// character with it unless `no_escapes`.
std::optional<Literal> ReadQuoted(u16string_view text, std::size_t pos, u16string_view quote, bool raw,
                                  bool no_escapes, bool other_escape_alone) {
  // raw keeps each backslash together with the character after it (Python r''). no_escapes makes
  // backslash ordinary, so the first quote ends the body (Go backquotes, Kotlin triple quotes,
  // Rust raw). other_escape_alone drops the backslash of an unknown escape (C#, JavaScript), so \d
  // reads as d there but as \d elsewhere. Returns nullopt when no closing quote follows.
  Literal out;
  while (pos < text.size()) {
    // An escaped quote never reaches this test, because its backslash consumes it as a pair.
    if (text.substr(pos, quote.size()) == quote) {
      out.end = pos + quote.size();
      return out;
    }
    const char16_t c = text[pos];
    // A backslash as the last character is kept as text, and the loop then ends without a closing
    // quote.
    if (c != u'\\' || no_escapes || pos + 1 >= text.size()) {
      out.value += c;
      ++pos;
      continue;
    }
    const char16_t next = text[pos + 1];
    if (raw) {
      out.value += c;
      out.value += next;
      pos += 2;
      continue;
    }
    // pos moves past both characters before decoding, and each continue inside the switch goes on
    // with the while loop.
    pos += 2;
    std::optional<char32_t> cp;
    switch (next) {
      case u'n': out.value += u'\n'; continue;
      case u't': out.value += u'\t'; continue;
      case u'r': out.value += u'\r'; continue;
      case u'f': out.value += u'\f'; continue;
      case u'v': out.value += u'\v'; continue;
      case u'b': out.value += u'\b'; continue;
      case u'\\': case u'\'': case u'"': case u'`': case u'$': out.value += next; continue;
      case u'x': cp = ReadHex(text, pos, 2); break;
      case u'U': cp = ReadHex(text, pos, 8); break;
      case u'u':
        if (pos < text.size() && text[pos] == u'{') {
          ++pos;
          cp = ReadHex(text, pos, 0);
          if (cp && pos < text.size() && text[pos] == u'}') ++pos;
          else cp.reset();
        } else {
          cp = ReadHex(text, pos, 4);
        }
        break;
      default:
        // Up to three octal digits: \101 gives A and \0 gives NUL. \8 and \9 fall through as
        // unknown escapes.
        if (next >= u'0' && next <= u'7') {
          char32_t value = next - u'0';
          for (int i = 0; i < 2 && pos < text.size() && text[pos] >= u'0' && text[pos] <= u'7'; ++i) {
            value = value * 8 + (text[pos++] - u'0');
          }
          cp = value;
        }
        break;
    }
    if (cp) {
      AppendUtf16(out.value, *cp);
    } else {
      // For an unknown escape or a failed hex escape, the letter is kept, and so is the backslash
      // unless other_escape_alone.
      if (!other_escape_alone) out.value += u'\\';
      out.value += next;
    }
  }
  return std::nullopt;
}

// pos must be at the literal's first character, a prefix letter or the quote; anything else gives
// nullopt.
std::optional<Literal> ReadLiteral(Lang lang, u16string_view text, std::size_t pos) {
  if (pos >= text.size()) return std::nullopt;
  switch (lang) {
    case Lang::kPython: {
      bool raw = false;
      std::size_t p = pos;
      // Takes up to two prefix letters such as rb; any r or R makes the string raw. Triple quotes
      // are tried before single ones so that ''' isn't read as an empty string.
      for (int i = 0; i < 2 && p < text.size() && u16string_view(u"rRbBuU").find(text[p]) != u16string_view::npos; ++i) {
        raw = raw || text[p] == u'r' || text[p] == u'R';
        ++p;
      }
      for (u16string_view quote : {u16string_view(u"'''"), u16string_view(u"\"\"\""), u16string_view(u"'"),
                                   u16string_view(u"\"")}) {
        if (text.substr(p, quote.size()) == quote) return ReadQuoted(text, p + quote.size(), quote, raw, false, false);
      }
      return std::nullopt;
    }
    case Lang::kPhp:
    case Lang::kPerl:
      if (text[pos] == u'\'') {
        std::optional<Literal> lit = ReadQuoted(text, pos + 1, u"'", true, false, false);
        if (!lit) return lit;
        u16string undone;
        for (std::size_t i = 0; i < lit->value.size(); ++i) {
          if (lit->value[i] == u'\\' && i + 1 < lit->value.size() &&
              (lit->value[i + 1] == u'\\' || lit->value[i + 1] == u'\'')) {
            ++i;
          }
          undone += lit->value[i];
        }
        lit->value = std::move(undone);
        return lit;
      }
      if (text[pos] == u'"') return ReadQuoted(text, pos + 1, u"\"", false, false, false);
      return std::nullopt;
    case Lang::kJava:
      if (At(text, pos, "\"\"\"")) return ReadQuoted(text, pos + 3, u"\"\"\"", false, false, false);
      if (text[pos] == u'"') return ReadQuoted(text, pos + 1, u"\"", false, false, false);
      return std::nullopt;
    case Lang::kKotlin:
      if (At(text, pos, "\"\"\"")) return ReadQuoted(text, pos + 3, u"\"\"\"", false, true, false);
      if (text[pos] == u'"') return ReadQuoted(text, pos + 1, u"\"", false, false, false);
      return std::nullopt;
    case Lang::kCsharp:
      // A verbatim string: backslashes are literal and "" stands for one quote.
      if (At(text, pos, "@\"")) {
        Literal out;
        for (std::size_t p = pos + 2; p < text.size(); ++p) {
          if (text[p] != u'"') {
            out.value += text[p];
          } else if (p + 1 < text.size() && text[p + 1] == u'"') {
            out.value += u'"';
            ++p;
          } else {
            out.end = p + 1;
            return out;
          }
        }
        return std::nullopt;
      }
      if (text[pos] == u'"') return ReadQuoted(text, pos + 1, u"\"", false, false, true);
      return std::nullopt;
    case Lang::kGo:
      if (text[pos] == u'`') return ReadQuoted(text, pos + 1, u"`", false, true, false);
      if (text[pos] == u'"') return ReadQuoted(text, pos + 1, u"\"", false, false, false);
      return std::nullopt;
    case Lang::kRust: {
      // The closing delimiter is a quote plus as many # as opened, so r##"a"#b"## ends at "##. An
      // r that isn't followed by # marks and a quote, such as an identifier, gives nullopt.
      if (text[pos] == u'r') {
        std::size_t p = pos + 1;
        u16string close = u"\"";
        while (p < text.size() && text[p] == u'#') {
          close += u'#';
          ++p;
        }
        if (p < text.size() && text[p] == u'"') return ReadQuoted(text, p + 1, close, false, true, false);
        return std::nullopt;
      }
      if (text[pos] == u'"') return ReadQuoted(text, pos + 1, u"\"", false, false, false);
      return std::nullopt;
    }
    case Lang::kJavascript:
      // Template literals are read like the other quotes; ${...} isn't interpreted.
      for (char16_t quote : {u'\'', u'"', u'`'}) {
        if (text[pos] == quote) return ReadQuoted(text, pos + 1, u16string(1, quote), false, false, true);
      }
      return std::nullopt;
  }
  return std::nullopt;
}

// The text after a call's literal up to the parenthesis that closes the call.
u16string_view RemainingArgs(u16string_view text, std::size_t pos) {
  // Counts nested parentheses so that only the call's own ) ends the slice: after the literal in
  // re.sub('a', f(x), s) it returns , f(x), s. Without a closing ) it returns the rest of the
  // text.
  int depth = 0;
  for (std::size_t p = pos; p < text.size(); ++p) {
    if (text[p] == u'(') ++depth;
    if (text[p] == u')' && depth-- == 0) return text.substr(pos, p - pos);
  }
  return text.substr(pos);
}

// One option name can give several letters, as Kotlin's IGNORE_CASE gives iu.
struct OptionName {
  std::string_view name;
  std::string_view letters;
};

// Names that are recognised but add no flag and aren't reported as ignored.
constexpr std::array<std::string_view, 10> kSilent = {"None", "Compiled", "CultureInvariant", "NonBacktracking",
                                                      "ECMAScript", "CANON_EQ", "U", "UNICODE", "DEBUG", "NOFLAG"};

// Appends only letters not yet present, keeping first-seen order, so repeated options add nothing.
void AddFlags(std::string& flags, std::string_view letters) {
  for (char c : letters) {
    if (flags.find(c) == std::string::npos) flags += c;
  }
}

// Every `prefix.NAME` in `args`, its letters added to `out`.
void ReadOptions(u16string_view args, std::string_view prefix, std::span<const OptionName> names, PastedPattern& out) {
  // The prefix must not follow a word character or a dot, so xre.I and a.re.I are skipped. A known
  // name adds its letters. An unknown name that isn't silent is reported as prefix.NAME, for
  // example re.LOCALE.
  const std::string dotted = std::string(prefix) + ".";
  for (std::size_t at = Find(args, dotted); at != u16string_view::npos; at = Find(args, dotted, at + 1)) {
    if (at > 0 && (IsWord(args[at - 1]) || args[at - 1] == u'.')) continue;
    std::size_t end = at + dotted.size();
    while (end < args.size() && IsWord(args[end])) ++end;
    const std::string name = Utf16ToUtf8(args.substr(at + dotted.size(), end - at - dotted.size()));
    if (name.empty()) continue;
    auto known = std::find_if(names.begin(), names.end(), [&](const OptionName& o) { return o.name == name; });
    if (known != names.end()) AddFlags(out.flags, known->letters);
    else if (std::find(kSilent.begin(), kSilent.end(), name) == kSilent.end()) out.ignored.push_back(dotted + name);
  }
}

// Short and long constant names map to the same letter.
constexpr OptionName kPythonOptions[] = {{"I", "i"}, {"IGNORECASE", "i"}, {"M", "m"}, {"MULTILINE", "m"},
                                         {"S", "s"}, {"DOTALL", "s"},     {"X", "x"}, {"VERBOSE", "x"},
                                         {"A", "a"}, {"ASCII", "a"}};
constexpr OptionName kJavaOptions[] = {{"CASE_INSENSITIVE", "i"}, {"MULTILINE", "m"},    {"DOTALL", "s"},
                                       {"COMMENTS", "x"},         {"UNICODE_CASE", "u"}, {"UNICODE_CHARACTER_CLASS", "U"},
                                       {"UNIX_LINES", "d"}};
constexpr OptionName kKotlinOptions[] = {{"IGNORE_CASE", "iu"}, {"MULTILINE", "m"}, {"DOT_MATCHES_ALL", "s"},
                                         {"COMMENTS", "x"},     {"UNIX_LINES", "d"}};
constexpr OptionName kDotnetOptions[] = {{"IgnoreCase", "i"},      {"Multiline", "m"},
                                         {"Singleline", "s"},      {"IgnorePatternWhitespace", "x"},
                                         {"ExplicitCapture", "n"}, {"RightToLeft", "r"}};

// Flags, ignored names and name start empty; callers fill them in.
PastedPattern Make(std::string_view language, std::string_view flavor, u16string pattern) {
  PastedPattern out;
  out.language = language;
  out.flavor = flavor;
  out.pattern = std::move(pattern);
  return out;
}

// A delimited pattern (PHP, Perl): body and modifiers; nullopt without a delimiter.
std::optional<std::pair<u16string, u16string>> Delimited(u16string_view text) {
  // The first character is the delimiter. An opening bracket closes with its partner, anything
  // else with itself, and the last closing character splits body from modifiers: /a\/b/i gives
  // a\/b and i, {x}u gives x and u. The body keeps its escapes. Word characters, spaces and
  // backslash can't be delimiters.
  if (text.empty()) return std::nullopt;
  const char16_t open = text[0];
  if (IsWord(open) || IsSpace(open) || open == u'\\') return std::nullopt;
  char16_t close = open;
  if (open == u'{') close = u'}';
  else if (open == u'(') close = u')';
  else if (open == u'[') close = u']';
  else if (open == u'<') close = u'>';
  const std::size_t last = text.rfind(close);
  if (last == u16string_view::npos || last == 0) return std::nullopt;
  return std::make_pair(u16string(text.substr(1, last - 1)), u16string(text.substr(last + 1)));
}

void Modifiers(u16string_view modifiers, std::string_view allowed, std::string_view silent, PastedPattern& out) {
  // Allowed letters become flags, silent letters are dropped, and other ASCII word characters are
  // reported as ignored. Punctuation and non-ASCII are skipped, so for Perl gi gives flag i and g
  // disappears.
  for (char16_t c : modifiers) {
    if (c >= 0x80) continue;
    const char letter = static_cast<char>(c);
    if (allowed.find(letter) != std::string_view::npos) AddFlags(out.flags, std::string(1, letter));
    else if (silent.find(letter) == std::string_view::npos && IsWord(c)) out.ignored.push_back(std::string(1, letter));
  }
}

// `name(` where `name` is not the tail of a longer identifier (dots allowed before it when `dotted`).
std::size_t FindCall(u16string_view text, std::string_view call, std::size_t from = 0) {
  // Returns the first occurrence that isn't preceded by a word character; a dot before it is
  // accepted.
  for (std::size_t at = Find(text, call, from); at != u16string_view::npos; at = Find(text, call, at + 1)) {
    if (at == 0 || !IsWord(text[at - 1])) return at;
  }
  return u16string_view::npos;
}

std::optional<PastedPattern> CallWithLiteral(u16string_view text, std::span<const std::string_view> calls, Lang lang,
                                             std::string_view language, std::string_view flavor, std::size_t* args_at) {
  // Calls are tried in array order, and only the first occurrence of each is examined. The first
  // call whose first argument is a literal wins, and args_at is set just past that literal for
  // option parsing.
  for (std::string_view call : calls) {
    const std::size_t at = FindCall(text, call);
    if (at == u16string_view::npos) continue;
    const std::size_t start = SkipSpaces(text, at + call.size());
    std::optional<Literal> lit = ReadLiteral(lang, text, start);
    if (!lit) continue;
    *args_at = lit->end;
    return Make(language, flavor, std::move(lit->value));
  }
  return std::nullopt;
}

std::optional<PastedPattern> RecogniseCall(u16string_view text) {
  // The recognisers run in the numbered order below and the first match returns, so a Python re.
  // call anywhere in the piece beats, for example, a JavaScript regex literal.
  std::size_t args_at = 0;
  // 1. Python
  static constexpr std::string_view kPythonCalls[] = {"re.compile(", "re.search(", "re.match(", "re.fullmatch(", "re.findall(",
                                                      "re.finditer(", "re.sub(", "re.subn(", "re.split("};
  // Options such as re.I | re.M are read from the arguments after the pattern, up to the call's
  // closing parenthesis.
  if (auto found = CallWithLiteral(text, kPythonCalls, Lang::kPython, "Python", "python", &args_at)) {
    ReadOptions(RemainingArgs(text, args_at), "re", kPythonOptions, *found);
    return found;
  }
  // 2. PHP
  for (std::size_t at = Find(text, "preg_"); at != u16string_view::npos; at = Find(text, "preg_", at + 1)) {
    // Any preg_ function qualifies, as long as its name is followed directly by (. The literal
    // must be a delimited pattern: preg_match('/\d+/i', $s) gives \d+ with flag i.
    std::size_t p = at + 5;
    while (p < text.size() && IsWord(text[p])) ++p;
    if (p >= text.size() || text[p] != u'(') continue;
    std::optional<Literal> lit = ReadLiteral(Lang::kPhp, text, SkipSpaces(text, p + 1));
    if (!lit) continue;
    auto parts = Delimited(lit->value);
    if (!parts) continue;
    PastedPattern out = Make("PHP", "pcre2", parts->first);
    Modifiers(parts->second, "imsxnUJu", "", out);
    return out;
  }
  // 3. Java
  static constexpr std::string_view kJavaCalls[] = {"Pattern.compile(", "Pattern.matches("};
  if (auto found = CallWithLiteral(text, kJavaCalls, Lang::kJava, "Java", "java", &args_at)) {
    ReadOptions(RemainingArgs(text, args_at), "Pattern", kJavaOptions, *found);
    return found;
  }
  // 4. Kotlin's Regex("…")
  const bool kotlin_code = Find(text, "RegexOption") != u16string_view::npos || Find(text, "\"\"\"") != u16string_view::npos ||
                           Find(text, "val ") != u16string_view::npos || Find(text, "fun ") != u16string_view::npos;
  // Only the hints RegexOption, triple quotes, val or fun anywhere in the text tell Kotlin's
  // Regex( from C#'s. A plain quote also needs no word character or dot before Regex, and new
  // Regex( is left to C#.
  for (std::size_t at = Find(text, "Regex("); kotlin_code && at != u16string_view::npos; at = Find(text, "Regex(", at + 1)) {
    const std::size_t start = SkipSpaces(text, at + 6);
    const bool triple = At(text, start, "\"\"\"");
    const bool plain = start < text.size() && text[start] == u'"' && (at == 0 || (!IsWord(text[at - 1]) && text[at - 1] != u'.'));
    if (!triple && !plain) continue;
    if (at >= 4 && At(text, at - 4, "new ")) continue;
    std::optional<Literal> lit = ReadLiteral(Lang::kKotlin, text, start);
    if (!lit) continue;
    PastedPattern out = Make("Kotlin", "java", std::move(lit->value));
    ReadOptions(RemainingArgs(text, lit->end), "RegexOption", kKotlinOptions, out);
    return out;
  }
  // 5. Kotlin's "…".toRegex(
  for (std::size_t at = Find(text, ".toRegex("); at != u16string_view::npos; at = Find(text, ".toRegex(", at + 1)) {
    // The literal ends right before: find its opening quote.
    if (at == 0 || text[at - 1] != u'"') continue;
    // The literal must end just before .toRegex(. For triple quotes the opening triple is searched
    // for before the closing one; otherwise the nearest earlier quote not preceded by a backslash
    // is taken. Reading from that guess must end exactly at at, or the candidate is dropped.
    const bool triple = at >= 3 && At(text, at - 3, "\"\"\"");
    std::size_t open = u16string_view::npos;
    if (triple) {
      open = text.rfind(u"\"\"\"", at - 4);
    } else {
      for (std::size_t p = at - 1; p-- > 0;) {
        if (text[p] == u'"' && (p == 0 || text[p - 1] != u'\\')) {
          open = p;
          break;
        }
      }
    }
    if (open == u16string_view::npos) continue;
    std::optional<Literal> lit = ReadLiteral(Lang::kKotlin, text, open);
    if (!lit || lit->end != at) continue;
    PastedPattern out = Make("Kotlin", "java", std::move(lit->value));
    // 9 is the length of .toRegex(, so options come from that call's own arguments.
    ReadOptions(RemainingArgs(text, at + 9), "RegexOption", kKotlinOptions, out);
    return out;
  }
  // 6. C#: new Regex( or Regex( with a C# literal
  for (std::size_t at = Find(text, "Regex("); at != u16string_view::npos; at = Find(text, "Regex(", at + 1)) {
    // new Regex( passes this check because a space comes before Regex. Only " and @" literals are
    // taken.
    if (at > 0 && (IsWord(text[at - 1]) || text[at - 1] == u'.')) continue;
    const std::size_t start = SkipSpaces(text, at + 6);
    if (!(At(text, start, "@\"") || At(text, start, "\""))) continue;
    std::optional<Literal> lit = ReadLiteral(Lang::kCsharp, text, start);
    if (!lit) continue;
    PastedPattern out = Make("C#", "dotnet", std::move(lit->value));
    ReadOptions(RemainingArgs(text, lit->end), "RegexOptions", kDotnetOptions, out);
    return out;
  }
  // 7. C#: Regex.IsMatch(input, "…")
  static constexpr std::string_view kStatic[] = {"Regex.IsMatch(", "Regex.Match(", "Regex.Matches(",
                                                 "Regex.Replace(", "Regex.Split(",   "Regex.Count("};
  // The pattern is the second argument. The first argument, up to the first comma, must hold no
  // parentheses so that a nested call can't hide the real comma: Regex.IsMatch(input, @"\d") gives
  // \d.
  for (std::string_view call : kStatic) {
    const std::size_t at = FindCall(text, call);
    if (at == u16string_view::npos) continue;
    const std::size_t comma = text.find(u',', at + call.size());
    if (comma == u16string_view::npos) continue;
    const u16string_view first = text.substr(at + call.size(), comma - at - call.size());
    if (first.find_first_of(u"()") != u16string_view::npos) continue;
    std::optional<Literal> lit = ReadLiteral(Lang::kCsharp, text, SkipSpaces(text, comma + 1));
    if (!lit) continue;
    PastedPattern out = Make("C#", "dotnet", std::move(lit->value));
    ReadOptions(RemainingArgs(text, lit->end), "RegexOptions", kDotnetOptions, out);
    return out;
  }
  // 8. Go
  static constexpr std::string_view kGoCalls[] = {"regexp.MustCompile(", "regexp.Compile(", "regexp.MatchString(",
                                                  "regexp.MustCompilePOSIX("};
  // Go and Rust patterns get no options here.
  if (auto found = CallWithLiteral(text, kGoCalls, Lang::kGo, "Go", "go", &args_at)) return found;
  // 9. Rust
  static constexpr std::string_view kRustCalls[] = {"Regex::new("};
  if (auto found = CallWithLiteral(text, kRustCalls, Lang::kRust, "Rust", "rust", &args_at)) return found;
  // 10. JavaScript's RegExp(
  static constexpr std::string_view kJsCalls[] = {"RegExp("};
  // Flags are taken from a second argument only when it is a quoted run of lowercase letters:
  // RegExp("a", "gi") gives flags gi.
  if (auto found = CallWithLiteral(text, kJsCalls, Lang::kJavascript, "JavaScript", "javascript", &args_at)) {
    const u16string_view args = RemainingArgs(text, args_at);
    std::size_t p = SkipSpaces(args, 0);
    if (p < args.size() && args[p] == u',') {
      p = SkipSpaces(args, p + 1);
      if (p < args.size() && (args[p] == u'\'' || args[p] == u'"' || args[p] == u'`')) {
        const char16_t quote = args[p];
        std::size_t e = p + 1;
        while (e < args.size() && args[e] >= u'a' && args[e] <= u'z') ++e;
        if (e < args.size() && args[e] == quote) found->flags = Utf16ToUtf8(args.substr(p + 1, e - p - 1));
      }
    }
    return found;
  }
  // 11. Perl: qr, =~ m, !~ m
  for (std::string_view op : {std::string_view("qr"), std::string_view("=~ m"), std::string_view("!~ m")}) {
    // qr must not follow a word character. The rest of the line, with trailing ; , ) and spaces
    // removed, must be a delimited pattern: my $r = qr/a+/i; gives a+ with flag i.
    for (std::size_t at = Find(text, op); at != u16string_view::npos; at = Find(text, op, at + 1)) {
      if (op == "qr" && at > 0 && IsWord(text[at - 1])) continue;
      std::size_t start = at + op.size();
      if (op != "qr" || true) {
        // "=~ m/…/": the delimiter follows directly.
      }
      std::size_t line_end = text.find(u'\n', start);
      u16string_view rest = text.substr(start, line_end == u16string_view::npos ? u16string_view::npos : line_end - start);
      while (!rest.empty() && (rest.back() == u';' || rest.back() == u',' || rest.back() == u')' || IsSpace(rest.back()))) {
        rest.remove_suffix(1);
      }
      auto parts = Delimited(rest);
      if (!parts) continue;
      PastedPattern out = Make("Perl", "pcre2", parts->first);
      // g, c and o set no flag, so they are dropped without being reported.
      Modifiers(parts->second, "imsxn", "gco", out);
      return out;
    }
  }
  return std::nullopt;
}

// 12. A JavaScript regex literal.
std::optional<PastedPattern> RecogniseRegexLiteral(u16string_view text) {
  // Each / is a possible opener. It counts only after nothing, after one of the listed operator or
  // bracket characters, or after the word return (spaces skipped); this is what separates a regex
  // from a division.
  for (std::size_t at = text.find(u'/'); at != u16string_view::npos; at = text.find(u'/', at + 1)) {
    // What comes before: nothing, or an operator or `return`.
    std::size_t b = at;
    while (b > 0 && IsSpace(text[b - 1])) --b;
    bool before_ok = b == 0;
    if (!before_ok) {
      const char16_t c = text[b - 1];
      before_ok = u16string_view(u"=(,:;!&|?{}[]").find(c) != u16string_view::npos ||
                  (b >= 6 && At(text, b - 6, "return") && (b == 6 || !IsWord(text[b - 7])));
    }
    // A / directly followed by / or * starts a comment, not a regex.
    if (!before_ok || at + 1 >= text.size() || text[at + 1] == u'/' || text[at + 1] == u'*') continue;
    std::size_t p = at + 1;
    bool in_class = false;
    while (p < text.size() && text[p] != u'\n') {
      const char16_t c = text[p];
      // An escape skips the next character, so \/ doesn't end the pattern and \] doesn't close a
      // class.
      if (c == u'\\') {
        p += 2;
        continue;
      }
      // Inside [...] a / doesn't end the pattern.
      if (c == u'[') in_class = true;
      else if (c == u']') in_class = false;
      else if (c == u'/' && !in_class) break;
      ++p;
    }
    // The closing / must be on the same line, and an empty body is rejected.
    if (p >= text.size() || text[p] != u'/' || p == at + 1) continue;
    std::size_t f = p + 1;
    while (f < text.size() && IsWord(text[f])) ++f;
    const u16string_view flags = text.substr(p + 1, f - p - 1);
    // A word character after the closing slash that isn't one of these flag letters rejects the
    // candidate.
    if (flags.find_first_not_of(u"dgimsuvy") != u16string_view::npos) continue;
    u16string_view after = text.substr(f);
    while (!after.empty() && IsSpace(after.front())) after.remove_prefix(1);
    const bool something_before = b > 0;
    // A literal at the very start must be the whole piece, optionally followed by ;, so /a+/g is
    // taken and /a/ b is not. With something before it, const r = /a\/b/gi; gives a\/b with flags
    // gi, the body keeping its escapes.
    if (!something_before && !(after.empty() || after == u";")) continue;
    PastedPattern out = Make("JavaScript", "javascript", u16string(text.substr(at + 1, p - at - 1)));
    out.flags = Utf16ToUtf8(flags);
    return out;
  }
  return std::nullopt;
}

// 13. A declaration whose value is a single literal ending the line.
std::optional<PastedPattern> RecogniseDeclaration(u16string_view line) {
  // The declaration forms are tried in the order PHP, C#, Java, Kotlin, Rust, JavaScript, Go,
  // Python, and each keeps the variable name so that later uses can be found. ident_at sets end
  // past a run of word characters or $ and reports whether the run was non-empty.
  auto ident_at = [&](std::size_t p, std::size_t& end) {
    end = p;
    while (end < line.size() && (IsWord(line[end]) || line[end] == u'$')) ++end;
    return end > p;
  };
  // The value's literal must end the line, save `;` and a comment.
  auto ends_line = [&](std::size_t end) {
    // Only spaces, one ;, and a // or # comment may follow the literal: "x"; // note still ends
    // the line.
    u16string_view rest = line.substr(end);
    while (!rest.empty() && IsSpace(rest.front())) rest.remove_prefix(1);
    if (!rest.empty() && rest.front() == u';') rest.remove_prefix(1);
    while (!rest.empty() && IsSpace(rest.front())) rest.remove_prefix(1);
    return rest.empty() || rest.starts_with(u"//") || rest.starts_with(u"#");
  };
  // Skips modifier words in any order and number, each one followed by a space: private static
  // final String leaves p at String.
  auto skip_words = [&](std::size_t p, std::initializer_list<std::string_view> words) {
    for (bool again = true; again;) {
      again = false;
      for (std::string_view w : words) {
        if (At(line, p, w) && p + w.size() < line.size() && line[p + w.size()] == u' ') {
          p = SkipSpaces(line, p + w.size());
          again = true;
        }
      }
    }
    return p;
  };
  auto value = [&](std::size_t p, Lang lang, std::string_view language, std::string_view flavor, u16string name)
      -> std::optional<PastedPattern> {
    // The literal is read with the language's own rules and must end the line.
    p = SkipSpaces(line, p);
    std::optional<Literal> lit = ReadLiteral(lang, line, p);
    if (!lit || !ends_line(lit->end)) return std::nullopt;
    PastedPattern out = Make(language, flavor, std::move(lit->value));
    out.name = std::move(name);
    return out;
  };
  std::size_t end = 0;
  // PHP: $name = '/…/i';
  if (!line.empty() && line[0] == u'$' && ident_at(1, end)) {
    // A line starting with $ is tried only as PHP. When it isn't a PHP assignment of a delimited
    // pattern, no other form is tried. The name excludes the $.
    const std::size_t eq = SkipSpaces(line, end);
    if (eq < line.size() && line[eq] == u'=') {
      if (auto found = value(eq + 1, Lang::kPhp, "PHP", "pcre2", u16string(line.substr(1, end - 1)))) {
        auto parts = Delimited(found->pattern);
        if (!parts) return std::nullopt;
        found->pattern = parts->first;
        Modifiers(parts->second, "imsxnUJu", "", *found);
        return found;
      }
    }
    return std::nullopt;
  }
  // C#: string name = …; var name = @"…";
  std::size_t p = skip_words(0, {"public", "private", "protected", "internal", "static", "readonly", "const"});
  // var is accepted only with a verbatim @" value, which leaves var name = '...' to the JavaScript
  // check below; string accepts any C# literal.
  if (At(line, p, "string ") || At(line, p, "var ")) {
    const bool var = At(line, p, "var ");
    const std::size_t n = SkipSpaces(line, p + (var ? 4 : 7));
    if (ident_at(n, end)) {
      const std::size_t eq = SkipSpaces(line, end);
      if (eq < line.size() && line[eq] == u'=' && (!var || At(line, SkipSpaces(line, eq + 1), "@\""))) {
        return value(eq + 1, Lang::kCsharp, "C#", "dotnet", u16string(line.substr(n, end - n)));
      }
    }
  }
  // Java: String name = "…";
  p = skip_words(0, {"public", "private", "protected", "static", "final"});
  if (At(line, p, "String ")) {
    const std::size_t n = SkipSpaces(line, p + 7);
    if (ident_at(n, end)) {
      const std::size_t eq = SkipSpaces(line, end);
      if (eq < line.size() && line[eq] == u'=') return value(eq + 1, Lang::kJava, "Java", "java", u16string(line.substr(n, end - n)));
    }
  }
  // Kotlin: val name = "…" or val name: String = "…"
  p = skip_words(0, {"private", "internal", "const"});
  // An optional : String type may sit between the name and =.
  if (At(line, p, "val ")) {
    const std::size_t n = SkipSpaces(line, p + 4);
    if (ident_at(n, end)) {
      std::size_t eq = SkipSpaces(line, end);
      if (At(line, eq, ": String")) eq = SkipSpaces(line, eq + 8);
      if (eq < line.size() && line[eq] == u'=') return value(eq + 1, Lang::kKotlin, "Kotlin", "java", u16string(line.substr(n, end - n)));
    }
  }
  // Rust: let [mut] name[: &str | &'static str] = r"…";
  if (At(line, 0, "let ")) {
    // An optional mut and a &str or &'static str type are skipped, and only a value starting with
    // r is taken.
    std::size_t n = SkipSpaces(line, 4);
    if (At(line, n, "mut ")) n = SkipSpaces(line, n + 4);
    if (ident_at(n, end)) {
      std::size_t eq = SkipSpaces(line, end);
      if (At(line, eq, ": &'static str")) eq = SkipSpaces(line, eq + 14);
      else if (At(line, eq, ": &str")) eq = SkipSpaces(line, eq + 6);
      const std::size_t v = SkipSpaces(line, eq + 1);
      if (eq < line.size() && line[eq] == u'=' && v < line.size() && line[v] == u'r') {
        return value(eq + 1, Lang::kRust, "Rust", "rust", u16string(line.substr(n, end - n)));
      }
    }
  }
  // JavaScript: [export] const|let|var name[: string] = '…'
  p = At(line, 0, "export ") ? SkipSpaces(line, 7) : 0;
  // The first keyword that matches with a literal value wins; an optional : string type is
  // skipped.
  for (std::string_view kw : {"const ", "let ", "var "}) {
    if (!At(line, p, kw)) continue;
    const std::size_t n = SkipSpaces(line, p + kw.size());
    if (!ident_at(n, end)) continue;
    std::size_t eq = SkipSpaces(line, end);
    if (At(line, eq, ": string")) eq = SkipSpaces(line, eq + 8);
    if (eq < line.size() && line[eq] == u'=') {
      if (auto found = value(eq + 1, Lang::kJavascript, "JavaScript", "javascript", u16string(line.substr(n, end - n)))) return found;
    }
  }
  // Go: name := `…`
  if (ident_at(0, end)) {
    // A bare identifier followed by := is read as Go. Followed by = (but not ==) and then a quote,
    // optionally after one of r, R, u or U, it is read as Python.
    const std::size_t op = SkipSpaces(line, end);
    if (At(line, op, ":=")) return value(op + 2, Lang::kGo, "Go", "go", u16string(line.substr(0, end)));
    // Python: name = r'…'
    if (op < line.size() && line[op] == u'=' && !At(line, op, "==")) {
      const std::size_t v = SkipSpaces(line, op + 1);
      std::size_t q = v;
      if (q < line.size() && u16string_view(u"rRuU").find(line[q]) != u16string_view::npos) ++q;
      if (q < line.size() && (line[q] == u'\'' || line[q] == u'"')) {
        return value(op + 1, Lang::kPython, "Python", "python", u16string(line.substr(0, end)));
      }
    }
  }
  return std::nullopt;
}

// Calls come first, then a JavaScript regex literal, then a declaration.
std::optional<PastedPattern> Recognise(u16string_view piece) {
  if (auto found = RecogniseCall(piece)) return found;
  if (auto found = RecogniseRegexLiteral(piece)) return found;
  return RecogniseDeclaration(piece);
}

u16string_view Trim(u16string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

// Returns true when any regex API call appears. A prefixed call needs no word character before the
// prefix and at least one word character between it and (: re.compile( counts, while pre.x( and
// re.( don't.
bool UsesRegexInterface(u16string_view text) {
  for (std::string_view mark : {"Regex", "Pattern.compile(", "Pattern.matches(", "RegExp(", ".toRegex(", ".matches(",
                                ".replaceAll(", ".replaceFirst(", ".split("}) {
    if (Find(text, mark) != u16string_view::npos) return true;
  }
  for (std::string_view prefix : {"re.", "regexp.", "preg_"}) {
    for (std::size_t at = Find(text, prefix); at != u16string_view::npos; at = Find(text, prefix, at + 1)) {
      if (at > 0 && IsWord(text[at - 1])) continue;
      std::size_t p = at + prefix.size();
      while (p < text.size() && IsWord(text[p])) ++p;
      if (p < text.size() && text[p] == u'(' && p > at + prefix.size()) return true;
    }
  }
  return false;
}

// Calls that take the variable `name`: where it is used, and the options there.
bool UsedByInterface(u16string_view text, const u16string& name, PastedPattern& pattern) {
  // Each call form is checked with the name right after its opening parenthesis, and the name must
  // not be followed by a word character, so Regex(pat2 isn't a use of pat. Options found after the
  // name are merged into pattern. For Regex( these are Kotlin's options when the flavor is java
  // and .NET's otherwise.
  const std::string n = Utf16ToUtf8(name);
  bool used = false;
  auto uses = [&](const std::string& call, std::string_view prefix, std::span<const OptionName> options) {
    const u16string needle = Utf8ToUtf16(call);
    for (std::size_t at = text.find(needle); at != u16string_view::npos; at = text.find(needle, at + 1)) {
      const std::size_t after = at + needle.size();
      if (after < text.size() && IsWord(text[after])) continue;
      used = true;
      if (!prefix.empty()) ReadOptions(RemainingArgs(text, after), prefix, options, pattern);
    }
  };
  uses("new Regex(" + n, "RegexOptions", kDotnetOptions);
  uses("Regex(" + n, pattern.flavor == "java" ? "RegexOption" : "RegexOptions",
       pattern.flavor == "java" ? std::span<const OptionName>(kKotlinOptions) : std::span<const OptionName>(kDotnetOptions));
  uses("Regex::new(" + n, "", {});
  uses("Regex::new(&" + n, "", {});
  uses("Pattern.compile(" + n, "Pattern", kJavaOptions);
  uses("Pattern.matches(" + n, "", {});
  uses("RegExp(" + n, "", {});
  uses("$" + n + ")", "", {});
  uses(n + ".toRegex(", "", {});
  for (std::string_view method : {".matches(", ".replaceAll(", ".replaceFirst(", ".split("}) uses(std::string(method) + n, "", {});
  for (std::string_view prefix : {"re.", "regexp.", "preg_"}) {
    const u16string p16 = AsciiToUtf16(prefix);
    for (std::size_t at = text.find(p16); at != u16string_view::npos; at = text.find(p16, at + 1)) {
      std::size_t p = at + p16.size();
      while (p < text.size() && IsWord(text[p])) ++p;
      if (p >= text.size() || text[p] != u'(') continue;
      std::size_t arg = SkipSpaces(text, p + 1);
      // For preg_ calls a $ before the name is skipped, since PHP variables carry one.
      if (prefix == "preg_" && arg < text.size() && text[arg] == u'$') ++arg;
      if (text.substr(arg, name.size()) != name) continue;
      const std::size_t after = arg + name.size();
      if (after < text.size() && IsWord(text[after])) continue;
      used = true;
      // Of these prefixes, only re. calls have their options read.
      if (prefix == "re.") ReadOptions(RemainingArgs(text, after), "re", kPythonOptions, pattern);
    }
  }
  // C#: Regex.Method(input, name, …)
  for (std::size_t at = Find(text, "Regex."); at != u16string_view::npos; at = Find(text, "Regex.", at + 1)) {
    // For a Regex.Method call the name must be the argument after the first comma:
    // Regex.IsMatch(input, pat, RegexOptions.IgnoreCase) marks pat as used and adds i.
    const std::size_t open = text.find(u'(', at);
    const std::size_t comma = open == u16string_view::npos ? open : text.find(u',', open);
    if (comma == u16string_view::npos) continue;
    const std::size_t arg = SkipSpaces(text, comma + 1);
    if (text.substr(arg, name.size()) != name || (arg + name.size() < text.size() && IsWord(text[arg + name.size()]))) continue;
    used = true;
    ReadOptions(RemainingArgs(text, arg + name.size()), "RegexOptions", kDotnetOptions, pattern);
  }
  return used;
}

}  // namespace

std::vector<PastedPattern> FindPastedPatterns(u16string_view text) {
  std::vector<u16string_view> lines;
  // Lines are split at each \r or \n. start may equal the size, so a final empty segment is still
  // visited, and \r\n yields an empty segment that is dropped.
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find_first_of(u"\r\n", start);
    if (end == u16string_view::npos) end = text.size();
    const u16string_view line = Trim(text.substr(start, end - start));
    // Comment-like lines, including # lines and -- lines, never reach the recognisers.
    const bool comment = line.starts_with(u"//") || line.starts_with(u"#") || line.starts_with(u"/*") ||
                         line.starts_with(u"*") || line.starts_with(u"--");
    if (!line.empty() && !comment) lines.push_back(line);
    start = end + 1;
  }
  std::vector<PastedPattern> found;
  // With several lines, each is recognised on its own. A single line, or several lines that yield
  // nothing, fall back to one attempt on the whole trimmed text, which is how a call spread over
  // lines is found.
  if (lines.size() > 1) {
    for (u16string_view line : lines) {
      if (auto one = Recognise(line)) found.push_back(std::move(*one));
    }
  }
  if (found.empty()) {
    if (auto one = Recognise(Trim(text))) found.push_back(std::move(*one));
  }
  // Worked example: pat = r'\d+' followed by re.search(pat, s, re.I). The first line is a Python
  // declaration named pat and the second line yields nothing. Because the text uses re.search(,
  // the declaration is kept only since UsedByInterface finds pat there, which also adds flag i.
  const bool interface = UsesRegexInterface(text);
  std::vector<PastedPattern> kept;
  for (PastedPattern& pattern : found) {
    if (pattern.name) {
      const bool used = UsedByInterface(text, *pattern.name, pattern);
      // A named pattern is dropped only when the text uses some regex API but never with this
      // name. With no API call in the text it is kept.
      if (interface && !used) continue;
    }
    // Patterns with the same body and flags are kept once, the first one found.
    const bool duplicate = std::any_of(kept.begin(), kept.end(), [&](const PastedPattern& k) {
      return k.pattern == pattern.pattern && k.flags == pattern.flags;
    });
    if (!duplicate) kept.push_back(std::move(pattern));
  }
  return kept;
}

Result<json::Value> FindPastedPatternsFn(const json::Value& request) {
  // An error from reading the text argument is returned unchanged.
  Result<u16string_view> text = request::StringArgument(request, "findPastedPatterns", u"text");
  if (!text.ok()) return text.error();
  json::Array out;
  // Each pattern becomes an object with language, flavor, pattern, flags and ignored option names.
  // The name field appears only for patterns found in declarations.
  for (const PastedPattern& p : FindPastedPatterns(text.value())) {
    json::Value item = json::Object();
    item.Set(u"language", Utf8ToUtf16(p.language));
    item.Set(u"flavor", AsciiToUtf16(p.flavor));
    item.Set(u"pattern", p.pattern);
    item.Set(u"flags", AsciiToUtf16(p.flags));
    json::Array ignored;
    for (const std::string& name : p.ignored) ignored.push_back(json::Value(Utf8ToUtf16(name)));
    item.Set(u"ignored", std::move(ignored));
    if (p.name) item.Set(u"name", *p.name);
    out.push_back(std::move(item));
  }
  return json::Value(std::move(out));
}

}  // namespace qx::code
