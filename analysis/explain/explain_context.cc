#include "analysis/explain/explain_context.h"

namespace qx::explain {
namespace {

using catalogue::Flavor;

// An upper-case letter of the scripts whose capitals are common in patterns
// (Latin, Greek, Cyrillic).
bool IsUpperCase(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3A9) ||
         (c >= 0x400 && c <= 0x42F);
}

// Emacs's search-upper-case: a capital in the pattern (not one that a
// backslash makes an operator, as in \W), or a [:upper:] or [:lower:] class,
// turns case-fold-search off for that search, as isearch-no-upper-case-p
// decides.
bool EmacsPatternTurnsCaseOn(std::u16string_view source) {
  bool quoted = false;
  for (char16_t c : source) {
    if (c == u'\\') {
      quoted = !quoted;
      continue;
    }
    if (!quoted && IsUpperCase(c)) return true;
    quoted = false;
  }
  return source.find(u"[:upper:]") != std::u16string_view::npos ||
         source.find(u"[:lower:]") != std::u16string_view::npos;
}

}  // namespace

ExplainContext MakeExplainContext(Flavor flavor, std::u16string_view flags,
                                  std::span<const tree::GroupEntry> groups,
                                  std::u16string_view source) {
  const Flavor f = catalogue::RunFlavor(flavor);
  const auto on = [&](char16_t letter) { return flags.find(letter) != std::u16string_view::npos; };
  const bool cpp = catalogue::IsCppFlavor(f);
  const bool posix = catalogue::IsPosixFlavor(f);

  ExplainContext context;
  context.flavor = f;
  context.ignore_case = on(u'i') && !(f == Flavor::kEmacs && EmacsPatternTurnsCaseOn(source));
  context.multiline = on(u'm') || f == Flavor::kRuby || f == Flavor::kEmacs;
  if (f == Flavor::kRuby) {
    context.dot_all = on(u'm');
  } else if (posix) {
    context.dot_all = !on(u'm');
  } else if ((cpp && f != Flavor::kCppEcmascript) || f == Flavor::kLua) {
    context.dot_all = true;
  } else {
    context.dot_all = on(u's');
  }
  switch (f) {
    case Flavor::kPcre2: context.ucp = on(u'u'); break;
    case Flavor::kPython: context.ucp = !on(u'a'); break;
    case Flavor::kJava: context.ucp = on(u'U'); break;
    case Flavor::kPerl:
    case Flavor::kSwift:
    case Flavor::kEmacs:
    case Flavor::kDotnet:
    case Flavor::kRust:
    case Flavor::kPosixEre:
    case Flavor::kPosixBre:
    case Flavor::kIcu: context.ucp = true; break;
    default: break;
  }
  // Swift's U is the same swap of greediness as the others' (its
  // .repetitionBehavior(.reluctant)); leaving it out would call a lazy
  // quantifier greedy.
  context.ungreedy = on(u'U') && (f == Flavor::kPcre2 || f == Flavor::kGo || f == Flavor::kRe2 ||
                                  f == Flavor::kRust || f == Flavor::kSwift);
  context.unix_lines = on(u'd') && (f == Flavor::kJava || f == Flavor::kIcu);
  context.crlf = on(u'R') && f == Flavor::kRust;
  context.simple_boundaries = f == Flavor::kSwift && on(u'w');
  context.scalars = f == Flavor::kSwift && on(u'u');
  context.wide = cpp && on(u'w');
  context.groups = groups;
  context.source = source;
  return context;
}

bool ShorthandKnowsEveryScript(const ExplainContext& context, char16_t letter) {
  if (!context.ucp) return false;
  switch (letter) {
    case u'd':
    case u'D': return !context.ascii_digit;
    case u's':
    case u'S': return !context.ascii_space;
    case u'w':
    case u'W': return !context.ascii_word;
    default: return true;
  }
}

bool PosixKnowsEveryScript(const ExplainContext& context, std::u16string_view name) {
  if (!context.ucp && context.flavor != Flavor::kRuby) return false;
  if (context.ascii_posix) return false;
  return !(context.ascii_posix_digit && (name == u"digit" || name == u"xdigit"));
}

}  // namespace qx::explain
