// Writes a pattern one part per line with its explanation as comments.
//
// The explanation's rows give the layout: a row without parts below it (or
// whose only parts are its quantifiers, or a class, which must stay on one
// line) is one line; any other row is its opening on a line of its own, its
// parts indented below, and its closing (with its quantifier) on a last line.
// Between the pieces the source text is copied unchanged, so that putting
// the pieces together again gives the pattern back, with three changes that
// free spacing needs: whitespace and # that counted become escapes, a mode
// switch no longer turns free spacing off, and whitespace that did not count
// at the ends of a piece is left out.
//
// Which characters counted is read from the syntax tree first: free spacing
// is on from the flags, and mode switches change it to the end of their
// group (across its alternatives), as every flavor here has it.

#include "analysis/explain/commented_pattern.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "analysis/explain/explain_pattern.h"
#include "analysis/explain/phrases.h"
#include "analysis/tree/parse_pattern.h"
#include "base/utf16.h"

namespace qx::explain {
namespace {

using catalogue::Flavor;

constexpr std::u16string_view kFreeSpacingLabel =
    u"Whitespace and # comments ignored from here on (free spacing)";
// Comments line up in one column, unless the code before them is longer.
constexpr std::size_t kCommentColumnLimit = 40;
constexpr std::size_t kIndent = 2;
// Deeper parts are indented no further, so deep nesting can't blow up the text.
constexpr std::size_t kMaxIndentDepth = 16;

std::size_t IndentOf(std::size_t depth) { return std::min(depth, kMaxIndentDepth) * kIndent; }

bool IsFreeSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x200E || c == 0x200F || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Perl quotes with \Q…\E only where a string is interpolated, not in a
// pattern as such; these read it in the pattern.
bool HasQuoting(Flavor flavor) {
  return flavor == Flavor::kPcre2 || flavor == Flavor::kJava || flavor == Flavor::kIcu ||
         flavor == Flavor::kSwift;
}

enum class Quoting : std::uint8_t { kNone, kMarker, kQuoted };

// Which units are \Q…\E markers and which are quoted. The parts of the
// explanation may end inside quoted text, where a line break would be read
// as text, so quoted text is written character by character instead.
std::vector<Quoting> MapQuoting(std::u16string_view source, Flavor flavor) {
  std::vector<Quoting> map(source.size(), Quoting::kNone);
  if (!HasQuoting(flavor)) return map;
  std::size_t i = 0;
  while (i < source.size()) {
    if (source[i] != u'\\' || i + 1 >= source.size()) {
      ++i;
      continue;
    }
    if (source[i + 1] != u'Q') {
      i += 2;
      continue;
    }
    map[i] = map[i + 1] = Quoting::kMarker;
    const std::size_t close = source.find(u"\\E", i + 2);
    const std::size_t end = close == std::u16string_view::npos ? source.size() : close;
    for (std::size_t k = i + 2; k < end; ++k) map[k] = Quoting::kQuoted;
    if (close != std::u16string_view::npos) map[close] = map[close + 1] = Quoting::kMarker;
    i = close == std::u16string_view::npos ? source.size() : close + 2;
  }
  return map;
}

bool IsAsciiPunctuation(char16_t c) {
  return (c >= u'!' && c <= u'/') || (c >= u':' && c <= u'@') || (c >= u'[' && c <= u'`') || (c >= u'{' && c <= u'~');
}

void AppendHex(std::u16string& out, char32_t c, int digits) {
  constexpr char16_t kHex[] = u"0123456789ABCDEF";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out.push_back(kHex[(c >> shift) & 0xF]);
}

// A whitespace character written so that free spacing keeps it.
void AppendSpaceEscape(std::u16string& out, char32_t c, Flavor flavor) {
  switch (c) {
    case u' ': out += u"\\ "; return;
    case u'\t': out += u"\\t"; return;
    case u'\n': out += u"\\n"; return;
    case u'\r': out += u"\\r"; return;
    case u'\f': out += u"\\f"; return;
    default: break;
  }
  // Ruby reads \xHH as a byte, which above 0x7F is no character of its own.
  if (c <= 0x7F || (c <= 0xFF && flavor != Flavor::kRuby)) {
    out += u"\\x";
    AppendHex(out, c, 2);
    return;
  }
  switch (flavor) {
    case Flavor::kPcre2:
    case Flavor::kPerl:
    case Flavor::kRust:
      out += u"\\x{";
      AppendHex(out, c, 4);
      out += u"}";
      return;
    case Flavor::kSwift:
      out += u"\\u{";
      AppendHex(out, c, 4);
      out += u"}";
      return;
    default:
      out += u"\\u";
      AppendHex(out, c, 4);
      return;
  }
}

// The mode letters with free spacing never turned off: x dropped from the
// off part, added after a reset (^), which would turn it off.
std::u16string KeepFreeSpacing(std::u16string_view modifiers) {
  const std::size_t dash = modifiers.find(u'-');
  std::u16string on(modifiers.substr(0, dash));
  std::u16string off;
  if (dash != std::u16string_view::npos) {
    for (char16_t c : modifiers.substr(dash + 1)) {
      if (c != u'x') off.push_back(c);
    }
  }
  if (!on.empty() && on[0] == u'^' && on.find(u'x') == std::u16string::npos) on.insert(1, u"x");
  return off.empty() ? on : on + u"-" + off;
}

// Where free spacing was on in the pattern, unit by unit, and the mode
// switches that may turn it off, by where they start: the switch's end and
// the letters as written.
struct FreeSpacingMap {
  std::vector<std::uint8_t> on;
  // Comments, and what Perl and PCRE2 skip between an atom and its
  // quantifier: copied as they are, whatever free spacing said.
  std::vector<std::uint8_t> verbatim;
  std::map<std::uint32_t, std::pair<std::uint32_t, std::u16string>> switches;
};

bool Applied(bool before, std::u16string_view modifiers) {
  bool on = before;
  if (!modifiers.empty() && modifiers[0] == u'^') on = false;
  const std::size_t dash = modifiers.find(u'-');
  if (modifiers.substr(0, dash).find(u'x') != std::u16string_view::npos) on = true;
  if (dash != std::u16string_view::npos && modifiers.substr(dash + 1).find(u'x') != std::u16string_view::npos) {
    on = false;
  }
  return on;
}

// The walk keeps one state per group: a switch changes it up to the group's
// end, alternatives included. Explicit stacks, so any nesting is safe.
FreeSpacingMap MapFreeSpacing(const tree::PatternNode& root, std::u16string_view flags, std::size_t length) {
  FreeSpacingMap map;
  map.on.assign(length, 0);
  map.verbatim.assign(length, 0);
  const auto keep = [&](std::uint32_t from, std::uint32_t to) {
    for (std::uint32_t i = from; i < to && i < length; ++i) map.verbatim[i] = 1;
  };
  const auto fill = [&](std::uint32_t from, std::uint32_t to, bool on) {
    for (std::uint32_t i = from; i < to && i < length; ++i) map.on[i] = on ? 1 : 0;
  };
  struct Frame {
    const tree::PatternNode* node;
    std::vector<const tree::PatternNode*> kids;
    std::size_t next = 0;
    std::uint32_t cursor = 0;
    bool scope = false;  // this node is a group: it has a state of its own
  };
  std::vector<bool> states{flags.find(u'x') != std::u16string_view::npos};
  std::vector<Frame> stack;
  const auto visit = [&](const tree::PatternNode& node) {
    using tree::NodeType;
    if (node.type == NodeType::kFlags) {
      fill(node.start, node.end, states.back());
      map.switches[node.start] = {node.end, node.text};
      states.back() = Applied(states.back(), node.text);
      return;
    }
    if (node.type == NodeType::kComment) keep(node.start, node.end);
    if (node.type == NodeType::kQuantified) keep(node.body().end, node.quantifier_start);
    std::vector<const tree::PatternNode*> kids;
    if (node.type != NodeType::kClass) {
      kids = tree::NodeChildren(node);
      if (node.type == NodeType::kGroup && node.children.size() > 1) kids.push_back(&node.children[1]);
      std::sort(kids.begin(), kids.end(),
                [](const tree::PatternNode* a, const tree::PatternNode* b) { return a->start < b->start; });
    }
    if (kids.empty()) {
      fill(node.start, node.end, states.back());
      return;
    }
    Frame frame{&node, std::move(kids), 0, node.start, false};
    if (node.type == NodeType::kGroup) {
      // The opening counts under the state outside the group.
      const std::uint32_t body = frame.kids.front()->start;
      fill(node.start, body, states.back());
      frame.cursor = body;
      bool inner = states.back();
      if (node.group_kind == tree::GroupKind::kModifiers) {
        map.switches[node.start] = {body, node.text};
        inner = Applied(inner, node.text);
      }
      states.push_back(inner);
      frame.scope = true;
    }
    stack.push_back(std::move(frame));
  };
  visit(root);
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next < frame.kids.size()) {
      const tree::PatternNode* kid = frame.kids[frame.next++];
      fill(frame.cursor, kid->start, states.back());
      frame.cursor = std::max(frame.cursor, kid->end);
      visit(*kid);  // may grow the stack: `frame` is not used after this
      continue;
    }
    const tree::PatternNode* node = frame.node;
    const std::uint32_t cursor = frame.cursor;
    if (frame.scope) states.pop_back();
    stack.pop_back();
    fill(cursor, node->end, states.back());
  }
  return map;
}

