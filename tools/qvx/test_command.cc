// qvx test: the Tests tab on the command line.
//
// The page owns these rules today and this file repeats them, so that a CI
// machine needs no browser: reading a project file (ui/model/project.ts
// readProject, with its messages), reading test strings and their details
// (ui/model/documents.ts readTests), reading a library export
// (ui/panels/library/model.ts readImport and readEntry), and judging a string
// (ui/panels/tests/model.ts verdict and detailReasons, whose wording the
// lines reuse). A change to any of them must be made in both places until
// they move into the core; tools/qvx/qvx_test_command_test.cc pins the
// messages and verdicts this side gives.

#include "tools/qvx/test_command.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "base/utf16.h"
#include "engines/catalogue/catalogue.h"
#include "engines/protocol/run_messages.h"
#include "engines/worker/worker_process.h"

namespace qvx {

namespace {

using qx::json::Value;
namespace catalogue = qx::catalogue;

// Exit status when the file was read but at least one test string failed; kUnreadable covers
// unreadable files and usage errors, and 0 means nothing failed.
constexpr int kSomeFailed = 1;
constexpr int kUnreadable = 2;

// Printed after every usage error: an unknown option, or a file count other than one.
constexpr char kUsage[] =
    "usage: qvx test FILE.quilvex\n"
    "       qvx test --library FILE.json\n";

// The limits of stored and shared data, as the page reads them.
constexpr std::size_t kPatternLimit = 200'000;
// All limits on text count UTF-16 code units, because IsText measures the u16string; kTextLimit
// bounds a library entry's sample.
constexpr std::size_t kFlagsLimit = 20;
constexpr std::size_t kTextLimit = 5'000'000;
// Bounds a project's stored text, which is only checked, never kept.
constexpr std::size_t kProjectTextLimit = 50'000'000;
constexpr std::size_t kImportLimit = 50'000'000;
// A library with more entries than this is refused whole rather than cut.
constexpr std::size_t kEntriesLimit = 10'000;
// Test strings past this count, and any string longer than kTestStringLength, are dropped without
// a message.
constexpr std::size_t kTestStringsLimit = 1'000;
constexpr std::size_t kTestStringLength = 10'000;
// Group expectations with an empty key or a longer key are skipped, and at most kGroupsLimit are
// kept per detail.
constexpr std::size_t kGroupKeyLength = 64;
constexpr std::size_t kGroupsLimit = 100;
// Only this many pipeline steps are checked; steps after them are not inspected.
constexpr std::size_t kPipelineLimit = 20;

// A detail run has the Tests tab's side runner's time; an engine loading, two minutes.
constexpr auto kRunLimit = std::chrono::milliseconds(5000);
// Becomes the deadline instead of kRunLimit while the worker reports it is loading (see
// Engine::Ask).
constexpr auto kLoadLimit = std::chrono::minutes(2);

// Writes "qvx: " and the message to standard error and hands back `status`, so callers can write
// `return Fail(...)`.
int Fail(int status, const std::string& message) {
  std::fprintf(stderr, "qvx: %s\n", message.c_str());
  return status;
}

std::string Utf8(std::u16string_view text) { return qx::Utf16ToUtf8(text); }

// JSON.stringify of a string, as the page writes reasons.
std::string Json(std::u16string_view text) { return qx::json::SerializeUtf8(Value(text)); }

// False for a missing value, a non-string, or text longer than `limit` UTF-16 units.
bool IsText(const Value* value, std::size_t limit) {
  return value != nullptr && value->is_string() && value->as_string().size() <= limit;
}

// What a should-match string also asks of its match: `whole` wants the match to span the entire
// string, `found` the exact matched text, `groups` pairs of group key and expected text, and
// `replaced` the text after replacing.
struct Detail {
  bool whole = false;
  std::optional<std::u16string> found;
  std::vector<std::pair<std::u16string, std::u16string>> groups;
  std::optional<std::u16string> replaced;

