// The reader of Vim's regular expressions (flavor vim), after Vim's own
// parser (regexp.c): the magic levels \v \m \M \V, switchable anywhere in a
// pattern, \( \), \%( \), \& branches, \{n,m} and the lazy \{-n,m}, \@ look-
// arounds, \zs and \ze, \%[ ] optional sequences, position atoms (\%23l,
// \%<'m, \%V, …) and collections with [:name:], [=x=] and [.x.].
//
// Like Vim, the reader stops at the first error: the whole pattern then
// becomes one error node from that offset, carrying Vim's E-numbered message.
//
//   ParsedPattern parsed = VimReader(u"\\v<(\\w+)\\s+\\1>").Read();

#ifndef QX_ANALYSIS_READERS_VIM_READER_H_
#define QX_ANALYSIS_READERS_VIM_READER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/tree/pattern_node.h"

namespace qx::readers {

class VimReader {
 public:
  // `source` must outlive the reader.
  explicit VimReader(std::u16string_view source);
  ~VimReader();

  // Reads the whole pattern. Never fails: a pattern Vim refuses is a
  // sequence holding one error node, with no groups. Call once.
  [[nodiscard]] tree::ParsedPattern Read();

  // How much is magic; the order matters (comparisons as in Vim).
  enum class Level : std::uint8_t { kVeryNomagic, kNomagic, kMagic, kVeryMagic };

 private:
  struct Frame;
  struct Lexer {
    std::uint32_t pos = 0;  // Vim's regparse
    std::int32_t cur = -1;  // the peeked token, or -1 for none
    std::int32_t prev = -1;
    std::int32_t prevprev = -1;
    bool at_start = true;
    bool prev_at_start = false;
    int after_slash = 0;
    Level level = Level::kMagic;
  };
  struct Failure {
    std::uint32_t offset = 0;
    std::u16string message;
  };

  // The lexer, as Vim's peekchr/skipchr/getchr.
  char32_t CodePointAt(std::size_t at, std::uint32_t* units) const;
  std::int32_t Peek();
  void Skip();
  void SkipKeepStart();
  std::int32_t Get();
  std::int64_t GetDecimal();
  std::int64_t GetHex(int max_digits);
  std::int64_t GetOctal();

  void Fail(std::uint32_t offset, std::u16string message);
  std::u16string Slash(bool special_without) const;
  bool VeryMagic() const { return lex_.level == Level::kVeryMagic; }

  void Run();
  void ReadAtom(bool one_exactly);
  void FinishAtom(tree::PatternNode atom, const Lexer& before, std::int64_t groups_before);
  void ReadMulti(tree::PatternNode atom, const Lexer& before, std::int64_t groups_before);
  void ReadPercent(std::uint32_t start, bool one_exactly, const Lexer& before,
                   std::int64_t groups_before);
  void ReadPosition(std::uint32_t start, std::int32_t first, const Lexer& before);
  void ReadCollection(std::uint32_t start, bool newline, const Lexer& before,
                      std::int64_t groups_before);
  bool ReadLimits(std::int64_t* min, std::optional<std::int64_t>* max, bool* lazy);
  void OpenFrame(std::uint32_t start, tree::GroupKind kind, bool optional_sequence,
                 const Lexer& before, std::int64_t groups_before);
  void EndConcat(Frame& frame, std::uint32_t end);
  void EndBranches(Frame& frame, std::uint32_t end);
  tree::PatternNode FinishBody(Frame& frame, std::uint32_t end);
  std::optional<Failure> ProbeAtom(const Lexer& before, std::int64_t groups_before);

  std::u16string_view src_;
  Lexer lex_;
  std::int64_t groups_ = 0;            // capture groups opened so far
  std::vector<bool> closed_ = std::vector<bool>(10, false);  // group n closed
  std::vector<Frame> frames_;
  std::vector<tree::GroupEntry> group_list_;
  std::optional<Failure> failure_;
  // A probe reads one atom again at another level, only to see whether it
  // raises an error (the NFA engine's second reading for \+ and \{n,m}).
  bool probe_ = false;
  bool probe_done_ = false;
};

}  // namespace qx::readers

#endif  // QX_ANALYSIS_READERS_VIM_READER_H_
