// The languages the code generator writes for, and which flavor each uses.
//
//   const CodeLanguage* python = FindLanguage("python");
//   std::vector<const CodeLanguage*> menu = LanguagesForFlavor(Flavor::kDotnet);
//   // C#, F#, Visual Basic, PowerShell, then every other language.

#ifndef QX_ANALYSIS_CODE_LANGUAGES_H_
#define QX_ANALYSIS_CODE_LANGUAGES_H_

#include <span>
#include <string_view>
#include <vector>

#include "engines/catalogue/catalogue.h"

namespace qx::code {

enum class Language : unsigned char {
  kJavascript,
  kTypescript,
  kDart,
  kPython,
  kPhp,
  kPerl,
  kRuby,
  kJava,
  kKotlin,
  kCsharp,
  kFsharp,
  kVb,
  kPowershell,
  kGo,
  kRust,
  kSwift,
  kCpp,
  kC,
  kShell,
  kLua,
  kVim,
  kElisp,
  kVba,
  kVbscript,
};

struct CodeLanguage {
  Language language;
  std::string_view id;
  std::string_view label;
  catalogue::Flavor flavor;  // the flavor its code is written in
};

// The 24 languages in their fixed order.
[[nodiscard]] std::span<const CodeLanguage> Languages();
[[nodiscard]] const CodeLanguage& Info(Language language);
// The language with this id, or nullptr.
[[nodiscard]] const CodeLanguage* FindLanguage(std::string_view id);

// True when the language's usual regex engine is `flavor`'s (every cpp-
// grammar runs C++'s, both POSIX flavors run C's and the shell's). A Pomsky
// flavor counts as its target.
[[nodiscard]] bool RunsFlavor(Language language, catalogue::Flavor flavor);

// The languages running `flavor` first, then all the others, each group in
// table order.
[[nodiscard]] std::vector<const CodeLanguage*> LanguagesForFlavor(catalogue::Flavor flavor);

}  // namespace qx::code

#endif  // QX_ANALYSIS_CODE_LANGUAGES_H_