  // Only groups and the replacement need a run of the string alone.
  bool NeedsRun() const { return replaced.has_value() || !groups.empty(); }
};

// `details` always has the same length as `match`, because ReadTests pushes a detail with every
// kept should-match string, so details[i] belongs to match[i].
struct TestLists {
  std::vector<std::u16string> match;
  std::vector<std::u16string> no_match;
  std::vector<std::optional<Detail>> details;  // by should-match index
};

// A detail with what asks for nothing left out; nullopt when nothing is left.
std::optional<Detail> ReadDetail(const Value& value) {
  if (!value.is_object()) return std::nullopt;
  Detail detail;
  const Value* whole = value.Find(u"whole");
  // Only a literal true asks for a whole match; false, a string or a number leave it off.
  detail.whole = whole != nullptr && whole->is_bool() && whole->as_bool();
  const Value* found = value.Find(u"found");
  // An empty expected match counts as not asked.
  if (IsText(found, kTestStringLength) && !found->as_string().empty()) detail.found = found->as_string();
  const Value* replaced = value.Find(u"replaced");
  // Unlike `found`, an empty `replaced` is kept, so expecting the replacement to give empty text
  // is a real check.
  if (IsText(replaced, kTestStringLength)) detail.replaced = replaced->as_string();
  const Value* groups = value.Find(u"groups");
  if (groups != nullptr && groups->is_object()) {
    for (const qx::json::Member& member : groups->as_object()) {
      // Groups are taken in the object's member order until kGroupsLimit are kept; the rest are
      // ignored.
      if (detail.groups.size() == kGroupsLimit) break;
      if (member.key.empty() || member.key.size() > kGroupKeyLength) continue;
      // A group whose expected text is empty or not text is skipped, so an empty group can't be
      // asked for.
      if (!IsText(&member.value, kTestStringLength) || member.value.as_string().empty()) continue;
      detail.groups.emplace_back(member.key, member.value.as_string());
    }
  }
  // With nothing left to check, the string is judged on whether it matches alone.
  if (!detail.whole && !detail.found && detail.groups.empty() && !detail.replaced) return std::nullopt;
  return detail;
}

// True for an empty list.
bool AllText(const qx::json::Array& list) {
  for (const Value& item : list) {
    if (!item.is_string()) return false;
  }
  return true;
}

// Two lists of text, each cut to its limits; nullopt when they aren't.
std::optional<TestLists> ReadTests(const Value& value) {
  const Value* match = value.Find(u"match");
  const Value* no_match = value.Find(u"noMatch");
  // Both lists are required; if either is missing or not an array, the whole test section is
  // refused.
  if (match == nullptr || no_match == nullptr || !match->is_array() || !no_match->is_array()) return std::nullopt;
  // A single non-string item anywhere, even past kTestStringsLimit, refuses both lists before any
  // cutting.
  if (!AllText(match->as_array()) || !AllText(no_match->as_array())) {
    return std::nullopt;
  }
  // Details are optional; a missing or non-array value, or a shorter list, just leaves those
  // strings without a detail.
  const Value* details = value.Find(u"details");
  TestLists tests;
  const qx::json::Array& strings = match->as_array();
  // `i` is the index in the file, so a detail stays with its own string when an earlier one is
  // dropped: match ["a", a 10,001-unit string, "c"] keeps "a" with details[0] and "c" with
  // details[2].
  for (std::size_t i = 0; i < strings.size() && i < kTestStringsLimit; ++i) {
    if (strings[i].as_string().size() > kTestStringLength) continue;
    tests.match.push_back(strings[i].as_string());
    const bool has = details != nullptr && details->is_array() && i < details->as_array().size();
    tests.details.push_back(has ? ReadDetail(details->as_array()[i]) : std::nullopt);
  }
  const qx::json::Array& others = no_match->as_array();
  for (std::size_t i = 0; i < others.size() && i < kTestStringsLimit; ++i) {
    if (others[i].as_string().size() <= kTestStringLength) tests.no_match.push_back(others[i].as_string());
  }
  return tests;
}

bool IsStep(const Value& step) {
  if (!step.is_object()) return false;
  const Value* kind = step.Find(u"kind");
  // A step's kind must be exactly "replace" or "extract", and its pattern, flags and replacement
  // must all be present as text within their limits.
  if (kind == nullptr || !kind->is_string() || (kind->as_string() != u"replace" && kind->as_string() != u"extract")) {
    return false;
  }
  if (!IsText(step.Find(u"pattern"), kPatternLimit) || !IsText(step.Find(u"flags"), kFlagsLimit) ||
      !IsText(step.Find(u"replacement"), kPatternLimit)) {
    return false;
  }
  for (const char16_t* key : {u"replacementEscapes", u"off"}) {
    const Value* flag = step.Find(key);
    // When present, replacementEscapes and off must be exactly true; false or any other value
    // makes the step unreadable.
    if (flag != nullptr && !(flag->is_bool() && flag->as_bool())) return false;
  }
  return true;
}

bool IsPipeline(const Value& value) {
  if (!value.is_array()) return false;
  const qx::json::Array& steps = value.as_array();
  for (std::size_t i = 0; i < steps.size() && i < kPipelineLimit; ++i) {
    if (!IsStep(steps[i])) return false;
  }
  return true;
}

// Nullopt for a missing or non-string value, and otherwise whatever the catalogue makes of its
// UTF-8 id.
std::optional<catalogue::Flavor> FlavorOf(const Value* value) {
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return catalogue::FlavorFromId(Utf8(value->as_string()));
}

// What a test needs of a workspace.
struct Workspace {
  std::string name;  // the library entry's name; empty for a project
  // A library entry without a flavor keeps this JavaScript default; ReadProject always sets it
  // from the file.
  catalogue::Flavor flavor = catalogue::Flavor::kJavascript;
  std::u16string pattern;
  std::u16string flags;
  // Nullopt leaves Replace mode off in RunAlone; an empty string still turns it on.
  std::optional<std::u16string> replacement;
  bool escapes = false;
  TestLists tests;
};

// For example, Damaged("its flags are missing") gives "This Quilvex project is damaged: its flags
// are missing."
qx::Result<Workspace> Damaged(const std::string& reason) {
  return qx::Error{"This Quilvex project is damaged: " + reason + "."};
}

// The flag letters (each code point once, in order) that `flavor` lacks.
std::vector<std::string> UnknownFlags(catalogue::Flavor flavor, std::u16string_view flags) {
  // `unknown` keeps first-seen order, and `seen` makes a repeated letter count once, so "xzx" in a
  // flavor without x or z reports x, z.
  std::vector<std::string> unknown;
  std::vector<std::string> seen;
  for (std::size_t i = 0; i < flags.size(); ++i) {
    std::size_t length = 1;
    // A high surrogate followed by a low one is a single code point; a lone surrogate is taken as
    // its own letter.
    if (flags[i] >= 0xD800 && flags[i] <= 0xDBFF && i + 1 < flags.size() && flags[i + 1] >= 0xDC00 &&
        flags[i + 1] <= 0xDFFF) {
      length = 2;
    }
    const std::string letter = Utf8(flags.substr(i, length));
    // Steps past the second unit of a pair.
    i += length - 1;
    if (std::find(seen.begin(), seen.end(), letter) != seen.end()) continue;
    seen.push_back(letter);
    bool known = false;
    for (const catalogue::Flag& flag : catalogue::Info(flavor).flags) {
      // Catalogue flags are compared as single chars, so any letter whose UTF-8 form takes more
      // than one byte is always reported as unknown.
      if (letter.size() == 1 && flag.letter == letter[0]) known = true;
    }
    if (!known) unknown.push_back(letter);
  }
  return unknown;
}

// A project file's text read as the page reads it; the first failure is the answer.
qx::Result<Workspace> ReadProject(std::string_view text) {
  qx::Result<Value> parsed = qx::json::ParseUtf8(text);
  // Checks run in the page's order and each returns at once, so only the first problem found is
  // reported.
  if (!parsed.ok()) return qx::Error{"This isn’t a Quilvex project: it isn’t JSON."};
  const Value& p = parsed.value();
  const Value* format = p.Find(u"format");
  // The format must be exactly "quilvex-project" on a JSON object; anything else gets the generic
  // message, not "damaged".
  if (!p.is_object() || format == nullptr || !format->is_string() || format->as_string() != u"quilvex-project") {
    return qx::Error{"This isn’t a Quilvex project."};
  }
  const Value* version = p.Find(u"version");
  // A whole number above 1 means a newer writer: 2 asks for an update, while 2.5, 0, a string such
  // as "1" or a missing version all fall through to "damaged" below.
  if (version != nullptr && version->is_number() && version->as_number() > 1 &&
      version->as_number() == static_cast<double>(static_cast<long long>(version->as_number()))) {
    return qx::Error{"This project was saved by a newer Quilvex; update to open it."};
  }
  if (version == nullptr || !version->is_number() || version->as_number() != 1) {
    return Damaged("its version isn’t one Quilvex has written");
  }
  const Value* flavor_value = p.Find(u"flavor");
  const std::optional<catalogue::Flavor> flavor = FlavorOf(flavor_value);
  if (!flavor) {
    // The flavor is shown as JSON, as JavaScript would print it: "abc" appears with its quotes, 7
    // as 7, and a missing field as undefined.
    const std::string shown = flavor_value == nullptr ? "undefined" : qx::json::SerializeUtf8(*flavor_value);
    return Damaged("its flavor (" + shown + ") isn’t one Quilvex knows");
  }
  Workspace workspace;
  workspace.flavor = *flavor;
  const Value* pattern = p.Find(u"pattern");
  if (!IsText(pattern, kPatternLimit)) return Damaged("it has no pattern, or one too long");
  workspace.pattern = pattern->as_string();
  const Value* flags = p.Find(u"flags");
  if (!IsText(flags, kFlagsLimit)) return Damaged("its flags are missing");
  workspace.flags = flags->as_string();
  if (std::vector<std::string> unknown = UnknownFlags(*flavor, workspace.flags); !unknown.empty()) {
    std::string letters;
    // Joins the letters with ", ", giving for example "<label> has no flag x, y" after the
    // flavor's label.
    for (const std::string& letter : unknown) letters += (letters.empty() ? "" : ", ") + letter;
    return Damaged(catalogue::Info(*flavor).label + " has no flag " + letters);
  }
  // Replacement is optional, but once present it must be text; null is refused here.
  if (const Value* replacement = p.Find(u"replacement")) {
    if (!IsText(replacement, kPatternLimit)) return Damaged("its replacement isn’t text, or is too long");
    workspace.replacement = replacement->as_string();
  }
  if (const Value* escapes = p.Find(u"replacementEscapes")) {
    if (!escapes->is_bool()) return Damaged("its escapes setting isn’t true or false");
    workspace.escapes = escapes->as_bool();
  }
  // The project's text is validated only; the tests run on their own strings, not on it.
  if (const Value* project_text = p.Find(u"text"); project_text != nullptr && !IsText(project_text, kProjectTextLimit)) {
    return Damaged("its text isn’t text, or is too large to open");
  }
  // With no tests field, the lists stay empty and TestCommand skips the workspace.
  if (const Value* tests = p.Find(u"tests")) {
    std::optional<TestLists> lists = ReadTests(*tests);
    if (!lists) return Damaged("its test cases aren’t lists of text");
    workspace.tests = std::move(*lists);
  }
  // Like the text, the pipeline is validated and then dropped, since tests run the pattern alone.
  if (const Value* pipeline = p.Find(u"pipeline"); pipeline != nullptr && !IsPipeline(*pipeline)) {
    return Damaged("its pipeline steps aren’t steps Quilvex reads");
  }
  return workspace;
}

// A library entry read as the page reads one; nullopt when any known field fails.
std::optional<Workspace> ReadEntry(const Value& entry) {
  if (!entry.is_object()) return std::nullopt;
  // id (at most 200 units), name (at most 500), pattern and flags are required; anything else is
  // optional but must be well formed when present.
  if (!IsText(entry.Find(u"id"), 200) || !IsText(entry.Find(u"name"), 500) ||
      !IsText(entry.Find(u"pattern"), kPatternLimit) || !IsText(entry.Find(u"flags"), kFlagsLimit)) {
    return std::nullopt;
  }
  Workspace workspace;
  workspace.name = Utf8(entry.Find(u"name")->as_string());
  workspace.pattern = entry.Find(u"pattern")->as_string();
  workspace.flags = entry.Find(u"flags")->as_string();
  // Unlike a project, an entry may leave out its flavor, and then it runs as JavaScript.
  if (const Value* flavor = entry.Find(u"flavor")) {
    const std::optional<catalogue::Flavor> known = FlavorOf(flavor);
    if (!known) return std::nullopt;
    workspace.flavor = *known;
  }
  const std::pair<const char16_t*, std::size_t> texts[] = {
      {u"description", 2'000}, {u"category", 200}, {u"replacement", kPatternLimit}, {u"sample", kTextLimit}};
  // Each optional text field is checked only when present.
  for (const auto& [key, limit] : texts) {
    const Value* value = entry.Find(key);
    if (value != nullptr && !IsText(value, limit)) return std::nullopt;
  }
  // Already checked as text within kPatternLimit by the loop above.
  if (const Value* replacement = entry.Find(u"replacement")) workspace.replacement = replacement->as_string();
  if (const Value* escapes = entry.Find(u"replacementEscapes")) {
    if (!escapes->is_bool()) return std::nullopt;
    workspace.escapes = escapes->as_bool();
  }
  // savedAt may be any number; only its type is checked.
  if (const Value* saved = entry.Find(u"savedAt"); saved != nullptr && !saved->is_number()) return std::nullopt;
  if (const Value* tests = entry.Find(u"tests")) {
    std::optional<TestLists> lists = ReadTests(*tests);
    if (!lists) return std::nullopt;
    workspace.tests = std::move(*lists);
  }
  if (const Value* pipeline = entry.Find(u"pipeline"); pipeline != nullptr && !IsPipeline(*pipeline)) {
    return std::nullopt;
  }
  return workspace;
}

qx::Result<std::vector<Workspace>> ReadLibrary(std::string_view text) {
  // Size is measured in UTF-16 units, which means converting the whole file before parsing it.
  if (qx::Utf8ToUtf16(text).size() > kImportLimit) {
    return qx::Error{"This file is too large to be a Quilvex library export."};
  }
  qx::Result<Value> parsed = qx::json::ParseUtf8(text);
  if (!parsed.ok()) return qx::Error{"That file is not valid JSON."};
  const Value* patterns = parsed.value().Find(u"patterns");
  if (patterns == nullptr || !patterns->is_array() || patterns->as_array().size() > kEntriesLimit) {
    return qx::Error{"This is not a Quilvex library export."};
  }
  std::vector<Workspace> entries;
  // The first bad entry fails the whole import, counted from 1: a bad third entry gives "Entry 3
  // in this file isn’t a valid Quilvex pattern."
  for (std::size_t i = 0; i < patterns->as_array().size(); ++i) {
    std::optional<Workspace> entry = ReadEntry(patterns->as_array()[i]);
    if (!entry) {
      return qx::Error{"Entry " + std::to_string(i + 1) + " in this file isn’t a valid Quilvex pattern."};
    }
    entries.push_back(std::move(*entry));
  }
  return entries;
}

// One quilvex-worker, asked one request at a time; one that overstays its
// limit is ended, and the next request starts a fresh one.
class Engine {
 public:
  ~Engine() {
    // Ends a worker still running when the Engine goes away.
    if (worker_) worker_->Terminate();
  }

  // The final answer to `message` (an object with "ok" or "pomsky"), or why there is none.
  qx::Result<Value> Ask(const Value& message) {
    // A worker is started on first use and again after any Ask that terminated the last one.
    if (!worker_) {
      // Each worker gets its own State; the callbacks hold their own shared_ptr to it, so a late
      // message from a terminated worker lands in that worker's old State, never in the new one.
      state_ = std::make_shared<State>();
      std::shared_ptr<State> state = state_;
      auto started = qx::worker::WorkerProcess::Start(
          [state](std::string text) {
            qx::Result<Value> parsed = qx::json::ParseUtf8(text);
            // Messages that aren't JSON are ignored and leave the deadline unchanged.
            if (!parsed.ok()) return;
            std::lock_guard lock(state->mutex);
            // A message with neither "ok" nor "pomsky" is progress: it pushes the deadline to 2
            // minutes from now if it says "loading", or to 5 s from now otherwise.
            if (parsed.value().Find(u"ok") == nullptr && parsed.value().Find(u"pomsky") == nullptr) {
              state->loading = parsed.value().Find(u"loading") != nullptr;
              state->deadline = Clock::now() + (state->loading ? Clock::duration(kLoadLimit) : Clock::duration(kRunLimit));
            } else if (!state->answer) {
              state->answer = std::move(parsed).value();
            }
            state->changed.notify_all();
          },
          [state](qx::worker::WorkerExit) {
            std::lock_guard lock(state->mutex);
            // The worker's exit wakes the waiter at once instead of letting it sit until the
            // deadline.
            state->ended = true;
            state->changed.notify_all();
          });
      if (!started.ok()) return qx::Error{started.error().message};
      worker_ = std::move(started).value();
    }
    std::unique_lock lock(state_->mutex);
    // Clears the last request's answer and sets a fresh 5 s deadline under the lock before
    // posting, so a stale answer can't satisfy this request.
    state_->answer.reset();
    state_->loading = false;
    state_->deadline = Clock::now() + kRunLimit;
    // The lock is released during Post so the message callbacks can take the mutex meanwhile.
    lock.unlock();
    worker_->Post(qx::json::SerializeUtf8(message));
    lock.lock();
    const auto answered = [&] { return state_->answer.has_value() || state_->ended; };
    while (!answered() && Clock::now() < state_->deadline) state_->changed.wait_until(lock, state_->deadline);
    if (state_->answer) return std::move(*state_->answer);
    const bool loading = state_->loading;
    const bool ended = state_->ended;
    lock.unlock();
    // On timeout or exit, the worker is stopped and dropped, so the next Ask starts a fresh one.
    worker_->Terminate();
    worker_.reset();
    // An exited worker is reported before a timeout; otherwise the last progress message decides
    // between the load message and the backtracking message.
    if (ended) return qx::Error{"the worker ended without answering"};
    return qx::Error{loading ? "the engine didn’t load within 2 minutes"
                             : "stopped after 5 s; the pattern may be backtracking catastrophically"};
  }

 private:
  using Clock = std::chrono::steady_clock;
  // Shared by Ask and the worker callbacks; every field is guarded by `mutex`, and `changed` is
  // signalled after each update.
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<Value> answer;
    bool loading = false;
    bool ended = false;
    Clock::time_point deadline;
  };
  std::shared_ptr<State> state_;
  std::unique_ptr<qx::worker::WorkerProcess> worker_;
};

// UTF-16 offsets of the first match in a test string, with `end` exclusive.
struct Outcome {
  std::size_t start = 0;
  std::size_t end = 0;
};

// What a string that should match gave when run alone.
struct DetailRun {
  // The first element of the engine's "matches" array; DetailReasons reads its "groups" entries
  // for "index", "name", "start" and "end".
  std::optional<Value> match;  // the first match, {start, end, groups}
  std::optional<std::u16string> replaced;
  // Set when the workspace has a replacement, whether or not the run succeeded.
  bool replace_on = false;
};

std::size_t Index(const Value* value) {
  // A missing or non-number value gives 0, and a fraction is truncated: 3.7 gives 3.
  return value != nullptr && value->is_number() ? static_cast<std::size_t>(value->as_number()) : 0;
}

// For "xxabc" with start 2 and end 5 this gives "found “abc” at 2".
std::string Found(std::u16string_view text, const Outcome& outcome) {
  return "found “" + Utf8(text.substr(outcome.start, outcome.end - outcome.start)) + "” at " +
         std::to_string(outcome.start);
}

// False for an empty key; "12" is true, "a1" is false.
bool AllDigits(std::u16string_view key) {
  if (key.empty()) return false;
  for (char16_t unit : key) {
    if (unit < u'0' || unit > u'9') return false;
  }
  return true;
}

// Why a string that matched still fails its detail, in the Tests tab's order and words.
std::vector<std::string> DetailReasons(std::u16string_view text, const Outcome& outcome, const Detail& detail,
                                       const DetailRun& run) {
  std::vector<std::string> reasons;
  const std::u16string matched(text.substr(outcome.start, outcome.end - outcome.start));
  // The match must start at 0 and end at the string's length.
  if (detail.whole && (outcome.start != 0 || outcome.end != text.size())) {
    reasons.push_back("the match " + Json(matched) + " isn’t the whole string");
  }
  if (detail.found && *detail.found != matched) {
    reasons.push_back("it found " + Json(matched) + ", not " + Json(*detail.found));
  }
  for (const auto& [key, expected] : detail.groups) {
    // A numeric key is looked up by group index and shown bare, as in group 2; any other key is
    // looked up by name and shown in quotes, as in group “year”.
    const std::string shown = AllDigits(key) ? Utf8(key) : "“" + Utf8(key) + "”";
    const Value* group = nullptr;
    const Value* groups = run.match ? run.match->Find(u"groups") : nullptr;
    static const qx::json::Array kNone;
    // With no match or no groups array from the lone run, every expected group is reported as
    // taking no part.
    const qx::json::Array& candidates = groups != nullptr && groups->is_array() ? groups->as_array() : kNone;
    for (const Value& candidate : candidates) {
      const Value* name = candidate.Find(u"name");
      // For an all-digit key, the candidate's "index" is compared with the key's numeric value.
      const bool same = AllDigits(key) ? Index(candidate.Find(u"index")) == std::stoul(Utf8(key))
                                       : name != nullptr && name->is_string() && name->as_string() == key;
      if (same) {
        group = &candidate;
        break;
      }
    }
    if (group == nullptr) {
      reasons.push_back("group " + shown + " took no part, not " + Json(expected));
      continue;
    }
    const std::size_t start = Index(group->Find(u"start"));
    const std::size_t end = Index(group->Find(u"end"));
    // The group's text is cut from the test string by the offsets the engine returned.
    const std::u16string actual(text.substr(start, end - start));
    if (actual != expected) reasons.push_back("group " + shown + " is " + Json(actual) + ", not " + Json(expected));
  }
  if (detail.replaced) {
    if (!run.replace_on) {
      reasons.push_back("turn Replace on to check the replacement");
    } else if (run.replaced != detail.replaced) {
      reasons.push_back("replacing gives " + (run.replaced ? Json(*run.replaced) : std::string("null")) + ", not " +
                        Json(*detail.replaced));
    }
  }
  return reasons;
}

struct Tally {
  int passed = 0;
  int failed = 0;
};

// Keeps one Engine and one RunRequest for all workspaces; Run sets the shared fields, RunAlone
// sets per-string ones and clears the replacement afterwards, and Ask numbers each request.
class Tester {
 public:
  // Runs the workspace's tests, printing a line per string with `indent` before it.
  void Run(const Workspace& workspace, const std::string& indent, Tally& tally) {
    const std::size_t count = workspace.tests.match.size() + workspace.tests.no_match.size();
    if (count == 0) return;
    // The flavor whose engine runs the regex, which for a Pomsky workspace is the target it
    // compiles to.
    const catalogue::Flavor run_flavor = catalogue::RunFlavor(workspace.flavor);
    std::string flags = catalogue::EffectiveFlags(workspace.flavor, Utf8(workspace.flags));
    // A Pomsky pattern compiled for JavaScript runs with the u flag added unless u or v is already
    // there: with flags "g" it runs with "gu".
    if (catalogue::IsPomskyFlavor(workspace.flavor) && run_flavor == catalogue::Flavor::kJavascript &&
        flags.find_first_of("uv") == std::string::npos) {
      flags += 'u';
    }
    // Ask increments the id before sending, so each workspace's first run request has id 1.
    request_.id = 0;
    request_.flavor = qx::Utf8ToUtf16(catalogue::Info(run_flavor).id);
    request_.flags = qx::Utf8ToUtf16(flags);
    request_.replacement.reset();
    request_.replacement_escapes = false;

    std::optional<std::string> cant_run;
    // If compiling fails, cant_run is set and every string of this workspace fails with the same
    // tooltip.
    qx::Result<std::u16string> source = Source(workspace, run_flavor);
    if (!source.ok()) cant_run = source.error().message;
    std::vector<std::optional<Outcome>> outcomes;
    if (!cant_run) {
      request_.source = source.value();
      // Should-match strings come first, then should-not-match ones, and the answer's "tests"
      // array is read by the same index.
      std::vector<std::u16string> strings = workspace.tests.match;
      strings.insert(strings.end(), workspace.tests.no_match.begin(), workspace.tests.no_match.end());
      // The batch checks each test string on its own through `tests`, so the text itself is left
      // empty.
      request_.text = u"";
      request_.tests = std::move(strings);
      qx::Result<Value> answer = Ask();
      // Cleared so that later lone runs carry only the text.
      request_.tests.reset();
      if (!answer.ok()) {
        cant_run = answer.error().message;
      } else {
        const Value* tests = answer.value().Find(u"tests");
        for (std::size_t i = 0; i < count; ++i) {
          const Value* item = tests != nullptr && tests->is_array() && i < tests->as_array().size()
                                  ? &tests->as_array()[i]
                                  : nullptr;
          // A missing or non-object entry means that string did not match.
          if (item == nullptr || !item->is_object()) outcomes.emplace_back();
          else outcomes.push_back(Outcome{Index(item->Find(u"start")), Index(item->Find(u"end"))});
        }
      }
    }
    // Printed once, above the string lines.
    if (cant_run) std::printf("%sThe pattern can’t run: %s\n", indent.c_str(), cant_run->c_str());

    for (std::size_t i = 0; i < count; ++i) {
      const bool should_match = i < workspace.tests.match.size();
      const std::u16string& text =
          should_match ? workspace.tests.match[i] : workspace.tests.no_match[i - workspace.tests.match.size()];
      std::string tooltip;
      bool pass = false;
      if (cant_run) {
        tooltip = "The pattern can’t run right now";
      } else if (!should_match || !outcomes[i]) {
        pass = should_match == outcomes[i].has_value();
        tooltip = std::string(pass ? "Passes: " : "Fails: ") + (outcomes[i] ? Found(text, *outcomes[i]) : "no match");
      } else if (!workspace.tests.details[i]) {
        pass = true;
        tooltip = "Passes: " + Found(text, *outcomes[i]);
      } else {
        const Detail& detail = *workspace.tests.details[i];
        // Whole and found are judged from the batch outcome; only groups and a replacement need
        // the string run alone.
        const DetailRun run = detail.NeedsRun() ? RunAlone(workspace, text) : DetailRun{};
        const std::vector<std::string> reasons = DetailReasons(text, *outcomes[i], detail, run);
        pass = reasons.empty();
        if (pass) {
          tooltip = "Passes: " + Found(text, *outcomes[i]) + ", as asked";
        } else {
          tooltip = "Fails:";
          // Reasons are joined as "Fails: first; second".
          for (std::size_t r = 0; r < reasons.size(); ++r) tooltip += (r == 0 ? " " : "; ") + reasons[r];
        }
      }
      (pass ? tally.passed : tally.failed) += 1;
      // Prints, for example, ✓ should match "abc" — Passes: found “abc” at 0.
      std::printf("%s%s %s %s — %s\n", indent.c_str(), pass ? "✓" : "✗",
                  should_match ? "should match" : "should not match", Json(text).c_str(), tooltip.c_str());
    }
  }

 private:
  // A reply counts only if its "ok" is true; otherwise its "error" text, or a fixed message,
  // becomes the failure.
  qx::Result<Value> Ask() {
    request_.id += 1;
    qx::Result<Value> answer = engine_.Ask(qx::protocol::RunRequestJson(request_));
    if (!answer.ok()) return answer;
    const Value* ok = answer.value().Find(u"ok");
    if (ok == nullptr || !ok->is_bool() || !ok->as_bool()) {
      const Value* error = answer.value().Find(u"error");
      return qx::Error{error != nullptr && error->is_string() ? Utf8(error->as_string()) : "the engine refused the run"};
    }
    return answer;
  }

  // The regex that runs: the pattern, or what the Pomsky compiler made of it.
  qx::Result<std::u16string> Source(const Workspace& workspace, catalogue::Flavor run_flavor) {
    // Any non-Pomsky pattern runs exactly as written.
    if (!catalogue::IsPomskyFlavor(workspace.flavor)) return workspace.pattern;
    // The compile request asks for the run flavor's id as target; Engine::Ask returns once a reply
    // carries "pomsky".
    qx::Result<Value> compiled = engine_.Ask(Value(qx::json::Object{
        {u"id", Value(0)},
        {u"pomsky", Value(workspace.pattern)},
        {u"target", Value(qx::Utf8ToUtf16(catalogue::Info(run_flavor).id))},
    }));
    if (!compiled.ok()) return qx::Error{compiled.error().message};
    const Value* answer = compiled.value().Find(u"pomsky");
    const Value* regex = answer != nullptr && answer->is_object() ? answer->Find(u"regex") : nullptr;
    if (regex == nullptr || !regex->is_string()) return qx::Error{"Pomsky made no regex of the pattern"};
    return regex->as_string();
  }

  // The string alone as the text, with the replacement in Replace mode: its first match and the replaced text.
  DetailRun RunAlone(const Workspace& workspace, const std::u16string& text) {
    // If the lone run fails, the result stays empty: every expected group then took no part, and a
    // checked replacement compares as null.
    DetailRun run;
    run.replace_on = workspace.replacement.has_value();
    request_.text = text;
    request_.replacement = workspace.replacement;
    request_.replacement_escapes = workspace.escapes;
    qx::Result<Value> answer = Ask();
    request_.replacement.reset();
    if (!answer.ok()) return run;
    const Value* matches = answer.value().Find(u"matches");
    // Only the first match is kept; group checks never look at later matches.
    if (matches != nullptr && matches->is_array() && !matches->as_array().empty()) run.match = matches->as_array()[0];
    const Value* replaced = answer.value().Find(u"replaced");
    const Value* replaced_text = replaced != nullptr ? replaced->Find(u"text") : nullptr;
    if (replaced_text != nullptr && replaced_text->is_string()) run.replaced = replaced_text->as_string();
    return run;
  }

  Engine engine_;
  qx::protocol::RunRequest request_;
};

std::optional<std::string> ReadFileBytes(const std::string& path) {
  // Reads the whole file in binary; nullopt when it can't be opened or reading goes bad.
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream content;
  content << file.rdbuf();
  if (file.bad()) return std::nullopt;
  return content.str();
}

std::string FileName(const std::string& path) {
  // Splits only on '/': "a/b/x.quilvex" gives "x.quilvex".
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int TestCommand(int argc, char** argv) {
  bool library = false;
  std::vector<std::string> files;
  // Arguments start at argv[2], past the program and the test word, and options may come before or
  // after the file.
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--library") library = true;
    else if (arg.rfind("--", 0) == 0) return Fail(kUnreadable, "unknown option " + arg + " for qvx test\n" + kUsage);
    else files.push_back(arg);
  }
  // Exactly one file is accepted; none or several is a usage error.
  if (files.size() != 1) return Fail(kUnreadable, std::string("qvx test takes one file\n") + kUsage);
  const std::string& path = files[0];
  const std::optional<std::string> bytes = ReadFileBytes(path);
  // Uses errno from the failed open to say why the file couldn't be opened.
  if (!bytes) return Fail(kUnreadable, "Couldn’t open " + FileName(path) + ": " + std::strerror(errno));

  std::vector<Workspace> workspaces;
  if (library) {
    qx::Result<std::vector<Workspace>> entries = ReadLibrary(*bytes);
    if (!entries.ok()) return Fail(kUnreadable, "Couldn’t open " + FileName(path) + ": " + entries.error().message);
    workspaces = std::move(entries).value();
  } else {
    qx::Result<Workspace> project = ReadProject(*bytes);
    if (!project.ok()) return Fail(kUnreadable, "Couldn’t open " + FileName(path) + ": " + project.error().message);
    workspaces.push_back(std::move(project).value());
  }

  Tester tester;
  Tally tally;
  for (const Workspace& workspace : workspaces) {
    // Workspaces without test strings are skipped and print no header.
    if (workspace.tests.match.empty() && workspace.tests.no_match.empty()) continue;
    if (library) {
      // In library mode each entry gets a "name (flavor label)" header, and its lines are indented
      // by two spaces.
      std::printf("%s (%s)\n", workspace.name.c_str(), catalogue::Info(workspace.flavor).label.c_str());
    }
    tester.Run(workspace, library ? "  " : "", tally);
    // Flushes after each workspace so its lines appear before the next one's runs, which may take
    // time.
    std::fflush(stdout);
  }
  // The summary is always printed, even as "0 passed, 0 failed" when no workspace had tests.
  std::printf("%d passed, %d failed\n", tally.passed, tally.failed);
  return tally.failed == 0 ? 0 : kSomeFailed;
}

}  // namespace qvx
