/*
 * Adapts Python's re module, running in a child interpreter through PackageProcess, to
 * EngineAdapter. Run records the run's text and hands the work to RunCompiledEngine, which drives
 * Compile and Find. Compile and Find each send a binary request ('C' or 'F') and decode a binary
 * PackageAnswer. Compile saves the group count that Find uses to check and split each answer's
 * flat array of code-point offsets, which CodePointOffsetMap turns into UTF-16 offsets. Find sends
 * the run's text only when it changed or the runtime was replaced, and otherwise lets the package
 * reuse the copy it kept.
 */
#include "engines/adapters/packages/python_adapter.h"

#include <cstring>
#include <optional>
#include <utility>

#include "base/utf16.h"
#include "engines/adapters/offset_maps.h"
#include "engines/adapters/packages/package_process.h"
#include "engines/adapters/run_compiled_engine.h"
#include "engines/protocol/run_messages.h"

namespace qx::adapters::python {
namespace {

// Only an ASCII lowercase first byte is raised, so "missing ), …" becomes "Missing ), …". A
// message that starts with anything else is returned unchanged.
std::string UpperFirst(std::string message) {
  if (!message.empty() && message[0] >= 'a' && message[0] <= 'z') message[0] -= 'a' - 'A';
  return message;
}

// How a find request carries its text (the package's modes 0, 1 and 2).
constexpr std::uint8_t kTextToKeep = 0;
constexpr std::uint8_t kTextKept = 1;
constexpr std::uint8_t kTextOnce = 2;

Error Garbled() { return Error{"The Python engine gave an answer that couldn’t be read."}; }

class PythonAdapter final : public EngineAdapter {
 public:
  explicit PythonAdapter(std::unique_ptr<PackageProcess> process) : process_(std::move(process)) {}

  Result<CompiledGroups> Compile(std::u16string_view source, std::u16string_view flags,
                                 std::u16string_view) override {
    // The request holds 'C', then the pattern and flags as UTF-8 strings. The third argument is
    // ignored.
    Result<std::string> answer = process_->Call(PackageRequest('C').Str8(source).Str8(flags).bytes());
    if (!answer.ok()) return answer.error();
    PackageAnswer in(answer.value());
    // A nonzero status byte means re rejected the pattern, and a message follows. failed() is
    // checked after reading, so a truncated message counts as garbled.
    if (in.U8() != 0) {
      std::string message(in.Str8());
      if (in.failed()) return Garbled();
      return Error{UpperFirst(std::move(message))};
    }
    CompiledGroups groups;
    groups.group_count = in.U32();
    // Each group costs at least its name-present byte in the answer, so a count above the answer's
    // size can't be real. Rejecting it keeps resize from allocating from a garbled number.
    if (in.failed() || groups.group_count > answer.value().size()) return Garbled();
    groups.names.resize(groups.group_count + 1);
    for (std::size_t n = 1; n <= groups.group_count; ++n) {
      if (in.U8() != 0) groups.names[n] = Utf8ToUtf16(in.Str8());
    }
    if (in.failed()) return Garbled();
    // Saved only after a good compile. Find checks every answer's width against it.
    group_count_ = groups.group_count;
    return groups;
  }

