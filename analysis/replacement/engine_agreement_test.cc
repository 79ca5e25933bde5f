// The readers against the real engines: for a table of templates per flavor,
// each template is run by the flavor's engine in a real quilvex-worker, and
// the tokens, expanded for the one match, must give what the engine inserted
// (or the engine must refuse where the tokens say the flavor refuses).
//
// The expansion here gives each token kind the meaning the flavor's engine
// gives it (a `missing` reference is empty in Go and literal in .NET, `last`
// is the highest group that took part in Ruby and Perl); what is checked is
// that every reference is read as the group, the literal text or the refusal
// the engine makes of it.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "analysis/replacement/read_replacement.h"
#include "analysis/replacement/testing/token_dump.h"
#include "analysis/tree/parse_pattern.h"
#include "base/json.h"
#include "base/utf16.h"
#include "engines/protocol/run_messages.h"
#include "engines/worker/worker_test_support.h"

namespace qx::replacement {
namespace {

using catalogue::Flavor;
using Groups = std::vector<tree::GroupEntry>;

// Every pattern matches "abc" in this text once, with (z)? taking no part.
constexpr std::u16string_view kText = u"xabcy";

// One worker table: the flavor id sent to the worker, a pattern that must match once in kText,
// whether the worker decodes replacement escapes, and the templates to try.
struct FlavorTable {
  const char* flavor;
  const char* pattern;
  bool escapes;
  std::vector<const char*> templates;
};

// One match as the engine reported it.
struct Match {
  std::size_t start = 0;
  std::size_t end = 0;
  // Keyed by group number. A number absent from the map took no part, which capture() turns into
  // empty text and a conditional into its unset branch.
  std::map<std::int64_t, std::u16string> groups;  // the groups that took part
};

// The case changes of Perl and PCRE2's extended syntax, over ASCII.
class CaseState {
 public:
  // Vim's letters: \u \l change the next character, \U \L the rest, \e \E end.
  void ApplyVim(char16_t which) {
    // Any letter other than u, l, U and L ends the running case change, which covers both \e and
    // \E.
    switch (which) {
      case u'u': return Apply(CaseMode::kUpperNext);
      case u'l': return Apply(CaseMode::kLowerNext);
      case u'U': return Apply(CaseMode::kUpper);
      case u'L': return Apply(CaseMode::kLower);
      default: return Apply(CaseMode::kEnd);
    }
  }
  void Apply(CaseMode mode) {
    switch (mode) {
      case CaseMode::kUpperNext:
      case CaseMode::kLowerNext:
        next_ = mode;
        break;
      case CaseMode::kEnd:
        span_.reset();
        break;
      default:
        span_ = mode;
        break;
    }
  }
  void Insert(std::u16string_view text, std::u16string& out) {
    for (char16_t c : text) {
      if (span_ == CaseMode::kUpper) c = Upper(c);
      if (span_ == CaseMode::kLower || span_ == CaseMode::kFold) c = Lower(c);
      if (span_ == CaseMode::kQuote && !(c < 0x80 && (std::isalnum(c) || c == u'_'))) out += u'\\';
      if (next_) {
        c = *next_ == CaseMode::kUpperNext ? Upper(c) : Lower(c);
        next_.reset();
      }
      out += c;
    }
  }

 private:
  // ASCII only: a-z move down by 32 to A-Z, and every other unit is left as is.
  static char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? c - 32 : c; }
  static char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? c + 32 : c; }
  std::optional<CaseMode> span_;
  std::optional<CaseMode> next_;
};

