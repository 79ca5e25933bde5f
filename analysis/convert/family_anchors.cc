// Anchors and word boundaries, for non-POSIX and POSIX targets.

#include "analysis/convert/family_internal.h"

namespace qx::convert::internal {

namespace {

using tree::AnchorKind;

// Targets that take a lookbehind of one character.
bool HasLookbehind(Flavor flavor) {
  // These six targets get the lookaround spelling from AsciiBoundary; any other target without an
  // ASCII scope syntax gets a note instead.
  return flavor == Flavor::kJavascript || flavor == Flavor::kPcre2 || flavor == Flavor::kPython ||
         flavor == Flavor::kDotnet || flavor == Flavor::kJava || flavor == Flavor::kIcu;
}

}  // namespace

// \b or \B over ASCII word characters only, spelt with lookarounds for a
// target whose \b knows every script. Case is held off around the class:
// with i, some engines let [A-Za-z] take the Kelvin sign and the long s.
std::u16string FamilyConverter::AsciiBoundary(bool boundary) const {
  // Only ASCII letters, digits and underscore count as word characters here, whatever the target's
  // \w means.
  constexpr std::u16string_view kWord = u"[0-9A-Za-z_]";
  // JavaScript gets a plain non-capturing group; the outer group also keeps the alternation from
  // splitting the surrounding sequence.
  std::u16string out = ignore_case_ && to_ != Flavor::kJavascript ? u"(?-i:" : u"(?:";
  const std::u16string w(kWord);
  if (boundary) {
    // A boundary means a word character behind and none ahead, or none behind and one ahead. For
    // example, with i and PCRE2 this yields
    // (?-i:(?<=[0-9A-Za-z_])(?![0-9A-Za-z_])|(?<![0-9A-Za-z_])(?=[0-9A-Za-z_])).
    out += u"(?<=" + w + u")(?!" + w + u")|(?<!" + w + u")(?=" + w + u")";
  } else {
    // A non-boundary means both sides are word characters or neither side is.
    out += u"(?<=" + w + u")(?=" + w + u")|(?<!" + w + u")(?!" + w + u")";
  }
  return out + u")";
}

namespace {

// True when `side` ends lines at \r and the Unicode separators too.
bool WideLineEnds(Flavor side, bool unix_lines) {
  // JavaScript always counts the wide line ends; Java and ICU do so only when `unix_lines` is off,
  // which callers take from the d flag.
  return side == Flavor::kJavascript || ((side == Flavor::kJava || side == Flavor::kIcu) && !unix_lines);
}

bool CaretMissesFinalLine(Flavor flavor) {
  return flavor == Flavor::kPcre2 || flavor == Flavor::kJava || flavor == Flavor::kIcu;
}

}  // namespace

// Writes the target's spelling of an anchor node into `out` and adds a note wherever the meaning
// shifts; `m` is the multiline state in force at this node.
void FamilyConverter::WriteAnchor(const PatternNode& node, std::u16string& out) {
  const std::u16string label = L();
  const bool m = multiline_;
  switch (node.anchor_kind) {
    case AnchorKind::kStart:
      // A nonzero start means this ^ is not the first thing in the source pattern.
      if (from_posix_ && node.start != 0) {
        Note(u"POSIX (musl, as macOS’s grep) gives up a match where a ^ that isn’t first in the pattern can’t "
             u"match, even in an alternative like (^|a) or an optional group",
             NoteSeverity::kDiffers);
      }
      if (m && from_ == Flavor::kJavascript) {
        Note(u"With m, ^ in JavaScript also follows \\r and the Unicode line separators; in " + label + u" only \\n",
             NoteSeverity::kDiffers);
      }
      // JavaScript is excluded here because the branch above has already noted it.
      if (m && WideLineEnds(from_, FromFlag('d')) && from_ != Flavor::kJavascript &&
          !WideLineEnds(to_, ToFlag('d'))) {
        Note(u"With m, ^ in " + SourceLabel() + u" also follows \\r and the Unicode line separators; in " + label +
                 u" only \\n",
             NoteSeverity::kDiffers);
      }
      // Fires only when exactly one side misses the final line, and the message names whichever
      // side that is.
      if (m && CaretMissesFinalLine(from_) != CaretMissesFinalLine(to_)) {
        Note(u"With m, ^ in " + (CaretMissesFinalLine(from_) ? SourceLabel() : label) +
                 u" doesn’t match after a line break that ends the text; the others do",
             NoteSeverity::kDiffers);
      }
      out += u"^";
      return;
    case AnchorKind::kEnd:
      if (m && from_ == Flavor::kJavascript) {
        Note(u"With m, $ in JavaScript also stops at \\r and the Unicode line separators; in " + label +
                 u" only at \\n",
             NoteSeverity::kDiffers);
      } else if (m && WideLineEnds(from_, FromFlag('d')) && !WideLineEnds(to_, ToFlag('d'))) {
        Note(u"With m, $ in " + SourceLabel() + u" also stops at \\r and the Unicode line separators; in " + label +
                 u" only at \\n",
             NoteSeverity::kDiffers);
      }
      // Without m the source's $ also matches just before a final \n. JavaScript rebuilds this
      // with (?=\n?$): for "a\n", a match of a$ still ends at offset 1.
      if (!m && DollarBeforeFinalNewline(from_)) {
        if (to_ == Flavor::kJavascript) {
          out += u"(?=\\n?$)";
          return;
        }
        // Linear targets keep $ but get a note; the other targets keep $ without one.
        if (IsLinear(to_)) {
          Note(u"$ in " + label + u" matches only at the very end, not before a final line break",
               NoteSeverity::kDiffers);
        }
        out += u"$";
        return;
      }
      // The source's $ means the very end, so these targets get \z, and Python gets \Z, which is
      // its very-end anchor; anything else keeps $.
      if (!m && !DollarBeforeFinalNewline(from_)) {
        if (to_ == Flavor::kPcre2 || to_ == Flavor::kDotnet || to_ == Flavor::kJava || to_ == Flavor::kIcu) {
          out += u"\\z";
          return;
        }
        if (to_ == Flavor::kPython) {
          out += u"\\Z";
          return;
        }
      }
      out += u"$";
      return;
    case AnchorKind::kBoundary:
    case AnchorKind::kNonBoundary: {
      const std::u16string_view written = node.anchor_kind == AnchorKind::kBoundary ? u"\\b" : u"\\B";
      // Noted only when exactly one of the two sides is RE2.
      if (node.anchor_kind == AnchorKind::kNonBoundary && (from_ == Flavor::kRe2) != (to_ == Flavor::kRe2)) {
        Note(u"\\B in RE2 can also match inside a character past ASCII (between the bytes of é, say), where the "
             u"other engines see no place at all",
             NoteSeverity::kDiffers);
      }
      if (from_posix_) {
        Note(u"POSIX (musl) counts the very start and end of the text as word boundaries, whatever is there; " +
                 label + u" only next to a word character",
             NoteSeverity::kDiffers);
      }
      // Inside an ASCII scope of the source ((?-u:…) or (?a:…)), or where the
      // source's \b is ASCII-only throughout.
      const bool ascii_here = rust_ascii_depth_ > 0 || !from_word_unicode_;
      // The source's \b is ASCII here but the target's is Unicode, so the ASCII meaning is kept by
      // the first construct the target supports: Python's (?a:), Rust's (?-u:), the lookaround
      // spelling, or else a note.
      if (ascii_here && to_word_unicode_) {
        if (to_ == Flavor::kPython && (rust_ascii_depth_ > 0 || scoped_ascii_)) {
          out += u"(?a:" + std::u16string(written) + u")";
          return;
        }
        if (to_ == Flavor::kRust) {
          out += u"(?-u:" + std::u16string(written) + u")";
          return;
        }
        if (HasLookbehind(to_)) {
          out += AsciiBoundary(node.anchor_kind == AnchorKind::kBoundary);
          return;
        }
        Note(u"\\b in " + label + u" knows every script’s letters, in " + SourceLabel() + u" only ASCII",
             NoteSeverity::kDiffers);
        out += written;
        return;
      }
      // In the opposite mismatch, \b is written as is and the narrowing is noted.
      if (!ascii_here && !to_word_unicode_) {
        Note(u"\\b knows only ASCII letters in " + label, NoteSeverity::kDiffers);
      }
      out += written;
      return;
    }
    case AnchorKind::kTextStart:
      if (to_ == Flavor::kJavascript) {
        // With m, JavaScript's ^ also matches after line breaks, so "no character behind" is used
        // to pin the very start; without m, ^ already means the start.
        out += m ? u"(?<![\\s\\S])" : u"^";
        return;
      }
      out += u"\\A";
      return;
    case AnchorKind::kTextEnd:
      if (to_ == Flavor::kJavascript) {
        out += m ? u"(?![\\s\\S])" : u"$";
        return;
      }
      // Python's \Z is the very end, the same as \z elsewhere.
      out += to_ == Flavor::kPython ? u"\\Z" : u"\\z";
      return;
    case AnchorKind::kTextEndNewline:
      if (to_ == Flavor::kJavascript) {
        // Allows one optional \n and then the very end; JavaScript has no \Z, so "no character
        // ahead" stands in for it.
        out += u"(?=\\n?(?![\\s\\S]))";
      } else if (to_ == Flavor::kPython) {
        out += u"(?=\\n?\\Z)";
      } else if (IsLinear(to_)) {
        out += u"\\z";
        Note(label + u" has no \\Z (end of text or before a final line break); \\z is the very end",
             NoteSeverity::kDiffers);
      } else {
        out += u"\\Z";
      }
      return;
    case AnchorKind::kSearchStart:
      out += u"\\G";
      // \G is written for every target; only these four get no note.
      if (to_ != Flavor::kPcre2 && to_ != Flavor::kDotnet && to_ != Flavor::kJava && to_ != Flavor::kIcu) {
        Note(label + u" has no \\G");
      }
      return;
    case AnchorKind::kKeep:
      // \K is kept as written even where it is unsupported; the note then suggests a lookbehind.
      KeepAsWritten(node, out);
      if (to_ != Flavor::kPcre2) Note(label + u" has no \\K; a lookbehind can often do the same");
      return;
    case AnchorKind::kMatchEnd:
      // Nothing is written for \ze or symbol boundaries; only the note remains.
      Note(label + u" has no \\ze; a lookahead can often do the same");
      return;
    case AnchorKind::kSymbolStart:
    case AnchorKind::kSymbolEnd:
      Note(label + u" has no symbol boundaries like \\_< and \\_>");
      return;
    case AnchorKind::kGraphemeBoundary:
      KeepAsWritten(node, out);
      if (to_ != Flavor::kJava) Note(label + u" has no \\b{g} (a boundary between grapheme clusters)");
      return;
    case AnchorKind::kWordStart:
    case AnchorKind::kWordEnd:
    case AnchorKind::kWordStartHalf:
    case AnchorKind::kWordEndHalf: {
      // Rust keeps \<, \> and the half forms as written.
      if (to_ == Flavor::kRust) {
        KeepAsWritten(node, out);
        return;
      }
      if (rust_ascii_depth_ > 0 && to_unicode_) {
        Note(u"\\< and \\> in (?-u:…) know only ASCII letters; in " + label + u" every script’s",
             NoteSeverity::kDiffers);
      } else if (from_unicode_ && !to_unicode_) {
        Note(u"\\b knows only ASCII letters in " + label, NoteSeverity::kDiffers);
      }
      const bool half = node.anchor_kind == AnchorKind::kWordStartHalf || node.anchor_kind == AnchorKind::kWordEndHalf;
      // The Go family has no lookarounds: the full forms become \b and the half forms are dropped,
      // each with a note.
      if (InGoFamily(to_)) {
        Note(label + u" has no word starts and ends like \\< and \\>; \\b is the nearest", NoteSeverity::kDiffers);
        if (!half) out += u"\\b";
        return;
      }
      switch (node.anchor_kind) {
        // A start is a boundary with a word character ahead, an end is a boundary with one behind,
        // and the half forms check only one side.
        case AnchorKind::kWordStart: out += u"(?:\\b(?=\\w))"; break;
        case AnchorKind::kWordEnd: out += u"(?:\\b(?<=\\w))"; break;
        case AnchorKind::kWordStartHalf: out += u"(?:(?<!\\w))"; break;
        default: out += u"(?:(?!\\w))"; break;
      }
      return;
    }
  }
}

// The POSIX-target counterpart of WriteAnchor; in BRE, ^ and $ are anchors only at the edges of a
// sequence, which is why first_in_sequence_ and last_in_sequence_ are consulted.
void FamilyConverter::WritePosixAnchor(const PatternNode& node, std::u16string& out) {
  const std::u16string label = L();
  const bool m = multiline_;
  const bool bre = Bre();
  switch (node.anchor_kind) {
    case AnchorKind::kStart:
      // C++ flavors are exempt from the musl note about a ^ that is not first.
      if (node.start != 0 && !catalogue::IsCppFlavor(real_to_)) {
        Note(u"POSIX (musl, as macOS’s grep) gives up a match where a ^ that isn’t first in the pattern can’t "
             u"match, even in an alternative like (^|a) or an optional group",
             NoteSeverity::kDiffers);
      }
      if (bre && !first_in_sequence_) {
        Note(label + u" reads ^ as an anchor only at the start of the pattern, a group or an alternative");
      }
      if (m && WideLineEnds(from_, FromFlag('d'))) {
        Note(u"With m, ^ in " + SourceLabel() + u" also follows \\r and the Unicode line separators; in " + label +
                 u" only \\n",
             NoteSeverity::kDiffers);
      }
      out += u"^";
      return;
    case AnchorKind::kEnd:
      if (bre && !last_in_sequence_) {
        Note(label + u" reads $ as an anchor only at the end of the pattern, a group or an alternative");
      }
      if (m && WideLineEnds(from_, FromFlag('d'))) {
        Note(u"With m, $ in " + SourceLabel() + u" also stops at \\r and the Unicode line separators; in " + label +
                 u" only at \\n",
             NoteSeverity::kDiffers);
      }
      if (!m && DollarBeforeFinalNewline(from_)) {
        Note(u"$ in " + label + u" matches only at the very end, not before a final line break", NoteSeverity::kDiffers);
      }
      out += u"$";
      return;
    case AnchorKind::kBoundary:
    case AnchorKind::kNonBoundary:
      // Every \b or \B written for a POSIX target carries this note, whatever the source.
      Note(label + u" (musl) counts the very start and end of the text as word boundaries, whatever is there",
           NoteSeverity::kDiffers);
      if (!from_unicode_ && !from_posix_) {
        Note(u"\\b in " + label + u" knows every script’s letters, in " + SourceLabel() + u" only ASCII",
             NoteSeverity::kDiffers);
      }
      out += node.anchor_kind == AnchorKind::kBoundary ? u"\\b" : u"\\B";
      return;
    case AnchorKind::kWordStart:
      out += u"\\<";
      return;
    case AnchorKind::kWordEnd:
      out += u"\\>";
      return;
    // The text anchors become the target's ^ and $; with m these are line anchors, and before a
    // final break $ does not match, so both cases are noted.
    case AnchorKind::kTextStart:
    case AnchorKind::kTextEnd:
    case AnchorKind::kTextEndNewline: {
      const bool start = node.anchor_kind == AnchorKind::kTextStart;
      if (m) Note(label + u" has no very start or end of the text with m: ^ and $ are the line’s there");
      if (node.anchor_kind == AnchorKind::kTextEndNewline && !m) {
        Note(label + u"’s $ is the very end, not before a final line break", NoteSeverity::kDiffers);
      }
      if (bre && (start ? !first_in_sequence_ : !last_in_sequence_)) {
        Note(label + u" reads ^ and $ as anchors only at the start and end of the pattern, a group or an alternative");
      }
      out += start ? u"^" : u"$";
      return;
    }
    // Any other anchor is kept as written, with a note that the target lacks it.
    default:
      KeepAsWritten(node, out);
      Note(label + u" has no " + std::u16string(SourceOf(node)));
      return;
  }
}

}  // namespace qx::convert::internal
