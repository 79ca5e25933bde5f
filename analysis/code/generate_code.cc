// The generator's steps: convert when the language runs another engine, read
// the result, map the groups, fill the language's template, join the lines.

#include "analysis/code/generate_code.h"

#include <algorithm>
#include <utility>

#include "analysis/tree/parse_pattern.h"
#include "base/utf16.h"

namespace qx::code {

namespace {

using catalogue::Flavor;
using tree::GroupKind;
using tree::NodeType;
using tree::PatternNode;

// Turns a pattern into code for one language. GenerateCode picks the flavor that language runs and
// converts the pattern, flags and replacement when that flavor differs from the input's. It parses
// both the original and the result, and MapGroups pairs each source group with its number and name
// in the written code. Templates receive all this through a SnippetInput whose notes pointer
// writes into the result. The imports, PHP's opening and the body are then joined into one text.
// The Swift note below is removed from the conversion notes when Swift gets the source
// replacement's pieces.
constexpr std::string_view kSwiftNoGroupsNote =
    "Swift’s replacing(_:with:) puts its text in as it is: no groups or the match (the Code tab "
    "writes a closure for those)";

// Groups in the order their openings appear: a preorder walk with a stack.
std::vector<const PatternNode*> GroupsInOrder(const PatternNode& root, bool posix_numbering) {
  std::vector<const PatternNode*> out;
  std::vector<const PatternNode*> stack{&root};
  while (!stack.empty()) {
    const PatternNode* node = stack.back();
    stack.pop_back();
    if (node->type == NodeType::kGroup) {
      const GroupKind kind = node->group_kind;
      // Capture, named and balancing groups always count. With posix_numbering, non-capturing and
      // modifier groups count too, so each of their parentheses takes a position in the walk.
      const bool capturing = kind == GroupKind::kCapture || kind == GroupKind::kNamed ||
                             kind == GroupKind::kBalancing;
      const bool numbered_in_posix = kind == GroupKind::kNoncapture || kind == GroupKind::kModifiers;
      if (capturing || (posix_numbering && numbered_in_posix)) out.push_back(node);
    }
    // Children are pushed last-to-first so the first child is popped next: for root children A and
    // B, with C inside A, the order is A, C, B.
    for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) stack.push_back(&*it);
  }
  return out;
}

// A node matches the entry by number when it has one. A name match applies only to a node without
// a number, and only when both sides carry the same name.
bool SameGroup(const PatternNode& node, const tree::GroupEntry& group) {
  if (node.number && *node.number == group.number) return true;
  return group.name && node.name && *node.name == *group.name && !node.number;
}

// Lines are joined with \n between them and none at the end, and an empty list gives an empty
// string.
std::string JoinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) out += '\n';
    out += lines[i];
  }
  return out;
}

// Only Go is reshaped. One path becomes a single import line, and several become an import ( ... )
// block with each quoted path on a tab-indented line. Other languages get their lines back as they
// came.
std::vector<std::string> ImportLines(Language language, const std::vector<std::string>& imports) {
  if (language != Language::kGo || imports.empty()) return imports;
  if (imports.size() == 1) return {"import \"" + imports[0] + "\""};
  std::vector<std::string> lines{"import ("};
  for (const std::string& path : imports) lines.push_back("\t\"" + path + "\"");
  lines.push_back(")");
  return lines;
}

// Decides whether a converted pattern gets a CodeCheck: false for JavaScript, TypeScript, Dart and
// Shell, true for every other language.
bool ChecksInWorkbench(Language language) {
  switch (language) {
    case Language::kJavascript:
    case Language::kTypescript:
    case Language::kDart:
    case Language::kShell: return false;
    default: return true;
  }
}

// A linear search keeps each note once and in first-seen order, so a repeated note adds nothing.
void AddDistinct(std::vector<std::string>& notes, std::string note) {
  if (std::find(notes.begin(), notes.end(), note) == notes.end()) notes.push_back(std::move(note));
}

}  // namespace

// With no notes list attached, the note is dropped.
void SnippetInput::Note(std::string text) const {
  if (notes != nullptr) AddDistinct(*notes, std::move(text));
}

// Exact, case-sensitive match against the four ids.
std::optional<Operation> OperationFromId(std::string_view id) {
  if (id == "test") return Operation::kTest;
  if (id == "find") return Operation::kFind;
  if (id == "replace") return Operation::kReplace;
  if (id == "tests") return Operation::kTests;
  return std::nullopt;
}

// Walks both trees in opening order and pairs the group at position k in the source with the one
// at k in the target. When only the target is POSIX, the source walk also counts non-capturing and
// modifier groups, and the number becomes k + 1 with the name dropped. A group not found in the
// walk, or past the end of the target walk, keeps its source number and name.
std::vector<CodeGroup> MapGroups(const tree::ParsedPattern& source, Flavor from,
                                 const tree::ParsedPattern& target, Flavor to) {
  const bool to_posix = catalogue::IsPosixFlavor(to) && !catalogue::IsPosixFlavor(from);
  const std::vector<const PatternNode*> source_walk = GroupsInOrder(source.root, to_posix);
  const std::vector<const PatternNode*> target_walk = GroupsInOrder(target.root, false);
  std::vector<CodeGroup> groups;
  for (const tree::GroupEntry& group : source.groups) {
    CodeGroup out;
    // The label comes from the source and is never remapped, so printed output keeps the name or
    // number the user wrote.
    out.label = group.name ? Utf16ToUtf8(*group.name) : std::to_string(group.number);
    out.number = group.number;
    if (group.name) out.name = Utf16ToUtf8(*group.name);
    // The k-th group met in the source is the k-th met in the target.
    std::optional<std::size_t> k;
    for (std::size_t i = 0; i < source_walk.size(); ++i) {
      if (SameGroup(*source_walk[i], group)) {
        k = i;
        break;
      }
    }
    if (k && to_posix) {
      // For PCRE (?:x)(?<n>a) written as POSIX, the walk is (?:x), n, so n has k = 1 and becomes
      // group 2 without a name.
      out.number = static_cast<std::int64_t>(*k) + 1;
      out.name.reset();
    } else if (k && *k < target_walk.size()) {
      const PatternNode& there = *target_walk[*k];
      // A target node without a number leaves the source number. A target node without a name
      // clears the name, so templates refer to that group by number.
      if (there.number) out.number = *there.number;
      if (there.name) out.name = Utf16ToUtf8(*there.name);
      else out.name.reset();
    }
    groups.push_back(std::move(out));
  }
  return groups;
}

