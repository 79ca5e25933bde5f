// The composition of a bridge with the family core: X to its hub and the
// core from there, or the core to the hub and the hub to X.

#include "analysis/convert/bridges.h"

#include <algorithm>

#include "analysis/convert/bridge_common.h"
#include "analysis/convert/bridge_registry.h"
#include "analysis/convert/bridge_std_regex.h"
#include "analysis/tree/parse_pattern.h"

namespace qx::convert {

using catalogue::Flavor;
using namespace bridge;

namespace {

// Flavors with a registered bridge. BridgedFlavor checks them in this order, so when both ends are
// listed the earlier one is used, e.g. Vim before Ruby.
constexpr Flavor kNamedBridges[] = {Flavor::kVim,   Flavor::kRuby,     Flavor::kPerl, Flavor::kSwift,
                                    Flavor::kEmacs, Flavor::kVbscript, Flavor::kLua};

// The flavor's flag letters in catalogue order, for OrderFlags to sort the output by.
std::string FlagOrder(Flavor flavor) {
  std::string order;
  for (const catalogue::Flag& flag : catalogue::Info(flavor).flags) order.push_back(flag.letter);
  return order;
}

// Compares as sets: after sorting and dropping repeats, "gi" equals "ig" and "gg" equals "g".
bool SameLetters(std::string_view a, std::string_view b) {
  std::string x(a), y(b);
  std::sort(x.begin(), x.end());
  x.erase(std::unique(x.begin(), x.end()), x.end());
  std::sort(y.begin(), y.end());
  y.erase(std::unique(y.begin(), y.end()), y.end());
  return x == y;
}

// Flags are compared as sets, so a reordered flag string alone doesn't count as a change. Escapes
// count only when the output has a setting for them.
void SetChanged(Conversion& c, const ConversionInput& input) {
  c.changed = c.pattern != input.pattern || !SameLetters(c.flags, input.flags) ||
              c.replacement != input.replacement ||
              (c.replacement_escapes && *c.replacement_escapes != input.replacement_escapes);
}

// Drops a leading run of PCRE2's ASCII switches ((?aD)(?aS)(?aW)(?aP), one
// at a time or together, or (?a) for all of them), with the u flag, when it
// only takes u back for \d, \s and \w (the bridged flavors' classes are
// ASCII anyway) and also for POSIX classes where the pattern has any.
void DropAsciiPrefix(std::u16string& pattern, std::string& flags) {
  // at marks the end of the run of switch groups consumed so far.
  std::size_t at = 0;
  bool d = false, s = false, w = false, p = false;
  // Each pass reads one (?a…) group, starting from its first 'a' at at + 2.
  while (pattern.compare(at, 3, u"(?a") == 0) {
    std::size_t i = at + 2;
    bool any = false;
    while (i < pattern.size() && pattern[i] == u'a') {
      const char16_t next = i + 1 < pattern.size() ? pattern[i + 1] : 0;
      // An 'a' followed by D, S, W or P switches one class. An 'a' followed by anything else is
      // (?a) and switches all four, so "(?aDaS)" sets d and s only.
      if (next == u'D' || next == u'S' || next == u'W' || next == u'P') {
        d = d || next == u'D';
        s = s || next == u'S';
        w = w || next == u'W';
        p = p || next == u'P';
        i += 2;
      } else {
        d = s = w = p = true;
        i += 1;
      }
      any = true;
    }
    // The loop stops at a group that isn't made only of switches. at stays after the last complete
    // one, so only whole groups are removed.
    if (!any || i >= pattern.size() || pattern[i] != u')') break;
    at = i + 1;
  }
  // Nothing is dropped unless \d, \s and \w are all switched back to ASCII.
  if (!(d && s && w)) return;
  // Without P, dropping u would widen any POSIX class. So the prefix stays whenever the pattern
  // has one.
  if (!p) {
    const tree::ParsedPattern parsed = tree::ParsePattern(Flavor::kPcre2, pattern, U(flags));
    if (Any(parsed.root, [](const tree::PatternNode& n) { return n.type == tree::NodeType::kPosix; })) {
      return;
    }
  }
  // Removes all the consumed switch groups and every u in the flags.
  pattern.erase(0, at);
  flags.erase(std::remove(flags.begin(), flags.end(), 'u'), flags.end());
}

// One step between any two flavors, through whatever they need.
Conversion Step(const ConversionInput& input, Flavor from, Flavor to) {
  // Same flavor: everything is copied. Escapes are set only when a replacement exists.
  if (from == to) {
    Conversion same;
    same.pattern = input.pattern;
    same.flags = input.flags;
    same.replacement = input.replacement;
    if (input.replacement) same.replacement_escapes = input.replacement_escapes;
    return same;
  }
  // Two flavors of the family go straight through the core; any other pair goes through a bridge.
  if (IsFamilyFlavor(from) && IsFamilyFlavor(to)) return ConvertFamily(input, from, to);
  return ConvertThroughBridge(input, from, to);
}

// x is the bridged source. The pattern is translated to the hub, then checks and the replacement
// run, then a core step goes from the hub to the target unless the hub is the target.
Conversion FromBridge(const BridgeOps& ops, const ConversionInput& input, Flavor x, Flavor to) {
  const Flavor hub = ops.hub;
  const std::u16string target_label = Label(to);
  Notes notes;
  Translation tr = ops.to_hub(input.pattern, input.flags, target_label);
  // Translation notes name the hub as the other side; when the ops ask, they are relabeled to the
  // real target.
  if (ops.relabel_translation_notes) RelabelAll(tr.notes, Label(hub), target_label);
  notes.Append(tr.notes);
  // Checks see the original X pattern and flags, not the hub translation.
  ops.checks(input.pattern, input.flags, target_label, /*from_x=*/true, notes);
  if (ops.replacement_check != nullptr && input.replacement) {
    ops.replacement_check(input.flags, *input.replacement, notes);
  }

  ConversionInput hub_input;
  hub_input.pattern = tr.pattern;
  hub_input.flags = tr.flags;
  hub_input.replacement_escapes = input.replacement_escapes;
  // The replacement is read in X's terms, against X's pattern and flags, and rewritten as a hub
  // template. Its notes are relabeled unless the hub is the target.
  if (input.replacement) {
    NoteList replacement_notes;
    const std::vector<TemplatePiece> pieces = ReadTemplatePieces(
        *input.replacement, input.replacement_escapes, input.pattern, input.flags, x);
    WrittenTemplate written = WriteTemplate(pieces, hub, input.replacement_escapes, replacement_notes);
    std::vector<ConversionNote> taken = replacement_notes.Take();
    if (to != hub) RelabelAll(taken, Label(hub), target_label);
    notes.Append(taken);
    hub_input.replacement = std::move(written.text);
    if (written.escapes) hub_input.replacement_escapes = *written.escapes;
  }

  Conversion c;
  if (to == hub) {
    c.pattern = std::move(hub_input.pattern);
    c.flags = OrderFlags(hub_input.flags, FlagOrder(hub));
    c.replacement = std::move(hub_input.replacement);
    // Escapes are kept only for PCRE2 and JavaScript hubs.
    if (c.replacement && (hub == Flavor::kPcre2 || hub == Flavor::kJavascript)) {
      c.replacement_escapes = hub_input.replacement_escapes;
    }
  } else {
    c = Step(hub_input, hub, to);
    // Core notes speak of the hub as the source; they are relabeled to X when the ops ask.
    if (ops.relabel_core_notes_from) RelabelAll(c.notes, Label(hub), Label(x));
    notes.Append(c.notes);
    if (ops.after_core != nullptr) ops.after_core(input.pattern, input.flags, to, notes);
  }
  // Notes end up in order: translation, checks, replacement, core, then after_core.
  c.notes = notes.Take();
  SetChanged(c, input);
  return c;
}

Conversion ToBridge(const BridgeOps& ops, const ConversionInput& input, Flavor from, Flavor x) {
  const Flavor hub = ops.hub;
  const std::u16string source_label = Label(from);
  Notes notes;
  // The core leg converts into the hub; its notes name the hub as the target, so they are always
  // relabeled to X.
  Conversion core = Step(input, from, hub);
  RelabelAll(core.notes, Label(hub), Label(x));
  notes.Append(core.notes);
  // The ASCII switches are removed before from_hub, so the bridge never sees them.
  if (hub == Flavor::kPcre2) DropAsciiPrefix(core.pattern, core.flags);

  Translation tr = ops.from_hub(core.pattern, core.flags, source_label);
  notes.Append(tr.notes);
  ops.checks(tr.pattern, tr.flags, source_label, /*from_x=*/false, notes);
  // The written pattern is parsed again as X. Its first error becomes a note, and the pattern is
  // still returned.
  const tree::ParsedPattern check = tree::ParsePattern(x, tr.pattern, U(tr.flags));
  if (std::optional<std::u16string> error = FirstErrorMessage(check.root)) {
    notes.Add(U("Not converted: ") + *error);
  }

  Conversion c;
  c.pattern = std::move(tr.pattern);
  c.flags = OrderFlags(tr.flags, FlagOrder(x));
  // The core's replacement is read in hub terms, against the core's pattern. It is written by the
  // bridge's writer against the final pattern; escapes default to false when absent.
  if (core.replacement) {
    const bool escapes = core.replacement_escapes.value_or(false);
    const std::vector<TemplatePiece> pieces =
        ReadTemplatePieces(*core.replacement, escapes, core.pattern, core.flags, hub);
    WrittenReplacement written = ops.write_replacement(pieces, escapes, c.pattern, notes);
    if (ops.replacement_check != nullptr) ops.replacement_check(c.flags, written.text, notes);
    c.replacement = std::move(written.text);
    c.replacement_escapes = written.escapes;
  }
  c.notes = notes.Take();
  SetChanged(c, input);
  return c;
}

}  // namespace

// Listed bridges are checked first, then C++ flavors, with the source preferred. nullopt means
// neither end has a bridge.
std::optional<Flavor> BridgedFlavor(Flavor from, Flavor to) {
  for (Flavor flavor : kNamedBridges) {
    if (from == flavor || to == flavor) return flavor;
  }
  if (catalogue::IsCppFlavor(from)) return from;
  if (catalogue::IsCppFlavor(to)) return to;
  return std::nullopt;
}

Conversion ConvertThroughBridge(const ConversionInput& input, Flavor from, Flavor to) {
  const std::optional<Flavor> bridged = BridgedFlavor(from, to);
  if (!bridged || from == to) return Step(input, from, to);
  // C++ flavors go through ConvertStdRegex. The others use their registered ops, and the direction
  // depends on whether the source is the bridged flavor.
  if (catalogue::IsCppFlavor(*bridged)) return ConvertStdRegex(input, from, to);
  const BridgeOps& ops = FindBridge(*bridged);
  if (from == *bridged) return FromBridge(ops, input, from, to);
  return ToBridge(ops, input, from, to);
}

}  // namespace qx::convert
