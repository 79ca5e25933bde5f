/*
 * Holds the table of code languages, each with its id, display name and own flavor, and answers
 * lookups over it. Info indexes the table by the Language value and FindLanguage searches it by
 * id. RunsFlavor decides which languages run a flavor, and LanguagesForFlavor uses that to put
 * those languages first.
 */
#include "analysis/code/languages.h"

#include <array>

namespace qx::code {

namespace {

using catalogue::Flavor;

// Info reads an entry by the enum's value, so entries must stay in the Language enum's order; the
// same order sets the order of LanguagesForFlavor's lists.
constexpr std::array<CodeLanguage, 24> kLanguages = {{
    {Language::kJavascript, "javascript", "JavaScript", Flavor::kJavascript},
    {Language::kTypescript, "typescript", "TypeScript", Flavor::kJavascript},
    {Language::kDart, "dart", "Dart", Flavor::kJavascript},
    {Language::kPython, "python", "Python", Flavor::kPython},
    {Language::kPhp, "php", "PHP", Flavor::kPcre2},
    {Language::kPerl, "perl", "Perl", Flavor::kPerl},
    {Language::kRuby, "ruby", "Ruby", Flavor::kRuby},
    {Language::kJava, "java", "Java", Flavor::kJava},
    {Language::kKotlin, "kotlin", "Kotlin", Flavor::kJava},
    {Language::kCsharp, "csharp", "C#", Flavor::kDotnet},
    {Language::kFsharp, "fsharp", "F#", Flavor::kDotnet},
    {Language::kVb, "vb", "Visual Basic", Flavor::kDotnet},
    {Language::kPowershell, "powershell", "PowerShell", Flavor::kDotnet},
    {Language::kGo, "go", "Go", Flavor::kGo},
    {Language::kRust, "rust", "Rust", Flavor::kRust},
    {Language::kSwift, "swift", "Swift", Flavor::kSwift},
    {Language::kCpp, "cpp", "C++", Flavor::kCppEcmascript},
    {Language::kC, "c", "C (regcomp)", Flavor::kPosixEre},
    {Language::kShell, "shell", "Shell (grep, sed)", Flavor::kPosixEre},
    {Language::kLua, "lua", "Lua", Flavor::kLua},
    {Language::kVim, "vim", "Vim script", Flavor::kVim},
    {Language::kElisp, "elisp", "Emacs Lisp", Flavor::kEmacs},
    {Language::kVba, "vba", "VBA, VB6", Flavor::kVbscript},
    {Language::kVbscript, "vbscript", "VBScript", Flavor::kVbscript},
}};

}  // namespace

std::span<const CodeLanguage> Languages() { return kLanguages; }

const CodeLanguage& Info(Language language) { return kLanguages[static_cast<std::size_t>(language)]; }

// Linear search by exact id; nullptr for an unknown one.
const CodeLanguage* FindLanguage(std::string_view id) {
  for (const CodeLanguage& language : kLanguages) {
    if (language.id == id) return &language;
  }
  return nullptr;
}

// Flavors are compared after RunFlavor. Beyond its own flavor, C++ runs any C++ flavor, and C and
// Shell run any POSIX flavor, so for POSIX BRE both count as runners.
bool RunsFlavor(Language language, Flavor flavor) {
  flavor = catalogue::RunFlavor(flavor);
  const Flavor own = Info(language).flavor;
  if (own == flavor) return true;
  if (language == Language::kCpp) return catalogue::IsCppFlavor(flavor);
  if (language == Language::kC || language == Language::kShell) return catalogue::IsPosixFlavor(flavor);
  return false;
}

// Two passes give runners first, then the rest, each in table order, so every language appears
// exactly once.
std::vector<const CodeLanguage*> LanguagesForFlavor(Flavor flavor) {
  std::vector<const CodeLanguage*> list;
  for (const CodeLanguage& language : kLanguages) {
    if (RunsFlavor(language.language, flavor)) list.push_back(&language);
  }
  for (const CodeLanguage& language : kLanguages) {
    if (!RunsFlavor(language.language, flavor)) list.push_back(&language);
  }
  return list;
}

}  // namespace qx::code
