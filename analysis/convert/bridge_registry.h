// The bridges that translate a flavor to and from its hub, as a table the
// composition (bridges.cc) reads. Private to analysis/convert.

#ifndef QX_ANALYSIS_CONVERT_BRIDGE_REGISTRY_H_
#define QX_ANALYSIS_CONVERT_BRIDGE_REGISTRY_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/convert/bridge_common.h"
#include "analysis/convert/conversion.h"
#include "engines/catalogue/catalogue.h"

namespace qx::convert::bridge {

struct WrittenReplacement {
  std::u16string text;
  std::optional<bool> escapes;  // absent: the flavor reads no escapes switch
};

// One bridged flavor's translations. `other` names the flavor on the far
// side of the whole conversion.
struct BridgeOps {
  catalogue::Flavor hub;
  Translation (*to_hub)(std::u16string_view pattern, std::string_view flags,
                        std::u16string_view other);
  Translation (*from_hub)(std::u16string_view pattern, std::string_view flags,
                          std::u16string_view other);
  // Notes on the bridged flavor's engine, raised in both directions.
  // `from_x`: the bridged flavor is the source.
  void (*checks)(std::u16string_view pattern, std::string_view flags, std::u16string_view other,
                 bool from_x, Notes& notes);
  // Notes on the replacement (either side's), or nullptr.
  void (*replacement_check)(std::string_view flags, std::u16string_view replacement, Notes& notes);
  // After the core step from the hub to `target`: notes on the target's
  // engine given the bridged flavor's pattern, or nullptr.
  void (*after_core)(std::u16string_view pattern, std::string_view flags, catalogue::Flavor target,
                     Notes& notes);
  // `pattern` is the bridged flavor's (the replacement's groups are its).
  WrittenReplacement (*write_replacement)(const std::vector<TemplatePiece>& pieces, bool escapes,
                                          std::u16string_view pattern, Notes& notes);
  // In the notes of the translation to the hub, the hub's label becomes the
  // target's (Ruby, Perl, Swift, Emacs).
  bool relabel_translation_notes;
  // In the notes of the core step from the hub, the hub's label becomes the
  // bridged flavor's (Vim).
  bool relabel_core_notes_from;
};

// The bridge of `flavor`. REQUIRES: vim, ruby, perl, swift, emacs, vbscript
// or lua.
[[nodiscard]] const BridgeOps& FindBridge(catalogue::Flavor flavor);

}  // namespace qx::convert::bridge

#endif  // QX_ANALYSIS_CONVERT_BRIDGE_REGISTRY_H_
