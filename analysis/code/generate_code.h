// The code generator: ready-to-paste code that uses a pattern, in one of the
// languages of languages.h.
//
//   CodeInput input{.flavor = Flavor::kJavascript, .pattern = u"(?<y>\\d+)", .flags = "g"};
//   GeneratedCode code = GenerateCode(Language::kPython, Operation::kFind, input);
//   // code.code holds `pattern = re.compile(r'(?P<y>\d+)')` and a loop that
//   // prints match.group('y'); code.notes what the conversion may change.
//
// When the language doesn't run the input's flavor, the pattern, flags and
// replacement are first converted to the language's flavor (conversion.h) and
// the conversion's notes come first. Generation never fails: what can't be
// carried over is said in a note.

#ifndef QX_ANALYSIS_CODE_GENERATE_CODE_H_
#define QX_ANALYSIS_CODE_GENERATE_CODE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/code/languages.h"
#include "analysis/convert/conversion.h"
#include "analysis/tree/pattern_node.h"
#include "engines/catalogue/catalogue.h"

namespace qx::code {

enum class Operation : unsigned char {
  kTest,     // does the text match
  kFind,     // every match and its groups
  kReplace,  // the replacement applied
  kTests,    // the Tests tab's strings as unit tests
};

// "test", "find", "replace", "tests"; nullopt for any other text.
[[nodiscard]] std::optional<Operation> OperationFromId(std::string_view id);

struct CodeInput {
  catalogue::Flavor flavor = catalogue::Flavor::kJavascript;  // a Pomsky flavor means its target
  std::u16string pattern;  // for a Pomsky flavor, the compiled regex
  std::string flags;
  std::optional<std::u16string> replacement;
  bool replacement_escapes = false;
  std::vector<std::u16string> should_match;      // for kTests
  std::vector<std::u16string> should_not_match;  // for kTests
};

// The converted pattern, to be run in the language's engine and compared.
struct CodeCheck {
  catalogue::Flavor flavor;
  std::u16string source;
  std::string flags;
};

struct GeneratedCode {
  std::vector<std::string> imports;  // UTF-8 lines
  std::vector<std::string> body;
  std::string code;                // the text shown, lines joined by \n
  std::vector<std::string> notes;  // distinct, conversion notes first
  std::optional<CodeCheck> check;  // set when converted and the workbench runs the target
};

// One group of the source pattern as the written code names it.
struct CodeGroup {
  std::string label;  // its name, or its number as text
  std::int64_t number = 0;            // its number in the code's flavor
  std::optional<std::string> name;  // its name there, when it has one
};

// What a template receives.
struct SnippetInput {
  Language language;
  Operation operation;
  catalogue::Flavor source_flavor;
  catalogue::Flavor flavor;  // the code's flavor
  std::string pattern;       // in `flavor`, UTF-8
  std::u16string pattern16;
  std::string flags;
  std::optional<std::string> replacement;
  std::optional<std::u16string> replacement16;
  bool replacement_escapes = false;
  const tree::ParsedPattern* parsed = nullptr;
  std::vector<CodeGroup> groups;
  std::vector<std::string>* notes = nullptr;
  bool global = false;
  // Swift from another flavor: the source replacement's pieces.
  std::optional<std::vector<convert::TemplatePiece>> swift_replacement;
  std::vector<std::string> should_match;
  std::vector<std::string> should_not_match;

  [[nodiscard]] bool Has(char flag) const { return flags.find(flag) != std::string::npos; }
  void Note(std::string text) const;
};

struct Snippet {
  std::vector<std::string> imports;
  std::vector<std::string> body;
};

[[nodiscard]] GeneratedCode GenerateCode(Language language, Operation operation, const CodeInput& input);

// The group list: each group of `source` (read in `from`) in its group order,
// with its number and name in `target` (read in `to`).
[[nodiscard]] std::vector<CodeGroup> MapGroups(const tree::ParsedPattern& source, catalogue::Flavor from,
                                               const tree::ParsedPattern& target, catalogue::Flavor to);

// The templates (code_templates*.cc): the Test, Find all or Replace code of
// the language.
[[nodiscard]] Snippet LanguageSnippet(const SnippetInput& in);
// The Test code wrapped as unit tests with the input's strings.
[[nodiscard]] std::vector<std::string> WrapUnitTests(const SnippetInput& in, const Snippet& test);

}  // namespace qx::code

#endif  // QX_ANALYSIS_CODE_GENERATE_CODE_H_
