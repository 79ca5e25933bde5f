// The reader of Emacs regular expressions (flavor emacs), after the regex
// compiler of GNU Emacs (regex-emacs.c): \( \), \| and \{ \} with a
// backslash, syntax classes \sC, categories \cC, symbol bounds \_< \_>, and
// explicitly numbered groups \(?N: \).
//
// Errors are error nodes in place, in Emacs's own words, and reading goes on
// after each. The Emacs* engine refuses a pattern with FirstEmacsError.
//
//   ParsedPattern parsed = EmacsReader(u"\\(?2:\\sw+\\)\\_>").Read();
//   std::optional<std::u16string> error = FirstEmacsError(parsed);

#ifndef QX_ANALYSIS_READERS_EMACS_READER_H_
#define QX_ANALYSIS_READERS_EMACS_READER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/tree/pattern_node.h"

namespace qx::readers {

class EmacsReader {
 public:
  // `source` must outlive the reader.
  explicit EmacsReader(std::u16string_view source);
  ~EmacsReader();

  // Reads the whole pattern. Never fails. The group list is sorted by
  // number and repeats a number that several \(?N: groups share. Call once.
  [[nodiscard]] tree::ParsedPattern Read();

 private:
  struct Frame;

  char32_t CodePointAt(std::size_t at, std::uint32_t* units) const;
  void ReadEscape(Frame& frame);
  void OpenGroup(std::uint32_t start);
  void CloseGroup(std::uint32_t start);
  void ReadInterval(Frame& frame, std::uint32_t start);
  tree::PatternNode ReadClass();
  void AddItem(Frame& frame, tree::PatternNode item, bool repeatable);
  tree::PatternNode FinishBody(Frame& frame, std::uint32_t end);

  std::u16string_view src_;
  std::uint32_t pos_ = 0;
  std::int64_t highest_ = 0;  // the highest group number given so far
  std::vector<Frame> frames_;
  std::vector<tree::GroupEntry> groups_;
};

// What Emacs says of the parse: the message of the first error node met
// walking sequence items, alternatives, quantified targets, class items and
// group bodies in order; when there is none but a group is unterminated,
// "Unmatched ( or \("; otherwise nothing.
[[nodiscard]] std::optional<std::u16string> FirstEmacsError(const tree::ParsedPattern& parsed);

}  // namespace qx::readers

#endif  // QX_ANALYSIS_READERS_EMACS_READER_H_
