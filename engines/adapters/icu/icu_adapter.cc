/*
 * Adapts ICU's regex, held in one IcuModule, to the EngineAdapter calls. Compile passes the
 * pattern and its flag bits to the module, then asks the module which group number each name found
 * by CandidateGroupNames belongs to. Find runs the module's search and turns its flat offset array
 * into match and group spans, naming groups from the `names` it is given, indexed by group number.
 * Errors go through Message, which looks ICU's error name up in kMessages. Find depends on the
 * module's last successful Compile.
 */
#include "engines/adapters/icu/icu_adapter.h"

#include <utility>

#include "base/utf16.h"
#include "engines/adapters/icu/icu_module.h"
#include "engines/protocol/run_messages.h"

namespace qx::adapters::icu {
namespace {

// MessageFor searches this table with exact comparison against the names u_errorName gives; any
// name not listed here is shown as ICU's raw name.
constexpr std::pair<std::string_view, std::string_view> kMessages[] = {
    {"U_REGEX_RULE_SYNTAX", "A syntax error"},
    {"U_REGEX_BAD_ESCAPE_SEQUENCE", "An escape ICU doesn’t know"},
    {"U_REGEX_PROPERTY_SYNTAX", "A Unicode property ICU doesn’t know, or misspelled"},
    {"U_REGEX_UNIMPLEMENTED", "Something ICU’s regex doesn’t do"},
    {"U_REGEX_MISMATCHED_PAREN", "Parentheses that don’t pair up"},
    {"U_REGEX_NUMBER_TOO_BIG", "A number too large"},
    {"U_REGEX_BAD_INTERVAL", "A broken {min,max}"},
    {"U_REGEX_MAX_LT_MIN", "In {min,max}, max is less than min"},
    {"U_REGEX_INVALID_BACK_REF", "A backreference to a group the pattern hasn’t"},
    {"U_REGEX_INVALID_FLAG", "A mode ICU doesn’t know in (?…)"},
    {"U_REGEX_LOOK_BEHIND_LIMIT", "A lookbehind must have a longest length: no * or + in it"},
    {"U_REGEX_SET_CONTAINS_STRING", "A set can’t contain strings here"},
    {"U_REGEX_MISSING_CLOSE_BRACKET", "A [ with no ] to close it"},
    {"U_REGEX_INVALID_RANGE", "In a range [x-y], x is after y"},
    {"U_REGEX_STACK_OVERFLOW", "Too much backtracking: ICU ran out of the stack it backtracks on"},
    {"U_REGEX_TIME_OUT", "Too much backtracking: the match took longer than Quilvex lets ICU run"},
    {"U_REGEX_PATTERN_TOO_BIG", "The pattern is too large or complex for ICU"},
    {"U_REGEX_INVALID_CAPTURE_GROUP_NAME",
     "A group name ICU doesn’t take (ASCII letters and digits, starting with a letter), or used twice"},
    {"U_INDEX_OUTOFBOUNDS_ERROR", "A group the pattern hasn’t"},
    {"U_ILLEGAL_CHAR_FOUND", "A character name Unicode doesn’t have in \\N{…}"},
    {"U_ILLEGAL_ARGUMENT_ERROR", "Something ICU takes for a mistake"},
};

// The longest look ahead for a name's closing ">".
constexpr std::size_t kNameReach = 300;

// These compare char16_t units, so any non-ASCII unit, a surrogate included, is neither a letter
// nor a digit.
bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Joins the prefix, the friendly message, an optional position and " (ICU: name)". Find passes 0
// as the length, and the module's Find resets ErrorOffset to -1, so a search error never carries a
// position.
std::string Message(std::string_view prefix, const IcuModule& module, std::size_t pattern_length) {
  const std::string_view name = module.ErrorName();
  std::string message(prefix);
  message += MessageFor(name).value_or(name);
  const std::int64_t at = module.ErrorOffset();
  // The check is <= rather than <, because ICU can place an error at the pattern's end: for "a(",
  // the error is at 2, which equals the length.
  if (name.starts_with("U_REGEX_") && at >= 0 && static_cast<std::uint64_t>(at) <= pattern_length) {
    message += " at position " + std::to_string(at);
  }
  message += " (ICU: ";
  message += name;
  message += ")";
  return message;
}

// The module keeps the compiled pattern between calls, so one adapter serves one pattern at a
// time.
class IcuAdapter final : public EngineAdapter {
 public:
  Result<CompiledGroups> Compile(std::u16string_view source, std::u16string_view flags,
                                 std::u16string_view dialect) override {
    // dialect is not consulted. The module returns a negative count on any compile failure.
    const int groups = module_.Compile(source, FlagBits(flags));
    if (groups < 0) return Error{Message("", module_, source.size())};
    CompiledGroups compiled;
    compiled.group_count = static_cast<std::size_t>(groups);
    // The vector is indexed by group number, with slot 0 for the whole match, so it needs
    // group_count + 1 entries; each stays empty until a name is found.
    compiled.names.resize(compiled.group_count + 1);
    for (std::u16string& name : CandidateGroupNames(source)) {
      // ICU, not the scan, decides each number. A candidate ICU doesn't know gives -1 and is
      // dropped, and the bounds check keeps any other number from indexing past the vector.
      const int number = module_.GroupNumber(name);
      if (number > 0 && static_cast<std::size_t>(number) <= compiled.group_count) {
        compiled.names[static_cast<std::size_t>(number)] = std::move(name);
      }
    }
    return compiled;
  }