// Copies pieces of the source, written for free spacing.
class PieceWriter {
 public:
  PieceWriter(std::u16string_view source, const FreeSpacingMap& map, Flavor flavor)
      : source_(source), map_(map), quoting_(MapQuoting(source, flavor)), flavor_(flavor) {}

  // The source from `from` to `to`; `verbatim` for a comment, which is
  // copied as it is. Whitespace that didn't count is dropped at both ends.
  std::u16string Write(std::uint32_t from, std::uint32_t to, bool verbatim) const {
    std::u16string out;
    std::size_t kept_end = 0;  // out's length up to the last unit that counts
    bool started = false;
    std::uint32_t i = from;
    const auto keep = [&](std::u16string_view text) {
      out += text;
      kept_end = out.size();
      started = true;
    };
    while (i < to) {
      if (auto found = map_.switches.find(i); found != map_.switches.end() && found->second.first <= to) {
        keep(RewriteSwitch(i, found->second.first, found->second.second));
        i = found->second.first;
        continue;
      }
      const char16_t c = source_[i];
      if (quoting_[i] == Quoting::kMarker) {
        ++i;
        continue;
      }
      if (quoting_[i] == Quoting::kQuoted) {
        const std::uint32_t units = IsHighSurrogate(c) && i + 1 < to && IsLowSurrogate(source_[i + 1]) ? 2 : 1;
        std::u16string literal;
        if (IsFreeSpace(c)) {
          AppendSpaceEscape(literal, c, flavor_);
        } else {
          if (IsAsciiPunctuation(c)) literal.push_back(u'\\');
          literal += source_.substr(i, units);
        }
        keep(literal);
        i += units;
        continue;
      }
      if (verbatim || (i < map_.verbatim.size() && map_.verbatim[i] != 0)) {
        keep(source_.substr(i, 1));
        ++i;
        continue;
      }
      if (c == u'\\') {
        std::uint32_t next = i + 1;
        if (next < to) {
          next += IsHighSurrogate(source_[next]) && next + 1 < to && IsLowSurrogate(source_[next + 1]) ? 2 : 1;
        }
        keep(source_.substr(i, next - i));
        i = next;
        continue;
      }
      std::uint32_t units = 1;
      char32_t cp = c;
      if (IsHighSurrogate(c) && i + 1 < to && IsLowSurrogate(source_[i + 1])) {
        cp = 0x10000 + ((c - 0xD800) << 10) + (source_[i + 1] - 0xDC00);
        units = 2;
      }
      const bool counted = i >= map_.on.size() || map_.on[i] == 0;
      if (counted && IsFreeSpace(cp)) {
        std::u16string escape;
        AppendSpaceEscape(escape, cp, flavor_);
        keep(escape);
      } else if (counted && c == u'#') {
        keep(u"\\#");
      } else if (!counted && IsFreeSpace(cp)) {
        // Free space that never counted: kept inside a piece (it may end a
        // # comment), dropped at its ends.
        if (started) out += source_.substr(i, units);
      } else {
        keep(source_.substr(i, units));
      }
      i += units;
    }
    out.resize(kept_end);
    return out;
  }

