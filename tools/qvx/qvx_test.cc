// Runs the built qvx program as a user would.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/json.h"

// Exercises the qvx executable end to end. Each test spawns it with posix_spawn, reading standard
// input from a scratch file and writing standard output and standard error to files in the same
// scratch folder, then compares the exit status and captured text. Qvx bundles spawning, waiting
// and reading into one Outcome. Spawn is used alone where the test must act while the child still
// runs, as when it is killed. Stable drops the elapsed member so that JSON answers can be compared
// whole. The environ declaration lets the child inherit this process's environment.
extern char** environ;

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A folder created by mkdtemp from the XXXXXX template. It is removed with all its contents when
// the object goes out of scope, so each test's files go away even after a failed expectation.
class Scratch {
 public:
  Scratch() {
    char folder[] = "/tmp/qvx-test-XXXXXX";
    folder_ = ::mkdtemp(folder);
  }
  ~Scratch() { fs::remove_all(folder_); }
  // Write joins the name onto the folder with a slash, truncates any file already there, and
  // returns the full path for use as an argument or input.
  std::string Write(const std::string& name, const std::string& content) const {
    const std::string path = folder_ + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }

 private:
  std::string folder_;
};

// Copies the whole file byte for byte. A file that can't be opened yields an empty string, because
// nothing is copied into content.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

// Starts qvx with `args`, standard input from `input` (a file path) and both
// outputs into files of `scratch`.
pid_t Spawn(const Scratch& scratch, const std::vector<std::string>& args, const std::string& input) {
  // argv points into the buffers of program and copies, so those buffers must stay alive until
  // posix_spawn returns; as locals of this function they do. The trailing nullptr ends the list,
  // as posix_spawn requires.
  std::vector<char*> argv;
  std::string program = QX_TEST_QVX_PROGRAM;
  argv.push_back(program.data());
  std::vector<std::string> copies = args;
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child opens descriptors 0, 1 and 2 before the program starts. O_TRUNC clears output from
  // an earlier spawn into the same scratch folder.
  posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  const std::string out = scratch.Path("stdout"), err = scratch.Path("stderr");
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// Writes the input into a fresh folder's stdin file and waits for qvx to exit. Both output files
// are read before the folder is removed on return. A child ended by a signal reports status -1,
// which can't be confused with any exit code from 0 to 255.
Outcome Qvx(const std::vector<std::string>& args, const std::string& input = "") {
  Scratch scratch;
  const pid_t pid = Spawn(scratch, args, scratch.Write("stdin", input));
  int status = 0;
  ::waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(scratch.Path("stdout")),
          ReadFile(scratch.Path("stderr"))};
}

// The answer without its elapsed time, which varies from run to run.
std::string Stable(const std::string& line) {
  // A line that isn't JSON fails the test and is returned unchanged, so the comparison that
  // follows shows the raw text. Members keep their order, so expected strings must list keys in
  // the order qvx writes them.
  qx::Result<qx::json::Value> parsed = qx::json::ParseUtf8(line);
  EXPECT_TRUE(parsed.ok()) << line;
  if (!parsed.ok()) return line;
  qx::json::Object kept;
  for (const qx::json::Member& m : parsed.value().as_object()) {
    if (m.key != u"elapsed") kept.push_back(m);
  }
  return qx::json::SerializeUtf8(qx::json::Value(std::move(kept)));
}

// The pattern matches twice in the file: 2024-05 at 5..12 and 2025-01 at 16..23. $2/${y} swaps
// each into 05/2024 and 01/2025. Each --test string gets its own entry in tests: 1999-12 matches
// at 0..7, and none gives null.
TEST(Qvx, RunsOneRequestOverAFile) {
  Scratch scratch;
  const std::string file = scratch.Write("dates.txt", "From 2024-05 to 2025-01.\n");
  const Outcome run = Qvx({"run", "--flavor", "pcre2", "--flags", "gx", "--replace", "$2/${y}",
                           "--test", "1999-12", "--test", "none", R"((?<y>\d{4})-(\d\d))", file});
  EXPECT_EQ(run.status, 0) << run.err;
  // The answer is a single line that ends in a newline.
  EXPECT_EQ(run.out.back(), '\n');
  EXPECT_EQ(Stable(run.out),
            R"({"id":1,"ok":true,"matches":[)"
            R"({"start":5,"end":12,"groups":[{"index":1,"name":"y","start":5,"end":9},{"index":2,"start":10,"end":12}]},)"
            R"({"start":16,"end":23,"groups":[{"index":1,"name":"y","start":16,"end":20},{"index":2,"start":21,"end":23}]}],)"
            R"("truncated":false,"replaced":{"text":"From 05/2024 to 01/2025.\n",)"
            R"("spans":[{"start":5,"end":12},{"start":16,"end":23}],"count":2},)"
            R"("tests":[{"start":0,"end":7},null]})");
}