  Result<FoundMatches> Find(std::u16string_view text, long limit,
                            std::optional<std::u16string_view> replacement,
                            std::span<const std::u16string> names) override {
    PackageRequest request('F');
    // The run's text is sent once per change and kept by the package; test
    // strings go every time and leave the kept text alone.
    const bool is_run_text = text.data() == run_text_.data() && text.size() == run_text_.size();
    // The generation must match because a replaced runtime has no kept text. The content compare
    // catches a new run text placed at the same address.
    const bool kept = is_run_text && kept_valid_ &&
                      kept_generation_ == process_->generation() && text == kept_text_;
    const bool keeps = is_run_text && !kept;
    if (kept) {
      request.U8(kTextKept);
    } else {
      request.U8(keeps ? kTextToKeep : kTextOnce).Str8(text);
    }
    request.I32(static_cast<std::int32_t>(limit));
    if (replacement) {
      request.U8(1).Str8(*replacement);
    } else {
      request.U8(0);
    }
    request.U64(protocol::kReplacedTextLimit);

    Result<std::string> answer = process_->Call(request.bytes());
    if (!answer.ok()) {
      // After a failed call it is unknown what the package kept, so the next run text is sent in
      // full.
      kept_valid_ = false;
      return answer.error();
    }
    if (keeps) {
      kept_text_.assign(text);
      kept_generation_ = process_->generation();
      kept_valid_ = true;
    }
    PackageAnswer in(answer.value());
    // Status 0 means matches follow, 1 means the replaced text was too long, and 2 means a
    // template error with a message. Any other value is garbled.
    switch (in.U8()) {
      case 0:
        break;
      case 1:
        return Error{protocol::TooLongMessage()};
      case 2: {
        std::string message(in.Str8());
        if (in.failed()) return Garbled();
        return Error{"Replacement: " + message};
      }
      default:
        return Garbled();
    }
    const std::size_t count = in.U32();
    const std::size_t per_match = in.U32();
    // Each match carries a start and end for the whole match and for every group: with 2 groups,
    // per_match is 6. Bounding count by the answer's size keeps count * per_match from overflowing
    // or outrunning the bytes.
    if (in.failed() || per_match != 2 * (group_count_ + 1) ||
        (per_match != 0 && count > answer.value().size() / per_match)) {
      return Garbled();
    }
    // Ints yields raw 4-byte values with no alignment promise, hence the memcpy in at.
    const std::string_view raw = in.Ints(count * per_match);
    if (in.failed()) return Garbled();

    // Offsets arrive in code points. In "café 😀" the emoji spans code points 5–6, which map to
    // UTF-16 units 5–7.
    const CodePointOffsetMap map(text);
    FoundMatches found;
    found.matches.reserve(count);
    const auto at = [&raw](std::size_t i) {
      std::int32_t v;
      std::memcpy(&v, raw.data() + 4 * i, 4);
      return v;
    };
    for (std::size_t m = 0; m < count; ++m) {
      const std::size_t base = m * per_match;
      protocol::MatchSpan match;
      match.start = map.ToUtf16(static_cast<std::size_t>(at(base)));
      match.end = map.ToUtf16(static_cast<std::size_t>(at(base + 1)));
      for (std::size_t g = 1; g <= group_count_; ++g) {
        const std::int32_t start = at(base + 2 * g);
        // A group that took no part has a negative start and is left out, so groups lists only the
        // groups that matched, each under its 1-based index.
        if (start < 0) continue;
        protocol::GroupSpan group;
        group.index = static_cast<std::uint32_t>(g);
        if (g < names.size() && !names[g].empty()) group.name = names[g];
        group.start = map.ToUtf16(static_cast<std::size_t>(start));
        group.end = map.ToUtf16(static_cast<std::size_t>(at(base + 2 * g + 1)));
        match.groups.push_back(std::move(group));
      }
      found.matches.push_back(std::move(match));
    }
    if (replacement) {
      found.replacements.reserve(count);
      // One UTF-8 replacement string per match follows the offsets, in match order.
      for (std::size_t m = 0; m < count; ++m) found.replacements.push_back(Utf8ToUtf16(in.Str8()));
      if (in.failed()) return Garbled();
    }
    return found;
  }

  protocol::RunAnswer Run(const RunInput& input, std::size_t max_matches) override {
    // run_text_ views input.text only while the run lasts. It is cleared afterwards so a later
    // Find can't match a stale pointer.
    run_text_ = input.text;
    protocol::RunAnswer answer = RunCompiledEngine(*this, input, max_matches);
    run_text_ = {};
    return answer;
  }

  // Python reads template escapes itself, so the shared escape decoding is skipped.
  bool ReadsReplacementEscapes() const override { return true; }

 private:
  std::unique_ptr<PackageProcess> process_;
  std::size_t group_count_ = 0;
  std::u16string kept_text_;
  std::uint64_t kept_generation_ = 0;
  bool kept_valid_ = false;
  std::u16string_view run_text_;  // the text of the run in progress
};

}  // namespace

Result<std::unique_ptr<EngineAdapter>> LoadPythonAdapter(const std::string& engines_folder) {
  auto process = std::make_unique<PackageProcess>(
      "Python", std::vector<std::string>{kInterpreter, "-I", "-S",
                                         engines_folder + "/python/quilvex_re.py"});
  if (std::optional<Error> failed = process->Start()) return *failed;
  return std::unique_ptr<EngineAdapter>(std::make_unique<PythonAdapter>(std::move(process)));
}

std::string PythonVersion() {
  // A function-local static is set up once, even across threads, and a failed query stays cached
  // as an empty string. Trailing newline characters from print are stripped.
  static const std::string version = [] {
    std::optional<std::string> out = OutputOf(
        {kInterpreter, "-I", "-S", "-c",
         "import sys; print('%d.%d' % sys.version_info[:2])"});
    if (!out) return std::string();
    while (!out->empty() && (out->back() == '\n' || out->back() == '\r')) out->pop_back();
    return *out;
  }();
  return version;
}

}  // namespace qx::adapters::python