// What the tokens make of `match`, as `flavor` gives each kind its meaning;
// nullopt when the tokens say the engine refuses the template.
std::optional<std::u16string> Expand(Flavor flavor, const std::vector<ReplacementToken>& tokens,
                                     const Match& match, std::u16string_view text, const Groups& groups) {
  std::u16string out;
  CaseState cases;
  // A group that took no part, or a number with no group, expands to empty text.
  const auto capture = [&](std::int64_t number) -> std::u16string {
    auto it = match.groups.find(number);
    return it == match.groups.end() ? u"" : it->second;
  };
  // match.groups is ordered by number, so its last entry is the highest-numbered group that took
  // part.
  const auto highest_taking_part = [&]() -> std::u16string {
    return match.groups.empty() ? u"" : match.groups.rbegin()->second;
  };
  for (const ReplacementToken& token : tokens) {
    switch (token.kind) {
      case TokenKind::kText:
      case TokenKind::kEscape:
      case TokenKind::kEscaped:
      case TokenKind::kLiteralRef:
        cases.Insert(token.value, out);
        break;
      case TokenKind::kDollar: cases.Insert(u"$", out); break;
      case TokenKind::kPercent: cases.Insert(u"%", out); break;
      case TokenKind::kBackslash: cases.Insert(u"\\", out); break;
      // Match, before and after text are cut from the whole text by the match offsets. With kText
      // "xabcy" and a match at 1-4, $` is "x" and $' is "y".
      case TokenKind::kMatch: cases.Insert(text.substr(match.start, match.end - match.start), out); break;
      case TokenKind::kBefore: cases.Insert(text.substr(0, match.start), out); break;
      case TokenKind::kAfter: cases.Insert(text.substr(match.end), out); break;
      case TokenKind::kInput: cases.Insert(text, out); break;
      case TokenKind::kHighest: cases.Insert(highest_taking_part(), out); break;
      case TokenKind::kLast:
        // .NET's `$+` is the last group whether it took part or not.
        cases.Insert(flavor == Flavor::kDotnet ? capture(groups.empty() ? 0 : groups.back().number) : highest_taking_part(), out);
        break;
      case TokenKind::kGroup: cases.Insert(capture(token.group->number), out); break;
      case TokenKind::kConditional: {
        // Group 0 always counts as set; any other group is set only if the engine reported it.
        const bool set = token.group->number == 0 || match.groups.count(token.group->number) != 0;
        // A set branch absent from the token expands to empty.
        cases.Insert(set ? token.set.value_or(u"") : token.unset, out);
        break;
      }
      case TokenKind::kMissing:
        // .NET inserts a reference to no group as it is written; RE2 refuses it.
        if (flavor == Flavor::kDotnet) cases.Insert(*token.ref, out);
        // Every other flavor inserts nothing for a missing reference.
        if (flavor == Flavor::kRe2) return std::nullopt;
        break;
      // A numbered reference the flavor ignores adds nothing.
      case TokenKind::kNumberedIgnored:
        break;
      case TokenKind::kMissingName:
        if (flavor == Flavor::kRuby) return std::nullopt;  // "undefined group name reference"
        break;
      // A token may carry a general mode, a Vim letter, or both; a which of 0 means no letter.
      case TokenKind::kCase:
        if (token.mode) cases.Apply(*token.mode);
        if (token.which != 0) cases.ApplyVim(token.which);
        break;
      // These kinds mean the flavor refuses the whole template, so nullopt is returned and must
      // meet an engine refusal.
      case TokenKind::kUnknown:
      case TokenKind::kInvalid:
      case TokenKind::kVariable:  // Quilvex's Perl evaluates no variable
        return std::nullopt;
      case TokenKind::kQuery:
        // replace-match leaves `\?` as it is; only query-replace asks.
        if (flavor == Flavor::kEmacs) {
          cases.Insert(u"\\?", out);
          break;
        }
        [[fallthrough]];
      // No template in these tables should produce these kinds. One that does is reported as a
      // failure and treated as a refusal.
      case TokenKind::kClosed:
      case TokenKind::kMark:
      case TokenKind::kTilde:
      case TokenKind::kExpression:
        ADD_FAILURE() << "no case here should read a " << Utf16ToUtf8(TokenKindName(token.kind));
        return std::nullopt;
    }
  }
  return out;
}

// One worker process serves the whole test, and each Run sends it a new request id.
class EngineAgreement : public ::testing::Test {
 protected:
  // The ASSERT stops the test before any run if the worker didn't start, printing the start error.
  void SetUp() override { ASSERT_TRUE(worker_.process()) << worker_.start_error(); }

  // The run's answer; loading notices are skipped.
  json::Value Run(const FlavorTable& table, std::u16string_view template_text) {
    protocol::RunRequest request;
    // Ids count up from 1 across every run of this fixture.
    request.id = ++id_;
    request.flavor = Utf8ToUtf16(table.flavor);
    request.source = Utf8ToUtf16(table.pattern);
    request.text = std::u16string(kText);
    request.replacement = std::u16string(template_text);
    request.replacement_escapes = table.escapes;
    worker_.process()->Post(json::SerializeUtf8(protocol::RunRequestJson(request)));
    // Reads messages until one parses as JSON with an "ok" field, passing over any that don't
    // parse or lack it. Waiting 120 seconds with nothing returns a null Value, which the caller's
    // ok check then fails.
    while (true) {
      std::optional<std::string> message = worker_.Next(std::chrono::seconds(120));
      if (!message) return json::Value();
      Result<json::Value> parsed = json::ParseUtf8(*message);
      if (parsed.ok() && parsed.value().Find(u"ok") != nullptr) return std::move(parsed).value();
    }
  }