  Result<FoundMatches> Find(std::u16string_view text, long limit,
                            std::optional<std::u16string_view> replacement,
                            std::span<const std::u16string> names) override {
    // The module takes a pointer to an owned std::u16string, so the view is copied; nullptr means
    // no replacement.
    std::optional<std::u16string> rewrite;
    if (replacement) rewrite.emplace(*replacement);
    // kReplacedTextLimit caps the whole replaced text in UTF-16 units, and the module answers
    // kTooLong as soon as its running total passes it.
    const long count = module_.Find(text, limit, rewrite ? &*rewrite : nullptr, protocol::kReplacedTextLimit);
    if (count == IcuModule::kTooLong) return Error{protocol::TooLongMessage()};
    if (count == IcuModule::kFailed) {
      const std::string_view name = module_.ErrorName();
      // Backtracking limits are reported by their message alone, with no prefix, position or ICU
      // name.
      if (name == "U_REGEX_TIME_OUT" || name == "U_REGEX_STACK_OVERFLOW") {
        // Both names are in kMessages, so this optional always holds a value.
        return Error{std::string(*MessageFor(name))};
      }
      return Error{Message(replacement ? "Matching or replacing: " : "", module_, 0)};
    }
    FoundMatches found;
    found.matches.reserve(static_cast<std::size_t>(count));
    for (long i = 0; i < count; ++i) {
      // Offsets(i) holds start and end, then each group's start and end, so group g sits at
      // indices 2g and 2g+1. With two groups there are 6 entries: the loop visits g = 1 (indices 2
      // and 3) and g = 2 (4 and 5), and stops once 2g+1 reaches 6.
      const std::span<const std::int32_t> at = module_.Offsets(i);
      protocol::MatchSpan match;
      match.start = static_cast<std::size_t>(at[0]);
      match.end = static_cast<std::size_t>(at[1]);
      for (std::size_t group = 1; 2 * group + 1 < at.size(); ++group) {
        // A group that took no part has -1 and is left out, so groups holds only the groups that
        // took part.
        if (at[2 * group] < 0) continue;
        protocol::GroupSpan span;
        span.index = static_cast<std::uint32_t>(group);
        // names may be shorter than the group count, so the index is checked; an unnamed group
        // gets no name.
        if (group < names.size() && !names[group].empty()) span.name = names[group];
        span.start = static_cast<std::size_t>(at[2 * group]);
        span.end = static_cast<std::size_t>(at[2 * group + 1]);
        match.groups.push_back(std::move(span));
      }
      found.matches.push_back(std::move(match));
    }
    // These are the expansions only, one per match in match order, without the text around them.
    if (replacement) found.replacements = module_.Replacements();
    return found;
  }