TEST(Qvx, ReadsStandardInputWithoutAFile) {
  // --escapes turns the template's \t into a tab, so replacing b in abc gives a, tab, c. The tab
  // appears as the JSON escape \t.
  const Outcome run = Qvx({"run", "--flavor=pcre2", "--escapes", "--replace", R"(\t)", "b"}, "abc");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find(R"("replaced":{"text":"a\tc")"), std::string::npos) << run.out;
}

TEST(Qvx, AnEngineErrorIsAnAnswerWithStatusOne) {
  // An unbalanced parenthesis is an engine answer with ok false on standard output and status 1,
  // not a usage mistake.
  const Outcome run = Qvx({"run", "--flavor", "pcre2", "a("}, "a");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "{\"id\":1,\"ok\":false,\"error\":\"Missing closing parenthesis at position 2\"}\n");
}

TEST(Qvx, UsageMistakesSaySoAndFail) {
  const struct {
    std::vector<std::string> args;
    const char* says;
  } kCases[] = {
      {{"run", "--flavor", "klingon", "a"}, "there’s no flavor “klingon”"},
      {{"run", "--flavor", "pcre2", "a", "/nonexistent/text.txt"}, "couldn’t read /nonexistent/text.txt"},
      {{"run", "a"}, "--flavor is required"},
      {{"run", "--flavor", "pcre2", "--bogus", "a"}, "unknown option --bogus"},
      {{"explode"}, "unknown command"},
      {{"replacement", "--flavor", "go", "$1"}, "--pattern is required"},
      {{"replacement", "--flavor", "go", "--pattern", "(a)"}, "qvx replacement takes one template"},
      {{"run", "--flavor", "pcre2", "--time-limit", "soon", "a"}, "--time-limit needs milliseconds"},
      {{"run", "--flavor", "pcre2", "--time-limit", "-5", "a"}, "--time-limit needs milliseconds"},
  };
  // Each usage mistake exits with status 2, leaves standard output empty and names the problem on
  // standard error. The says strings use typographic quotes and apostrophes, which must match byte
  // for byte.
  for (const auto& c : kCases) {
    const Outcome run = Qvx(c.args);
    EXPECT_EQ(run.status, 2) << c.says;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

TEST(Qvx, ARunPastItsTimeLimitEndsWithThePagesMessage) {
  // Python's re has no limit of its own: only the time limit ends this.
  const std::string text = std::string(28, 'a') + "b";
  const struct {
    std::vector<std::string> args;
    const char* answer;
  } kCases[] = {
      {{"run", "--flavor", "python", "(a+)+$"},
       R"({"id":1,"ok":false,"error":"Stopped after 2 s. The pattern may be backtracking catastrophically."})"},
      {{"run", "--flavor", "python", "--time-limit", "1500", "(a+)+$"},
       R"({"id":1,"ok":false,"error":"Stopped after 1.5 s. The pattern may be backtracking catastrophically."})"},
      // node's V8 has no limit of its own either.
      {{"run", "--flavor", "javascript", "(a+)+$"},
       R"({"id":1,"ok":false,"error":"Stopped after 2 s. The pattern may be backtracking catastrophically."})"},
  };
  // With no option the limit is 2 s; --time-limit 1500 is read as milliseconds and reported as 1.5
  // s.
  for (const auto& c : kCases) {
    const Outcome run = Qvx(c.args, text);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, std::string(c.answer) + "\n");
  }
  // Without a limit the same engine answers a quick run as always.
  const Outcome quick = Qvx({"run", "--flavor", "python", "--time-limit", "0", "a+"}, "aa");
  EXPECT_EQ(quick.status, 0) << quick.err;
  // With the g flag, baa gives one match over the two a's, 1..3, and no groups.
  const Outcome next = Qvx({"run", "--flavor", "javascript", "--flags", "g", "a+"}, "baa");
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_NE(next.out.find(R"("matches":[{"start":1,"end":3,"groups":[]}])"), std::string::npos) << next.out;
}

TEST(Qvx, PrintsTheTokensOfAReplacement) {
  // Without --escapes, ${1:+x:z} is one invalid token covering 0..9. $y is a by-name reference to
  // group 1, named y, covering 9..11.
  const Outcome plain = Qvx({"replacement", "--flavor", "pcre2", "--pattern", "(?<y>a)", "${1:+x:z}$y"});
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.out,
            "[{\"kind\":\"invalid\",\"start\":0,\"end\":9,\"message\":\"“${1:+x:z}” isn’t a group reference\"},"
            "{\"kind\":\"group\",\"start\":9,\"end\":11,\"group\":{\"number\":1,\"name\":\"y\"},\"byName\":true}]\n");
  // With --escapes, the same text reads as a conditional: x when group 1 is set, z when it isn't.
  const Outcome extended =
      Qvx({"replacement", "--flavor=pcre2", "--escapes", "--pattern", "(a)", "${1:+x:z}"});
  EXPECT_EQ(extended.out,
            "[{\"kind\":\"conditional\",\"start\":0,\"end\":9,\"group\":{\"number\":1},\"set\":\"x\",\"unset\":\"z\"}]\n");
}