 private:
  std::u16string RewriteSwitch(std::uint32_t start, std::uint32_t end, std::u16string_view modifiers) const {
    const std::u16string_view written = source_.substr(start, end - start);
    // "(?" + modifiers + ")" or ":" is what the readers give; anything else is left alone.
    if (written.size() != modifiers.size() + 3 || written.substr(0, 2) != u"(?" ||
        written.substr(2, modifiers.size()) != modifiers) {
      return std::u16string(written);
    }
    const std::u16string kept = KeepFreeSpacing(modifiers);
    const char16_t close = written.back();
    if (kept.empty()) return close == u':' ? std::u16string(u"(?:") : std::u16string();
    return u"(?" + kept + close;
  }

  std::u16string_view source_;
  const FreeSpacingMap& map_;
  std::vector<Quoting> quoting_;
  Flavor flavor_;
};

// A label made safe for a comment: nothing in it may end the line early.
std::u16string CommentText(std::u16string_view label) {
  std::u16string out;
  for (char16_t c : label) {
    switch (c) {
      case u'\n': out += u"\\n"; break;
      case u'\r': out += u"\\r"; break;
      case 0x0B: case 0x0C: case 0x85: case 0x2028: case 0x2029:
        out += u"\\u{";
        AppendHex(out, c, c > 0xFF ? 4 : 2);
        out += u"}";
        break;
      default: out.push_back(c);
    }
  }
  return out;
}

