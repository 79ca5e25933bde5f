// `qvx test`, run as a CI job would run it: projects and a library with
// passing and failing tests in PCRE2, Python and Java, their lines, the
// closing count and the exit status; and files it refuses with the page's
// messages.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Drives qvx test end to end. Each case writes a project or library file into a scratch folder and
// runs qvx with standard input from /dev/null and both outputs captured in files. The test then
// compares the printed lines and the exit status. Project assembles a version-1 project document
// from a flavor, a pattern given as raw JSON text, the flags and any further members. In every
// case here, status 0 means all tests passed, 1 that at least one failed, and 2 that the file was
// refused.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// status stays -1 when the spawn fails or qvx ends by a signal, so neither case passes for a real
// exit code.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

// A mkdtemp folder that is removed with its contents on destruction; Write truncates and returns
// the joined path.
class Scratch {
 public:
  Scratch() {
    char folder[] = "/tmp/qvx-tests-XXXXXX";
    folder_ = ::mkdtemp(folder);
  }
  ~Scratch() { fs::remove_all(folder_); }
  std::string Write(const std::string& name, const std::string& content) const {
    const std::string path = folder_ + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }

 private:
  std::string folder_;
};

// Uses the caller's folder, so the file under test and the out and err files sit together. Each
// run truncates both output files in the child before qvx starts.
Outcome Qvx(const Scratch& scratch, const std::vector<std::string>& args) {
  const std::string out = scratch.Path("out"), err = scratch.Path("err");
  std::vector<std::string> copies = args;
  std::string program = QX_TEST_QVX_PROGRAM;
  std::vector<char*> argv{program.data()};
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  Outcome outcome;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  outcome.out = ReadFile(out);
  outcome.err = ReadFile(err);
  return outcome;
}

// pattern and rest are pasted in as raw JSON. pattern must carry its own quotes and escapes, and a
// non-empty rest must begin with a comma. For example, pcre2, "a" and g give
// {"format":"quilvex-project","version":1,"flavor":"pcre2","pattern":"a","flags":"g"} plus a
// newline.
std::string Project(const std::string& flavor, const std::string& pattern, const std::string& flags,
                    const std::string& rest) {
  return R"({"format":"quilvex-project","version":1,"flavor":")" + flavor + R"(","pattern":)" + pattern +
         R"(,"flags":")" + flags + R"(")" + rest + "}\n";
}

