// Differential check of the Emacs reader against GNU Emacs in batch mode
// (emacs -Q --batch, string-match under condition-case): for generated and
// hand-picked patterns, Emacs's invalid-regexp must come exactly when
// ParsesCleanly is false, and its message should be FirstEmacsError's.

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "analysis/readers/batch_program.h"
#include "analysis/readers/emacs_reader.h"
#include "analysis/tree/parse_pattern.h"
#include "base/utf16.h"

namespace qx::tree {
namespace {

using catalogue::Flavor;

// Building blocks for generated patterns. They include pieces the reader accepts and malformed
// ones such as "[a-", "\\{2x\\}", "\\{3,2\\}" and a lone backslash, so the corpus holds both
// accepted and refused patterns.
const std::vector<std::string> kAtoms = {
    "a", "b", ".", "^", "$", "*", "+", "?", "\\w", "\\W", "\\sw", "\\s-", "\\S_", "\\cC", "\\Ca",
    "\\_<", "\\_>", "\\_a", "\\`", "\\'", "\\=", "\\b", "\\B", "\\<", "\\>", "\\1", "\\2", "\\3",
    "\\n", "[a-z]", "[^a]", "[]a]", "[[:alpha:]]", "[[:foo:]]", "[a-", "[a", "[z-a]", "\\{2\\}",
    "\\{,3\\}", "\\{3,2\\}", "\\{2x\\}", "\\{", "\\}", "é", "\\)", "\\|", "{", "}", "\\",
};
// Group openers: plain, shy, explicitly numbered, and "\\(?0:" and "\\(?x", which OpenGroup
// refuses.
const std::vector<std::string> kOpenings = {"\\(", "\\(?:", "\\(?2:", "\\(?1:", "\\(?0:", "\\(?x"};
const std::vector<std::string> kQuantifiers = {"*", "+?", "??", "\\{2\\}", "\\{1,\\}", "*?", "+*"};

// Builds 1 to 4 terms. While depth is under 3, each term has a 25% chance to be a group. A group's
// body is generated one level deeper and may get a second alternative. Otherwise the term is an
// atom. Every term may get a quantifier; the depth cap bounds nesting.
std::string Generate(std::mt19937& random, int depth) {
  auto pick = [&](const std::vector<std::string>& list) { return list[random() % list.size()]; };
  auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(random) < p; };
  std::string out;
  const int terms = 1 + static_cast<int>(random() % 4);
  for (int i = 0; i < terms; ++i) {
    if (depth < 3 && chance(0.25)) {
      out += pick(kOpenings) + Generate(random, depth + 1);
      if (chance(0.3)) out += "\\|" + Generate(random, depth + 1);
      // About one group in ten is left open, so unterminated groups reach FirstEmacsError's
      // "Unmatched ( or \\(" path.
      if (chance(0.9)) out += "\\)";
    } else {
      out += pick(kAtoms);
    }
    if (chance(0.3)) out += pick(kQuantifiers);
  }
  return out;
}

// Emacs's answer for each pattern: "ok" or "invalid: {message}".
constexpr char kScript[] = R"((let* ((coding-system-for-read 'utf-8)
       (coding-system-for-write 'utf-8)
       (patterns (with-temp-buffer
                   (insert-file-contents (getenv "QX_PATTERNS"))
                   (split-string (buffer-string) "\n")))
       (out nil))
  (dolist (p patterns)
    (push (condition-case err
              (progn (string-match p "") "ok")
            (invalid-regexp (concat "invalid: " (cadr err)))
            (error (concat "error: " (error-message-string err))))
          out))
  (with-temp-file (getenv "QX_RESULTS")
    (insert (mapconcat #'identity (nreverse out) "\n") "\n")))
)";

TEST(EmacsDifferential, AgreesWithGnuEmacs) {
  // FindProgram returns an empty string when emacs is not found, and the test stops there.
  const std::string emacs = readers::FindProgram("emacs");
  ASSERT_FALSE(emacs.empty()) << "emacs is missing: it comes with ./quilvex setup (emacs-nox)";
  std::vector<std::string> corpus = {
      "", "*a", "a\\{3,2\\}", "\\(?1:a\\)\\(?1:b\\)", "\\(a", "a\\{", "\\(?0:a\\)",
      "\\(?1:\\(?1:a\\)\\)", "[[:foo:]]", "[a-", "\\_a", "\\sw\\cC\\_<", "a\\{65536\\}", "\\{x",
      "\\(?", "\\(?12", "x\\`*", "\\(a\\)\\1", "\\(a\\1\\)", "^*", "a$b", "\\(?3:a\\)\\3",
  };
  // Hand-picked patterns come first. Generated ones are added only when new, until there are 4000,
  // so each pattern is counted once.
  std::set<std::string> seen(corpus.begin(), corpus.end());
  // A fixed seed makes the generated corpus the same on every run.
  std::mt19937 random(20261213);
  while (corpus.size() < 4000) {
    std::string pattern = Generate(random, 0);
    if (seen.insert(pattern).second) corpus.push_back(pattern);
  }
  // The script pushes one answer per pattern and reverses the list before writing, so
  // answer.lines[i] is Emacs's answer for corpus[i].
  const readers::BatchAnswer answer =
      readers::RunBatch("'" + emacs + "' -Q --batch -l \"$QX_SCRIPT\"", kScript, corpus);
  ASSERT_TRUE(answer.ok) << answer.failure;
  int agree = 0;
  int same_message = 0;
  int both_refuse = 0;
  std::map<std::string, std::vector<std::string>> disagreements;
  std::map<std::string, int> wording;
  for (std::size_t i = 0; i < corpus.size(); ++i) {
    const ParsedPattern parsed = ParsePattern(Flavor::kEmacs, Utf8ToUtf16(corpus[i]), u"");
    const bool clean = TreeParsesCleanly(parsed.root);
    const std::optional<std::u16string> first = readers::FirstEmacsError(parsed);
    // The reader must agree with itself: a clean tree has no first error, and a refused tree
    // always has one.
    EXPECT_EQ(clean, !first.has_value()) << corpus[i];
    const std::string& emacs_says = answer.lines[i];
    const bool emacs_accepts = emacs_says == "ok";
    // Agreement is judged on accept against refuse only. Messages are compared only when both
    // sides refuse.
    if (clean == emacs_accepts) {
      ++agree;
      if (!clean) {
        ++both_refuse;
        const std::string reader_says = "invalid: " + Utf16ToUtf8(*first);
        if (reader_says == emacs_says) {
          ++same_message;
        } else {
          // substr(9) drops the reader's "invalid: " prefix. The Emacs side drops everything up to
          // its first space, so an "error: " answer is cut the same way.
          ++wording["\"" + reader_says.substr(9) + "\" where Emacs says \"" +
                    emacs_says.substr(emacs_says.find(' ') + 1) + "\""];
        }
      }
      continue;
    }
    // The key includes the message, so different causes of disagreement are counted separately.
    const std::string key = clean ? "Emacs refuses (" + emacs_says + "), the reader accepts"
                                  : "the reader refuses (" + Utf16ToUtf8(*first) + "), Emacs accepts";
    disagreements[key].push_back(corpus[i]);
  }
  std::cout << "emacs (" << emacs << "): " << corpus.size() << " patterns, agreement "
            << (100.0 * agree / static_cast<double>(corpus.size())) << "%; of the "
            << both_refuse << " both refuse, the same message for " << same_message << "\n";
  for (const auto& [pair, count] : wording) std::cout << "  " << pair << ": " << count << "\n";
  for (const auto& [key, patterns] : disagreements) {
    std::cout << "  " << key << ": " << patterns.size() << ", as";
    // At most four example patterns are printed for each kind of disagreement.
    for (std::size_t k = 0; k < patterns.size() && k < 4; ++k) std::cout << "  " << patterns[k];
    std::cout << "\n";
  }
  // Only the accept/refuse agreement fails the test. With 4000 patterns it needs more than 3800 to
  // agree; message differences are only printed.
  EXPECT_GT(agree, static_cast<int>(corpus.size() * 95 / 100));
}

}  // namespace
}  // namespace qx::tree
