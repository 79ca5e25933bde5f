// The target's flags and the modes the writer follows: extended mode, flipped
// laziness, ASCII scoping, and which side's \d, \w, \s know every script.

#include "analysis/convert/family_internal.h"

namespace qx::convert::internal {

namespace {

// Whether `flavor`'s \d, \w, \s know every script under `flags`.
bool UnicodeAware(Flavor flavor, std::string_view flags, bool ascii_prefix) {
  auto has = [&](char c) { return flags.find(c) != std::string_view::npos; };
  switch (flavor) {
    case Flavor::kPcre2: return has('u') && !ascii_prefix;
    case Flavor::kPython: return !has('a');
    case Flavor::kJava: return has('U');
    case Flavor::kDotnet:
    case Flavor::kIcu:
    case Flavor::kRust:
    case Flavor::kPosixEre:
    case Flavor::kPosixBre:
      return true;
    default:
      return false;
  }
}

// Whether `flavor`'s \b and \B see every script's letters under `flags`.
bool BoundaryUnicodeAware(Flavor flavor, std::string_view flags, bool ascii_prefix) {
  return flavor == Flavor::kJava || UnicodeAware(flavor, flags, ascii_prefix);
}

}  // namespace

void FamilyConverter::SettleFlags() {
  NoteList& notes = flag_notes_;
  const std::u16string label = L();
  for (char c : std::string_view("gims")) {
    if (FromFlag(c) && HasFlag(to_, c)) AddToFlag(c);
  }
  ignore_case_ = FromFlag('i') || inline_i_;
  multiline_ = FromFlag('m');
  from_unicode_ = UnicodeAware(from_, from_flags_, ascii_prefix_);
  from_word_unicode_ = BoundaryUnicodeAware(from_, from_flags_, ascii_prefix_);

  if (to_posix_ && !from_posix_) {
    DropToFlag('s');
    if (FromFlag('m')) {
      if (FromFlag('s') && has_dot_) {
        notes.Add(u"With m, . in " + label + u" doesn’t match line breaks", NoteSeverity::kDiffers);
      }
      if (has_negated_class_) {
        notes.Add(u"With m, [^…] in " + label + u" doesn’t match line breaks either", NoteSeverity::kDiffers);
      }
    } else if (has_dot_ && !FromFlag('s')) {
      if (!has_anchor_ && !has_negated_class_) {
        AddToFlag('m');
      } else {
        notes.Add(u". in " + label + u" matches line breaks too (only m stops it, which changes ^, $ and [^…] as well)",
                  NoteSeverity::kDiffers);
      }
    }
  }
  if (from_posix_ && !to_posix_ && !FromFlag('m') && HasFlag(to_, 's') && has_dot_) AddToFlag('s');

  if (FromFlag('x') && HasFlag(to_, 'x')) {
    AddToFlag('x');
    extended_ = true;
  }
  if (FromFlag('n')) {
    if (HasFlag(to_, 'n')) {
      AddToFlag('n');
    } else {
      notes.Add(label + u" has no n flag: plain groups capture there");
    }
  }
  if (FromFlag('U') && SwapsGreed(from_)) {
    if (SwapsGreed(to_)) {
      AddToFlag('U');
    } else {
      flip_lazy_ = true;
    }
  }
  // A (?U) at the very start swaps greed for the whole pattern, as the flag
  // does; the switch itself is left out where the target reads U otherwise.
  if (SwapsGreed(from_) && !SwapsGreed(to_) &&
      leading_.letters.find(u'U') != std::u16string::npos) {
    flip_lazy_ = true;
  }
  if ((from_ == Flavor::kJava || from_ == Flavor::kIcu) && FromFlag('d') && HasFlag(to_, 'd')) AddToFlag('d');
  // Java and ICU end lines at \r, \r\n and the Unicode separators too, for
  // ., ^ and $; with d only at \n, as the source does. (JavaScript's line
  // ends are the wide ones already.)
  const bool wide_lines_source = from_ == Flavor::kJavascript || from_ == Flavor::kJava || from_ == Flavor::kIcu;
  if ((to_ == Flavor::kJava || to_ == Flavor::kIcu) && !wide_lines_source && HasFlag(to_, 'd') &&
      (has_anchor_ || (has_dot_ && !FromFlag('s')))) {
    AddToFlag('d');
  }

  // Which side knows every script, and how the target is told.
  const bool source_aware = from_unicode_;
  if (to_ == Flavor::kPcre2 && source_aware && (uses_classes_ || ignore_case_)) AddToFlag('u');
  if (!source_aware && uses_classes_) {
    if (to_ == Flavor::kPython) {
      if (ignore_case_) {
        scoped_ascii_ = true;
      } else {
        AddToFlag('a');
      }
    } else if (to_ == Flavor::kRust || to_posix_) {
      scoped_ascii_ = true;
    }
  }
  if (to_ == Flavor::kJava && source_aware && uses_classes_) AddToFlag('U');
  if (to_ == Flavor::kJava && from_ != Flavor::kJava && ignore_case_) AddToFlag('u');
  to_unicode_ = UnicodeAware(to_, to_flags_, false);
  // Scoped ASCII writes ASCII-only constructs, so the two sides agree.
  if (scoped_ascii_) to_unicode_ = from_unicode_;
  to_word_unicode_ = BoundaryUnicodeAware(to_, to_flags_, false);

  if (ignore_case_ && case_sensitive_chars_) {
    if (from_ == Flavor::kJava && !FromFlag('u')) {
      notes.Add(SourceLabel() + u" without u matches only ASCII letters in either case; " + label + u" any",
                NoteSeverity::kDiffers);
    } else if (from_ == Flavor::kPython && FromFlag('a')) {
      notes.Add(SourceLabel() + u" with a matches only ASCII letters in either case; " + label + u" any",
                NoteSeverity::kDiffers);
    }
  }
  if (FromFlag('r') && from_ == Flavor::kDotnet) notes.Add(label + u" has no right-to-left matching");
  if (FromFlag('R') && from_ == Flavor::kRust) {
    if (to_ == Flavor::kRust) {
      AddToFlag('R');
    } else {
      notes.Add(label + u" has no CRLF mode: ^, $ and . see only \\n as a line break", NoteSeverity::kDiffers);
    }
  }
  if (FromFlag('J') && to_ != Flavor::kPcre2) notes.Add(label + u" has no J flag for groups sharing a name");
  const bool js_to_js = from_ == Flavor::kJavascript && to_ == Flavor::kJavascript;
  if (FromFlag('y')) {
    if (js_to_js) {
      AddToFlag('y');
    } else {
      notes.Add(label + u" has no sticky (y) flag; matches may start anywhere");
    }
  }
  if (FromFlag('v')) {
    if (to_ == Flavor::kJavascript) {
      AddToFlag('v');
    } else {
      notes.Add(u"The v flag’s class syntax doesn’t carry over");
    }
  }
  if (js_to_js && FromFlag('u')) AddToFlag('u');
}

}  // namespace qx::convert::internal