  worker::CollectedWorker worker_;
  int id_ = 0;
};

// Where the engine that runs here reads a template otherwise than the flavor
// does, each with the reason. A known disagreement that starts to agree fails
// the test too, so this list stays true.
struct Known {
  // Must equal the tally key built in the test: the flavor id, plus " (escapes)" when the table
  // sets escapes.
  const char* table;  // the flavor, with " (escapes)" for the switch on
  const char* template_text;
  const char* reason;
};
constexpr Known kKnown[] = {
    {"pcre2", "[$&]", "PCRE2 10.42, the one installed, predates $&"},
    {"pcre2", "[$`]", "PCRE2 10.42 predates $`"},
    {"pcre2", "[$']", "PCRE2 10.42 predates $'"},
    {"pcre2", "[$_]", "PCRE2 10.42 predates $_"},
    {"pcre2", "[$+]", "PCRE2 10.42 predates $+"},
    {"pcre2", "[$<n>]", "PCRE2 10.42 predates $<name>"},
    {"pcre2 (escapes)", "[\\101]", "PCRE2 10.42 predates octal escapes in a replacement"},
    {"pcre2 (escapes)", "[\\g<1>]", "PCRE2 10.42 predates \\g<…> in a replacement"},
    {"go (escapes)", "[\\x241]",
     "the Go adapter decodes the escapes before Go reads the template, so an escaped $ starts a reference; the "
     "tokens keep each escape apart, as the javascript run does"},
};

// Linear scan that needs an exact match of both key and template, so an entry under one table
// doesn't excuse the same text in another.
const Known* KnownDisagreement(const std::string& table, const char* template_text) {
  for (const Known& known : kKnown) {
    if (table == known.table && std::string_view(template_text) == known.template_text) return &known;
  }
  return nullptr;
}

// A tally of one flavor's templates, for the summary printed at the end.
struct Tally {
  int agreed = 0;
  int total = 0;
  // Unexpected outcomes, including known entries that now agree; each becomes a test failure.
  std::vector<std::string> disagreements;
  // Known disagreements that still hold; these are only printed.
  std::vector<std::string> known;
};

