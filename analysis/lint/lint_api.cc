/*
 * Turns the page's JSON requests into calls on the colouring, diagnosis, backtracking and
 * quantifier-position code, and turns their results back into JSON values. Each public function
 * first reads its arguments through the shared helpers, which stop at the first argument that
 * fails and return its Error. Only then is the pattern parsed with tree::ParsePattern, and the
 * tree or the text goes to the analysis. The pattern functions share PatternArguments;
 * colourReplacement reads its own template and escapes arguments instead.
 */
#include "analysis/lint/lint_api.h"

#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "analysis/lint/backtracking.h"
#include "analysis/lint/colour.h"
#include "analysis/lint/diagnose.h"
#include "analysis/lint/positions.h"
#include "analysis/request_arguments.h"
#include "analysis/tree/parse_pattern.h"
#include "base/utf16.h"
#include "engines/catalogue/catalogue.h"

namespace qx::lint {
namespace {

using catalogue::Flavor;
using json::Array;
using json::Object;
using json::Value;

using request::FlagsArgument;
using request::FlavorArgument;
using request::Needs;
using request::StringArgument;

// A position in the pattern: a non-negative integer; past the end counts as
// the end.
Result<std::uint32_t> PositionArgument(const Value& request, std::string_view fn, std::size_t length) {
  // `!(x >= 0)` turns away NaN as well as negatives, because NaN compares false. Comparing with
  // floor turns away fractions such as 1.5.
  const Value* value = request.Find(u"position");
  if (value == nullptr || !value->is_number() || !(value->as_number() >= 0) ||
      value->as_number() != std::floor(value->as_number())) {
    return Needs(fn, "“position” as a whole number of at least 0");
  }
  // Clamping happens while the value is still a double, so a huge request such as 1e12 never
  // reaches the cast. For a pattern of length 3, position 9 becomes 3.
  return static_cast<std::uint32_t>(std::min<double>(value->as_number(), static_cast<double>(length)));
}

// The three arguments every pattern question takes.
struct PatternRequest {
  Flavor flavor;
  std::u16string_view pattern;
  std::u16string_view flags;
};

// Reads the flavor, then the string under `name`, then the flags, and returns at the first
// failure. A request wrong in both flavor and pattern therefore reports only the flavor. `name`
// lets isSingleAtom read "text" where the others read "pattern".
Result<PatternRequest> PatternArguments(const Value& request, std::string_view fn, std::u16string_view name) {
  Result<Flavor> flavor = FlavorArgument(request, fn);
  if (!flavor.ok()) return flavor.error();
  Result<std::u16string_view> pattern = StringArgument(request, fn, name);
  if (!pattern.ok()) return pattern.error();
  Result<std::u16string_view> flags = FlagsArgument(request, fn);
  if (!flags.ok()) return flags.error();
  return PatternRequest{flavor.value(), pattern.value(), flags.value()};
}

// Three numbers a span, flat: the page turns them into decorations without
// building an object for each.
Value SpansJson(const std::vector<ColourSpan>& spans) {
  // Three numbers per span, so reserving three slots per span avoids regrowth.
  Array flat;
  flat.reserve(spans.size() * 3);
  for (const ColourSpan& span : spans) {
    flat.emplace_back(span.start);
    flat.emplace_back(span.end);
    // The colour goes out as its integer value, so the page must share the enum's numbering.
    flat.emplace_back(static_cast<int>(span.colour));
  }
  // Wrapped in an object so the answer is {"spans": [...]}, the same shape for both colour
  // functions.
  Value answer = Object();
  answer.Set(u"spans", std::move(flat));
  return answer;
}

}  // namespace

Result<Value> ColourPatternFn(const Value& request) {
  Result<PatternRequest> args = PatternArguments(request, "colourPattern", u"pattern");
  if (!args.ok()) return args.error();
  return SpansJson(ColourPattern(args.value().flavor, args.value().pattern, args.value().flags));
}

Result<Value> ColourReplacementFn(const Value& request) {
  Result<Flavor> flavor = FlavorArgument(request, "colourReplacement");
  if (!flavor.ok()) return flavor.error();
  Result<std::u16string_view> template_text = StringArgument(request, "colourReplacement", u"template");
  if (!template_text.ok()) return template_text.error();
  // "escapes" is optional. When it is absent or null it counts as false. Any other non-boolean,
  // such as 1, is an error rather than being coerced.
  const Value* escapes = request.Find(u"escapes");
  if (escapes != nullptr && !escapes->is_bool() && !escapes->is_null()) {
    return Needs("colourReplacement", "“escapes” as a boolean");
  }
  return SpansJson(ColourReplacement(flavor.value(), template_text.value(),
                                     escapes != nullptr && escapes->is_bool() && escapes->as_bool()));
}

Result<Value> LintPatternFn(const Value& request) {
  Result<PatternRequest> args = PatternArguments(request, "lintPattern", u"pattern");
  if (!args.ok()) return args.error();
  const PatternRequest& a = args.value();
  // Both arrays are always set on the answer, even when they stay empty.
  Array diagnostics;
  Array risks;
  // A Pomsky flavor's marks are its compiler's; the regex it makes is not
  // what the user wrote.
  if (!catalogue::IsPomskyFlavor(a.flavor)) {
    // One parse feeds both the diagnostics and the backtracking analysis, so their positions
    // agree.
    const tree::ParsedPattern parsed = tree::ParsePattern(a.flavor, a.pattern, a.flags);
    for (PatternDiagnostic& found : DiagnosePattern(parsed, a.pattern)) {
      Value item = Object();
      item.Set(u"start", found.start);
      item.Set(u"end", found.end);
      item.Set(u"message", std::move(found.message));
      // Severity goes out as its name ("error" or "warning"), not as a number.
      item.Set(u"severity", SeverityName(found.severity));
      item.Set(u"unfinished", found.unfinished);
      diagnostics.push_back(std::move(item));
    }
    // The backtracking analysis gets catalogue::RunFlavor of the flavor, not the flavor itself.
    for (BacktrackingRisk& found : FindBacktrackingRisks(parsed, a.pattern, catalogue::RunFlavor(a.flavor))) {
      Value item = Object();
      item.Set(u"start", found.start);
      item.Set(u"end", found.end);
      item.Set(u"text", std::move(found.text));
      item.Set(u"message", std::move(found.message));
      // Optional fields are left off the item when absent, rather than written as null.
      if (found.safer) item.Set(u"safer", std::move(*found.safer));
      if (found.advice) item.Set(u"advice", std::move(*found.advice));
      risks.push_back(std::move(item));
    }
  }
  Value answer = Object();
  answer.Set(u"diagnostics", std::move(diagnostics));
  answer.Set(u"risks", std::move(risks));
  return answer;
}

Result<Value> QuantifierSlotFn(const Value& request) {
  Result<PatternRequest> args = PatternArguments(request, "quantifierSlot", u"pattern");
  if (!args.ok()) return args.error();
  // The position is clamped against the pattern's length in UTF-16 units, the same units the tree
  // uses.
  Result<std::uint32_t> position = PositionArgument(request, "quantifierSlot", args.value().pattern.size());
  if (!position.ok()) return position.error();
  const tree::ParsedPattern parsed = tree::ParsePattern(args.value().flavor, args.value().pattern, args.value().flags);
  const Slot slot = QuantifierSlot(parsed.root, position.value());
  Value answer = Object();
  answer.Set(u"start", slot.start);
  answer.Set(u"end", slot.end);
  return answer;
}

Result<Value> TakesQuantifierAtFn(const Value& request) {
  Result<PatternRequest> args = PatternArguments(request, "takesQuantifierAt", u"pattern");
  if (!args.ok()) return args.error();
  Result<std::uint32_t> position = PositionArgument(request, "takesQuantifierAt", args.value().pattern.size());
  if (!position.ok()) return position.error();
  const tree::ParsedPattern parsed = tree::ParsePattern(args.value().flavor, args.value().pattern, args.value().flags);
  // The answer is a bare boolean, not an object.
  return Value(TakesQuantifierAt(parsed.root, position.value()));
}

Result<Value> IsSingleAtomFn(const Value& request) {
  Result<PatternRequest> args = PatternArguments(request, "isSingleAtom", u"text");
  if (!args.ok()) return args.error();
  // The text under "text" is parsed alone; the answer is a bare boolean.
  return Value(IsSingleAtom(args.value().flavor, args.value().pattern, args.value().flags));
}

}  // namespace qx::lint
