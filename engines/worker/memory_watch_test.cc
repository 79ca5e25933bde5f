/*
 * Tests the memory cap at two levels. The first works directly: it checks the message text and the
 * group total, and uses a 1-byte cap to see that only a run in progress is reported, and only
 * once. The second uses real workers started with a 384 MiB cap: RE2 and PCRE2 inputs that need
 * far more memory must get the out-of-memory answer, end the worker, and keep the measured peak
 * within a quarter above the cap. A last test checks that a small run under the default cap
 * answers normally.
 */
#include "engines/worker/memory_watch.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

#include "base/json.h"
#include "base/utf16.h"
#include "engines/protocol/run_messages.h"
#include "engines/worker/worker_test_support.h"

namespace qx::worker {
namespace {

TEST(MemoryWatch, SaysWhatRanOutAndMeasuresItsGroup) {
  // 512 << 20 bytes shifted back by 20 gives the 512 in the message.
  EXPECT_EQ(OutOfMemoryMessage("RE2", std::size_t{512} << 20), "The RE2 engine ran out of its 512 MiB and was stopped.");
  EXPECT_GT(GroupResidentBytes(getpgrp()), std::size_t{1} << 20);
  // No process belongs to this group id, so the scan finds nothing and the total is 0.
  EXPECT_EQ(GroupResidentBytes(999'999'999), 0u);
}

TEST(MemoryWatch, TellsOnlyARunThatPassesTheCap) {
  std::atomic<int> told = 0;
  // A cap this process passes already: told once, for the run in progress only.
  MemoryWatch watch(1, [&](double id, const std::string& label) {
    EXPECT_EQ(id, 7);
    EXPECT_EQ(label, "PCRE2");
    ++told;
  });
  // 100 ms is five intervals of 20 ms; with no run begun, the thread must stay idle and not call
  // back.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(told, 0) << "nothing runs, nothing is measured";
  watch.Begin(7, "PCRE2");
  // Polls for up to about a second for the single callback.
  for (int i = 0; i < 100 && told == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(told, 1);
}

// Runs `pattern` on `text` in a real worker with a cap of 384 MiB and expects
// the memory message, the worker's end, and a peak that stayed near the cap.
void ExpectStoppedForMemory(const std::string& flavor, const std::string& pattern, const std::string& text,
                            const std::string& label) {
  constexpr std::size_t kCapMiB = 384;
  // The variable is removed right after the worker is created, so workers created later in this
  // process do not see the small cap.
  setenv("QUILVEX_WORKER_MEMORY_MIB", std::to_string(kCapMiB).c_str(), 1);
  CollectedWorker worker;
  unsetenv("QUILVEX_WORKER_MEMORY_MIB");
  ASSERT_NE(worker.process(), nullptr) << worker.start_error();
  std::atomic<bool> done = false;
  std::atomic<std::size_t> peak = 0;
  std::thread sampler([&] {
    while (!done) {
      // Samples every 5 ms the group whose id is the worker's pid, keeping the largest total seen.
      peak = std::max(peak.load(), GroupResidentBytes(worker.process()->pid()));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  protocol::RunRequest request;
  request.id = 1;
  request.flavor = Utf8ToUtf16(flavor);
  request.source = Utf8ToUtf16(pattern);
  request.flags = u"g";
  request.text = Utf8ToUtf16(text);
  worker.process()->Post(json::SerializeUtf8(protocol::RunRequestJson(request)));
  std::optional<std::string> answer;
  // Waits up to 30 seconds for each message and skips any message without "ok".
  while ((answer = worker.Next(std::chrono::seconds(30)))) {
    if (answer->find("\"ok\"") != std::string::npos) break;
  }
  const std::optional<WorkerExit> exit = worker.Exit(std::chrono::seconds(10));
  done = true;
  sampler.join();
  ASSERT_TRUE(answer) << flavor;
  EXPECT_EQ(*answer, R"({"id":1,"ok":false,"error":"The )" + label + " engine ran out of its " + std::to_string(kCapMiB) +
                         R"( MiB and was stopped."})");
  EXPECT_TRUE(exit) << "the worker ended";
  // The peak must stay below 1.25 times the cap, 480 MiB, which shows the run was stopped soon
  // after it passed 384 MiB.
  EXPECT_LT(peak.load(), (kCapMiB << 20) * 5 / 4) << "peak bytes";
}

TEST(MemoryWatch, EndsARunThatTakesTooMuchAndItsWorker) {
  // RE2 gets 30,000 nested groups to compile, and PCRE2 runs a repeated alternation over 5,000,000
  // characters.
  ExpectStoppedForMemory("re2", std::string(30'000, '(') + "a" + std::string(30'000, ')'), "a", "RE2");
  ExpectStoppedForMemory("pcre2", "(a|b)*c", std::string(5'000'000, 'a'), "PCRE2");
}

TEST(MemoryWatch, AWorkerUnderItsCapAnswersAsEver) {
  CollectedWorker worker;
  ASSERT_NE(worker.process(), nullptr) << worker.start_error();
  worker.process()->Post(R"({"id":2,"flavor":"pcre2","source":"a+","flags":"g","text":"baa"})");
  std::optional<std::string> answer;
  while ((answer = worker.Next()) && answer->find("\"ok\"") == std::string::npos) {
  }
  ASSERT_TRUE(answer);
  // "baa" has a single match, the two a's at units 1 to 3, and no groups.
  EXPECT_NE(answer->find(R"("matches":[{"start":1,"end":3,"groups":[]}])"), std::string::npos) << *answer;
}

}  // namespace
}  // namespace qx::worker
