/*
 * Test helpers for token lists. DumpTokens renders a list as one line of space-separated kind
 * names, each followed by its kind's fields. CoverageProblem checks that tokens tile a template.
 * Numbered builds unnamed groups. Every string goes through U8, which converts UTF-16 to UTF-8 and
 * writes each NUL as the two characters `\0`.
 */
#include "analysis/replacement/testing/token_dump.h"

#include "base/utf16.h"

namespace qx::replacement::testing {
namespace {

// A NUL would end the tables' C strings, so it is written \0.
std::string U8(std::u16string_view text) {
  std::string out = Utf16ToUtf8(text);
  // The next search starts two past a replacement, just beyond the inserted backslash and 0, so a
  // string of two NULs becomes `\0\0`.
  for (std::size_t at = out.find('\0'); at != std::string::npos; at = out.find('\0', at + 2)) {
    out.replace(at, 1, "\\0");
  }
  return out;
}

std::string Group(const ReplacementToken& token) {
  if (!token.group) return "?";
  // With no group the dump shows "?". A by-name reference to a named group shows <name>; otherwise
  // it shows the group number.
  if (token.by_name && token.group->name) return "<" + U8(*token.group->name) + ">";
  return std::to_string(token.group->number);
}

}  // namespace

std::string DumpTokens(const std::vector<ReplacementToken>& tokens) {
  std::string out;
  for (const ReplacementToken& token : tokens) {
    if (!out.empty()) out += ' ';
    out += U8(TokenKindName(token.kind));
    switch (token.kind) {
      case TokenKind::kText:
      case TokenKind::kEscaped:
        out += "\"" + U8(token.value) + "\"";
        break;
      case TokenKind::kEscape:
        out += "\"" + U8(token.value) + "\"(" + U8(token.name) + ")";
        break;
      case TokenKind::kGroup:
        out += ":" + Group(token);
        // A by-name reference whose group has no name is marked so it still differs from a
        // numbered one.
        if (token.by_name && token.group && !token.group->name) out += "(byName)";
        // Each other group of the same name is appended as +number, as in group:<x>+3+5.
        for (const tree::GroupEntry& other : token.others) out += "+" + std::to_string(other.number);
        break;
      case TokenKind::kMissing:
      case TokenKind::kUnknown:
      case TokenKind::kNumberedIgnored:
        out += ":" + U8(token.ref.value_or(u""));
        break;
      case TokenKind::kMissingName:
      case TokenKind::kVariable:
        out += ":" + U8(token.name);
        break;
      case TokenKind::kLiteralRef:
        out += ":" + U8(token.value) + "/" + U8(token.reason);
        break;
      case TokenKind::kCase:
        out += ":" + (token.mode ? U8(CaseModeName(*token.mode)) : U8(std::u16string(1, token.which)));
        break;
      case TokenKind::kConditional:
        // Gives the group number (or -1), then the set text (or "-" when absent), then the unset
        // text. For example, `${2:-no}` dumps as conditional:2?-:no.
        out += ":" + std::to_string(token.group ? token.group->number : -1) + "?" + (token.set ? U8(*token.set) : "-") + ":" + U8(token.unset);
        break;
      case TokenKind::kInvalid:
        if (token.message) out += ":" + U8(*token.message);
        if (token.ref) out += ":ref=" + U8(*token.ref);
        if (token.text) out += ":text=" + U8(*token.text);
        break;
      default:
        break;
    }
  }
  return out;
}

// Each token must start where the one before ended, beginning at 0, and must be non-empty. The
// last must end at the template's size, so an empty list passes only for an empty template.
std::string CoverageProblem(const std::vector<ReplacementToken>& tokens, std::u16string_view template_text) {
  std::uint32_t at = 0;
  for (const ReplacementToken& token : tokens) {
    if (token.start != at) return "a token starts at " + std::to_string(token.start) + ", not " + std::to_string(at);
    if (token.end <= token.start) return "an empty token at " + std::to_string(token.start);
    at = token.end;
  }
  if (at != template_text.size()) return "the tokens end at " + std::to_string(at);
  return "";
}

std::vector<tree::GroupEntry> Numbered(int n) {
  std::vector<tree::GroupEntry> groups;
  for (int k = 1; k <= n; ++k) groups.push_back({k, std::nullopt});
  return groups;
}

}  // namespace qx::replacement::testing
