// The messages between the page and a matching worker, as C++ values.
//
// These mirror ui/run/protocol.ts field for field: a RunRequest comes in, the
// worker may post a loading and a loaded notice, and a RunResult ends the run.
// Offsets are UTF-16 code units into the string they refer to (the text, a
// test string, the replaced text), `end` exclusive; times are milliseconds.
//
//   Result<RunRequest> request = ReadRunRequest(message);
//   RunAnswer answer = adapter.Run(...);
//   std::string frame = RunResultUtf8(request.value().id, answer);

#ifndef QX_ENGINES_PROTOCOL_RUN_MESSAGES_H_
#define QX_ENGINES_PROTOCOL_RUN_MESSAGES_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace qx::protocol {

// At most this many matches are listed; every engine is run with this cap.
inline constexpr std::size_t kMaxMatches = 20000;

// The longest replaced text ever built, in UTF-16 code units. Without it an
// empty-matching pattern with a long replacement would exhaust memory.
inline constexpr std::size_t kReplacedTextLimit = 64 * 1048576;

// The message of a run whose replaced text would pass kReplacedTextLimit.
[[nodiscard]] std::string TooLongMessage();

struct RunRequest {
  // Chosen by the sender; echoed in every message about the run. Kept as the
  // JSON number it was, so any id the page picks comes back unchanged.
  double id = 0;
  std::u16string flavor;
  std::u16string source;
  std::u16string flags;
  std::optional<std::u16string> text;  // absent: the text of the previous request
  std::optional<std::u16string> replacement;
  bool replacement_escapes = false;
  std::optional<std::vector<std::u16string>> tests;
  // Answer with the matches packed (MatchLayout::kPacked), as the page asks.
  bool packed = false;
};

struct Span {
  std::size_t start = 0;
  std::size_t end = 0;
  friend bool operator==(const Span&, const Span&) = default;
};

struct GroupSpan {
  std::uint32_t index = 0;            // from 1
  std::optional<std::u16string> name;  // absent for an unnamed group
  std::size_t start = 0;
  std::size_t end = 0;
  friend bool operator==(const GroupSpan&, const GroupSpan&) = default;
};

struct MatchSpan {
  std::size_t start = 0;
  std::size_t end = 0;
  std::vector<GroupSpan> groups;  // the groups that took part, ascending
  friend bool operator==(const MatchSpan&, const MatchSpan&) = default;
};

struct ReplacedText {
  std::u16string text;
  std::vector<Span> spans;  // of the first kMaxMatches insertions
  std::size_t count = 0;    // every replacement made; may exceed spans.size()
};

// A successful run. A failed one is an Error whose message is for the user.
struct RunSuccess {
  std::vector<MatchSpan> matches;
  bool truncated = false;
  double elapsed = 0;
  std::optional<ReplacedText> replaced;
  std::optional<std::vector<std::optional<Span>>> tests;
  bool may_have_given_up = false;
  std::optional<std::u16string> engine;
};

using RunAnswer = Result<RunSuccess>;

// Reads a RunRequest from a parsed message, moving its strings out (a text
// can be millions of characters). Fails, saying which field is wrong, when
// the message is not an object, has no numeric `id`, or a field has the
// wrong type. `flavor`, `source` and `flags` default to empty.
[[nodiscard]] Result<RunRequest> ReadRunRequest(json::Value&& message);

// The request as the page would post it; for clients such as qvx.
[[nodiscard]] json::Value RunRequestJson(const RunRequest& request);

// How the matches of an answer are written. kObjects: `matches`, a list of
// {start, end, groups: [{index, name?, start, end}]}. kPacked: `packedMatches`,
// {data, names}: `data` one list of integers, per match start, end and the
// group count, then per group index, start and end; `names` the group names
// by group number. A page's answer of 20,000 matches is a third the size
// packed, and travels and parses that much faster.
enum class MatchLayout { kObjects, kPacked };

// The final message of a run as UTF-8 JSON: {id, ok: true, matches, …} or
// {id, ok: false, error}; the same text json::SerializeUtf8 would write for
// it, lone surrogates as \u escapes. Written directly rather than through a
// json::Value: an answer can hold 20,000 matches and a replaced text of
// millions of characters, and building the tree would cost more than the run.
[[nodiscard]] std::string RunResultUtf8(double id, const RunAnswer& answer,
                                        MatchLayout layout = MatchLayout::kObjects);

// {id, loading: flavor} and {id, loaded: true}.
[[nodiscard]] json::Value LoadingNotice(double id, std::u16string_view flavor);
[[nodiscard]] json::Value LoadedNotice(double id);

}  // namespace qx::protocol

#endif  // QX_ENGINES_PROTOCOL_RUN_MESSAGES_H_
