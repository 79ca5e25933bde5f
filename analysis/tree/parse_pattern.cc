#include "analysis/tree/parse_pattern.h"

#include "analysis/readers/cpp_ecmascript.h"
#include "analysis/readers/family_reader.h"
#include "analysis/readers/posix_reader.h"
#include "analysis/readers/std_regex_reader.h"
#include "analysis/readers/vbscript_reader.h"
#include "base/utf16.h"

namespace qx::tree {
namespace {

using catalogue::Flavor;

// The tree of a flavor whose reader isn't written yet: the pattern as plain
// characters, one per code point, folded as any reader folds them. It claims
// nothing about the pattern's structure, and holds no error either.
ParsedPattern PlainText(std::u16string_view source) {
  ParsedPattern parsed;
  parsed.root = PatternNode(NodeType::kSequence, 0, static_cast<std::uint32_t>(source.size()));
  std::size_t i = 0;
  while (i < source.size()) {
    std::size_t units = 1;
    char32_t c = source[i];
    if (IsHighSurrogate(c) && i + 1 < source.size() && IsLowSurrogate(source[i + 1])) {
      c = 0x10000 + ((c - 0xD800) << 10) + (source[i + 1] - 0xDC00);
      units = 2;
    }
    parsed.root.children.push_back(MakeChar(static_cast<std::uint32_t>(i),
                                            static_cast<std::uint32_t>(i + units), c));
    i += units;
  }
  FoldLiterals(parsed.root.children);
  return parsed;
}

}  // namespace

ParsedPattern ParsePattern(Flavor flavor, std::u16string_view source, std::u16string_view flags) {
  const Flavor run = catalogue::RunFlavor(flavor);
  if (readers::IsFamilyFlavor(run)) {
    return readers::ReadFamily(source, readers::FamilyOptionsFor(run, flags));
  }
  switch (run) {
    case Flavor::kPosixEre: return readers::ReadPosix(source, /*bre=*/false);
    case Flavor::kPosixBre: return readers::ReadPosix(source, /*bre=*/true);
    case Flavor::kCppEcmascript: return readers::ReadCppEcmascript(source, flags);
    case Flavor::kCppBasic: return readers::ReadStdRegex(source, readers::StdGrammar::kBasic);
    case Flavor::kCppExtended: return readers::ReadStdRegex(source, readers::StdGrammar::kExtended);
    case Flavor::kCppAwk: return readers::ReadStdRegex(source, readers::StdGrammar::kAwk);
    case Flavor::kCppGrep: return readers::ReadStdRegex(source, readers::StdGrammar::kGrep);
    case Flavor::kCppEgrep: return readers::ReadStdRegex(source, readers::StdGrammar::kEgrep);
    case Flavor::kVbscript: return readers::ReadVbscript(source);
    default: break;
  }
  // Lua, Vim and Emacs* get readers of their own later. Until then their
  // patterns are read as plain text: an honest tree that claims no structure
  // and marks nothing as wrong.
  return PlainText(source);
}

bool ParsesCleanly(Flavor flavor, std::u16string_view source, std::u16string_view flags) {
  return TreeParsesCleanly(ParsePattern(flavor, source, flags).root);
}

}  // namespace qx::tree
