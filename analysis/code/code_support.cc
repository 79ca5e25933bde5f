/*
 * Provides the helpers that the language templates share. They join lines, quote text as the
 * target language's literal, and read the replacement in raw, decoded or piece form. They also
 * match replacement pieces to the code's groups and send each language to its family's snippet
 * builder. A missing replacement reads as empty in every form: an empty string, or no pieces.
 */
#include "analysis/code/code_support.h"

#include "base/utf16.h"
#include "engines/protocol/replacement_escapes.h"

namespace qx::code {

// The separator goes only between parts. For example, {"a","b"} with " | " gives "a | b", one part
// comes back unchanged, and no parts give "".
std::string Join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += separator;
    out += parts[i];
  }
  return out;
}

std::string Lit(const SnippetInput& in, std::string_view text) {
  // The last argument is true only for C++ with the w flag, which is the case where Cpp emits a
  // std::wregex.
  return StringLiteral(in.language, text, in.language == Language::kCpp && in.Has('w'));
}

std::string Replacement(const SnippetInput& in) { return in.replacement.value_or(""); }

std::string DecodedReplacement(const SnippetInput& in) {
  if (!in.replacement16) return "";
  // With escapes off, the UTF-8 replacement is used as written. Otherwise the UTF-16 form is
  // decoded and converted back to UTF-8.
  if (!in.replacement_escapes) return *in.replacement;
  return Utf16ToUtf8(protocol::DecodeReplacementEscapes(*in.replacement16));
}

std::vector<convert::TemplatePiece> ReplacementPieces(const SnippetInput& in) {
  if (!in.replacement16) return {};
  return convert::ReadTemplatePieces(*in.replacement16, in.replacement_escapes, in.pattern16, in.flags,
                                     in.flavor);
}

// Only ASCII letters count. For example, "_a1" passes, "1a" fails on its first character, "a-b"
// fails on the dash, and "$x" passes only when dollar is true. An empty name fails.
bool IsIdentifier(std::string_view name, bool dollar) {
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                    (dollar && c == '$');
    if (!ok) return false;
  }
  return true;
}

const CodeGroup* PieceGroup(const SnippetInput& in, const convert::TemplatePiece& piece) {
  if (piece.kind != convert::TemplatePiece::Kind::kGroup) return nullptr;
  // A named piece is matched by name alone, and the number is consulted only for unnamed pieces.
  // With duplicate names or numbers, the first group in in.groups wins.
  if (piece.name) {
    const std::string name = Utf16ToUtf8(*piece.name);
    for (const CodeGroup& group : in.groups) {
      if (group.name == name) return &group;
    }
    return nullptr;
  }
  const std::int64_t number = piece.group;
  for (const CodeGroup& group : in.groups) {
    if (group.number == number) return &group;
  }
  return nullptr;
}

Snippet LanguageSnippet(const SnippetInput& in) {
  switch (in.language) {
    case Language::kJavascript:
    case Language::kTypescript:
    case Language::kDart:
    case Language::kPython:
    case Language::kPhp:
    case Language::kPerl:
    case Language::kRuby:
    case Language::kLua: return ScriptSnippet(in);
    case Language::kJava:
    case Language::kKotlin:
    case Language::kCsharp:
    case Language::kFsharp:
    case Language::kVb:
    case Language::kPowershell:
    case Language::kGo:
    case Language::kRust:
    case Language::kSwift: return TypedSnippet(in);
    case Language::kCpp:
    case Language::kC:
    case Language::kShell:
    case Language::kVim:
    case Language::kElisp:
    case Language::kVba:
    case Language::kVbscript: return NativeSnippet(in);
  }
  // Every enumerator returns inside the switch, so this is reached only for a value outside the
  // listed cases.
  return {};
}

}  // namespace qx::code
