// The family core's driver: parse, settle flags and modes, map groups, write
// the tree, then the notes that concern the pattern as a whole and the
// replacement.

#include <map>

#include "analysis/convert/family_internal.h"
#include "analysis/tree/parse_pattern.h"
#include "base/utf16.h"

namespace qx::convert {

// Returns true for exactly the eleven flavors named in the cases, and false for every other flavor
// through the default case.
bool IsFamilyFlavor(catalogue::Flavor flavor) {
  switch (flavor) {
    case catalogue::Flavor::kJavascript:
    case catalogue::Flavor::kPcre2:
    case catalogue::Flavor::kPython:
    case catalogue::Flavor::kDotnet:
    case catalogue::Flavor::kJava:
    case catalogue::Flavor::kIcu:
    case catalogue::Flavor::kGo:
    case catalogue::Flavor::kRe2:
    case catalogue::Flavor::kRust:
    case catalogue::Flavor::kPosixEre:
    case catalogue::Flavor::kPosixBre:
      return true;
    default:
      return false;
  }
}

// Each call builds a fresh FamilyConverter and runs it once, so the facts gathered while scanning,
// such as dots, anchors and duplicate names, start unset on every conversion.
Conversion ConvertFamily(const ConversionInput& input, catalogue::Flavor from, catalogue::Flavor to,
                         const FamilyOptions& options) {
  internal::FamilyConverter converter(input, from, to, options);
  return converter.Run();
}

namespace internal {

namespace {

using tree::GroupKind;
using tree::NodeType;

// Every node under `root`, class items and condition assertions included.
template <typename Visit>
void VisitAll(const PatternNode& root, Visit visit) {
  // Walks with an explicit stack rather than recursion, so deep nesting adds no call depth.
  // Children are pushed in order and so popped last-first, which is fine here because the callers
  // only set booleans.
  std::vector<const PatternNode*> stack{&root};
  while (!stack.empty()) {
    const PatternNode* node = stack.back();
    stack.pop_back();
    visit(*node);
    for (const PatternNode& child : node->children) stack.push_back(&child);
  }
}

// Only letters before the first dash count as switched on. For "i-m" the dash is at 1, so "i" is
// searched and i is on; "m-i" searches only "m", so i is off. With no dash, find gives npos and
// substr keeps the whole string.
bool TurnsOn(std::u16string_view modifiers, char16_t letter) {
  const std::size_t dash = modifiers.find(u'-');
  return modifiers.substr(0, dash).find(letter) != std::u16string_view::npos;
}

}  // namespace

// real_to_ falls back to `to`, and reader_ to `from`, when the options name no other flavor.
// reader_ is the flavor whose parser reads the source, and Run uses real_to_ for its std::regex
// check.
FamilyConverter::FamilyConverter(const ConversionInput& input, Flavor from, Flavor to,
                                 const FamilyOptions& options)
    : input_(input),
      from_(from),
      to_(to),
      real_to_(options.real_target.value_or(to)),
      reader_(options.source_reader.value_or(from)),
      source_(input.pattern) {
  from_flags_ = catalogue::EffectiveFlags(from, input.flags);
  from_posix_ = IsPosix(from);
  to_posix_ = IsPosix(to);
}

Conversion FamilyConverter::Run() {
  // Parses with reader_, not from_, under the source's effective flags. root_ then points into
  // parsed_, so it is valid only while this converter lives.
  parsed_ = tree::ParsePattern(reader_, source_, AsciiToUtf16(from_flags_));
  root_ = &parsed_.root;

  // Counts each group name. The increment reaching exactly 2 marks duplicates once, so a third use
  // of the same name changes nothing.
  std::map<std::u16string, int> names;
  // First pass: collects the booleans that SettleFlags and the notes below read, so it must finish
  // before SettleFlags runs.
  VisitAll(parsed_.root, [&](const PatternNode& node) {
    switch (node.type) {
      case NodeType::kDot:
        has_dot_ = true;
        break;
      case NodeType::kClass:
        if (node.negated) has_negated_class_ = true;
        break;
      case NodeType::kAnchor:
        switch (node.anchor_kind) {
          case tree::AnchorKind::kStart:
          case tree::AnchorKind::kEnd:
          case tree::AnchorKind::kTextStart:
          case tree::AnchorKind::kTextEnd:
          case tree::AnchorKind::kTextEndNewline:
            has_anchor_ = true;
            break;
          case tree::AnchorKind::kBoundary:
          case tree::AnchorKind::kNonBoundary:
            has_boundary_ = true;
            uses_classes_ = true;
            break;
          case tree::AnchorKind::kWordStart:
          case tree::AnchorKind::kWordEnd:
            uses_classes_ = true;
            break;
          default:
            break;
        }
        break;
      case NodeType::kShorthand:
        // Only the single letters d, D, w, W, s and S count as class shorthands here. \N only sets
        // case_sensitive_chars_, which SettleFlags checks together with ignore case.
        if (node.text.size() == 1 && std::u16string_view(u"dDwWsS").find(node.text[0]) != std::u16string_view::npos) {
          uses_classes_ = true;
        }
        if (node.text == u"N") case_sensitive_chars_ = true;
        // \D, \W, \S are written as negated classes for POSIX targets.
        if (node.text == u"D" || node.text == u"W" || node.text == u"S") has_negated_class_ = true;
        break;
      case NodeType::kPosix:
        uses_classes_ = true;
        break;
      case NodeType::kProperty:
        case_sensitive_chars_ = true;
        break;
      case NodeType::kChar:
      case NodeType::kLiteral: {
        for (char16_t unit : node.text) {
          if (unit >= 0x80) case_sensitive_chars_ = true;
        }
        const std::u16string_view written = SourceOf(node);
        if (node.type == NodeType::kChar && written.size() >= 2 && written[0] == u'\\' &&
            (written[1] == u'x' || written[1] == u'u')) {
          case_sensitive_chars_ = true;
        }
        break;
      }
      case NodeType::kFlags:
        if (TurnsOn(node.text, u'i')) inline_i_ = true;
        break;
      case NodeType::kGroup:
        // A modifier group like (?i:…) counts the same as a bare (?i) switch. Either one sets
        // inline_i_, which SettleFlags folds into ignore_case_.
        if (node.group_kind == GroupKind::kModifiers && TurnsOn(node.text, u'i')) inline_i_ = true;
        if (node.group_kind == GroupKind::kNamed && node.name && ++names[*node.name] == 2) duplicate_names_ = true;
        break;
      default:
        break;
    }
  });
  leading_ = tree::FindLeadingModes(parsed_.root, source_);
  // For a PCRE2 source, a leading a switch makes ascii_prefix_ true when it stands without D, S,
  // W, P or T, or when it comes with all of D, S and W. "a" and "aDSW" give true; "aD" gives
  // false.
  if (from_ == Flavor::kPcre2) {
    const std::u16string& on = leading_.letters;
    auto has = [&](char16_t c) { return on.find(c) != std::u16string::npos; };
    if (has(u'a')) {
      const bool partial = has(u'D') || has(u'S') || has(u'W') || has(u'P') || has(u'T');
      ascii_prefix_ = !partial || (has(u'D') && has(u'S') && has(u'W'));
    }
  }

  // SettleFlags reads the scan's booleans, leading_ and ascii_prefix_, so it runs only after all
  // of them are set.
  SettleFlags();
  groups_ = GroupMap::Build(parsed_.root, from_, to_);

  std::u16string pattern;
  Write(parsed_.root, pattern, 0);

  // For a JavaScript target, written set operations switch u off and v on, because the two flags
  // can't be combined. Other Unicode syntax gets u unless v is already set.
  if (to_ == Flavor::kJavascript) {
    if (wrote_setop_) {
      DropToFlag('u');
      AddToFlag('v');
    } else if (wrote_unicode_syntax_ && !ToFlag('v')) {
      AddToFlag('u');
    }
  }

  // Notes on the pattern as a whole.
  const bool std_regex_involved = [&] {
    const Flavor real_from = reader_;
    // True when either real side is a C++ flavor other than the ECMAScript one. Note that real_to_
    // is tested here, not to_.
    auto non_ecma = [](Flavor f) { return catalogue::IsCppFlavor(f) && f != Flavor::kCppEcmascript; };
    return non_ecma(real_from) || non_ecma(real_to_);
  }();
  const bool posix_one_side = from_posix_ != to_posix_;
  bool repeated_varying_capture = false;
  bool repeated_group_holds_capture = false;
  // A quantifier counts as varying when it has no max, or a max that differs from min. (a)+ has
  // min 1 and no max, so it counts; (a){2} does not.
  VisitAll(parsed_.root, [&](const PatternNode& node) {
    if (node.type != NodeType::kQuantified || node.children.empty()) return;
    const PatternNode& target = node.children[0];
    if ((!node.max || *node.max != node.min) && HoldsCapture(target, false)) repeated_varying_capture = true;
    if (target.type == NodeType::kGroup && HoldsCapture(target, true)) repeated_group_holds_capture = true;
  });
  if ((posix_one_side || (reader_ != real_to_ && std_regex_involved)) && repeated_varying_capture) {
    Note(u"POSIX picks what a repeated group captures by rules of its own, so the groups can differ even where the "
         u"match is the same",
         NoteSeverity::kDiffers);
  }
  // Fires only when exactly one side is Java.
  if ((from_ == Flavor::kJava) != (to_ == Flavor::kJava) && repeated_group_holds_capture) {
    Note(u"A group inside a repeated group: Java can keep what it captured in a repetition it gave back, the "
         u"others don’t",
         NoteSeverity::kDiffers);
  }
  if (duplicate_names_) {
    if (from_ == Flavor::kDotnet) {
      Note(u"In .NET groups sharing a name are one group; in " + L() + u" they are separate ones",
           NoteSeverity::kDiffers);
    }
    // A PCRE2 target gets the J flag, so shared names are allowed there. The listed flavors only
    // get a note, and any other target gets neither.
    switch (to_) {
      case Flavor::kPcre2:
        AddToFlag('J');
        break;
      case Flavor::kPython:
      case Flavor::kGo:
      case Flavor::kRe2:
      case Flavor::kRust:
      case Flavor::kJava:
      case Flavor::kIcu:
        Note(L() + u" doesn’t let groups share a name");
        break;
      case Flavor::kJavascript:
        Note(u"JavaScript lets groups share a name only in different alternatives");
        break;
      default:
        break;
    }
  }

  Conversion result;
  result.pattern = std::move(pattern);
  // to_flags_ holds what SettleFlags and the steps above added, passed through the target's
  // EffectiveFlags.
  result.flags = catalogue::EffectiveFlags(to_, to_flags_);

  // The replacement is read with the source's rules and reader. Each group piece is renumbered and
  // renamed through groups_, then the whole is written for to_; WriteTemplate adds its notes to
  // notes_.
  if (input_.replacement) {
    std::vector<TemplatePiece> pieces =
        ReadTemplatePieces(*input_.replacement, input_.replacement_escapes, source_, from_flags_, reader_);
    for (TemplatePiece& piece : pieces) {
      if (piece.kind != TemplatePiece::Kind::kGroup) continue;
      const TargetGroup mapped = groups_.Map(piece.group, piece.name);
      piece.group = mapped.number;
      piece.name = mapped.name;
    }
    WrittenTemplate written = WriteTemplate(pieces, to_, input_.replacement_escapes, notes_);
    result.replacement = std::move(written.text);
    result.replacement_escapes = written.escapes;
  }

  if (FromFlag('g') && CanMatchEmpty(parsed_.root)) {
    Note(u"This pattern can match an empty string, and " + SourceLabel() + u" and " + L() +
             u" step past empty matches differently, so the list of matches may differ",
         NoteSeverity::kDiffers);
  }

  // Flag notes come first in the result, then the notes gathered while writing.
  NoteList all = std::move(flag_notes_);
  all.Append(notes_.notes());
  result.notes = all.Take();
  // A change in replacement_escapes counts only when there is a replacement, and an unset output
  // value is read as false.
  result.changed = result.pattern != input_.pattern || result.flags != input_.flags ||
                   result.replacement != input_.replacement ||
                   (result.replacement_escapes.value_or(false) != input_.replacement_escapes &&
                    input_.replacement.has_value());
  return result;
}

}  // namespace internal
}  // namespace qx::convert
