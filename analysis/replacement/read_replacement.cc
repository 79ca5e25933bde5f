/*
 * Routes a replacement template to the reader for the engine that runs it, after RunFlavor has
 * narrowed the flavor. Two readers live here for flavors that need the escapes switch handled
 * around their own syntax. One treats the template as plain text with optional escape tokens. The
 * other cuts the template at escapes and hands each stretch between them to ReadVbscript, shifting
 * offsets back into the whole template.
 */
#include "analysis/replacement/read_replacement.h"

#include "analysis/replacement/reader_support.h"
#include "base/utf16.h"
#include "engines/protocol/replacement_escapes.h"

namespace qx::replacement {
namespace {

using catalogue::Flavor;

// Swift's template is inserted as it is; with the switch on, its escapes are
// decoded first, each an escape token here.
std::vector<ReplacementToken> ReadLiteral(std::u16string_view t, bool escapes) {
  TokenList out(t);
  std::size_t i = 0;
  while (i < t.size()) {
    if (escapes && t[i] == u'\\') {
      // A backslash that starts no recognised escape falls through to Plain and is kept as
      // written; on success reading resumes at the escape's end.
      if (std::optional<protocol::ReplacementEscape> e = protocol::ReadReplacementEscape(t, i)) {
        out.Escape(e->start, e->end, std::move(e->value), Utf8ToUtf16(e->name));
        i = e->end;
        continue;
      }
    }
    // Each Plain call covers one code unit, yet adjacent ones come out as a single text token, as
    // the Swift test for “$1\n” without the switch shows.
    out.Plain(i, i + 1);
    ++i;
  }
  return out.Finish();
}

// VBScript reads what is left once the escapes are decoded: the escapes
// become tokens of their own, and each stretch between them is read alone.
std::vector<ReplacementToken> ReadVbscriptWithEscapes(std::u16string_view t, const Groups& groups) {
  std::vector<ReplacementToken> tokens;
  std::size_t from = 0;
  // ReadVbscript sees each stretch as its own string starting at 0, so its tokens are shifted by
  // `from`: for “\t$1\x24” with the switch, the stretch “$1” sits at units 2–4 and its group token
  // moves from 0–2 to 2–4.
  const auto read_stretch = [&](std::size_t end) {
    for (ReplacementToken token : ReadVbscript(t.substr(from, end - from), groups)) {
      token.start += static_cast<std::uint32_t>(from);
      token.end += static_cast<std::uint32_t>(from);
      // A text token directly after another text token extends it, so each run of text stays one
      // token.
      if (token.kind == TokenKind::kText && !tokens.empty() && tokens.back().kind == TokenKind::kText) {
        tokens.back().end = token.end;
        tokens.back().value += token.value;
      } else {
        tokens.push_back(std::move(token));
      }
    }
  };
  for (protocol::ReplacementEscape& e : protocol::ScanReplacementEscapes(t)) {
    read_stretch(e.start);
    ReplacementToken token;
    token.kind = TokenKind::kEscape;
    token.start = static_cast<std::uint32_t>(e.start);
    token.end = static_cast<std::uint32_t>(e.end);
    token.value = std::move(e.value);
    token.name = Utf8ToUtf16(e.name);
    tokens.push_back(std::move(token));
    from = e.end;
  }
  // Reads what follows the last escape, or the whole template when there is none.
  read_stretch(t.size());
  return tokens;
}

}  // namespace

std::vector<ReplacementToken> ReadReplacement(std::u16string_view template_text,
                                              const std::vector<tree::GroupEntry>& groups, bool escapes,
                                              Flavor flavor) {
  const std::u16string_view t = template_text;
  // RunFlavor answers the engine that runs the template, so a Pomsky flavor lands on its target's
  // case.
  switch (catalogue::RunFlavor(flavor)) {
    case Flavor::kJavascript:
      return ReadJavaScript(t, groups, escapes, /*std_regex=*/false);
    case Flavor::kCppEcmascript:
    case Flavor::kCppBasic:
    case Flavor::kCppExtended:
    case Flavor::kCppAwk:
    case Flavor::kCppGrep:
    case Flavor::kCppEgrep:
      // The std_regex flag selects libc++'s format: two-digit references, `$0` for the match, no
      // named references.
      return ReadJavaScript(t, groups, escapes, /*std_regex=*/true);
    case Flavor::kPcre2:
      return ReadPcre2(t, groups, escapes);
    case Flavor::kGo:
      return ReadGo(t, groups, escapes, /*rust=*/false);
    case Flavor::kRust:
      return ReadGo(t, groups, escapes, /*rust=*/true);
    case Flavor::kRe2:
      return ReadRe2(t, groups, escapes);
    case Flavor::kPython:
      return ReadPython(t, groups);
    case Flavor::kPosixEre:
    case Flavor::kPosixBre:
      return ReadSed(t, groups);
    case Flavor::kVim:
      return ReadVim(t, groups);
    case Flavor::kEmacs:
      return ReadEmacs(t, groups);
    case Flavor::kLua:
      return ReadLua(t, groups);
    case Flavor::kPerl:
      return ReadPerl(t, groups);
    case Flavor::kRuby:
      return ReadRuby(t, groups);
    case Flavor::kDotnet:
      return ReadDotnet(t, groups);
    case Flavor::kVbscript:
      return escapes ? ReadVbscriptWithEscapes(t, groups) : ReadVbscript(t, groups);
    case Flavor::kJava:
    case Flavor::kIcu:
      return ReadJava(t, groups);
    case Flavor::kSwift:
      return ReadLiteral(t, escapes);
    case Flavor::kPomskyPcre2:
    case Flavor::kPomskyJavascript:
    case Flavor::kPomskyJava:
    case Flavor::kPomskyDotnet:
    case Flavor::kPomskyPython:
    case Flavor::kPomskyRuby:
    case Flavor::kPomskyRust:
    case Flavor::kPomskyRe2:
      break;  // RunFlavor never answers a Pomsky flavor
  }
  // Reached only by the Pomsky cases: literal text with escapes off.
  return ReadLiteral(t, false);
}

}  // namespace qx::replacement
