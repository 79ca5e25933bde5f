/*
 * Tests PackageProcess, which runs a runtime as a child process and trades length-prefixed frames
 * with it: a 4-byte little-endian length, then the bytes, as the Python echo program below writes
 * them. Start waits for the first frame, whose text becomes ready_text. Each Call sends one frame
 * and returns the answer frame. When the child ends during a call, that call fails with the exit
 * status, and the next Call starts a fresh runtime and raises generation.
 */
#include "engines/adapters/packages/package_process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qx::adapters {
namespace {

// A stand-in package in Python: says it is ready, echoes every request, and
// ends with status 3 when asked to die.
const char kEcho[] = R"(
import struct, sys
def send(b):
    sys.stdout.buffer.write(struct.pack('<I', len(b)) + b); sys.stdout.buffer.flush()
send(b'echo 1.0')
while True:
    h = sys.stdin.buffer.read(4)
    if len(h) < 4: sys.exit(0)
    p = sys.stdin.buffer.read(struct.unpack('<I', h)[0])
    if p == b'die': sys.exit(3)
    send(p)
)";

// -I runs Python isolated from user environment variables and user site packages, and -S skips
// importing site, so the child's behaviour depends only on the program given.
std::vector<std::string> Python(const std::string& program) {
  return {"/usr/bin/python3", "-I", "-S", "-c", program};
}

TEST(PackageProcess, ARuntimeThatDiesIsReplacedOnTheNextCall) {
  PackageProcess echo("Echo", Python(kEcho));
  ASSERT_FALSE(echo.Start().has_value());
  EXPECT_EQ(echo.ready_text(), "echo 1.0");
  EXPECT_EQ(echo.generation(), 1u);
  Result<std::string> answer = echo.Call("x");
  ASSERT_TRUE(answer.ok());
  EXPECT_EQ(answer.value(), "x");

  answer = echo.Call("die");
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().message, "The Echo engine stopped (exit status 3).");
  EXPECT_FALSE(echo.running());

  // After the failure, this call brings up the second runtime. A 100,000-byte frame also checks
  // that a large request makes it through the new process and back whole.
  answer = echo.Call(std::string(100000, 'y'));
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  EXPECT_EQ(answer.value().size(), 100000u);
  EXPECT_EQ(echo.generation(), 2u) << "a fresh runtime, whose kept state is gone";
}

// Each case expects the child's status in parentheses. A program that can't be run gives 2, an
// early exit gives its own code, and a SIGKILL gives 137 (128 plus signal 9). The process must not
// count as running afterwards.
TEST(PackageProcess, AFailedStartSaysWhy) {
  const struct {
    const char* what;
    std::vector<std::string> argv;
    std::string message;
  } kCases[] = {
      {"no such program", {"/nonexistent/runtime"}, "Couldn’t load the Echo engine (2)"},
      {"ends before it is ready", Python("import sys; sys.exit(5)"),
       "Couldn’t load the Echo engine (5)"},
      {"killed before it is ready", Python("import os, signal; os.kill(os.getpid(), signal.SIGKILL)"),
       "Couldn’t load the Echo engine (137)"},
  };
  for (const auto& c : kCases) {
    PackageProcess process("Echo", c.argv);
    const std::optional<Error> failed = process.Start();
    ASSERT_TRUE(failed.has_value()) << c.what;
    EXPECT_EQ(failed->message, c.message) << c.what;
    EXPECT_FALSE(process.running()) << c.what;
  }
}

}  // namespace
}  // namespace qx::adapters
