#include "analysis/explain/explain_context.h"

namespace qx::explain {

using catalogue::Flavor;

ExplainContext MakeExplainContext(Flavor flavor, std::u16string_view flags,
                                  std::span<const tree::GroupEntry> groups,
                                  std::u16string_view source) {
  const Flavor f = catalogue::RunFlavor(flavor);
  const auto on = [&](char16_t letter) { return flags.find(letter) != std::u16string_view::npos; };
  const bool cpp = catalogue::IsCppFlavor(f);
  const bool posix = catalogue::IsPosixFlavor(f);

  ExplainContext context;
  context.flavor = f;
  context.ignore_case = on(u'i');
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
  context.simple_boundaries = f == Flavor::kSwift && on(u'w');
  context.scalars = f == Flavor::kSwift && on(u'u');
  context.wide = cpp && on(u'w');
  context.groups = groups;
  context.source = source;
  return context;
}

}  // namespace qx::explain
