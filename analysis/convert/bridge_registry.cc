/*
 * Adapts each bridged flavor's translate, check and replacement functions to the one set of
 * signatures that BridgeOps holds, then looks the table up by flavor. Each adapter drops the
 * arguments its flavor does not read, such as `other` or the escapes switch, so the composition
 * can call every bridge the same way. Vim, Emacs, Perl, Ruby and Swift translate through PCRE2,
 * while Lua and VBScript go through JavaScript. The tables are constexpr objects at namespace
 * scope, so the references FindBridge returns point to static storage.
 */
#include "analysis/convert/bridge_registry.h"

#include "analysis/convert/bridge_emacs.h"
#include "analysis/convert/bridge_lua.h"
#include "analysis/convert/bridge_perl.h"
#include "analysis/convert/bridge_ruby.h"
#include "analysis/convert/bridge_swift.h"
#include "analysis/convert/bridge_vbscript.h"
#include "analysis/convert/bridge_vim.h"

namespace qx::convert::bridge {

using catalogue::Flavor;

namespace {

Translation VimToHub(std::u16string_view pattern, std::string_view flags, std::u16string_view) {
  return TranslateVimToPcre2(pattern, flags);
}
Translation VimFromHub(std::u16string_view pattern, std::string_view flags, std::u16string_view) {
  return TranslatePcre2ToVim(pattern, flags);
}
// Vim's writer takes no escapes switch, so the `escapes` argument is ignored and the result's
// escapes is left empty.
WrittenReplacement VimReplacement(const std::vector<TemplatePiece>& pieces, bool, std::u16string_view, Notes& notes) {
  return {WriteVimReplacement(pieces, notes), std::nullopt};
}

// Vim's checks read `other`, the flavor on the far side of the conversion, as Lua's do; Perl's,
// Ruby's, Swift's and Emacs's do not.
void VimChecks(std::u16string_view pattern, std::string_view flags, std::u16string_view other,
               bool, Notes& notes) {
  AddVimChecks(pattern, flags, other, notes);
}

// The fields are, in order: hub, to_hub, from_hub, checks, replacement_check, after_core,
// write_replacement and the two relabel switches. Vim is the only bridge here that relabels the
// core step's notes with its own name in place of PCRE2's.
constexpr BridgeOps kVim{Flavor::kPcre2, VimToHub,       VimFromHub, VimChecks,
                         nullptr,        nullptr, VimReplacement, /*relabel_translation_notes=*/false,
                         /*relabel_core_notes_from=*/true};

Translation LuaToHub(std::u16string_view pattern, std::string_view flags, std::u16string_view) {
  return TranslateLuaToJavascript(pattern, flags);
}
Translation LuaFromHub(std::u16string_view pattern, std::string_view flags, std::u16string_view) {
  return TranslateJavascriptToLua(pattern, flags);
}
WrittenReplacement LuaReplacement(const std::vector<TemplatePiece>& pieces, bool, std::u16string_view, Notes& notes) {
  return {WriteLuaReplacement(pieces, notes), std::nullopt};
}

void LuaChecks(std::u16string_view pattern, std::string_view flags, std::u16string_view other,
               bool, Notes& notes) {
  AddLuaChecks(pattern, flags, other, notes);
}

// Lua goes through JavaScript rather than PCRE2. Like Vim, it has no replacement check and no
// after-core step.
constexpr BridgeOps kLua{Flavor::kJavascript, LuaToHub,       LuaFromHub, LuaChecks,
                         nullptr,        nullptr, LuaReplacement, /*relabel_translation_notes=*/false,
                         /*relabel_core_notes_from=*/false};

Translation VbscriptToHub(std::u16string_view pattern, std::string_view flags,
                          std::u16string_view) {
  return TranslateVbscriptToJavascript(pattern, flags);
}
Translation VbscriptFromHub(std::u16string_view pattern, std::string_view flags,
                            std::u16string_view) {
  return TranslateJavascriptToVbscript(pattern, flags);
}
// The only checks adapter that forwards from_x, so VBScript's checks know whether VBScript is the
// source or the target.
void VbscriptChecks(std::u16string_view pattern, std::string_view flags, std::u16string_view,
                    bool from_x, Notes& notes) {
  AddVbscriptChecks(pattern, flags, from_x, notes);
}
// Echoes the caller's escapes switch back, which tells the composition that VBScript reads one;
// adapters that return nullopt read none.
WrittenReplacement VbscriptReplacement(const std::vector<TemplatePiece>& pieces, bool escapes, std::u16string_view,
                                       Notes& notes) {
  return {WriteVbscriptReplacement(pieces, escapes, notes), escapes};
}

constexpr BridgeOps kVbscript{Flavor::kJavascript, VbscriptToHub, VbscriptFromHub,
                              VbscriptChecks,      nullptr, nullptr, VbscriptReplacement,
                              /*relabel_translation_notes=*/false,
                              /*relabel_core_notes_from=*/false};

Translation EmacsToHub(std::u16string_view pattern, std::string_view flags, std::u16string_view) {
  return TranslateEmacsToPcre2(pattern, flags);
}
Translation EmacsFromHub(std::u16string_view pattern, std::string_view flags,
                         std::u16string_view) {
  return TranslatePcre2ToEmacs(pattern, flags);
}
void EmacsChecks(std::u16string_view pattern, std::string_view flags, std::u16string_view, bool,
                 Notes& notes) {
  AddEmacsChecks(pattern, flags, notes);
}
WrittenReplacement EmacsReplacement(const std::vector<TemplatePiece>& pieces, bool, std::u16string_view, Notes& notes) {
  return {WriteEmacsReplacement(pieces, notes), std::nullopt};
}

// Emacs is the only bridge with a replacement check, AddEmacsReplacementCheck, which runs on
// either side's replacement.
constexpr BridgeOps kEmacs{Flavor::kPcre2,   EmacsToHub,
                           EmacsFromHub,     EmacsChecks,
                           AddEmacsReplacementCheck, nullptr, EmacsReplacement,
                           /*relabel_translation_notes=*/true,
                           /*relabel_core_notes_from=*/false};

Translation PerlToHub(std::u16string_view pattern, std::string_view flags, std::u16string_view) {
  return TranslatePerlToPcre2(pattern, flags);
}
Translation PerlFromHub(std::u16string_view pattern, std::string_view flags, std::u16string_view) {
  return TranslatePcre2ToPerl(pattern, flags);
}
void PerlChecks(std::u16string_view pattern, std::string_view flags, std::u16string_view, bool,
                Notes& notes) {
  AddPerlChecks(pattern, flags, notes);
}
WrittenReplacement PerlReplacement(const std::vector<TemplatePiece>& pieces, bool, std::u16string_view, Notes& notes) {
  return {WritePerlReplacement(pieces, notes), std::nullopt};
}

// AddPerlTargetChecks runs as after_core, after the core step from PCRE2 to the target, and is
// given the Perl pattern. relabel_translation_notes puts the target's name in place of PCRE2's on
// the notes from TranslatePerlToPcre2.
constexpr BridgeOps kPerl{Flavor::kPcre2, PerlToHub,          PerlFromHub, PerlChecks, nullptr,
                          AddPerlTargetChecks, PerlReplacement,
                          /*relabel_translation_notes=*/true,
                          /*relabel_core_notes_from=*/false};

Translation RubyToHub(std::u16string_view pattern, std::string_view flags, std::u16string_view) {
  return TranslateRubyToPcre2(pattern, flags);
}
Translation RubyFromHub(std::u16string_view pattern, std::string_view flags, std::u16string_view) {
  return TranslatePcre2ToRuby(pattern, flags);
}
void RubyChecks(std::u16string_view pattern, std::string_view flags, std::u16string_view, bool,
                Notes& notes) {
  AddRubyChecks(pattern, flags, notes);
}
// Ruby's writer is the only one given the bridged pattern, where the replacement's groups are
// defined.
WrittenReplacement RubyReplacement(const std::vector<TemplatePiece>& pieces, bool,
                                   std::u16string_view pattern, Notes& notes) {
  return {WriteRubyReplacement(pieces, pattern, notes), std::nullopt};
}

constexpr BridgeOps kRuby{Flavor::kPcre2, RubyToHub,          RubyFromHub, RubyChecks, nullptr,
                          AddRubyTargetChecks, RubyReplacement,
                          /*relabel_translation_notes=*/true,
                          /*relabel_core_notes_from=*/false};

Translation SwiftToHub(std::u16string_view pattern, std::string_view flags, std::u16string_view) {
  return TranslateSwiftToPcre2(pattern, flags);
}
// Swift's from_hub is the only one that passes `other` through to its translator.
Translation SwiftFromHub(std::u16string_view pattern, std::string_view flags,
                         std::u16string_view other) {
  return TranslatePcre2ToSwift(pattern, flags, other);
}
void SwiftChecks(std::u16string_view pattern, std::string_view flags, std::u16string_view, bool,
                 Notes& notes) {
  AddSwiftChecks(pattern, flags, notes);
}
WrittenReplacement SwiftReplacement(const std::vector<TemplatePiece>& pieces, bool,
                                    std::u16string_view, Notes& notes) {
  // Swift's writer reports through an out-parameter whether it used escapes. The flag starts
  // false, and its final value becomes the result's escapes.
  bool escapes = false;
  std::u16string text = WriteSwiftReplacement(pieces, &escapes, notes);
  return {std::move(text), escapes};
}

constexpr BridgeOps kSwift{Flavor::kPcre2, SwiftToHub,           SwiftFromHub, SwiftChecks, nullptr,
                           AddSwiftTargetChecks, SwiftReplacement,
                           /*relabel_translation_notes=*/true,
                           /*relabel_core_notes_from=*/false};

}  // namespace

// A switch over the flavor; each listed case returns a reference to that flavor's constexpr table.
const BridgeOps& FindBridge(Flavor flavor) {
  switch (flavor) {
    case Flavor::kVim: return kVim;
    case Flavor::kRuby: return kRuby;
    case Flavor::kPerl: return kPerl;
    case Flavor::kSwift: return kSwift;
    case Flavor::kEmacs: return kEmacs;
    case Flavor::kVbscript: return kVbscript;
    // Lua reaches this default, and so would any flavor outside the header's REQUIRES list, which
    // would then get Lua's bridge.
    default: return kLua;
  }
}

}  // namespace qx::convert::bridge
