// The std::regex bridge. The family core does the real work under the hub's
// rules, reading the source as the real grammar; what is left is what the
// grammar itself refuses or reads otherwise than its hub, patched into the
// core's result span by span.

#include "analysis/convert/bridge_std_regex.h"

#include <algorithm>

#include "analysis/tree/parse_pattern.h"

namespace qx::convert::bridge {

using catalogue::Flavor;
using tree::AnchorKind;
using tree::GroupKind;
using tree::NodeType;
using tree::PatternNode;

namespace {

// Severity for notes where the written pattern still runs but may match otherwise; the engine test
// lets a std::regex result differ from PCRE2's only when a note carries it.
constexpr NoteSeverity kDiffers = NoteSeverity::kDiffers;

// The grammar's word in note labels such as std::regex::grep; ECMAScript and any flavor not listed
// fall to the default.
std::u16string GrammarName(Flavor grammar) {
  switch (grammar) {
    case Flavor::kCppBasic: return u"basic";
    case Flavor::kCppExtended: return u"extended";
    case Flavor::kCppAwk: return u"awk";
    case Flavor::kCppGrep: return u"grep";
    case Flavor::kCppEgrep: return u"egrep";
    default: return u"ECMAScript";
  }
}

// True if any UTF-16 unit is 0x80 or above; a surrogate half counts too.
bool HasNonAscii(std::u16string_view text) {
  return std::any_of(text.begin(), text.end(), [](char16_t c) { return c >= 0x80; });
}

// Nodes whose meaning rests on which characters a class holds: shorthands, POSIX classes, and the
// four word-boundary anchors, which depend on what a word character is. Used for the note on
// C-locale classes.
bool IsClassEscapeOrPosix(const PatternNode& n) {
  if (n.type == NodeType::kShorthand || n.type == NodeType::kPosix) return true;
  return n.type == NodeType::kAnchor &&
         (n.anchor_kind == AnchorKind::kBoundary || n.anchor_kind == AnchorKind::kNonBoundary ||
          n.anchor_kind == AnchorKind::kWordStart || n.anchor_kind == AnchorKind::kWordEnd);
}

std::u16string Unit4(char16_t unit) { return u"\\u" + Hex(unit, 4); }

// Parses the hub pattern as JavaScript and walks it depth-first with an explicit stack, each item
// carrying whether it sits inside a class or a lookahead. Constructs the ECMAScript grammar reads
// otherwise become span edits; those it lacks become notes. The edits are applied once at the end,
// and the s, u, v and y flags are dropped.
Translation PatchEcmascript(std::u16string_view pattern, std::string_view hub_flags, Notes& notes) {
  const tree::ParsedPattern parsed =
      tree::ParsePattern(Flavor::kJavascript, pattern, U(hub_flags));
  const bool dotall = HasFlag(hub_flags, 's');
  Edits edits;
  struct Item {
    const PatternNode* node;
    bool in_class;
    bool in_lookahead;
  };
  // Children are pushed in reverse so they pop in source order, which keeps the notes in the order
  // their constructs appear.
  std::vector<Item> stack{{&parsed.root, false, false}};
  bool beyond_bmp = false;
  while (!stack.empty()) {
    const Item item = stack.back();
    stack.pop_back();
    const PatternNode& n = *item.node;
    switch (n.type) {
      case NodeType::kGroup:
        // The span from the group's opening to its first child, such as "(?<y>", becomes "(", so
        // the group still captures and keeps its number. An empty named group has no first child
        // to end that span and is left as written.
        if (n.group_kind == GroupKind::kNamed && !n.children.empty()) {
          edits.Add(n.start, n.children[0].start, u"(");
          notes.Add("std::regex has no named groups, so they are numbered here");
        } else if (n.group_kind == GroupKind::kLookbehind ||
                   n.group_kind == GroupKind::kNegLookbehind) {
          notes.Add("std::regex has no lookbehind, so this pattern won’t compile in C++");
        } else if (n.group_kind == GroupKind::kModifiers) {
          notes.Add("std::regex has no inline flags like (?i:…), so this pattern won’t compile in C++");
        }
        break;
      case NodeType::kBackref:
        if (n.name) {
          for (const tree::GroupEntry& g : parsed.groups) {
            if (g.name == n.name) {
              edits.Add(n.start, n.end, u"\\" + U(std::to_string(g.number)));
              break;
            }
          }
        }
        if (item.in_lookahead) notes.Add("std::regex can’t refer to a group from inside a lookahead");
        break;
      case NodeType::kProperty:
        notes.Add("std::regex has no \\p{…}, so this pattern won’t compile in C++");
        break;
      case NodeType::kDot:
        // With s, a dot outside a class becomes [\s\S], which matches line breaks as well; a dot
        // inside a class is a plain character and stays.
        if (dotall && !item.in_class) edits.Add(n.start, n.end, u"[\\s\\S]");
        break;
      case NodeType::kChar:
        if (SourceOf(n, pattern).starts_with(u"\\u{")) {
          const char32_t c = CodePoint(n);
          if (c > 0xFFFF) {
            std::u16string pair;
            AppendCodePoint(pair, c);
            edits.Add(n.start, n.end, Unit4(pair[0]) + Unit4(pair[1]));
            beyond_bmp = true;
          } else {
            edits.Add(n.start, n.end, Unit4(static_cast<char16_t>(c)));
          }
        }
        break;
      default: break;
    }
    // A class marks all its descendants as in a class; a lookahead or negative lookahead marks all
    // its descendants as in a lookahead, however deep.
    const bool in_class = item.in_class || n.type == NodeType::kClass;
    const bool in_lookahead = item.in_lookahead ||
                              (n.type == NodeType::kGroup && (n.group_kind == GroupKind::kLookahead ||
                                                              n.group_kind == GroupKind::kNegLookahead));
    for (auto it = n.children.rbegin(); it != n.children.rend(); ++it) {
      stack.push_back({&*it, in_class, in_lookahead});
    }
  }
  // The s flag is dropped below, so the note says where its meaning went.
  if (dotall) notes.Add("std::regex has no s flag: . is written [\\s\\S] there", kDiffers);
  if (beyond_bmp) notes.Add("std::regex works on bytes, so a character beyond U+FFFF won’t match as one");
  if (HasNonAscii(pattern) || HasFlag(hub_flags, 'u')) {
    notes.Add(
        "std::regex works on bytes: a non-ASCII character is several of them, so . and classes "
        "don’t see it as one");
  }
  if (HasFlag(hub_flags, 'v')) notes.Add("std::regex has no v flag; its class syntax won’t carry over");
  if (HasFlag(hub_flags, 'y')) notes.Add("std::regex has no sticky (y) flag; matches may start anywhere");
  Translation t;
  t.pattern = edits.Apply(pattern);
  // Every other flag is kept in its order; the caller reorders flags afterwards.
  for (char c : hub_flags) {
    if (c != 's' && c != 'u' && c != 'v' && c != 'y') t.flags.push_back(c);
  }
  return t;
}

// Three octal digits from the low nine bits, e.g. a tab (9) gives \011 and a line break (10) gives
// \012.
std::u16string Octal3(char32_t c) {
  std::u16string out = u"\\";
  out += static_cast<char16_t>(u'0' + ((c >> 6) & 7));
  out += static_cast<char16_t>(u'0' + ((c >> 3) & 7));
  out += static_cast<char16_t>(u'0' + (c & 7));
  return out;
}

// A basic grammar reads ^ and $ as characters away from the pattern's ends:
// the note, for a run of characters that holds one unescaped.
void NoteMidAnchors(const PatternNode& n, std::u16string_view written, std::size_t size,
                    const std::u16string& label, Notes& notes) {
  // An escaped character is skipped with its backslash. A position is the node's start plus the
  // offset, so ^ anywhere but position 0 or $ anywhere but the last position adds the note; it
  // returns after one note per run. For a run "a^b" starting at 0, ^ at 1 adds it.
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (written[i] == u'\\') {
      ++i;
      continue;
    }
    const std::size_t at = n.start + i;
    if ((written[i] == u'^' && at != 0) || (written[i] == u'$' && at + 1 != size)) {
      notes.Add(label + U(" reads ^ as an anchor only at the very start, and $ only at the very "
                          "end; elsewhere they are characters"));
      return;
    }
  }
}

// Parses the hub pattern as BRE or ERE and patches it for one POSIX grammar: top-level
// alternatives become line breaks for grep, shorthands become bracket expressions, BRE's \+ and \?
// become intervals, escaped characters become raw characters or (for awk) octal escapes, and
// whatever the grammar lacks gets a note. Then m is dropped from the flags.
Translation PatchPosixGrammar(std::u16string_view pattern, std::string_view hub_flags,
                              Flavor grammar, Notes& notes) {
  const Flavor hub = StdRegexHub(grammar);
  const bool basic = hub == Flavor::kPosixBre;
  // grep and egrep take a line break between alternatives; only grep (a
  // basic grammar) has no | for them.
  const bool grep = grammar == Flavor::kCppGrep;
  const bool newline_alternatives = grep || grammar == Flavor::kCppEgrep;
  const bool awk = grammar == Flavor::kCppAwk;
  const std::u16string label = U("std::regex::") + GrammarName(grammar);
  const tree::ParsedPattern parsed = tree::ParsePattern(hub, pattern, U(hub_flags));
  Edits edits;
  const PatternNode& root = parsed.root;
  if (root.type == NodeType::kAlternation) {
    if (grammar == Flavor::kCppBasic) {
      notes.Add("std::regex::basic has no alternation; grep takes a line break between alternatives");
    } else if (grep) {
      // For "a|b" the children span [0,1) and [2,3), so the | between them at [1,2) becomes a line
      // break, giving "a", line break, "b".
      for (std::size_t i = 0; i + 1 < root.children.size(); ++i) {
        edits.Add(root.children[i].end, root.children[i + 1].start, u"\n");
      }
    }
  }
  struct Item {
    const PatternNode* node;
    bool in_class;
    bool in_group;
  };
  std::vector<Item> stack{{&root, false, false}};
  while (!stack.empty()) {
    const Item item = stack.back();
    stack.pop_back();
    const PatternNode& n = *item.node;
    const std::u16string_view written = SourceOf(n, pattern);
    switch (n.type) {
      case NodeType::kAlternation:
        // The root alternation is visited with in_group false, so only alternations inside a group
        // reach these notes; extended, awk and egrep have | and need none.
        if (item.in_group && grep) {
          notes.Add("std::regex::grep separates alternatives only by line breaks, so not inside a group");
        } else if (item.in_group && grammar == Flavor::kCppBasic) {
          notes.Add("std::regex::basic has no alternation; grep takes a line break between alternatives");
        }
        break;
      case NodeType::kShorthand:
        // Shorthands inside a class are left alone; outside one, each of the six becomes a bracket
        // expression, \w being [_[:alnum:]]. Any other shorthand letter is kept.
        if (!item.in_class && !n.text.empty()) {
          std::u16string_view with;
          switch (n.text[0]) {
            case u'd': with = u"[[:digit:]]"; break;
            case u'D': with = u"[^[:digit:]]"; break;
            case u'w': with = u"[_[:alnum:]]"; break;
            case u'W': with = u"[^_[:alnum:]]"; break;
            case u's': with = u"[[:space:]]"; break;
            case u'S': with = u"[^[:space:]]"; break;
            default: break;
          }
          if (!with.empty()) edits.Add(n.start, n.end, std::u16string(with));
        }
        break;
      case NodeType::kAnchor:
        if (n.anchor_kind == AnchorKind::kBoundary || n.anchor_kind == AnchorKind::kNonBoundary ||
            n.anchor_kind == AnchorKind::kWordStart || n.anchor_kind == AnchorKind::kWordEnd) {
          notes.Add(label + U(" has no ") + std::u16string(written) +
                    U(" (word boundaries are GNU’s)"));
        } else if (basic && ((n.anchor_kind == AnchorKind::kStart && n.start != 0) ||
                             (n.anchor_kind == AnchorKind::kEnd && n.end != pattern.size()))) {
          notes.Add(label + U(" reads ^ as an anchor only at the very start, and $ only at the very "
                              "end; elsewhere they are characters"));
        }
        break;
      case NodeType::kQuantified:
        // BRE's \+ and \? become \{1,\} and \{0,1\}, so "a\+" is written "a\{1,\}"; every other
        // quantifier is kept.
        if (basic && n.quantifier_end > n.quantifier_start) {
          const std::u16string_view q =
              pattern.substr(n.quantifier_start, n.quantifier_end - n.quantifier_start);
          if (q == u"\\+") edits.Add(n.quantifier_start, n.quantifier_end, u"\\{1,\\}");
          if (q == u"\\?") edits.Add(n.quantifier_start, n.quantifier_end, u"\\{0,1\\}");
        }
        break;
      case NodeType::kChar: {
        const char32_t c = CodePoint(n);
        if (basic && !item.in_class) NoteMidAnchors(n, written, pattern.size(), label, notes);
        // In awk a class's backslash is doubled; other grammars take the class's characters as
        // written.
        if (item.in_class) {
          if (awk && c == U'\\') edits.Add(n.start, n.end, u"\\\\");
          break;
        }
        // Characters written as \x, \n, \r, \t, \f, \a or \e: awk gets the octal form (\t gives
        // \011), other grammars the raw character itself.
        if (written.size() >= 2 && written[0] == u'\\' &&
            std::u16string_view(u"xnrtfae").find(written[1]) != std::u16string_view::npos) {
          // In grep and egrep a raw line break starts a new alternative, so an escaped one can't
          // survive as a character.
          if (newline_alternatives && c == U'\n') {
            notes.Add(label + U(" reads a line break as the start of another alternative, so it "
                                "can’t match one"));
          }
          if (awk) {
            edits.Add(n.start, n.end, Octal3(c));
          } else {
            std::u16string raw;
            AppendCodePoint(raw, c);
            edits.Add(n.start, n.end, raw);
          }
        }
        break;
      }
      case NodeType::kLiteral:
        if (basic) NoteMidAnchors(n, written, pattern.size(), label, notes);
        break;
      default: break;
    }
    const bool in_class = item.in_class || n.type == NodeType::kClass;
    const bool in_group = item.in_group || n.type == NodeType::kGroup;
    for (auto it = n.children.rbegin(); it != n.children.rend(); ++it) {
      stack.push_back({&*it, in_class, in_group});
    }
  }
  Translation t;
  t.pattern = edits.Apply(pattern);
  for (char c : hub_flags) {
    if (c != 'm') t.flags.push_back(c);
  }
  // The multiline note carries kDiffers because m is dropped above while the pattern still
  // compiles.
  if (HasFlag(hub_flags, 'm')) {
    notes.Add(label + U(" has no multiline mode: ^ and $ are the text’s start and end there, and . "
                        "and [^…] match line breaks"),
              kDiffers);
  }
  return t;
}

// The notes that hold whichever side the grammar is on.
void AddEngineNotes(std::u16string_view pattern, Flavor pattern_flavor, std::string_view flags,
                    bool ecmascript_side, bool one_side, bool wide, Notes& notes) {
  // Parses the std::regex side's pattern under its own flavor. The ECMAScript grammar gets the
  // lookahead-anchor and multiline notes; the rest apply only when exactly one side is std::regex,
  // and the byte note only when wide is false.
  const tree::ParsedPattern parsed = tree::ParsePattern(pattern_flavor, pattern, U(flags));
  const PatternNode& root = parsed.root;
  if (ecmascript_side) {
    const bool anchor_in_lookahead = Any(root, [](const PatternNode& n) {
      return n.type == NodeType::kGroup &&
             (n.group_kind == GroupKind::kLookahead || n.group_kind == GroupKind::kNegLookahead) &&
             Any(n, [](const PatternNode& a) {
               return a.type == NodeType::kAnchor &&
                      (a.anchor_kind == AnchorKind::kStart || a.anchor_kind == AnchorKind::kEnd);
             });
    });
    if (anchor_in_lookahead) {
      notes.Add("std::regex reads ^ and $ inside a lookahead differently from the others", kDiffers);
    }
    const bool line_anchor = Any(root, [](const PatternNode& a) {
      return a.type == NodeType::kAnchor &&
             (a.anchor_kind == AnchorKind::kStart || a.anchor_kind == AnchorKind::kEnd);
    });
    if (line_anchor && HasFlag(flags, 'm')) {
      notes.Add("std::regex::multiline puts ^ and $ at line breaks a little differently from the others",
                kDiffers);
    }
  }
  if (!one_side) return;
  if (Any(root, [](const PatternNode& n) {
        return n.type == NodeType::kAnchor && (n.anchor_kind == AnchorKind::kBoundary ||
                                               n.anchor_kind == AnchorKind::kNonBoundary);
      })) {
    notes.Add("std::regex sees no word boundary at the very end of the text, after a word character",
              kDiffers);
  }
  if (!wide) {
    const bool bytes = HasNonAscii(pattern) || Any(root, [&](const PatternNode& n) {
      if (n.type == NodeType::kDot) return true;
      if (n.type == NodeType::kClass && n.negated) return true;
      if (n.type == NodeType::kShorthand &&
          (n.text == u"W" || n.text == u"S" || n.text == u"D")) {
        return true;
      }
      if (n.type == NodeType::kAnchor && (n.anchor_kind == AnchorKind::kBoundary ||
                                          n.anchor_kind == AnchorKind::kNonBoundary)) {
        return true;
      }
      if (n.type == NodeType::kChar) {
        const std::u16string_view w = SourceOf(n, pattern);
        if (w.starts_with(u"\\u")) return true;
        const char32_t c = CodePoint(n);
        if (w.starts_with(u"\\x") && c >= 0x80 && c <= 0xFF) return true;
      }
      return false;
    });
    if (bytes) {
      notes.Add(
          "std::regex reads the text as bytes (UTF-8, as a std::string holds it): é is two, so ., "
          "[^…] and the like can match half of one, and é itself or \\u00e9 may not match",
          kDiffers);
    }
  }
}

// The replacement of a conversion to a grammar, in std::regex's format
// syntax (JavaScript's), groups by number only.
std::optional<std::u16string> FormatReplacement(const Conversion& core, Flavor hub, bool escapes,
                                                Flavor grammar, Notes& notes) {
  if (!core.replacement) return std::nullopt;
  std::vector<TemplatePiece> pieces =
      ReadTemplatePieces(*core.replacement, core.replacement_escapes.value_or(escapes),
                         core.pattern, core.flags, hub);
  for (TemplatePiece& piece : pieces) {
    if (piece.kind == TemplatePiece::Kind::kGroup && piece.group > 0) piece.name.reset();
  }
  NoteList written_notes;
  WrittenTemplate written = WriteTemplate(pieces, Flavor::kJavascript, escapes, written_notes);
  std::vector<ConversionNote> taken = written_notes.Take();
  RelabelAll(taken, U("JavaScript"), Label(grammar));
  notes.Append(taken);
  return written.text;
}

}  // namespace

