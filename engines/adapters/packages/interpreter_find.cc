/*
 * Sends a search request to an interpreter helper process and turns its answer into FoundMatches
 * with UTF-16 offsets. FindInInterpreter writes an 'F' request, reads a status byte, checks the
 * match width against the group count, and then reads the matches through a Utf8OffsetMap of the
 * same text. HelperStopped turns a failed call into the message the user sees.
 */
#include "engines/adapters/packages/interpreter_find.h"

#include "engines/adapters/offset_maps.h"
#include "engines/protocol/run_messages.h"

namespace qx::adapters {

Error HelperStopped(const Error& error, std::string_view out_of_stack) {
  // An error starting with "Couldn’t load" is a failed restart and passes through; any other
  // failed call is reported as the helper running out of stack.
  if (error.message.rfind("Couldn’t load", 0) == 0) return error;
  return Error{std::string(out_of_stack)};
}

Result<FoundMatches> FindInInterpreter(PackageProcess& process, std::u16string_view text, long limit,
                                       std::optional<std::u16string_view> replacement,
                                       std::span<const std::u16string> names, std::uint32_t groups,
                                       const InterpreterMessages& messages) {
  const Error bad_answer{std::string(messages.bad_answer)};
  PackageRequest request('F');
  request.Str8(text)
      .U64(static_cast<std::uint64_t>(static_cast<std::int64_t>(limit)))
      .U8(replacement ? 1 : 0)
      .Str8(replacement.value_or(u""))
      .U64(protocol::kReplacedTextLimit);
  Result<std::string> bytes = process.Call(request.bytes());
  if (!bytes.ok()) return HelperStopped(bytes.error(), messages.out_of_stack);
  PackageAnswer answer(bytes.value());
  switch (answer.U8()) {
    case 0:
      break;
    case 1:
      return Error{protocol::TooLongMessage()};
    default: {
      const std::string_view message = answer.Str8();
      // A message that couldn't be read counts as a bad answer, not as an engine error.
      if (answer.failed()) return bad_answer;
      return Error{messages.engine_error(message)};
    }
  }
  const std::uint32_t count = answer.U32();
  const std::uint32_t width = answer.U32();
  // Each match carries a start and an end for group 0 and each group; for example, 2 groups give a
  // width of 6.
  if (answer.failed() || width != 2 * (groups + 1)) return bad_answer;

  const Utf8OffsetMap map(text);
  FoundMatches found = ReadFoundMatches(answer, map, count, groups, names, replacement.has_value());
  // Checked after reading, because a short or malformed answer shows only as a failed read.
  if (answer.failed()) return bad_answer;
  return found;
}

}  // namespace qx::adapters