// Converts only when the language doesn't run the source flavor; otherwise the input's pattern,
// effective flags and replacement pass through unchanged. Conversion notes go in first, before any
// that templates add through SnippetInput::Note.
GeneratedCode GenerateCode(Language language, Operation operation, const CodeInput& input) {
  GeneratedCode result;
  const Flavor source = catalogue::RunFlavor(input.flavor);
  const Flavor target = RunsFlavor(language, source) ? source : Info(language).flavor;

  convert::ConversionInput conversion_input;
  conversion_input.pattern = input.pattern;
  conversion_input.flags = input.flags;
  conversion_input.replacement = input.replacement;
  conversion_input.replacement_escapes = input.replacement_escapes;
  std::u16string pattern = input.pattern;
  std::string flags = catalogue::EffectiveFlags(source, input.flags);
  std::optional<std::u16string> replacement = input.replacement;
  bool escapes = input.replacement_escapes;
  if (target != source) {
    convert::Conversion converted = convert::ConvertPattern(conversion_input, source, target);
    for (const convert::ConversionNote& note : converted.notes) {
      AddDistinct(result.notes, Utf16ToUtf8(note.message));
    }
    pattern = std::move(converted.pattern);
    flags = std::move(converted.flags);
    replacement = std::move(converted.replacement);
    // A conversion that leaves replacement_escapes unset is read as no escapes.
    escapes = converted.replacement_escapes.value_or(false);
  }

  // The source is parsed from the unconverted input so MapGroups can compare the original group
  // tree with the converted one.
  const tree::ParsedPattern source_parsed =
      tree::ParsePattern(source, input.pattern, AsciiToUtf16(catalogue::EffectiveFlags(source, input.flags)));
  const tree::ParsedPattern parsed = tree::ParsePattern(target, pattern, AsciiToUtf16(flags));

  SnippetInput in;
  in.language = language;
  // Unit tests are built from the Test snippet, which WrapUnitTests then wraps.
  in.operation = operation == Operation::kTests ? Operation::kTest : operation;
  in.source_flavor = source;
  in.flavor = target;
  in.pattern16 = pattern;
  in.pattern = Utf16ToUtf8(pattern);
  in.flags = flags;
  if (replacement) {
    in.replacement16 = *replacement;
    in.replacement = Utf16ToUtf8(*replacement);
  }
  in.replacement_escapes = escapes;
  in.parsed = &parsed;
  in.groups = MapGroups(source_parsed, source, parsed, target);
  in.notes = &result.notes;
  // Global comes from the final flags, so a 'g' is kept or lost as the conversion leaves it.
  in.global = flags.find('g') != std::string::npos;
  // Swift from another flavor gets the replacement read in the source flavor from the original
  // input, not the converted one. The conversion's note about replacing(_:with:) is then taken out
  // of the notes gathered so far.
  if (language == Language::kSwift && source != Flavor::kSwift) {
    in.swift_replacement = convert::ReadTemplatePieces(input.replacement.value_or(u""), input.replacement_escapes,
                                                       input.pattern, catalogue::EffectiveFlags(source, input.flags),
                                                       source);
    std::erase(result.notes, std::string(kSwiftNoGroupsNote));
  }
  for (const std::u16string& s : input.should_match) in.should_match.push_back(Utf16ToUtf8(s));
  for (const std::u16string& s : input.should_not_match) in.should_not_match.push_back(Utf16ToUtf8(s));

  Snippet snippet = LanguageSnippet(in);
  if (operation == Operation::kTests) {
    // The wrapper is the whole file: its own imports, the Test code inside.
    result.body = WrapUnitTests(in, snippet);
  } else {
    result.imports = std::move(snippet.imports);
    result.body = std::move(snippet.body);
  }

  std::vector<std::string> lines;
  // PHP code opens with <?php and a blank line, except for unit tests.
  if (language == Language::kPhp && operation != Operation::kTests) {
    lines.push_back("<?php");
    lines.emplace_back();
  }
  for (std::string& line : ImportLines(language, result.imports)) lines.push_back(std::move(line));
  // A blank line separates imports from the body only when there are imports.
  if (!result.imports.empty()) lines.emplace_back();
  lines.insert(lines.end(), result.body.begin(), result.body.end());
  result.code = JoinLines(lines);

  // The check carries the converted pattern and flags, so it is set only when a conversion
  // happened and the workbench checks that language.
  if (target != source && ChecksInWorkbench(language)) {
    result.check = CodeCheck{target, pattern, flags};
  }
  return result;
}

}  // namespace qx::code
