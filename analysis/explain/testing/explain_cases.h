// Table-driven checks of explanations, for the explanation's tests.
//
//   constexpr LabelCase kCases[] = {
//       {Flavor::kJavascript, "", "a+", "0.0",
//        "Between one and unlimited times, as many times as possible, giving back as needed (greedy)"},
//   };
//   ExpectLabels(kCases);

#ifndef QX_ANALYSIS_EXPLAIN_TESTING_EXPLAIN_CASES_H_
#define QX_ANALYSIS_EXPLAIN_TESTING_EXPLAIN_CASES_H_

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/explain/explain_item.h"
#include "analysis/explain/explain_json.h"
#include "analysis/explain/explain_pattern.h"
#include "analysis/tree/parse_pattern.h"
#include "base/utf16.h"
#include "engines/catalogue/catalogue.h"

namespace qx::explain {

// Parses the UTF-8 `pattern` as `flavor` under `flags` and explains it.
inline std::vector<ExplainItem> Explain(catalogue::Flavor flavor, std::string_view flags,
                                        std::string_view pattern) {
  const std::u16string source = Utf8ToUtf16(pattern);
  const std::u16string letters = Utf8ToUtf16(flags);
  const tree::ParsedPattern parsed = tree::ParsePattern(flavor, source, letters);
  return ExplainPattern(parsed, letters, flavor, source);
}

// The row at `path` ("1.0": the first child of the second top row), or null.
inline const ExplainItem* RowAt(const std::vector<ExplainItem>& items, std::string_view path) {
  const std::vector<ExplainItem>* siblings = &items;
  const ExplainItem* row = nullptr;
  while (!path.empty()) {
    const std::size_t dot = path.find('.');
    const std::size_t index = std::stoul(std::string(path.substr(0, dot)));
    if (index >= siblings->size()) return nullptr;
    row = &(*siblings)[index];
    siblings = &row->children;
    path = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
  }
  return row;
}

inline std::string TextOf(const std::vector<ExplainItem>& items) {
  return Utf16ToUtf8(ExplainItemsToText(items));
}

struct LabelCase {
  catalogue::Flavor flavor;
  std::string_view flags;
  std::string_view pattern;  // UTF-8
  std::string_view path;     // as RowAt
  std::string_view label;    // UTF-8
};

inline void ExpectLabels(std::span<const LabelCase> cases) {
  for (const LabelCase& c : cases) {
    const std::vector<ExplainItem> items = Explain(c.flavor, c.flags, c.pattern);
    const ExplainItem* row = RowAt(items, c.path);
    const std::string where = std::string(catalogue::Info(c.flavor).id) + " /" + std::string(c.pattern) +
                              "/" + std::string(c.flags) + " at " + std::string(c.path);
    if (row == nullptr) {
      ADD_FAILURE() << "no row " << where << "\n" << TextOf(items);
      continue;
    }
    EXPECT_EQ(Utf16ToUtf8(row->label), c.label) << where << "\n" << TextOf(items);
  }
}

// A row's look in one line: "badge glyph variant": "quantifier *? lazy".
inline std::string LookOf(const ExplainItem& row) {
  std::string look = Utf16ToUtf8(BadgeName(row.badge));
  if (row.glyph) look += " " + Utf16ToUtf8(*row.glyph);
  if (row.variant != Variant::kNone) look += " " + Utf16ToUtf8(VariantName(row.variant));
  if (row.warn) look += " warn";
  if (row.unfinished) look += " unfinished";
  return look;
}

struct LookCase {
  catalogue::Flavor flavor;
  std::string_view flags;
  std::string_view pattern;
  std::string_view path;
  std::string_view look;  // as LookOf
};

inline void ExpectLooks(std::span<const LookCase> cases) {
  for (const LookCase& c : cases) {
    const std::vector<ExplainItem> items = Explain(c.flavor, c.flags, c.pattern);
    const ExplainItem* row = RowAt(items, c.path);
    const std::string where = std::string(catalogue::Info(c.flavor).id) + " /" + std::string(c.pattern) +
                              "/" + std::string(c.flags) + " at " + std::string(c.path);
    if (row == nullptr) {
      ADD_FAILURE() << "no row " << where << "\n" << TextOf(items);
      continue;
    }
    EXPECT_EQ(LookOf(*row), c.look) << where << "\n" << TextOf(items);
  }
}

}  // namespace qx::explain

#endif  // QX_ANALYSIS_EXPLAIN_TESTING_EXPLAIN_CASES_H_
