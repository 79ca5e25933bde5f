/*
 * Implements the helper-backed adapter: HelperEngine sends compile ('C'), keep-text ('T') and find
 * ('F') requests to a PackageProcess and reads the binary answers, mapping UTF-8 byte offsets to
 * UTF-16 through Utf8OffsetMap. A text of at least kKeptTextLength units is sent once with 'T' and
 * later finds point at it, while shorter texts travel inside each 'F' request. An answer that runs
 * short, or has an impossible slot count, becomes the Garbled error.
 */
#include "engines/adapters/helper/helper_engine.h"

#include <optional>
#include <utility>
#include <vector>

#include "base/utf16.h"
#include "engines/adapters/offset_maps.h"

namespace qx::adapters {
namespace {

Error Garbled() { return Error{"The engine’s helper gave an answer that can’t be read."}; }

class HelperEngine final : public EngineAdapter {
 public:
  HelperEngine(std::unique_ptr<PackageProcess> helper, CompileMessageRule compile_message)
      : helper_(std::move(helper)), compile_message_(std::move(compile_message)) {}

  Result<CompiledGroups> Compile(std::u16string_view source, std::u16string_view flags,
                                 std::u16string_view dialect) override {
    PackageRequest request('C');
    request.Str8(source).Str8(flags);
    Result<std::string> answer = helper_->Call(request.bytes());
    if (!answer.ok()) return answer.error();
    PackageAnswer reader(answer.value());
    // A leading 0 byte means the compile failed and a message follows, which the engine's rule
    // rewrites for the user.
    if (reader.U8() == 0) {
      const std::string_view message = reader.Str8();
      if (reader.failed()) return Garbled();
      return Error{compile_message_(message)};
    }
    CompiledGroups groups;
    // names holds group_count + 1 entries, group 0 included, so the loop runs through n ==
    // group_count; it stops early once the reader runs out.
    groups.group_count = reader.U32();
    for (std::size_t n = 0; n <= groups.group_count && !reader.failed(); ++n) {
      groups.names.push_back(Utf8ToUtf16(reader.Str8()));
    }
    if (reader.failed()) return Garbled();
    return groups;
  }

  Result<FoundMatches> Find(std::u16string_view text, long limit,
                            std::optional<std::u16string_view> replacement,
                            std::span<const std::u16string> names) override {
    const bool kept = text.size() >= kKeptTextLength;
    if (kept) {
      if (std::optional<Error> failed = Keep(text)) return *failed;
    }
    PackageRequest request('F');
    // limit is sent as its 64-bit two's-complement bits, so kEveryMatch (-1) arrives as all ones;
    // the replaced-text limit travels with every find so the helper itself can refuse.
    request.U8(kept ? 1 : 0)
        .Str8(kept ? std::u16string_view() : text)
        .U64(static_cast<std::uint64_t>(static_cast<std::int64_t>(limit)))
        .U8(replacement ? 1 : 0)
        .Str8(replacement.value_or(u""))
        .U64(protocol::kReplacedTextLimit);
    Result<std::string> answer = helper_->Call(request.bytes());
    if (!answer.ok()) return answer.error();
    PackageAnswer reader(answer.value());
    // Status byte: 0 means matches follow, 1 the replaced-text limit was passed, anything else an
    // error message from the helper.
    switch (reader.U8()) {
      case 0:
        break;
      case 1:
        return Error{protocol::TooLongMessage()};
      default: {
        const std::string_view message = reader.Str8();
        if (reader.failed()) return Garbled();
        return Error{UpperFirst(std::string(message))};
      }
    }
    const std::uint32_t count = reader.U32();
    const std::uint32_t slots = reader.U32();
    // slots counts the offsets per match, two per group with group 0 first, so it must be even and
    // at least 2; 6 slots give slots / 2 - 1 = 2 capture groups.
    if (reader.failed() || slots < 2 || slots % 2 != 0) return Garbled();

    std::optional<Utf8OffsetMap> own_map;
    // A kept text reuses the map built when it was kept; otherwise a map of this text lives in
    // own_map for this call only.
    const Utf8OffsetMap& map = kept ? *kept_map_ : own_map.emplace(text);
    FoundMatches found = ReadFoundMatches(reader, map, count, slots / 2 - 1, names, replacement.has_value());
    if (reader.failed()) return Garbled();
    return found;
  }

 private:
  // A text this long is sent once and kept by the helper (and its offset map
  // here) until another comes or the helper is started afresh: the page's
  // text stays the same while the pattern changes. Test strings, short, go
  // with each search.
  static constexpr std::size_t kKeptTextLength = 4096;

  std::optional<Error> Keep(std::u16string_view text) {
    // A new generation or a helper that isn't running has lost the kept text, so it is sent again
    // even when unchanged.
    if (kept_generation_ == helper_->generation() && helper_->running() && text == kept_text_) {
      return std::nullopt;
    }
    PackageRequest request('T');
    request.Str8(text);
    Result<std::string> answer = helper_->Call(request.bytes());
    if (!answer.ok()) return answer.error();
    // The kept state changes only after the helper accepted the text; a failed send leaves it as
    // it was.
    kept_text_ = text;
    kept_generation_ = helper_->generation();
    kept_map_.emplace(text);
    return std::nullopt;
  }

  std::unique_ptr<PackageProcess> helper_;
  CompileMessageRule compile_message_;
  std::u16string kept_text_;
  std::uint64_t kept_generation_ = 0;
  std::optional<Utf8OffsetMap> kept_map_;
};

}  // namespace

std::string UpperFirst(std::string message) {
  // An empty message, or one starting with anything but a to z, comes back as given.
  if (!message.empty() && message[0] >= 'a' && message[0] <= 'z') {
    message[0] = static_cast<char>(message[0] - 'a' + 'A');
  }
  return message;
}

Result<std::unique_ptr<EngineAdapter>> LoadHelperEngine(std::unique_ptr<PackageProcess> helper,
                                                        CompileMessageRule compile_message) {
  if (std::optional<Error> failed = helper->Start()) return *failed;
  return std::unique_ptr<EngineAdapter>(
      std::make_unique<HelperEngine>(std::move(helper), std::move(compile_message)));
}

}  // namespace qx::adapters
