#include "engines/adapters/helper/helper_process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace qx::adapters {
namespace {

// A helper written as a shell script in a fresh folder of its own.
std::string Script(const std::string& body) {
  char folder[] = "/tmp/qx-helper-test-XXXXXX";
  EXPECT_NE(::mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/helper";
  std::ofstream(path) << "#!/bin/sh\ncd \"$(dirname \"$0\")\"\n" << body << "\n";
  ::chmod(path.c_str(), 0700);
  return path;
}

TEST(HelperProcess, AnswersEachRequestWithOneFrame) {
  // cat answers as it reads, so a request must fit in the pipe (64 KiB):
  // real helpers read the whole request first.
  HelperProcess helper("the echo engine", Script("exec cat"));
  for (const std::string& request : {std::string("first"), std::string(60000, 'x'), std::string()}) {
    Result<std::string> answer = helper.Call(request);
    ASSERT_TRUE(answer.ok()) << answer.error().message;
    EXPECT_EQ(answer.value(), request);
  }
}

TEST(HelperProcess, AHelperThatDiesFailsTheCallAndTheNextCallStartsAFreshOne) {
  // Dies on its first start, echoes on the next.
  HelperProcess helper("the test engine", Script("if [ -e started ]; then exec cat; fi\ntouch started\nexit 3"));
  Result<std::string> first = helper.Call("a");
  ASSERT_FALSE(first.ok());
  EXPECT_EQ(first.error().message, "The test engine stopped (exit status 3).");
  EXPECT_FALSE(helper.running());
  Result<std::string> second = helper.Call("b");
  ASSERT_TRUE(second.ok()) << second.error().message;
  EXPECT_EQ(second.value(), "b");
}

TEST(HelperProcess, AProgramThatCantStartIsALoadFailure) {
  HelperProcess missing("the Go engine", "/nonexistent/helper");
  ASSERT_TRUE(missing.Start());
  EXPECT_EQ(missing.Start()->message, "Couldn’t load the Go engine (2)");
  // Executable, but neither a program nor a script: ENOEXEC.
  const std::string junk = Script("");
  std::ofstream(junk) << "junk";
  HelperProcess not_a_program("Pomsky", junk);
  ASSERT_TRUE(not_a_program.Start());
  EXPECT_EQ(not_a_program.Start()->message, "Couldn’t load Pomsky (8)");
}

TEST(HelperProcess, ReadsAVersionFromTheHelpersOwnOption) {
  EXPECT_EQ(HelperVersionLines(Script("[ \"$1\" = --version ] && printf '1.2.3\\n0.9\\n'")),
            (std::vector<std::string>{"1.2.3", "0.9"}));
  EXPECT_TRUE(HelperVersionLines(Script("exit 1")).empty());
  EXPECT_TRUE(HelperVersionLines("/nonexistent/helper").empty());
}

TEST(HelperReader, AShortAnswerFailsOnceAndReadsAsZeros) {
  HelperWriter writer('x');
  writer.U32(7).Str("hé");
  HelperReader reader(std::string_view(writer.bytes()).substr(1));
  EXPECT_EQ(reader.U32(), 7u);
  EXPECT_EQ(reader.Str(), "hé");
  EXPECT_FALSE(reader.failed());
  EXPECT_EQ(reader.U32(), 0u);
  EXPECT_TRUE(reader.failed());
}

}  // namespace
}  // namespace qx::adapters