// Built once, on the first call. Most patterns end in (z)?, so group 4 exists but takes no part,
// while 5 and above don't exist. Each template is set between brackets.
const std::vector<FlavorTable>& Tables() {
  static const std::vector<FlavorTable> tables = {
      {"pcre2", "(a)(?<n>b)(c)(z)?", false,
       {"[$1]", "[${2}]", "[$n]", "[${n}]", "[$3$2$1]", "[$0]", "[$10]", "[$5]", "[$$]", "[$", "[$-]",
        "[${1:+a:b}]", "[${x", "[\\n$1]", "[$&]", "[$`]", "[$']", "[$_]", "[$+]", "[$<n>]", "[$4]"}},
      {"pcre2", "(a)(?<n>b)(c)(z)?", true,
       {"[${1:+yes:no}]", "[${4:+yes:no}]", "[${4:-none}]", "[${n:+N}]", "[${7:+a:b}]", "[\\u$1\\E]",
        "[\\U$1$2\\E$3]", "[\\Q$1\\E]", "[\\x41\\t]", "[\\101]", "[\\q]", "[\\$\\\\]", "[\\g<1>]", "[\\U$1\\E$2]"}},
      {"go", "(a)(?P<n>b)(c)(z)?", false,
       {"[$1]", "[${1}x]", "[$1x]", "[$n]", "[${n}]", "[$0]", "[$$]", "[$5]", "[$ x]", "[${x]", "[$10]", "[$4]", "[${a-b}]", "[${}]"}},
      {"go", "(a)(?P<n>b)(c)", true, {"[\\t$1\\x24]", "[\\u00e9$n]", "[\\x241]"}},
      {"rust", "(a)(?P<n>b)(c)(z)?", false,
       {"[$1]", "[${1}x]", "[$1x]", "[$n]", "[${n}]", "[$0]", "[$$]", "[$5]", "[$ x]", "[$10]", "[$4]", "[${a-b}]", "[${}]", "[${ 1 }]"}},
      {"re2", "(a)(b)(c)(z)?", false,
       {"[\\1]", "[\\0]", "[\\\\]", "[\\3\\2\\1]", "[$1]", "[\\4]", "[\\5]", "[\\n]"}},
      {"re2", "(a)(b)(c)", true, {"[\\n\\1]", "[\\x41]", "[\\q]"}},
      {"python", "(a)(?P<n>b)(c)(z)?", false,
       {"[\\1]", "[\\g<1>]", "[\\g<n>]", "[\\g<0>]", "[\\10]", "[\\g<x>]", "[\\0]", "[\\101]", "[\\n]",
        "[\\q]", "[\\-]", "[\\4]", "[$1]", "[\\477]"}},
      {"dotnet", "(a)(?<n>b)(c)(z)?", false,
       {"[$1]", "[$12]", "[${n}]", "[${4}]", "[$0]", "[$&]", "[$`]", "[$']", "[$+]", "[$_]", "[$$]",
        "[${x}]", "[$9]", "[$x]", "[${0}]", "[$3]"}},
      {"dotnet", "a(b)c", false, {"[$12]", "[$2]", "[$10]"}},
      {"java", "(a)(?<n>b)(c)(z)?", false,
       {"[$1]", "[$12]", "[${n}]", "[$0]", "[\\$]", "[$9]", "[${x}]", "[$]", "[\\]", "[\\q$4]"}},
      {"icu", "(a)(?<n>b)(c)(z)?", false,
       {"[$1]", "[$12]", "[${n}]", "[$0]", "[\\$]", "[$9]", "[\\q$4]"}},
      {"posix-ere", "(a)(b)(c)(z)?", false,
       {"[&]", "[\\1]", "[\\3\\2\\1]", "[\\&]", "[\\n]", "[\\5]", "[\\4]", "[\\\\]", "[$1]"}},
      {"posix-bre", "\\(a\\)\\(b\\)\\(c\\)", false,
       {"[&]", "[\\1]", "[\\3\\2\\1]", "[\\&]", "[\\t]"}},
      {"cpp-ecmascript", "(a)(b)(c)(z)?", false,
       {"[$1]", "[$0]", "[$10]", "[$12]", "[$&]", "[$`]", "[$']", "[$$]", "[$x]", "[$<a>]", "[$01]", "[$4]"}},
      {"cpp-extended", "(a)(b)(c)", false, {"[$1]", "[$x]", "[$0$3]"}},
      {"lua", "(a)(b)(c)", false,
       {"[%1]", "[%0]", "[%%]", "[%4]", "[%x]", "[%3%2]"}},
      {"lua", "abc", false, {"[%1]", "[%2]"}},
      {"ruby", "(a)(b)(c)(z)?", false,
       {"[\\1]", "[\\0]", "[\\&]", "[\\`]", "[\\']", "[\\+]", "[\\\\]", "[\\4]", "[\\9]", "[\\k<n>]", "[\\q]"}},
      {"ruby", "(?<n>a)(b)(c)", false, {"[\\1]", "[\\k<n>]", "[\\0]"}},
      {"perl", "(a)(?<n>b)(c)(z)?", false,
       {"[$1]", "[\\u$1]", "[\\U$1$2\\E$3]", "[${2}]", "[$+{n}]", "[$&]", "[$`]", "[$']", "[$+]", "[\\1]",
        "[$10]", "[$x]", "[$1[0]]", "[\\x41]", "[\\t]", "[$4]", "[\\Q$1.\\E]", "[\\L\\uAB]"}},
      {"vim", "\\(a\\)\\(b\\)\\(c\\)", false,
       {"[&]", "[\\0]", "[\\1]", "[\\3\\2]", "[\\5]", "[\\&]"}},
  };
  return tables;
}

