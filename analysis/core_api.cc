/*
 * Serves the page's core functions through one JSON entry point. CallCore hands the request text
 * to Dispatch, which parses it, looks up its "fn" name in the kFunctions table and calls the
 * matching handler with the whole request object; the result or error is then wrapped and
 * serialized back. Each handler reads its arguments with the shared request helpers, returning the
 * first argument error unchanged, and most parse the pattern for its flavor before passing the
 * tree to the explain, replacement or tree modules. The handlers here keep no state between calls.
 */
#include "analysis/core_api.h"

#include <cmath>
#include <optional>

#include "analysis/code/code_api.h"
#include "analysis/code/pasted_patterns.h"
#include "analysis/convert/convert_api.h"
#include "analysis/convert/witness_probes.h"
#include "analysis/explain/commented_pattern.h"
#include "analysis/explain/explain_json.h"
#include "analysis/explain/explain_pattern.h"
#include "analysis/lint/lint_api.h"
#include "analysis/railroad/railroad_api.h"
#include "analysis/replacement/read_replacement.h"
#include "analysis/request_arguments.h"
#include "analysis/tree/parse_pattern.h"
#include "analysis/tree/tree_json.h"
#include "base/json.h"
#include "base/result.h"
#include "base/utf16.h"
#include "engines/catalogue/catalogue.h"
#include "engines/catalogue/menu_order.h"
#include "engines/catalogue/web_engine.h"
#include "engines/protocol/replacement_escapes.h"

