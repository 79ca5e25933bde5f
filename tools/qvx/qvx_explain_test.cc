// `qvx explain` against a golden file of patterns of every flavor, run as a
// user would run it.
//
// testdata/explain_golden.txt holds cases, each a line "== FLAVOR /PATTERN/FLAGS"
// (the pattern runs to the last slash), followed by what
// `qvx explain --flavor FLAVOR --flags FLAGS PATTERN` prints. With
// QX_UPDATE_GOLDEN=1 the test writes the outputs it got into the file instead;
// read the difference before committing it.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

Outcome Qvx(const std::vector<std::string>& args) {
  char folder[] = "/tmp/qvx-explain-XXXXXX";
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
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  outcome.out = ReadFile(out);
  outcome.err = ReadFile(err);
  std::remove(out.c_str());
  std::remove(err.c_str());
  ::rmdir(dir.c_str());
  return outcome;
}

struct Case {
  std::string header;  // the "== …" line
  std::string flavor, pattern, flags;
};

// The file's comment lines before the first case, and its cases.
std::vector<Case> ReadCases(const std::string& golden, std::string* preamble) {
  std::vector<Case> cases;
  std::istringstream lines(golden);
  std::string line;
  bool in_preamble = true;
  while (std::getline(lines, line)) {
    if (line.rfind("== ", 0) != 0) {
      if (in_preamble && line.rfind("#", 0) == 0) *preamble += line + "\n";
      continue;
    }
    in_preamble = false;
    Case c;
    c.header = line;
    const std::size_t space = line.find(' ', 3);
    const std::size_t open = line.find('/', space);
    const std::size_t close = line.rfind('/');
    if (space == std::string::npos || open == std::string::npos || close <= open) {
      ADD_FAILURE() << "a case line must read == FLAVOR /PATTERN/FLAGS: " << line;
      continue;
    }
    c.flavor = line.substr(3, space - 3);
    c.pattern = line.substr(open + 1, close - open - 1);
    c.flags = line.substr(close + 1);
    cases.push_back(std::move(c));
  }
  return cases;
}

TEST(QvxExplain, MatchesTheGoldenFile) {
  const std::string path = std::string(QX_TEST_DATA) + "/explain_golden.txt";
  const std::string golden = ReadFile(path);
  ASSERT_FALSE(golden.empty()) << path;
  std::string expected;
  const std::vector<Case> cases = ReadCases(golden, &expected);
  ASSERT_GT(cases.size(), 20u);
  for (const Case& c : cases) {
    const Outcome run = Qvx({"explain", "--flavor", c.flavor, "--flags", c.flags, "--", c.pattern});
    EXPECT_EQ(run.status, 0) << c.header << "\n" << run.err;
    expected += "\n" + c.header + "\n" + run.out;
  }
  if (std::getenv("QX_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(path, std::ios::binary) << expected;
    GTEST_SKIP() << "wrote " << path;
  }
  EXPECT_EQ(golden, expected);
}

TEST(QvxExplain, JsonIsTheCoresAnswerAndMistakesAreUsageErrors) {
  const Outcome json = Qvx({"explain", "--flavor", "javascript", "--json", "a"});
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.out,
            "[{\"start\":0,\"end\":1,\"badge\":\"literal\",\"label\":\"Match the character “a” literally (case "
            "sensitive)\",\"children\":[]}]\n");
  // Flags the flavor lacks are dropped, as the page drops them: Ruby has no s.
  const Outcome ruby = Qvx({"explain", "--flavor", "ruby", "--flags", "s", "."});
  EXPECT_EQ(ruby.out, "[dot] Match any single character except a line feed (\\n)  @0-1\n");
  EXPECT_EQ(Qvx({"explain", "--flavor", "nope", "a"}).status, 2);
  EXPECT_EQ(Qvx({"explain", "--flavor", "pcre2"}).status, 2);
  EXPECT_EQ(Qvx({"explain", "--flavor", "pcre2", "--escapes", "a"}).status, 2);
}

}  // namespace