struct Line {
  std::size_t depth = 0;
  std::u16string code;
  std::u16string comment;
};

// A row written as one line: its label with its quantifiers' phrases after it.
std::u16string LeafLabel(const ExplainItem& item) {
  std::u16string label = item.label;
  for (const ExplainItem& child : item.children) {
    if (child.badge == Badge::kQuantifier) label += u", " + Uncapitalized(child.label);
  }
  return label;
}

// How a row with parts below it is laid out: its parts from `first`, the
// quantifier rows from `quantifiers` on, and the end of its opening.
struct Branch {
  std::size_t first = 0;
  std::size_t quantifiers = 0;
  std::uint32_t opening_end = 0;
};

// Null when the row is written as one line.
std::optional<Branch> BranchOf(const ExplainItem& item) {
  const auto& kids = item.children;
  if (kids.empty() || item.badge == Badge::kClass) return std::nullopt;
  Branch branch;
  branch.quantifiers = kids.size();
  while (branch.quantifiers > 0 && kids[branch.quantifiers - 1].badge == Badge::kQuantifier) --branch.quantifiers;
  // A conditional's assertion is part of its opening: (?(?=a)
  if (item.glyph == u"(?()" && kids[0].badge == Badge::kLookaround && branch.quantifiers > 1) branch.first = 1;
  if (branch.first >= branch.quantifiers) return std::nullopt;
  std::uint32_t at = branch.first == 1 ? kids[0].end : item.start;
  if (branch.first == 1 && kids[0].start < item.start) return std::nullopt;
  for (std::size_t i = branch.first; i < kids.size(); ++i) {
    if (kids[i].start < at || kids[i].end < kids[i].start || kids[i].end > item.end) return std::nullopt;
    at = kids[i].end;
  }
  branch.opening_end = kids[branch.first].start;
  return branch;
}

class Layout {
 public:
  Layout(const PieceWriter& writer, std::u16string_view source) : writer_(writer), source_(source) {}

  // Lays out `items` (the top rows) from `start`, the end of what the first
  // line already holds.
  std::vector<Line> Run(const std::vector<ExplainItem>& items, std::size_t first, std::uint32_t start) {
    struct Frame {
      const std::vector<ExplainItem>* kids;
      std::size_t next;
      std::size_t end_index;  // where the parts end and the quantifiers begin
      const ExplainItem* item;  // null for the top
      std::size_t depth;        // the row's own depth
      bool open_empty;
      std::uint32_t cursor;
    };
    std::vector<Frame> stack;
    stack.push_back({&items, first, items.size(), nullptr, 0, false, start});
    while (!stack.empty()) {
      Frame& frame = stack.back();
      if (frame.next < frame.end_index) {
        const ExplainItem& kid = (*frame.kids)[frame.next++];
        const std::u16string separator = writer_.Write(frame.cursor, kid.start, false);
        frame.cursor = kid.end;
        const std::optional<Branch> branch = BranchOf(kid);
        std::u16string opening =
            branch ? writer_.Write(kid.start, branch->opening_end, false) : writer_.Write(kid.start, kid.end, kid.badge == Badge::kComment);
        // A literal { the flavor took as text only for what stood before it
        // (a mode switch, say) must not become a quantifier of the line above.
        if (!branch && (kid.badge == Badge::kLiteral || kid.badge == Badge::kChar) && !opening.empty() &&
            opening[0] == u'{') {
          opening.insert(0, u"\\");
        }
        std::size_t depth = frame.item == nullptr ? 0 : frame.depth + 1;
        // Rows that only gather others (an alternation and its alternatives)
        // stay at their parent's depth.
        if (frame.item != nullptr && frame.open_empty && opening.empty()) depth = frame.depth;
        Line line{depth, opening, branch ? kid.label : LeafLabel(kid)};
        if (!separator.empty()) {
          if (line.code.empty()) {
            line.code = separator;
          } else {
            lines_.push_back({depth, separator, {}});
          }
        }
        lines_.push_back(std::move(line));
        if (branch) {
          stack.push_back({&kid.children, branch->first, branch->quantifiers, &kid, depth, opening.empty(),
                           branch->opening_end});
        }
        continue;
      }
      const ExplainItem* item = frame.item;
      const std::uint32_t cursor = frame.cursor;
      const std::size_t depth = frame.depth;
      const std::size_t quantifiers = frame.end_index;
      stack.pop_back();
      if (item == nullptr) {
        const std::u16string rest = writer_.Write(cursor, static_cast<std::uint32_t>(source_.size()), false);
        if (!rest.empty()) lines_.push_back({0, rest, {}});
        continue;
      }
      Line closing{depth, writer_.Write(cursor, item->end, false), {}};
      for (std::size_t i = quantifiers; i < item->children.size(); ++i) {
        if (!closing.comment.empty()) closing.comment += u"; ";
        closing.comment += item->children[i].label;
      }
      if (!closing.code.empty() || !closing.comment.empty()) lines_.push_back(std::move(closing));
    }
    return std::move(lines_);
  }

