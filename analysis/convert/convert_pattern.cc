// The converter's entry point: equal flavors, the bridges, or the family core;
// then the ICU word-boundary pass.

#include "analysis/convert/bridges.h"
#include "analysis/convert/conversion.h"
#include "base/utf16.h"

namespace qx::convert {

// Duplicate messages are dropped by their text alone, so the first severity given for a message
// wins and later ones are ignored.
void NoteList::Add(std::u16string message, NoteSeverity severity) {
  if (!seen_.insert(message).second) return;
  notes_.push_back(ConversionNote{std::move(message), severity});
}

// Goes through Add one note at a time, so notes already held or repeated inside `notes` are
// skipped while the order is kept.
void NoteList::Append(const std::vector<ConversionNote>& notes) {
  for (const ConversionNote& note : notes) Add(note.message, note.severity);
}

namespace {

using catalogue::Flavor;

std::u16string Label(Flavor flavor) { return Utf8ToUtf16(catalogue::Info(flavor).label); }

bool Has(std::string_view flags, char letter) { return flags.find(letter) != std::string_view::npos; }

// ICU's w flag (and Swift's default) make \b follow Unicode's word boundaries;
// nothing else does, so the flag is added, dropped or noted here, after
// whichever converter wrote the rest.
void WordBoundaryPass(const ConversionInput& input, Flavor from, Flavor to, Conversion& result) {
  // Runs only when exactly one side is ICU: ICU to ICU, and pairs without ICU such as Swift to
  // JavaScript, return with the flags the converter wrote.
  if ((from == Flavor::kIcu) == (to == Flavor::kIcu)) return;
  // ICU reads w as "Unicode boundaries on", while Swift is Unicode unless w is given; a Swift
  // source only reaches this line when the target is ICU.
  const bool unicode_boundaries =
      (from == Flavor::kIcu && Has(input.flags, 'w')) || (from == Flavor::kSwift && !Has(input.flags, 'w'));
  // A plain text search of the source pattern, so a \b or \B anywhere in it counts.
  const bool mentions_boundary = input.pattern.find(u"\\b") != std::u16string::npos ||
                                 input.pattern.find(u"\\B") != std::u16string::npos;
  // The converter's flags lose any w first, so w never carries over; it comes back only by the
  // rules below.
  std::string letters = result.flags;
  std::erase(letters, 'w');
  if (to == Flavor::kSwift) {
    // For a Swift target w is added when the source's \b is not Unicode, since Swift is Unicode by
    // default.
    if (!unicode_boundaries) letters += 'w';
  } else if (to == Flavor::kIcu) {
    // For ICU, w is added only if the pattern actually uses \b or \B.
    if (unicode_boundaries && mentions_boundary) letters += 'w';
  } else if (unicode_boundaries && mentions_boundary) {
    // Merged through a NoteList so this note is not repeated if the converter already gave the
    // same text.
    NoteList notes;
    notes.Append(result.notes);
    notes.Add(u"\\b in " + Label(from) + u" follows Unicode’s word boundaries, where “don’t” is one word; in " +
                  Label(to) + u" it’s simply between a word character and another",
              NoteSeverity::kDiffers);
    result.notes = notes.Take();
  }
  // The letters are passed through the target's flag rules; the test expects ICU "iw" to PCRE2 to
  // come out as "iu".
  result.flags = catalogue::EffectiveFlags(to, letters);
  // Stays true if the converter already changed something; otherwise it reports whether the final
  // flags differ from the input.
  result.changed = result.changed || result.flags != input.flags;
}

}  // namespace

Conversion ConvertPattern(const ConversionInput& input, Flavor from, Flavor to) {
  if (from == to) {
    Conversion same;
    same.pattern = input.pattern;
    same.flags = input.flags;
    same.replacement = input.replacement;
    // replacement_escapes is copied only when a replacement is present; otherwise it keeps its
    // default.
    if (input.replacement) same.replacement_escapes = input.replacement_escapes;
    return same;
  }
  // The bridges are tried first, then the family core; any other pair starts from an empty
  // Conversion.
  Conversion result = BridgedFlavor(from, to) ? ConvertThroughBridge(input, from, to)
                      : IsFamilyFlavor(from) && IsFamilyFlavor(to)
                          ? ConvertFamily(input, from, to)
                          : Conversion{};
  // On this path the pattern is passed through untouched with a kLost note, and WordBoundaryPass
  // is skipped.
  if (!BridgedFlavor(from, to) && !(IsFamilyFlavor(from) && IsFamilyFlavor(to))) {
    // Only Pomsky flavors get here, which callers compile first.
    result.pattern = input.pattern;
    result.flags = catalogue::EffectiveFlags(to, input.flags);
    result.replacement = input.replacement;
    result.notes.push_back(ConversionNote{u"Not converted: " + Label(from) + u" is not a regex flavor of its own",
                                          NoteSeverity::kLost});
    // Only a flag difference marks the result as changed, because the pattern is copied as is.
    result.changed = result.flags != input.flags;
    return result;
  }
  // Runs after the bridge or family converter, so its flags and notes are the final word on w.
  WordBoundaryPass(input, from, to, result);
  return result;
}

}  // namespace qx::convert
