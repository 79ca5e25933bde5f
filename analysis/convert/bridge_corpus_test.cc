// Replays the readers' fuzz corpus through every bridge, both ways: odd
// patterns (unclosed groups, stray escapes, lone surrogates, deep nesting)
// must give an answer, never a crash, and the answer's notes each once.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "analysis/convert/bridges.h"

namespace qx::convert {
namespace {

using catalogue::Flavor;

// Each corpus file is decoded as follows: byte 0 is skipped, byte 1 is a bitmask of flag letters,
// and the rest is read as little-endian UTF-16. For example, bytes {x, 0x05, 0x61, 0x00} give the
// flags "gm" (bits 0 and 2 of "gimsxu") and the pattern "a".
TEST(BridgeCorpus, EveryInputConvertsThroughEveryBridge) {
  const Flavor bridged[] = {Flavor::kVim,     Flavor::kRuby,     Flavor::kPerl,
                            Flavor::kSwift,   Flavor::kEmacs,    Flavor::kVbscript,
                            Flavor::kLua,     Flavor::kCppEcmascript, Flavor::kCppBasic,
                            Flavor::kCppExtended, Flavor::kCppAwk, Flavor::kCppGrep,
                            Flavor::kCppEgrep};
  const char kLetters[] = "gimsxu";
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(QX_FUZZ_CORPUS)) {
    std::ifstream file(entry.path(), std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                          std::istreambuf_iterator<char>());
    // Without a flag byte there is nothing to decode, so such files are skipped and not counted.
    if (bytes.size() < 2) continue;
    std::string flags;
    for (int bit = 0; bit < 6; ++bit) {
      if (bytes[1] & (1 << bit)) flags.push_back(kLetters[bit]);
    }
    std::u16string pattern;
    // The i + 1 bound drops a lone trailing byte instead of reading past the end of the buffer.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      pattern.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
    }
    ++count;
    // Every bridged flavour is paired with both hubs and converted in both directions.
    for (Flavor x : bridged) {
      for (Flavor other : {Flavor::kPcre2, Flavor::kJavascript}) {
        SCOPED_TRACE(entry.path().string() + " " + catalogue::Info(x).id + " and " +
                     catalogue::Info(other).id);
        // The replacement mixes several reference forms ($1, \& and %1), so the replacement
        // writers also run on every input.
        ConversionInput input{pattern, flags, std::u16string(u"$1\\&%1"), false};
        for (const Conversion& c : {ConvertThroughBridge(input, x, other),
                                    ConvertThroughBridge(input, other, x)}) {
          std::set<std::u16string> seen;
          for (const ConversionNote& note : c.notes) {
            // Only the message text is compared, so one message added at two severities also
            // counts as a repeat.
            EXPECT_TRUE(seen.insert(note.message).second) << "a note twice";
          }
        }
      }
    }
  }
  // Guards against an empty or unreadable corpus directory letting the loops pass without checking
  // anything.
  EXPECT_GT(count, 0u) << "no corpus in " << QX_FUZZ_CORPUS;
}

}  // namespace
}  // namespace qx::convert
