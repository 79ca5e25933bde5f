/*
 * Turns a Pomsky source into a regex of one of eight target flavors by sending it to a helper
 * process and decoding the binary answer. Compile maps the catalogue id to the helper's target
 * index, starts the helper if needed, and sends a 'P' request with the source and that index. The
 * answer holds a status byte, an optional regex and a list of diagnostics, whose byte offsets are
 * turned into UTF-16 units with Utf8OffsetMap. Only an unknown target or a failed start make
 * Compile fail; a failed call or an unreadable answer becomes one error diagnostic over the whole
 * source. ToJson then writes a Compiled as a JSON object.
 */
#include "engines/adapters/pomsky/pomsky_compiler.h"

#include <utility>

#include "base/utf16.h"
#include "engines/adapters/offset_maps.h"

namespace qx::adapters::pomsky {
namespace {

// The position of each id is the index sent to the helper, so reordering this list changes which
// flavor the crate compiles for.
constexpr std::string_view kTargets[] = {"pcre2", "python", "java", "javascript",
                                         "dotnet", "ruby", "rust", "re2"};

// The result has no regex and a single error diagnostic without help, spanning [0, source.size()),
// so the page can show the failure over the whole source.
Compiled OneError(std::u16string_view source, std::string message) {
  Compiled failed;
  failed.diagnostics.push_back({true, Utf8ToUtf16(message), std::nullopt, 0, source.size()});
  return failed;
}

}  // namespace

// A linear search; the id's position in kTargets is the index, e.g. "java" gives 2.
std::optional<std::uint32_t> TargetIndex(std::string_view target_id) {
  for (std::uint32_t i = 0; i < std::size(kTargets); ++i) {
    if (kTargets[i] == target_id) return i;
  }
  return std::nullopt;
}

Compiler::Compiler(std::string program) : helper_("Pomsky", {std::move(program)}) {}

Result<Compiled> Compiler::Compile(std::u16string_view source, std::string_view target_id) {
  const std::optional<std::uint32_t> target = TargetIndex(target_id);
  if (!target) return Error{"Pomsky doesn’t compile to " + std::string(target_id)};
  // This runs on every Compile. A returned error means the helper couldn't be started, which fails
  // the call instead of becoming a diagnostic.
  if (std::optional<Error> failed = helper_.Start()) {
    // PackageProcess words it for an engine; Pomsky is none. Its status stays.
    const std::string& message = failed->message;
    // Keeps the trailing "(status)" of the helper's message, giving e.g. "Couldn’t load Pomsky
    // (2)".
    return Error{"Couldn’t load Pomsky " + message.substr(message.rfind('('))};
  }

  PackageRequest request('P');
  request.Str8(source).U32(*target);
  Result<std::string> answer = helper_.Call(request.bytes());
  // A failed call, such as the helper dying, is reported as a diagnostic, not as an Error.
  if (!answer.ok()) return OneError(source, answer.error().message);
  PackageAnswer reader(answer.value());
  // Status 1 means compiled; otherwise a message follows, and a fixed message stands in when even
  // that can't be read.
  if (reader.U8() != 1) {
    const std::string_view message = reader.Str8();
    return OneError(source, reader.failed() ? "Pomsky gave an answer that can’t be read." : std::string(message));
  }
  Compiled compiled;
  // The string is read whether or not the flag is set, so the fields after it are read from the
  // right place; help below works the same way.
  const bool has_regex = reader.U8() != 0;
  const std::string_view regex = reader.Str8();
  if (has_regex) compiled.regex = Utf8ToUtf16(regex);
  const std::uint32_t count = reader.U32();
  // Built once over the source for every diagnostic; e.g. for "é😀x", byte 6 maps to unit 3.
  const Utf8OffsetMap map(source);
  for (std::uint32_t i = 0; i < count && !reader.failed(); ++i) {
    Diagnostic d;
    d.error = reader.U8() != 0;
    d.message = Utf8ToUtf16(reader.Str8());
    const bool has_help = reader.U8() != 0;
    const std::string_view help = reader.Str8();
    if (has_help) d.help = Utf8ToUtf16(help);
    d.start = map.ToUtf16(reader.U32());
    d.end = map.ToUtf16(reader.U32());
    compiled.diagnostics.push_back(std::move(d));
  }
  // Any short read drops the diagnostics read so far in favor of one error.
  if (reader.failed()) return OneError(source, "Pomsky gave an answer that can’t be read.");
  return compiled;
}

// Offsets are written as doubles, JSON's one number type, and an absent regex or help as null.
json::Value ToJson(const Compiled& compiled) {
  json::Array diagnostics;
  for (const Diagnostic& d : compiled.diagnostics) {
    diagnostics.emplace_back(json::Object{
        {u"error", json::Value(d.error)},
        {u"message", json::Value(d.message)},
        {u"help", d.help ? json::Value(*d.help) : json::Value(nullptr)},
        {u"start", json::Value(static_cast<double>(d.start))},
        {u"end", json::Value(static_cast<double>(d.end))},
    });
  }
  return json::Value(json::Object{
      {u"regex", compiled.regex ? json::Value(*compiled.regex) : json::Value(nullptr)},
      {u"diagnostics", json::Value(std::move(diagnostics))},
  });
}

}  // namespace qx::adapters::pomsky