// For each table, reads the groups with the flavor's own pattern reader and tokenizes each
// template against them. It then runs the template in the worker and compares the expanded tokens
// with the engine's replaced text.
TEST_F(EngineAgreement, TokensReadEachReferenceAsTheEngineDoes) {
  std::map<std::string, Tally> tallies;
  std::map<std::string, std::string> unavailable;
  for (const FlavorTable& table : Tables()) {
    // The result is dereferenced unchecked, so each table's id must name a known flavor.
    const Flavor flavor = *catalogue::FlavorFromId(table.flavor);
    const std::u16string pattern = Utf8ToUtf16(table.pattern);
    // The groups as the flavor's own pattern reader lists them.
    const Groups groups = tree::ParsePattern(flavor, pattern, u"").groups;
    for (const char* written : table.templates) {
      const std::u16string template_text = Utf8ToUtf16(written);
      const std::vector<ReplacementToken> tokens = ReadReplacement(template_text, groups, table.escapes, flavor);
      const json::Value answer = Run(table, template_text);
      const json::Value* ok = answer.Find(u"ok");
      ASSERT_NE(ok, nullptr) << table.flavor << ": the worker didn’t answer";
      // A flavor the worker can't run yet stops that table at its first template, before anything
      // is tallied.
      if (!ok->as_bool()) {
        const std::string error = Utf16ToUtf8(answer.Find(u"error")->as_string());
        if (error.find("isn’t available yet") != std::string::npos) {
          unavailable[table.flavor] = error;
          break;
        }
      }
      // On a refusal the match stays at 0-0 with no groups. It matters only if the tokens expand
      // anyway, which then counts as a disagreement.
      Match match;
      std::optional<std::u16string> engine;
      if (ok->as_bool()) {
        const json::Array& matches = answer.Find(u"matches")->as_array();
        // Every pattern must match kText exactly once.
        ASSERT_EQ(matches.size(), 1u) << table.flavor << " " << table.pattern;
        match.start = static_cast<std::size_t>(matches[0].Find(u"start")->as_number());
        match.end = static_cast<std::size_t>(matches[0].Find(u"end")->as_number());
        // Only the groups the worker reports enter the map; Expand treats every other number as
        // having taken no part.
        for (const json::Value& group : matches[0].Find(u"groups")->as_array()) {
          const std::size_t start = static_cast<std::size_t>(group.Find(u"start")->as_number());
          const std::size_t end = static_cast<std::size_t>(group.Find(u"end")->as_number());
          match.groups[static_cast<std::int64_t>(group.Find(u"index")->as_number())] =
              std::u16string(kText.substr(start, end - start));
        }
        engine = answer.Find(u"replaced")->Find(u"text")->as_string();
      }
      std::optional<std::u16string> ours = Expand(flavor, tokens, match, kText, groups);
      // The expansion covers only the match, so it is wrapped with the text around it before being
      // compared with the engine's whole result: "[$1]" gives "x[a]y".
      if (ours) ours = std::u16string(kText.substr(0, match.start)) + *ours + std::u16string(kText.substr(match.end));
      const std::string key = std::string(table.flavor) + (table.escapes ? " (escapes)" : "");
      Tally& tally = tallies[key];
      ++tally.total;
      const Known* known = KnownDisagreement(key, written);
      // A refusal needs no match to compare with; an answer must be the same text.
      if (ours.has_value() == engine.has_value() && (!ours || *ours == *engine)) {
        ++tally.agreed;
        if (known != nullptr) tally.disagreements.push_back(std::string("“") + written + "” agrees now: " + known->reason);
      } else if (known != nullptr) {
        tally.known.push_back(std::string("“") + written + "”: " + known->reason);
      } else {
        // The message holds the token dump, our expansion and the engine's text or error, so the
        // differing reading shows at once.
        tally.disagreements.push_back(
            std::string("“") + written + "”: tokens " + testing::DumpTokens(tokens) + " → " +
            (ours ? "“" + Utf16ToUtf8(*ours) + "”" : "refused") + "; engine " +
            (engine ? "“" + Utf16ToUtf8(*engine) + "”" : "refused: " + Utf16ToUtf8(answer.Find(u"error")->as_string())));
      }
    }
  }
  // Failures are raised only after every table ran, so one run reports all disagreements. Known
  // ones are printed, not failed.
  for (const auto& [flavor, tally] : tallies) {
    std::printf("%-20s %d of %d templates agree\n", flavor.c_str(), tally.agreed, tally.total);
    for (const std::string& known : tally.known) std::printf("    known: %s\n", known.c_str());
    for (const std::string& disagreement : tally.disagreements) {
      ADD_FAILURE() << flavor << ": " << disagreement;
    }
  }
  // Flavors the worker lacked are printed, not failed.
  for (const auto& [flavor, error] : unavailable) std::printf("%-20s not run: %s\n", flavor.c_str(), error.c_str());
}

