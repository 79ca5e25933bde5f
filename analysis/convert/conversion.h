// Converting a pattern, its flags and its replacement from one flavor to
// another.
//
//   ConversionInput input{.pattern = u"(?<y>\\d{4})", .flags = "g"};
//   Conversion c = ConvertPattern(input, Flavor::kPcre2, Flavor::kPython);
//   // c.pattern == u"(?P<y>\\d{4})", c.notes explain what may differ.
//
// ConvertPattern never fails: what the target cannot express is kept as
// written and named in a `lost` note; what it writes but may match
// differently gets a `differs` note. The converter is stateless.
//
// Two layers: the family core (ConvertFamily) rewrites between flavors whose
// syntax is close (JavaScript, PCRE2, Python, .NET, Java, ICU, Go, RE2, Rust,
// POSIX ERE and BRE); the bridges (bridges.h) carry Vim, Ruby, Perl, Swift,
// Emacs, VBScript, Lua and the std::regex grammars to and from a hub flavor
// and let the core do the rest.

#ifndef QX_ANALYSIS_CONVERT_CONVERSION_H_
#define QX_ANALYSIS_CONVERT_CONVERSION_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engines/catalogue/catalogue.h"

namespace qx::convert {

enum class NoteSeverity : unsigned char {
  kLost,     // the target cannot express it; the result is not equivalent
  kDiffers,  // written, but the target's engine may match differently
};

struct ConversionNote {
  std::u16string message;
  NoteSeverity severity = NoteSeverity::kLost;
  friend bool operator==(const ConversionNote&, const ConversionNote&) = default;
};

// Notes in the order they arose, each message at most once.
class NoteList {
 public:
  void Add(std::u16string message, NoteSeverity severity = NoteSeverity::kLost);
  void Append(const std::vector<ConversionNote>& notes);
  [[nodiscard]] const std::vector<ConversionNote>& notes() const { return notes_; }
  [[nodiscard]] std::vector<ConversionNote> Take() {
    seen_.clear();
    return std::move(notes_);
  }

 private:
  std::vector<ConversionNote> notes_;
  std::unordered_set<std::u16string> seen_;  // so a long pattern's many notes stay linear
};

struct ConversionInput {
  std::u16string pattern;
  std::string flags;                         // flag letters
  std::optional<std::u16string> replacement;  // absent: no replacement to convert
  bool replacement_escapes = false;           // the workspace's escapes switch
};

struct Conversion {
  std::u16string pattern;
  std::string flags;  // only the target's letters, in the target's flag order
  std::optional<std::u16string> replacement;  // absent when none was given
  std::optional<bool> replacement_escapes;    // absent when the target reads none
  std::vector<ConversionNote> notes;
  bool changed = false;  // pattern, flags, replacement or escapes differ from the input
};

// The whole converter: `from` and `to` are run flavors, never Pomsky ones
// (the caller compiles a Pomsky source first). Equal flavors give the input
// unchanged. Either side a bridged flavor: the bridge (bridges.h). Otherwise
// the family core. Then the ICU word-boundary pass. Never fails.
[[nodiscard]] Conversion ConvertPattern(const ConversionInput& input, catalogue::Flavor from,
                                        catalogue::Flavor to);

// How the bridges call the family core for a hub step.
struct FamilyOptions {
  // Parse the source with this flavor's reader instead of `from`'s (the
  // std::regex bridges read the source as the std::regex grammar while the
  // core's rules are those of the hub).
  std::optional<catalogue::Flavor> source_reader;
  // The flavor the result is really for, when the core writes a hub flavor
  // on a bridge's behalf (some notes depend on it, e.g. a std::regex
  // grammar written as POSIX).
  std::optional<catalogue::Flavor> real_target;
};

// True for the flavors the family core converts between.
[[nodiscard]] bool IsFamilyFlavor(catalogue::Flavor flavor);

// The family core. Precondition: IsFamilyFlavor(from) && IsFamilyFlavor(to).
// Never fails.
[[nodiscard]] Conversion ConvertFamily(const ConversionInput& input, catalogue::Flavor from,
                                       catalogue::Flavor to, const FamilyOptions& options = {});

// Replacement templates, read into a flavor-neutral form and written for
// another flavor.
struct TemplatePiece {
  enum class Kind : unsigned char { kText, kGroup, kMatch, kBefore, kAfter, kOther };
  Kind kind = Kind::kText;
  std::u16string text;                 // kText: the literal text; kOther: its source text
  std::int64_t group = 0;              // kGroup: the group's number (0 when known by name only)
  std::optional<std::u16string> name;  // kGroup: its name, when it has one
  std::u16string what;                 // kOther: what it is, for "{label} replacements have no {what}"
};

// The pieces of `replacement` as `flavor` reads it, given the pattern (for its
// groups). Never fails.
[[nodiscard]] std::vector<TemplatePiece> ReadTemplatePieces(std::u16string_view replacement,
                                                            bool escapes, std::u16string_view pattern,
                                                            std::string_view flags,
                                                            catalogue::Flavor flavor);

struct WrittenTemplate {
  std::u16string text;
  std::optional<bool> escapes;  // absent for targets that read no escapes switch
};

// `pieces` written in `to`'s template syntax, adding notes to `notes`.
// `escapes` is the source's escapes switch (kept where the target has one).
[[nodiscard]] WrittenTemplate WriteTemplate(const std::vector<TemplatePiece>& pieces,
                                            catalogue::Flavor to, bool escapes, NoteList& notes);

}  // namespace qx::convert

#endif  // QX_ANALYSIS_CONVERT_CONVERSION_H_
