#include "analysis/convert/bridge_registry.h"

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
WrittenReplacement VimReplacement(const std::vector<TemplatePiece>& pieces, bool, Notes& notes) {
  return {WriteVimReplacement(pieces, notes), std::nullopt};
}

constexpr BridgeOps kVim{Flavor::kPcre2, VimToHub,       VimFromHub, AddVimChecks,
                         VimReplacement, /*relabel_translation_notes=*/false,
                         /*relabel_core_notes_from=*/true};

}  // namespace

const BridgeOps* FindBridge(Flavor flavor) {
  switch (flavor) {
    case Flavor::kVim: return &kVim;
    default: return nullptr;
  }
}

}  // namespace qx::convert::bridge