TEST(Qvx, AFlavorWithoutAnEngineIsAnsweredByTheWorker) {
  // swift is a known flavor, so this is not a usage error. The refusal arrives as an answer with
  // status 1.
  const Outcome run = Qvx({"run", "--flavor", "swift", "a"}, "a");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "{\"id\":1,\"ok\":false,\"error\":\"The Swift* engine isn’t available yet.\"}\n");
}

TEST(Qvx, CompilesAPomskyExpressionAndRunsItInTheTargetsEngine) {
  // Offsets count UTF-16 units. In café 😀! the é is unit 3 and the emoji takes units 5..7 as a
  // surrogate pair. In the replaced text, [é] spans 3..6 and [😀] spans 7..11.
  const Outcome run = Qvx({"run", "--flavor", "pomsky-rust", "--flags", "g", "--replace", "[$0]", ":w(['é' '😀']+)"},
                          "café 😀!");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Stable(run.out),
            R"({"id":1,"ok":true,"matches":[)"
            R"({"start":3,"end":4,"groups":[{"index":1,"name":"w","start":3,"end":4}]},)"
            R"({"start":5,"end":7,"groups":[{"index":1,"name":"w","start":5,"end":7}]}],)"
            R"("truncated":false,"replaced":{"text":"caf[é] [😀]!","spans":[{"start":3,"end":6},{"start":7,"end":11}],"count":2}})");

  // What doesn't compile is the compiler's answer, spans in UTF-16 units.
  const Outcome failed = Qvx({"run", "--flavor", "pomsky-pcre2", "'😀' | nope"}, "a");
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.out,
            R"({"id":1,"pomsky":{"regex":null,"diagnostics":[{"error":true,"message":"Variable `nope` doesn't exist",)"
            R"("help":null,"start":7,"end":11}]}})"
            "\n");
}

// The worker outlives neither qvx nor any other program that owns it, even
// one killed outright in the middle of a run.
TEST(Qvx, KillingQvxMidRunEndsItsWorker) {
  Scratch scratch;
  // At every one of 400,000 positions the optional \w*b scans to the end for a b that never comes,
  // so the search runs long enough to be killed partway through.
  const std::string file = scratch.Write("long.txt", std::string(400'000, 'a'));
  const pid_t qvx = Spawn(scratch, {"run", "--flavor", "pcre2", "--flags", "g", R"(a(?:\w*b)?)", file},
                          scratch.Write("stdin", ""));
  pid_t worker = 0;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // Polls /proc every 10 ms for up to 10 s. Matching on this qvx as parent keeps workers belonging
  // to other processes from counting.
  while (worker == 0 && std::chrono::steady_clock::now() < deadline) {
    for (const auto& entry : fs::directory_iterator("/proc")) {
      std::ifstream stat(entry.path() / "stat");
      std::string line;
      if (!std::getline(stat, line) || line.find("(quilvex-worker)") == std::string::npos) continue;
      int pid = 0, ppid = 0;
      char state = 0;
      // A stat line reads pid, the name in parentheses, the state letter, then the parent pid.
      if (std::sscanf(line.c_str(), "%d (quilvex-worker) %c %d", &pid, &state, &ppid) == 3 && ppid == qvx) {
        worker = pid;
      }
    }
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_NE(worker, 0) << "qvx started no worker";
  std::this_thread::sleep_for(200ms);  // well into the search
  ::kill(qvx, SIGKILL);
  ::waitpid(qvx, nullptr, 0);
  bool gone = false;
  // Checks up to 500 times, 10 ms apart (about 5 s), for the worker to disappear.
  for (int i = 0; i < 500 && !gone; ++i) {
    std::ifstream stat("/proc/" + std::to_string(worker) + "/stat");
    std::string line;
    // Gone, or a zombie waiting for a parent to reap it.
    gone = !std::getline(stat, line) || line.find(") Z ") != std::string::npos;
    if (!gone) std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(gone);
}

TEST(Qvx, ParseAsksTheCore) {
  const Outcome parse = Qvx({"parse", "--flavor", "pcre2", "a+"});
  // The core answers with a tree once it has a reader; until then, with its
  // own refusal. Either way qvx passes on what the core said.
  if (parse.status == 0) {
    EXPECT_TRUE(qx::json::ParseUtf8(parse.out).ok()) << parse.out;
  } else {
    EXPECT_EQ(parse.status, 1);
    // rfind at position 0 checks that the error text begins with the qvx prefix.
    EXPECT_EQ(parse.err.rfind("qvx: ", 0), 0u) << parse.err;
    EXPECT_EQ(parse.out, "");
  }
  // An unknown flavor is a usage mistake, whatever the core can do.
  EXPECT_EQ(Qvx({"parse", "--flavor", "nope", "a"}).status, 2);
}

}  // namespace