// basic and grep map to BRE; extended, awk and egrep to ERE; ECMAScript and anything else to
// JavaScript.
Flavor StdRegexHub(Flavor grammar) {
  switch (grammar) {
    case Flavor::kCppBasic:
    case Flavor::kCppGrep: return Flavor::kPosixBre;
    case Flavor::kCppExtended:
    case Flavor::kCppAwk:
    case Flavor::kCppEgrep: return Flavor::kPosixEre;
    default: return Flavor::kJavascript;
  }
}

Translation PatchForStdRegex(std::u16string_view pattern, std::string_view hub_flags,
                             Flavor grammar, Notes& notes) {
  if (grammar == Flavor::kCppEcmascript) return PatchEcmascript(pattern, hub_flags, notes);
  return PatchPosixGrammar(pattern, hub_flags, grammar, notes);
}

// Runs the family core between the hubs, or copies the input when both sides are the same grammar,
// and relabels the core's notes from hub to grammar. Then it patches for a std::regex target, adds
// the notes on encoding, C-locale classes and engine behaviour, reports the target grammar's first
// parse error, and orders the flags as the target lists them.
Conversion ConvertStdRegex(const ConversionInput& input, Flavor from, Flavor to) {
  const bool from_cpp = catalogue::IsCppFlavor(from);
  const bool to_cpp = catalogue::IsCppFlavor(to);
  const Flavor source_hub = from_cpp ? StdRegexHub(from) : from;
  const Flavor target_hub = to_cpp ? StdRegexHub(to) : to;
  Notes notes;

  Conversion core;
  // Two grammars of one hub still differ in how they read (awk's \101 is a
  // character, egrep's a reference), so the core reads the source as its
  // grammar then; only a grammar to itself is left alone.
  if (from == to) {
    core.pattern = input.pattern;
    core.flags = input.flags;
    core.replacement = input.replacement;
    if (input.replacement) core.replacement_escapes = input.replacement_escapes;
  } else {
    FamilyOptions options;
    // The core reads the source with the grammar itself and writes for the grammar itself, not
    // only their hubs.
    if (from_cpp) options.source_reader = from;
    if (to_cpp) options.real_target = to;
    core = ConvertFamily(input, source_hub, target_hub, options);
  }
  if (from_cpp && source_hub != from) RelabelAll(core.notes, Label(source_hub), Label(from));
  if (to_cpp && target_hub != to) RelabelAll(core.notes, Label(target_hub), Label(to));
  notes.Append(core.notes);

  Conversion c;
  c.pattern = core.pattern;
  c.flags = core.flags;
  c.replacement = core.replacement;
  c.replacement_escapes = core.replacement_escapes;
  if (to_cpp) {
    Translation patched = PatchForStdRegex(core.pattern, core.flags, to, notes);
    c.pattern = std::move(patched.pattern);
    c.flags = std::move(patched.flags);
    // w is carried only between two grammars, and only when the input had it and the patch didn't
    // keep it.
    if (from_cpp && HasFlag(input.flags, 'w') && !HasFlag(c.flags, 'w')) c.flags.push_back('w');
    if (input.replacement) {
      c.replacement = FormatReplacement(core, target_hub, input.replacement_escapes, to, notes);
      c.replacement_escapes = input.replacement_escapes;
    }
  }
  if (from == Flavor::kCppEcmascript && to_cpp && to != Flavor::kCppEcmascript &&
      !HasFlag(input.flags, 'w')) {
    const tree::ParsedPattern parsed = tree::ParsePattern(from, input.pattern, U(input.flags));
    if (HasNonAscii(input.pattern) || Any(parsed.root, [&](const PatternNode& n) {
          if (n.type != NodeType::kChar) return false;
          const std::u16string_view w = SourceOf(n, input.pattern);
          const char32_t c = CodePoint(n);
          return w.starts_with(u"\\u") || (w.starts_with(u"\\x") && c >= 0x80 && c <= 0xFF);
        })) {
      notes.Add(
          "std::regex’s ECMAScript reads \\u00e9 as one byte, and é as the two of its UTF-8; the "
          "other grammars can only write the bytes as they are",
          kDiffers);
    }
  }
  // Classes of the C locale, on either side.
  const bool classes_source =
      from_cpp && Any(tree::ParsePattern(from, input.pattern, U(input.flags)).root, IsClassEscapeOrPosix);
  const bool classes_target =
      to_cpp && to != Flavor::kCppEcmascript &&
      Any(tree::ParsePattern(to, c.pattern, U(c.flags)).root, IsClassEscapeOrPosix);
  // The ECMAScript grammar never triggers this note on either side: the source check needs a
  // non-ECMAScript source, and classes_target excludes an ECMAScript target.
  if ((from_cpp && from != Flavor::kCppEcmascript && classes_source) || classes_target) {
    notes.Add("std::regex’s classes know only ASCII (the C locale)", kDiffers);
  }
  const bool one_side = from_cpp != to_cpp;
  const bool wide = HasFlag(input.flags, 'w');
  // Engine notes read the std::regex side: the source when it is a grammar (even if the target is
  // one too), else the written target.
  if (from_cpp) {
    AddEngineNotes(input.pattern, from, input.flags, from == Flavor::kCppEcmascript, one_side, wide,
                   notes);
  } else {
    AddEngineNotes(c.pattern, to, c.flags, to == Flavor::kCppEcmascript, one_side, wide, notes);
  }
  if (to_cpp) {
    const tree::ParsedPattern check = tree::ParsePattern(to, c.pattern, U(c.flags));
    // The pattern is still returned; only a note marks that the target grammar rejects it.
    if (std::optional<std::u16string> error = FirstErrorMessage(check.root)) {
      notes.Add(U("Not converted: ") + *error);
    }
  }
  c.notes = notes.Take();
  std::string order;
  for (const catalogue::Flag& flag : catalogue::Info(to).flags) order.push_back(flag.letter);
  c.flags = OrderFlags(c.flags, order);
  // Flags are compared sorted, so "iw" against "wi" alone doesn't count as a change.
  std::string a(c.flags), b(input.flags);
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  c.changed = c.pattern != input.pattern || a != b || c.replacement != input.replacement ||
              (c.replacement_escapes && *c.replacement_escapes != input.replacement_escapes);
  return c;
}

}  // namespace qx::convert::bridge