// GNU Emacs and Vim, whose engines don't run in the worker yet, run here as
// the installed programs: Emacs's replace-regexp-in-string (replace-match's
// rules) and Vim's :s on a one-line buffer. Each prints one JSON string per
// template, or "null" where it refuses the template.
struct ProgramTable {
  Flavor flavor;
  // Path of the installed program; the table is skipped when it isn't executable.
  const char* program;
  const char* pattern;  // as the flavor writes it
  std::vector<const char*> templates;
};

// mkstemps replaces the six X's, keeps the suffix whose length it is given, and creates the file,
// which is then filled and closed. An empty return means creation failed or the write was short.
std::string Scratch(const std::string& suffix, const std::string& content) {
  std::string path = "/tmp/qx-replacement-XXXXXX" + suffix;
  const int fd = ::mkstemps(path.data(), static_cast<int>(suffix.size()));
  if (fd < 0) return "";
  const ssize_t written = ::write(fd, content.data(), content.size());
  ::close(fd);
  return written == static_cast<ssize_t>(content.size()) ? path : "";
}

// Splits on '\n'. A final newline adds no empty line, but empty lines between newlines are kept:
// "a\n\nb\n" gives "a", "", "b".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t end = text.find('\n', from);
    lines.push_back(text.substr(from, end == std::string::npos ? std::string::npos : end - from));
    if (end == std::string::npos) break;
    from = end + 1;
  }
  return lines;
}

// Reads until fread returns 0, at end of file or on error.
std::string ReadWhole(FILE* stream) {
  std::string out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, stream)) > 0) out.append(buffer, n);
  return out;
}

// The program's text for each template, nullopt for a refusal; empty when
// the program couldn't be run.
std::vector<std::optional<std::u16string>> RunProgram(const ProgramTable& table) {
  // Builds a script that loops over every template and deletes itself after the run. It yields one
  // line per template, in order: "null" for a refusal, otherwise a JSON string.
  std::string script;
  std::string command;
  std::string output_path;
  if (table.flavor == Flavor::kEmacs) {
    // Quotes as a Lisp string, escaping only backslashes and double quotes.
    const auto lisp = [](std::string_view text) {
      std::string out = "\"";
      for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
      }
      return out + "\"";
    };
    script = "(require 'json)\n(let ((case-fold-search nil))\n (dolist (tpl (list";
    for (const char* t : table.templates) script += " " + lisp(t);
    // fixedcase t keeps the match's case off the inserted text and literal nil makes the
    // template's backslash references count. An error prints null, and case-fold-search nil keeps
    // matching case-sensitive.
    script += "))\n  (princ (condition-case nil (json-encode (replace-regexp-in-string " + lisp(table.pattern) +
              " tpl \"xabcy\" t nil)) (error \"null\")))\n  (terpri)))\n";
    const std::string path = Scratch(".el", script);
    // stderr is discarded and the script file is removed after the run.
    command = std::string(table.program) + " -Q --batch -l " + path + " 2>/dev/null; rm -f " + path;
  } else {
    // A Vim single-quoted string takes no escapes, so a quote is written twice.
    const auto quoted = [](std::string_view text) {
      std::string out = "'";
      for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
      return out + "'";
    };
    // The command sends Vim's output to /dev/null, so the script writes its results to this
    // scratch file instead.
    output_path = Scratch(".out", "");
    script = "let out = []\nfor tpl in [";
    for (std::size_t k = 0; k < table.templates.size(); ++k) script += (k ? ", " : "") + quoted(table.templates[k]);
    // Each template gets a fresh buffer holding xabcy, and escape() guards the / delimiter of :s.
    // The buffer's lines are joined with \n because a template can split the line, and a failing
    // :s is caught and recorded as null.
    script += "]\n  enew!\n  call setline(1, 'xabcy')\n  try\n    execute 's/" + std::string(table.pattern) +
              "/' . escape(tpl, '/') . '/'\n    call add(out, json_encode(join(getline(1, '$'), \"\\n\")))\n"
              "  catch\n    call add(out, 'null')\n  endtry\nendfor\ncall writefile(out, '" + output_path +
              "')\nqa!\n";
    const std::string path = Scratch(".vim", script);
    // -u NONE -i NONE -N skips the vimrc and viminfo and sets nocompatible. -es runs silent Ex
    // mode, with stdin from /dev/null.
    command = std::string(table.program) + " -u NONE -i NONE -N -es -S " + path + " </dev/null >/dev/null 2>&1; rm -f " + path;
  }
  std::vector<std::optional<std::u16string>> results;
  FILE* pipe = ::popen(command.c_str(), "r");
  // An empty result means the program couldn't be started.
  if (pipe == nullptr) return results;
  std::string printed = ReadWhole(pipe);
  ::pclose(pipe);
  // For Vim the piped output is replaced by the file the script wrote, which is removed after
  // reading.
  if (!output_path.empty()) {
    FILE* file = std::fopen(output_path.c_str(), "r");
    printed = file != nullptr ? ReadWhole(file) : "";
    if (file != nullptr) std::fclose(file);
    std::remove(output_path.c_str());
  }
  for (const std::string& line : Lines(printed)) {
    if (line == "null") {
      results.push_back(std::nullopt);
      continue;
    }
    Result<json::Value> parsed = json::ParseUtf8(line);
    // A line that is neither null nor a JSON string discards every result, so the caller's size
    // check fails.
    if (!parsed.ok() || !parsed.value().is_string()) return {};
    results.push_back(parsed.value().as_string());
  }
  return results;
}

