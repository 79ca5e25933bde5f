#include "analysis/tree/parse_pattern.h"

#include "analysis/readers/family_reader.h"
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
  // std::regex (its ECMAScript grammar too, which is the family reader plus
  // std::regex's refusals), POSIX, Lua, Vim, Emacs* and VBScript* get readers
  // of their own later. Until then their patterns are read as plain text: an
  // honest tree that claims no structure and marks nothing as wrong.
  return PlainText(source);
}

bool ParsesCleanly(Flavor flavor, std::u16string_view source, std::u16string_view flags) {
  return TreeParsesCleanly(ParsePattern(flavor, source, flags).root);
}

}  // namespace qx::tree