  // ICU reads backslashes in a replacement itself; the switch is ignored.
  protocol::RunAnswer Run(const RunInput& input, std::size_t max_matches) override {
    // The input is copied so the caller keeps its switch. Turning the switch off leaves ICU's own
    // backslash rules as the only ones applied to the replacement.
    RunInput as_given = input;
    as_given.replacement_escapes = false;
    return EngineAdapter::Run(as_given, max_matches);
  }

 private:
  IcuModule module_;
};

}  // namespace

// Unknown letters, `g` included, fall to default and add nothing, and a repeated letter sets the
// same bit again. Example: "gim" gives 2 | 8 = 10.
std::uint32_t FlagBits(std::u16string_view flags) {
  std::uint32_t bits = 0;
  for (char16_t flag : flags) {
    switch (flag) {
      case u'd': bits |= 1; break;    // UREGEX_UNIX_LINES
      case u'i': bits |= 2; break;    // UREGEX_CASE_INSENSITIVE
      case u'x': bits |= 4; break;    // UREGEX_COMMENTS
      case u'm': bits |= 8; break;    // UREGEX_MULTILINE
      case u's': bits |= 32; break;   // UREGEX_DOTALL
      case u'w': bits |= 256; break;  // UREGEX_UWORD
      default: break;
    }
  }
  return bits;
}

// The returned view points into the static table, so it stays valid after the call.
std::optional<std::string_view> MessageFor(std::string_view error_name) {
  for (const auto& [name, message] : kMessages) {
    if (name == error_name) return message;
  }
  return std::nullopt;
}

// A light scan, not a parser: it skips escaped characters and \Q…\E quoting, ignores everything
// inside [...], and collects names after "(?<" that start with an ASCII letter. Lookbehinds such
// as "(?<=" fail the letter test. Collecting too much does no harm, because Compile drops any name
// ICU doesn't number.
std::vector<std::u16string> CandidateGroupNames(std::u16string_view pattern) {
  std::vector<std::u16string> names;
  // A depth rather than a flag, so a nested [ ... ] inside a class doesn't end the class early; a
  // stray ] outside any class is ignored.
  std::size_t class_depth = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char16_t c = pattern[i];
    if (c == u'\\') {
      if (i + 1 < pattern.size() && pattern[i + 1] == u'Q') {
        const std::size_t quote_end = pattern.find(u"\\E", i + 2);
        // i lands on the E of \E, and the loop's ++i steps past it; an unclosed \Q quotes the rest
        // of the pattern.
        i = quote_end == std::u16string_view::npos ? pattern.size() : quote_end + 1;
      } else {
        // Skips the escaped character, so neither \( nor \[ opens a group or a class.
        ++i;
      }
      continue;
    }
    if (c == u'[') {
      ++class_depth;
      continue;
    }
    if (c == u']') {
      if (class_depth > 0) --class_depth;
      continue;
    }
    if (class_depth > 0 || pattern.substr(i, 3) != u"(?<") continue;
    const std::size_t begin = i + 3;
    if (begin >= pattern.size() || !IsAsciiLetter(pattern[begin])) continue;
    std::size_t end = begin + 1;
    // The scan stops after kNameReach units, so a run of letters longer than that is not collected
    // as a name.
    while (end < pattern.size() && end - begin < kNameReach &&
           (IsAsciiLetter(pattern[end]) || IsAsciiDigit(pattern[end]))) {
      ++end;
    }
    // Only a > directly after the letters and digits makes a name. "(?<a-b>" and a name cut off at
    // the pattern's end are dropped.
    if (end < pattern.size() && pattern[end] == u'>') names.emplace_back(pattern.substr(begin, end - begin));
  }
  return names;
}

Result<std::unique_ptr<EngineAdapter>> LoadIcuAdapter() {
  // ReadData gives ICU's error name on failure and nothing on success.
  if (std::optional<std::string> failed = ReadData()) return Error{"ICU couldn’t read its data (" + *failed + ")"};
  return std::unique_ptr<EngineAdapter>(std::make_unique<IcuAdapter>());
}

}  // namespace qx::adapters::icu
