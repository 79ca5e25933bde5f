// `qvx convert`, run as a user would run it.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Passed to posix_spawn so the spawned qvx inherits the test's own environment.
extern char** environ;

namespace {

// status stays -1 when the spawn fails or when the child ends by a signal rather than an exit.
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

// Runs the built program with stdin from /dev/null and stdout and stderr sent to files in a fresh
// temporary folder. It waits for the child, then reads and deletes both files. The folder name is
// a stack array because mkdtemp rewrites the XXXXXX in place. copies supplies the writable char*
// pointers that argv needs.
Outcome Qvx(const std::vector<std::string>& args) {
  char folder[] = "/tmp/qvx-convert-XXXXXX";
  const std::string dir = ::mkdtemp(folder);
  const std::string out = dir + "/out", err = dir + "/err";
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
  // If the spawn fails, the output files are never created, so out and err read back as empty
  // strings.
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  outcome.out = ReadFile(out);
  outcome.err = ReadFile(err);
  ::unlink(out.c_str());
  ::unlink(err.c_str());
  ::rmdir(dir.c_str());
  return outcome;
}

// The expected answer shows the named group and the $<year> reference rewritten into Python's
// syntax, with the a flag added.
TEST(QvxConvert, PrintsTheConversionAsJson) {
  const Outcome o = Qvx({"convert", "--from", "javascript", "--to", "python", "--replace", "$<year>",
                        "(?<year>\\d{4})"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out,
            "{\"pattern\":\"(?P<year>\\\\d{4})\",\"flags\":\"a\",\"replacement\":\"\\\\g<year>\",\"notes\":[],"
            "\"changed\":true}\n");
}

TEST(QvxConvert, FlagsAndNotes) {
  // Uses the --name=value form. The expected note reports Go's 1000-repetition limit as lost, with
  // changed left false.
  const Outcome o = Qvx({"convert", "--from=pcre2", "--to=go", "--flags", "gU", "x{1001}"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out,
            "{\"pattern\":\"x{1001}\",\"flags\":\"gU\",\"notes\":[{\"message\":\"Go allows at most 1000 "
            "repetitions in {n,m}\",\"severity\":\"lost\"}],\"changed\":false}\n");
}

// An unknown flavor, a missing --from and a missing pattern are usage errors (2); a Pomsky target
// passes the checks but is refused by the core (1).
TEST(QvxConvert, MistakesAreUsageErrorsOrRefusals) {
  EXPECT_EQ(Qvx({"convert", "--from", "pcre9", "--to", "go", "a"}).status, 2);
  EXPECT_EQ(Qvx({"convert", "--to", "go", "a"}).status, 2);
  EXPECT_EQ(Qvx({"convert", "--from", "pcre2", "--to", "go"}).status, 2);
  const Outcome pomsky = Qvx({"convert", "--from", "pcre2", "--to", "pomsky-rust", "a"});
  EXPECT_EQ(pomsky.status, 1);
  EXPECT_NE(pomsky.err.find("is a Pomsky flavor"), std::string::npos) << pomsky.err;
}

}  // namespace