namespace qx {
namespace {

using json::Array;
using json::Object;
using json::Value;

// Wraps UTF-8 text as a JSON string value, converting it to UTF-16 first.
Value Text(std::string_view utf8) { return Value(Utf8ToUtf16(utf8)); }

using request::FlagsArgument;
using request::FlavorArgument;
using request::StringArgument;

// Builds one catalogue entry; engine, pomsky and engineCheckName are set only when the flavor has
// them, and legacy only when true, so readers must treat them as optional.
Value FlavorJson(const catalogue::FlavorInfo& info) {
  using namespace catalogue;
  Value flavor = Object();
  flavor.Set(u"id", Text(info.id));
  flavor.Set(u"label", Text(info.label));
  flavor.Set(u"title", Text(info.title));
  Array flags;
  for (const Flag& flag : info.flags) {
    // Each flag is a two-item list: the letter as a one-character string, then its description.
    flags.push_back(Array{Text(std::string_view(&flag.letter, 1)), Text(flag.description)});
  }
  flavor.Set(u"flags", std::move(flags));
  flavor.Set(u"debugger", info.debugger);
  if (info.engine) {
    Value engine = Object();
    engine.Set(u"id", Text(info.engine->id));
    engine.Set(u"label", Text(info.engine->label));
    engine.Set(u"dialect", Text(info.engine->dialect));
    flavor.Set(u"engine", std::move(engine));
  }
  if (info.pomsky_target) {
    Value pomsky = Object();
    pomsky.Set(u"target", Text(Info(*info.pomsky_target).id));
    flavor.Set(u"pomsky", std::move(pomsky));
  }
  if (info.legacy) flavor.Set(u"legacy", true);
  Array family;
  // Related flavors are written by id, looked up through Info.
  for (Flavor member : EngineFamily(info.flavor)) family.push_back(Text(Info(member).id));
  flavor.Set(u"family", std::move(family));
  flavor.Set(u"runFlavor", Text(Info(RunFlavor(info.flavor)).id));
  flavor.Set(u"menuSortKey", Text(MenuSortKey(info.flavor)));
  if (std::optional<std::string_view> name = EngineCheckName(info.flavor)) {
    flavor.Set(u"engineCheckName", Text(*name));
  }
  return flavor;
}

// `versions` (optional): {flavor id: the engine version that runs}, from the
// worker's report; titles name those versions in place of the written ones.
Result<Value> CatalogueFn(const Value& request) {
  // versions may be missing; an entry that is not a string leaves the written title in place.
  const Value* versions = request.Find(u"versions");
  Array flavors;
  for (const catalogue::FlavorInfo& info : catalogue::Flavors()) {
    Value flavor = FlavorJson(info);
    const Value* version = versions ? versions->Find(Utf8ToUtf16(info.id)) : nullptr;
    if (version != nullptr && version->is_string()) {
      flavor.Set(u"title", Text(catalogue::TitleWithVersion(info.flavor, Utf16ToUtf8(version->as_string()))));
    }
    flavors.push_back(std::move(flavor));
  }
  Array menu_order;
  // The menu order is a separate list of ids, so the flavors list keeps catalogue order.
  for (catalogue::Flavor flavor : catalogue::MenuOrder()) {
    menu_order.push_back(Text(catalogue::Info(flavor).id));
  }
  Value answer = Object();
  answer.Set(u"flavors", std::move(flavors));
  answer.Set(u"menuOrder", std::move(menu_order));
  return answer;
}

Result<Value> EffectiveFlagsFn(const Value& request) {
  Result<catalogue::Flavor> flavor = FlavorArgument(request, "effectiveFlags");
  if (!flavor.ok()) return flavor.error();
  Result<std::u16string_view> selected = StringArgument(request, "effectiveFlags", u"selected");
  if (!selected.ok()) return selected.error();
  // Flag letters are ASCII; any other unit can select nothing.
  std::string letters;
  // E.g. "iü" is read as "i", since ü is not ASCII.
  for (char16_t unit : selected.value()) {
    if (unit < 0x80) letters.push_back(static_cast<char>(unit));
  }
  return Text(catalogue::EffectiveFlags(flavor.value(), letters));
}

Result<Value> IsFlavorIdFn(const Value& request) {
  // A missing value is an error, while a value of any other type answers false.
  const Value* value = request.Find(u"value");
  if (value == nullptr) return Error{"The core function “isFlavorId” needs “value”."};
  // Ids are ASCII, so a string with other units is no id; converting it
  // would turn a lone surrogate into U+FFFD, which no id contains either.
  return Value(value->is_string() && catalogue::IsFlavorId(Utf16ToUtf8(value->as_string())));
}

Result<Value> DecodeReplacementEscapesFn(const Value& request) {
  Result<std::u16string_view> text = StringArgument(request, "decodeReplacementEscapes", u"text");
  if (!text.ok()) return text.error();
  return Value(protocol::DecodeReplacementEscapes(text.value()));
}

Result<Value> ReplacementEscapesFn(const Value& request) {
  Result<std::u16string_view> text = StringArgument(request, "replacementEscapes", u"text");
  if (!text.ok()) return text.error();
  Array escapes;
  for (protocol::ReplacementEscape& escape : protocol::ScanReplacementEscapes(text.value())) {
    Value item = Object();
    item.Set(u"start", escape.start);
    item.Set(u"end", escape.end);
    item.Set(u"value", std::move(escape.value));
    item.Set(u"name", Text(escape.name));
    escapes.push_back(std::move(item));
  }
  return Value(std::move(escapes));
}

Result<Value> WebEngineNameFn(const Value& request) {
  Result<std::u16string_view> agent = StringArgument(request, "webEngineName", u"userAgent");
  if (!agent.ok()) return agent.error();
  // Unknown agents answer JSON null.
  std::optional<std::string_view> name = catalogue::WebEngineName(Utf16ToUtf8(agent.value()));
  return name ? Text(*name) : Value();
}

Result<Value> ParsePatternFn(const Value& request) {
  Result<catalogue::Flavor> flavor = FlavorArgument(request, "parsePattern");
  if (!flavor.ok()) return flavor.error();
  Result<std::u16string_view> pattern = StringArgument(request, "parsePattern", u"pattern");
  if (!pattern.ok()) return pattern.error();
  Result<std::u16string_view> flags = FlagsArgument(request, "parsePattern");
  if (!flags.ok()) return flags.error();
  return tree::ParsedPatternToJson(
      tree::ParsePattern(flavor.value(), pattern.value(), flags.value()));
}

Result<Value> ParsesCleanlyFn(const Value& request) {
  Result<catalogue::Flavor> flavor = FlavorArgument(request, "parsesCleanly");
  if (!flavor.ok()) return flavor.error();
  Result<std::u16string_view> pattern = StringArgument(request, "parsesCleanly", u"pattern");
  if (!pattern.ok()) return pattern.error();
  Result<std::u16string_view> flags = FlagsArgument(request, "parsesCleanly");
  if (!flags.ok()) return flags.error();
  return Value(tree::ParsesCleanly(flavor.value(), pattern.value(), flags.value()));
}

Result<Value> LeadingModesFn(const Value& request) {
  Result<catalogue::Flavor> flavor = FlavorArgument(request, "leadingModes");
  if (!flavor.ok()) return flavor.error();
  Result<std::u16string_view> pattern = StringArgument(request, "leadingModes", u"pattern");
  if (!pattern.ok()) return pattern.error();
  Result<std::u16string_view> flags = FlagsArgument(request, "leadingModes");
  if (!flags.ok()) return flags.error();
  const tree::ParsedPattern parsed =
      tree::ParsePattern(flavor.value(), pattern.value(), flags.value());
  tree::LeadingModes modes = tree::FindLeadingModes(parsed.root, pattern.value());
  Value answer = Object();
  answer.Set(u"letters", std::move(modes.letters));
  answer.Set(u"source", std::move(modes.source));
  return answer;
}

// What the page needs on every keystroke, from one parse and without the
// tree's JSON, which costs far more than the parse: the groups and the opening
// mode switches.
Result<Value> PatternSummaryFn(const Value& request) {
  Result<catalogue::Flavor> flavor = FlavorArgument(request, "patternSummary");
  if (!flavor.ok()) return flavor.error();
  Result<std::u16string_view> pattern = StringArgument(request, "patternSummary", u"pattern");
  if (!pattern.ok()) return pattern.error();
  Result<std::u16string_view> flags = FlagsArgument(request, "patternSummary");
  if (!flags.ok()) return flags.error();
  // One parse feeds both the group list and the leading modes.
  const tree::ParsedPattern parsed = tree::ParsePattern(flavor.value(), pattern.value(), flags.value());
  tree::LeadingModes modes = tree::FindLeadingModes(parsed.root, pattern.value());
  Value leading = Object();
  leading.Set(u"letters", std::move(modes.letters));
  leading.Set(u"source", std::move(modes.source));
  Value answer = Object();
  answer.Set(u"groups", tree::GroupsToJson(parsed.groups));
  answer.Set(u"leadingModes", std::move(leading));
  return answer;
}

// A group list as the page holds it: [{number, name?}].
Result<std::vector<tree::GroupEntry>> GroupsArgument(const Value& groups) {
  // One message covers every malformed entry: a non-list, a missing or non-numeric number, or a
  // name that is neither string nor null.
  const Error wrong{"The core function “readReplacement” needs “groups” as a list of {number, name?}."};
  if (!groups.is_array()) return wrong;
  std::vector<tree::GroupEntry> out;
  for (const Value& group : groups.as_array()) {
    // NaN fails the fabs test too, since any comparison with NaN is false, while 2^53 itself still
    // passes.
    const Value* number = group.Find(u"number");
    const Value* name = group.Find(u"name");
    // A number outside ±2^53 is no group number and would not convert safely.
    if (number == nullptr || !number->is_number() || !(std::fabs(number->as_number()) <= 9007199254740992.0) ||
        (name != nullptr && !name->is_string() && !name->is_null())) {
      return wrong;
    }
    tree::GroupEntry entry;
    // A fractional number is truncated toward zero, e.g. 2.7 becomes group 2.
    entry.number = static_cast<std::int64_t>(number->as_number());
    // A null name, like a missing one, leaves the entry unnamed.
    if (name != nullptr && name->is_string()) entry.name = name->as_string();
    out.push_back(std::move(entry));
  }
  return out;
}

Result<Value> ReadReplacementFn(const Value& request) {
  Result<catalogue::Flavor> flavor = FlavorArgument(request, "readReplacement");
  if (!flavor.ok()) return flavor.error();
  Result<std::u16string_view> template_text = StringArgument(request, "readReplacement", u"template");
  if (!template_text.ok()) return template_text.error();
  const Value* escapes = request.Find(u"escapes");
  // A missing or null escapes reads as false.
  if (escapes != nullptr && !escapes->is_bool() && !escapes->is_null()) {
    return Error{"The core function “readReplacement” needs “escapes” as a boolean."};
  }
  std::vector<tree::GroupEntry> groups;
  // Given groups win over the pattern; only without them are the pattern and flags read and parsed
  // for groups, and a missing pattern reports that either one will do.
  if (const Value* given = request.Find(u"groups"); given != nullptr && !given->is_null()) {
    Result<std::vector<tree::GroupEntry>> read = GroupsArgument(*given);
    if (!read.ok()) return read.error();
    groups = std::move(read).value();
  } else {
    Result<std::u16string_view> pattern = StringArgument(request, "readReplacement", u"pattern");
    if (!pattern.ok()) {
      return Error{"The core function “readReplacement” needs “groups” or “pattern”."};
    }
    Result<std::u16string_view> flags = FlagsArgument(request, "readReplacement");
    if (!flags.ok()) return flags.error();
    groups = tree::ParsePattern(flavor.value(), pattern.value(), flags.value()).groups;
  }
  return replacement::TokensToJson(replacement::ReadReplacement(
      template_text.value(), groups, escapes != nullptr && escapes->is_bool() && escapes->as_bool(),
      flavor.value()));
}

Result<Value> ExplainPatternFn(const Value& request) {
  Result<catalogue::Flavor> flavor = FlavorArgument(request, "explainPattern");
  if (!flavor.ok()) return flavor.error();
  Result<std::u16string_view> pattern = StringArgument(request, "explainPattern", u"pattern");
  if (!pattern.ok()) return pattern.error();
  Result<std::u16string_view> flags = FlagsArgument(request, "explainPattern");
  if (!flags.ok()) return flags.error();
  // Explaining takes the flags and the source pattern besides the tree.
  const tree::ParsedPattern parsed = tree::ParsePattern(flavor.value(), pattern.value(), flags.value());
  return explain::ExplainItemsToJson(
      explain::ExplainPattern(parsed, flags.value(), flavor.value(), pattern.value()));
}

// The pattern one part per line with its explanation as comments, in the
// flavor's free-spacing mode: {pattern, flags}.
Result<Value> CommentedPatternFn(const Value& request) {
  Result<catalogue::Flavor> flavor = FlavorArgument(request, "commentedPattern");
  if (!flavor.ok()) return flavor.error();
  Result<std::u16string_view> pattern = StringArgument(request, "commentedPattern", u"pattern");
  if (!pattern.ok()) return pattern.error();
  Result<std::u16string_view> flags = FlagsArgument(request, "commentedPattern");
  if (!flags.ok()) return flags.error();
  const tree::ParsedPattern parsed = tree::ParsePattern(flavor.value(), pattern.value(), flags.value());
  Result<explain::CommentedPattern> commented =
      explain::CommentPattern(parsed, flags.value(), flavor.value(), pattern.value());
  // CommentPattern can fail, and its error becomes this call's error.
  if (!commented.ok()) return commented.error();
  Value answer = Object();
  answer.Set(u"pattern", std::move(commented.value().pattern));
  answer.Set(u"flags", std::move(commented.value().flags));
  return answer;
}

// name is compared against the request's fn with EqualsAscii; call receives the whole request
// object, fn included.
struct Function {
  std::string_view name;
  Result<Value> (*call)(const Value& request);
};

// Adding a function means adding a row here; the search returns the first row whose name matches,
// so each name appears once.
constexpr Function kFunctions[] = {
    {"catalogue", CatalogueFn},
    {"effectiveFlags", EffectiveFlagsFn},
    {"isFlavorId", IsFlavorIdFn},
    {"decodeReplacementEscapes", DecodeReplacementEscapesFn},
    {"replacementEscapes", ReplacementEscapesFn},
    {"webEngineName", WebEngineNameFn},
    {"parsePattern", ParsePatternFn},
    {"parsesCleanly", ParsesCleanlyFn},
    {"leadingModes", LeadingModesFn},
    {"patternSummary", PatternSummaryFn},
    {"readReplacement", ReadReplacementFn},
    {"explainPattern", ExplainPatternFn},
    {"commentedPattern", CommentedPatternFn},
    {"colourPattern", lint::ColourPatternFn},
    {"colourReplacement", lint::ColourReplacementFn},
    {"lintPattern", lint::LintPatternFn},
    {"quantifierSlot", lint::QuantifierSlotFn},
    {"takesQuantifierAt", lint::TakesQuantifierAtFn},
    {"isSingleAtom", lint::IsSingleAtomFn},
    {"railroadDiagram", railroad::RailroadDiagramFn},
    {"witnessProbes", convert::WitnessProbesFn},
    {"convertPattern", convert::ConvertPatternFn},
    {"generateCode", code::GenerateCodeFn},
    {"findPastedPatterns", code::FindPastedPatternsFn},
};

Result<Value> Dispatch(std::u16string_view request_json) {
  // JSON syntax errors come back from json::Parse unchanged.
  Result<Value> request = json::Parse(request_json);
  if (!request.ok()) return request.error();
  if (!request.value().is_object()) return Error{"A core request must be a JSON object."};
  const Value* fn = request.value().Find(u"fn");
  if (fn == nullptr || !fn->is_string()) {
    return Error{"A core request needs “fn”, the name of a function, as a string."};
  }
  // Linear search; an unknown name falls through to an error that quotes it.
  for (const Function& function : kFunctions) {
    if (EqualsAscii(fn->as_string(), function.name)) return function.call(request.value());
  }
  return Error{"The core has no function “" + Utf16ToUtf8(fn->as_string()) + "”."};
}

}  // namespace

// Every outcome, a parse failure included, becomes a serialized object: {"ok":true,"value":…} or
// {"ok":false,"error":message}.
std::u16string CallCore(std::u16string_view request_json) {
  Result<Value> result = Dispatch(request_json);
  Value answer = Object();
  answer.Set(u"ok", result.ok());
  if (result.ok()) {
    // Moves the value out of result, which is not used after this.
    answer.Set(u"value", std::move(result).value());
  } else {
    answer.Set(u"error", Text(result.error().message));
  }
  return json::Serialize(answer);
}

}  // namespace qx
