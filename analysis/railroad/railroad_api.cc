/*
 * Answers the railroadDiagram request. It checks the arguments in order, and the first bad one
 * returns an Error naming that argument. It then parses the pattern under the given flavor and
 * passes the parse tree and RailroadOptions to LayoutRailroad. The result is a JSON object with
 * svg, width and height. When titles are on, a span-to-label map is built from the pattern's
 * explanation. The title_of closure shares that map through a shared_ptr, so copying the options
 * never copies the map.
 */
#include "analysis/railroad/railroad_api.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "analysis/explain/explain_pattern.h"
#include "analysis/railroad/layout_railroad.h"
#include "analysis/tree/parse_pattern.h"
#include "base/utf16.h"
#include "engines/catalogue/catalogue.h"

namespace qx::railroad {
namespace {

using json::Object;
using json::Value;

constexpr std::string_view kFn = "railroadDiagram";

// Builds "The core function “railroadDiagram” needs …." so that each failure names the argument
// and the kind of value it must have.
Error Needs(std::string_view what) {
  return Error{"The core function “" + std::string(kFn) + "” needs " + std::string(what) + "."};
}

// An optional argument: absent and null both give nothing.
const Value* Optional(const Value& request, std::u16string_view name) {
  const Value* value = request.Find(name);
  return value == nullptr || value->is_null() ? nullptr : value;
}

// The label of the first row, in reading order, of each span: a group's own
// row comes before the rows of its parts.
using TitleMap = std::unordered_map<std::uint64_t, std::u16string>;

// Start goes in the high 32 bits and end in the low 32. For example, [3, 7) becomes
// 0x0000000300000007, so two different spans never share a key.
std::uint64_t SpanKey(std::uint32_t start, std::uint32_t end) {
  return (static_cast<std::uint64_t>(start) << 32) | end;
}

// Walks the explanation tree in pre-order with an explicit stack, so deep patterns need no
// recursion. Items and children are pushed in reverse, so the first one pops first. try_emplace
// keeps the first label seen for a span: if a group and its part both cover [0, 4), the group pops
// first and its label stays.
TitleMap TitlesOf(const std::vector<explain::ExplainItem>& items) {
  TitleMap titles;
  std::vector<const explain::ExplainItem*> stack;
  for (auto it = items.rbegin(); it != items.rend(); ++it) stack.push_back(&*it);
  while (!stack.empty()) {
    const explain::ExplainItem* item = stack.back();
    stack.pop_back();
    titles.try_emplace(SpanKey(item->start, item->end), item->label);
    for (auto it = item->children.rbegin(); it != item->children.rend(); ++it) stack.push_back(&*it);
  }
  return titles;
}

}  // namespace

Result<Value> RailroadDiagramFn(const Value& request) {
  const Value* flavor_id = request.Find(u"flavor");
  // A missing, null or non-string flavor all give the same "needs" message.
  if (flavor_id == nullptr || !flavor_id->is_string()) return Needs("“flavor” as a string");
  const std::string id = Utf16ToUtf8(flavor_id->as_string());
  const std::optional<catalogue::Flavor> flavor = catalogue::FlavorFromId(id);
  // A string that is not a catalogue id fails with that id quoted.
  if (!flavor) return Error{"“" + id + "” is not a flavor id."};
  const Value* pattern = request.Find(u"pattern");
  if (pattern == nullptr || !pattern->is_string()) return Needs("“pattern” as a string");
  std::u16string_view flags;
  if (const Value* given = Optional(request, u"flags")) {
    if (!given->is_string()) return Needs("“flags” as a string");
    flags = given->as_string();
  }
  RailroadOptions options;
  if (const Value* width = Optional(request, u"width")) {
    // Any finite number passes here; infinities and NaN are refused.
    if (!width->is_number() || !std::isfinite(width->as_number())) return Needs("“width” as a number");
    options.width = width->as_number();
  }
  if (const Value* char_width = Optional(request, u"charWidth")) {
    // Written as !(x > 0) so that NaN is refused too, because every comparison with NaN is false.
    if (!char_width->is_number() || !(char_width->as_number() > 0) || !std::isfinite(char_width->as_number())) {
      return Needs("“charWidth” as a positive number");
    }
    options.char_width = char_width->as_number();
  }
  // Titles are on unless the request gives an explicit false.
  bool titles = true;
  if (const Value* given = Optional(request, u"titles")) {
    if (!given->is_bool()) return Needs("“titles” as a boolean");
    titles = given->as_bool();
  }

  const std::u16string_view source = pattern->as_string();
  Value answer = Object();
  // Returns before parsing and layout, so an empty pattern never reaches ParsePattern.
  if (source.empty()) {
    answer.Set(u"svg", u"");
    answer.Set(u"width", 0);
    answer.Set(u"height", 0);
    return answer;
  }
  // A Pomsky flavor's pattern is read, and its shorthands named, as its
  // target's.
  const catalogue::Flavor reads_as = catalogue::RunFlavor(*flavor);
  // Parsing uses the flavor as given, while the layout options get reads_as.
  const tree::ParsedPattern parsed = tree::ParsePattern(*flavor, source, flags);
  // Only whether 'm' appears among the flags matters to the layout.
  options.multiline = flags.find(u'm') != std::u16string_view::npos;
  options.flavor = reads_as;
  if (titles) {
    // The explanation is computed only when titles are wanted.
    auto map = std::make_shared<const TitleMap>(
        TitlesOf(explain::ExplainPattern(parsed, flags, *flavor, source)));
    // Matches spans exactly: a box whose span only overlaps an explanation item gets no title.
    options.title_of = [map](std::uint32_t start, std::uint32_t end) -> std::optional<std::u16string> {
      const auto found = map->find(SpanKey(start, end));
      if (found == map->end()) return std::nullopt;
      return found->second;
    };
  }
  RailroadDiagram diagram = LayoutRailroad(parsed.root, options);
  answer.Set(u"svg", std::move(diagram.svg));
  answer.Set(u"width", diagram.width);
  answer.Set(u"height", diagram.height);
  return answer;
}

}  // namespace qx::railroad