 private:
  const PieceWriter& writer_;
  std::u16string_view source_;
  std::vector<Line> lines_;
};

std::u16string Render(const std::vector<Line>& lines) {
  std::size_t column = 0;
  for (const Line& line : lines) {
    const std::size_t width = IndentOf(line.depth) + line.code.size();
    if (!line.code.empty() && !line.comment.empty() && width <= kCommentColumnLimit) column = std::max(column, width);
  }
  column += 2;
  std::u16string out;
  for (const Line& line : lines) {
    if (!out.empty()) out.push_back(u'\n');
    out.append(IndentOf(line.depth), u' ');
    out += line.code;
    if (line.comment.empty()) continue;
    if (!line.code.empty()) {
      const std::size_t width = IndentOf(line.depth) + line.code.size();
      out.append(width + 2 <= column ? column - width : 2, u' ');
    }
    out += u"# ";
    out += CommentText(line.comment);
  }
  return out;
}

}  // namespace

bool HasFreeSpacing(Flavor flavor) {
  if (catalogue::IsPomskyFlavor(flavor)) return false;
  switch (flavor) {
    case Flavor::kPcre2:
    case Flavor::kIcu:
    case Flavor::kPython:
    case Flavor::kDotnet:
    case Flavor::kJava:
    case Flavor::kRust:
    case Flavor::kRuby:
    case Flavor::kPerl:
    case Flavor::kSwift:
      return true;
    default:
      return false;
  }
}

Result<CommentedPattern> CommentPattern(const tree::ParsedPattern& parsed, std::u16string_view flags,
                                        Flavor flavor, std::u16string_view source) {
  if (!HasFreeSpacing(flavor)) {
    return Error{catalogue::Info(flavor).label + " has no free-spacing mode, so its patterns can’t hold comments."};
  }
  if (source.empty()) return Error{"There is no pattern to write with comments."};
  if (!tree::TreeParsesCleanly(parsed.root)) {
    return Error{"The pattern has an error: fix it before copying it with comments."};
  }
  const std::vector<ExplainItem> items = ExplainPattern(parsed, flags, flavor, source);
  const FreeSpacingMap map = MapFreeSpacing(parsed.root, flags, source.size());
  const PieceWriter writer(source, map, flavor);

  // PCRE2 reads settings such as (*UTF) only at the very start, before the (?x).
  Line first{0, {}, std::u16string(kFreeSpacingLabel)};
  std::vector<Line> settings;
  std::size_t taken = 0;
  std::uint32_t at = 0;
  while (taken < items.size() && items[taken].badge == Badge::kVerb && items[taken].start == at &&
         source.substr(at, 2) == u"(*" && flavor == Flavor::kPcre2) {
    const ExplainItem& verb = items[taken];
    first.code += source.substr(verb.start, verb.end - verb.start);
    settings.push_back({0, {}, std::u16string(source.substr(verb.start, verb.end - verb.start)) + u" " + verb.label});
    at = verb.end;
    ++taken;
  }
  first.code += u"(?x)";
  std::vector<Line> lines{std::move(first)};
  for (Line& line : settings) lines.push_back(std::move(line));
  Layout layout(writer, source);
  for (Line& line : layout.Run(items, taken, at)) lines.push_back(std::move(line));
  return CommentedPattern{Render(lines), std::u16string(flags)};
}

}  // namespace qx::explain