// Each installed program reads a fixed set of templates. There is no worker answer here, so the
// match is set by hand.
TEST(ProgramAgreement, EmacsAndVimReadEachReferenceAsTheTokensDo) {
  const ProgramTable tables[] = {
      {Flavor::kEmacs, "/usr/bin/emacs", "\\(a\\)\\(b\\)\\(c\\)\\(z\\)?",
       {"[\\&]", "[\\1]", "[\\3\\2\\1]", "[\\5]", "[\\4]", "[\\?]", "[\\0]", "[\\\\]", "[\\q]", "[a\\",
        "[&~$1]"}},
      {Flavor::kVim, "/usr/bin/vim", "\\(a\\)\\(b\\)\\(c\\)\\(z\\)\\=",
       {"[&]", "[\\0]", "[\\1]", "[\\3\\2]", "[\\5]", "[\\4]", "[\\r]", "[\\t]", "[\\u\\1]",
        "[\\U\\1\\2\\E\\3]", "[\\L\\uAB]", "[\\&]", "[\\\\]", "[\\~]", "[\\=x]", "[\\b]"}},
  };
  for (const ProgramTable& table : tables) {
    const char* id = catalogue::Info(table.flavor).id.data();
    // A missing program is printed and skipped, not failed.
    if (::access(table.program, X_OK) != 0) {
      std::printf("%-20s not run: %s isn’t installed\n", id, table.program);
      continue;
    }
    const std::vector<std::optional<std::u16string>> results = RunProgram(table);
    // One answer per template is required, so an empty vector from a failed run fails here.
    ASSERT_EQ(results.size(), table.templates.size()) << id << ": " << table.program << " answered otherwise";
    const Groups groups = tree::ParsePattern(table.flavor, Utf8ToUtf16(table.pattern), u"").groups;
    // Four groups, including the optional (z), which stays out of the match.
    ASSERT_EQ(groups.size(), 4u) << id;
    // Matches "abc" at 1-4 of kText with groups 1-3; group 4 took no part, as the programs'
    // patterns make it.
    Match match{1, 4, {{1, u"a"}, {2, u"b"}, {3, u"c"}}};
    int agreed = 0;
    for (std::size_t k = 0; k < table.templates.size(); ++k) {
      const std::u16string template_text = Utf8ToUtf16(table.templates[k]);
      const std::vector<ReplacementToken> tokens = ReadReplacement(template_text, groups, false, table.flavor);
      std::optional<std::u16string> ours = Expand(table.flavor, tokens, match, kText, groups);
      // Wraps the expansion in the unmatched x and y around it.
      if (ours) ours = u"x" + *ours + u"y";
      // Comparing optionals: two refusals agree, but a refusal and a text don't.
      if (ours == results[k]) {
        ++agreed;
      } else {
        ADD_FAILURE() << id << ": “" << table.templates[k] << "”: tokens " << testing::DumpTokens(tokens) << " → "
                      << (ours ? "“" + Utf16ToUtf8(*ours) + "”" : "refused") << "; " << table.program << " "
                      << (results[k] ? "“" + Utf16ToUtf8(*results[k]) + "”" : "refused");
      }
    }
    std::printf("%-20s %d of %zu templates agree (%s)\n", id, agreed, table.templates.size(), table.program);
  }
}

}  // namespace
}  // namespace qx::replacement