TEST(QvxTest, JudgesAProjectsTestsInItsFlavorsEngine) {
  // details pairs with the match list by position. whole asks that the match cover the entire
  // string; groups, replaced and found check captures, the replacement and the matched text; null
  // asks nothing more. A passing line ends with "as asked" only when details exist, and a pattern
  // that can't compile reports once before failing its tests.
  const struct {
    const char* flavor;
    std::string pattern;
    std::string rest;
    const char* lines;
    int status;
  } kCases[] = {
      {"pcre2", R"j("(?<y>\\d{4})-(\\d\\d)")j",
       R"(,"replacement":"$2/${y}","text":"","tests":{"match":["on 2024-05","1999-12","x"],"noMatch":["12-34","2024-06"],)"
       R"("details":[{"whole":true},{"whole":true,"groups":{"y":"1999","2":"12"},"replaced":"12/1999"},null]})",
       "✗ should match \"on 2024-05\" — Fails: the match \"2024-05\" isn’t the whole string\n"
       "✓ should match \"1999-12\" — Passes: found “1999-12” at 0, as asked\n"
       "✗ should match \"x\" — Fails: no match\n"
       "✓ should not match \"12-34\" — Passes: no match\n"
       "✗ should not match \"2024-06\" — Fails: found “2024-06” at 0\n"
       "2 passed, 3 failed\n",
       1},
      // Python's own syntax and its own idea of \w: a letter with an accent is a word character.
      {"python", R"("(?P<w>\\w+)é")", R"(,"tests":{"match":["çaé","café"],"noMatch":["e"],"details":[{"groups":{"w":"ç"}},{"found":"café"}]})",
       "✗ should match \"çaé\" — Fails: group “w” is \"ça\", not \"ç\"\n"
       "✓ should match \"café\" — Passes: found “café” at 0, as asked\n"
       "✓ should not match \"e\" — Passes: no match\n"
       "2 passed, 1 failed\n",
       1},
      // Java: possessive quantifiers give nothing back.
      {"java", R"("a++b|c")", R"(,"replacement":"[$0]","tests":{"match":["aab","c"],"noMatch":["aa"],"details":[{"replaced":"[aab]"},{"replaced":"c"}]})",
       "✓ should match \"aab\" — Passes: found “aab” at 0, as asked\n"
       "✗ should match \"c\" — Fails: replacing gives \"[c]\", not \"c\"\n"
       "✓ should not match \"aa\" — Passes: no match\n"
       "2 passed, 1 failed\n",
       1},
      {"java", R"("\\d+")", R"(,"tests":{"match":["a1"],"noMatch":["abc"]})",
       "✓ should match \"a1\" — Passes: found “1” at 1\n"
       "✓ should not match \"abc\" — Passes: no match\n"
       "2 passed, 0 failed\n",
       0},
      {"pcre2", R"("a(")", R"(,"tests":{"match":["a"],"noMatch":[]})",
       "The pattern can’t run: Missing closing parenthesis at position 2\n"
       "✗ should match \"a\" — The pattern can’t run right now\n"
       "0 passed, 1 failed\n",
       1},
      {"pcre2", R"("a")", R"(,"text":"no tests")", "0 passed, 0 failed\n", 0},
  };
  // A fresh scratch folder per case keeps each project file and its outputs apart. Every project
  // is written with the g flag.
  for (const auto& c : kCases) {
    Scratch scratch;
    const std::string file = scratch.Write("p.quilvex", Project(c.flavor, c.pattern, "g", c.rest));
    const Outcome run = Qvx(scratch, {"test", file});
    EXPECT_EQ(run.out, c.lines) << c.flavor << " " << c.pattern << "\n" << run.err;
    EXPECT_EQ(run.status, c.status) << c.flavor << " " << c.pattern;
  }
}

TEST(QvxTest, RefusesFilesWithThePagesMessages) {
  // A version given as the string "1" counts as damaged, while the number 2 counts as newer. A
  // missing flavor is shown as undefined, and a pattern that is the number 1 reads as having no
  // pattern.
  const struct {
    std::string content;
    const char* message;
  } kCases[] = {
      {"{", "This isn’t a Quilvex project: it isn’t JSON."},
      {R"({"format":"other"})", "This isn’t a Quilvex project."},
      {R"({"format":"quilvex-project","version":2})", "This project was saved by a newer Quilvex; update to open it."},
      {R"({"format":"quilvex-project","version":"1"})", "This Quilvex project is damaged: its version isn’t one Quilvex has written."},
      {R"({"format":"quilvex-project","version":1,"flavor":"klingon"})",
       "This Quilvex project is damaged: its flavor (\"klingon\") isn’t one Quilvex knows."},
      {R"({"format":"quilvex-project","version":1})", "This Quilvex project is damaged: its flavor (undefined) isn’t one Quilvex knows."},
      {Project("pcre2", "1", "g", ""), "This Quilvex project is damaged: it has no pattern, or one too long."},
      {Project("pcre2", R"("a")", "gq", ""), "This Quilvex project is damaged: PCRE2 has no flag q."},
      {Project("pcre2", R"("a")", "g", R"(,"tests":{"match":[1],"noMatch":[]})"),
       "This Quilvex project is damaged: its test cases aren’t lists of text."},
      {Project("pcre2", R"("a")", "g", R"(,"pipeline":[{"kind":"swap"}])"),
       "This Quilvex project is damaged: its pipeline steps aren’t steps Quilvex reads."},
  };
  for (const auto& c : kCases) {
    Scratch scratch;
    const Outcome run = Qvx(scratch, {"test", scratch.Write("bad.quilvex", c.content)});
    // Each refusal exits with 2, leaves standard output empty and writes one line on standard
    // error. That line names the file by its base name rather than the scratch path.
    EXPECT_EQ(run.status, 2) << c.content;
    EXPECT_EQ(run.err, std::string("qvx: Couldn’t open bad.quilvex: ") + c.message + "\n");
    EXPECT_EQ(run.out, "");
  }
  Scratch scratch;
  const Outcome missing = Qvx(scratch, {"test", scratch.Path("gone.quilvex")});
  EXPECT_EQ(missing.status, 2);
  // A missing file gives the system's error text in place of a project message.
  EXPECT_EQ(missing.err, "qvx: Couldn’t open gone.quilvex: No such file or directory\n");
}

TEST(QvxTest, RunsEveryLibraryEntryWithTests) {
  Scratch scratch;
  const std::string library = scratch.Write("library.json", R"j({"format":"quilvex-library","version":1,"patterns":[
    {"id":"user:1","name":"Years","pattern":"\\d{4}","flags":"g","flavor":"pcre2","tests":{"match":["1999"],"noMatch":["99"]}},
    {"id":"user:2","name":"No tests","pattern":"a","flags":"g","flavor":"pcre2"},
    {"id":"user:3","name":"Names","pattern":"(?P<n>[A-Z]\\w+)","flags":"","flavor":"python","tests":{"match":["bob"],"noMatch":[]}}
  ]})j");
  const Outcome run = Qvx(scratch, {"test", "--library", library});
  // Entries without tests print nothing, so "No tests" has no heading. Each tested entry is headed
  // by its name and flavor, with its lines indented two spaces, and one total closes the run.
  EXPECT_EQ(run.out,
            "Years (PCRE2)\n"
            "  ✓ should match \"1999\" — Passes: found “1999” at 0\n"
            "  ✓ should not match \"99\" — Passes: no match\n"
            "Names (Python)\n"
            "  ✗ should match \"bob\" — Fails: no match\n"
            "2 passed, 1 failed\n")
      << run.err;
  EXPECT_EQ(run.status, 1);

  // Library files have their own messages. Entries count from 1, so the second entry, whose name
  // is a number, is Entry 2.
  for (const auto& [content, message] : std::vector<std::pair<std::string, std::string>>{
           {"[", "That file is not valid JSON."},
           {R"({"format":"quilvex-library"})", "This is not a Quilvex library export."},
           {R"({"patterns":[{"id":"a","name":"a","pattern":"a","flags":""},{"id":"b","name":2,"pattern":"b","flags":""}]})",
            "Entry 2 in this file isn’t a valid Quilvex pattern."},
       }) {
    // Each case overwrites the same bad.json in the shared folder before running.
    const Outcome refused = Qvx(scratch, {"test", "--library", scratch.Write("bad.json", content)});
    EXPECT_EQ(refused.status, 2) << content;
    EXPECT_EQ(refused.err, "qvx: Couldn’t open bad.json: " + message + "\n");
  }
}

}  // namespace
