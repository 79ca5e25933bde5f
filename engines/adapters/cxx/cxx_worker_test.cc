// The C++ engine inside a real quilvex-worker: a helper that crashes leaves
// the worker running and is replaced, and terminating the worker ends the
// helper with it.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "base/json.h"
#include "base/utf16.h"
#include "engines/worker/worker_test_support.h"

namespace qx::worker {
namespace {

using namespace std::chrono_literals;

// Living processes of process group `group` whose command is `name`.
int LivingNamed(pid_t group, const std::string& name) {
  // Scans every /proc entry. Entries that aren't processes have no stat file, so getline fails on
  // them and they are skipped.
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // The command name sits in parentheses and may itself contain ')', so the last ')' ends it.
    // The state, parent id and process group follow it.
    const std::size_t open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    char state = 0;
    int ppid = 0, pgrp = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %d %d", &state, &ppid, &pgrp) != 3) continue;
    // Zombie (Z) and dead (X) entries count as gone, so a helper that has exited but not yet been
    // reaped isn't counted.
    if (pgrp == group && state != 'Z' && state != 'X' && line.substr(open + 1, close - open - 1) == name) ++count;
  }
  return count;
}

// The RunResult of request `id`, skipping the loading notices.
json::Value ResultOf(CollectedWorker& worker, double id) {
  // Reads messages until one has both ok and the wanted id. The end of output or unparsable text
  // gives an empty Value, which fails the callers' is_object checks.
  for (;;) {
    std::optional<std::string> message = worker.Next();
    if (!message) return json::Value();
    Result<json::Value> parsed = json::ParseUtf8(*message);
    if (!parsed.ok()) return json::Value();
    const json::Value* ok = parsed.value().Find(u"ok");
    const json::Value* got = parsed.value().Find(u"id");
    if (ok != nullptr && got != nullptr && got->as_number() == id) return std::move(parsed).value();
  }
}

std::string Request(int id, const std::string& source, const std::string& text) {
  // Every request uses the cpp-ecmascript flavor with the g flag.
  json::Object request{{u"id", json::Value(id)},
                       {u"flavor", json::Value(u"cpp-ecmascript")},
                       {u"source", json::Value(Utf8ToUtf16(source))},
                       {u"flags", json::Value(u"g")},
                       {u"text", json::Value(Utf8ToUtf16(text))}};
  return json::SerializeUtf8(json::Value(std::move(request)));
}

TEST(CxxInWorker, ACrashedHelperIsReplacedAndDiesWithItsWorker) {
  CollectedWorker worker;
  ASSERT_NE(worker.process(), nullptr) << worker.start_error();
  // The worker's pid is used as the group id to search, which assumes the worker leads its own
  // process group and the helper belongs to it.
  const pid_t group = worker.process()->pid();

  // 200,000 nested groups overflow the helper's stack.
  worker.process()->Post(Request(1, std::string(200000, '(') + "a" + std::string(200000, ')'), "a"));
  const json::Value crashed = ResultOf(worker, 1);
  ASSERT_TRUE(crashed.is_object());
  EXPECT_EQ(crashed.Find(u"error")->as_string(),
            u"The match ran out of stack: std::regex recurses as it goes along the text");

  worker.process()->Post(Request(2, "b+", "abbc"));
  const json::Value next = ResultOf(worker, 2);
  ASSERT_TRUE(next.is_object());
  ASSERT_TRUE(next.Find(u"ok")->as_bool());
  EXPECT_EQ(next.Find(u"matches")->as_array().size(), 1u);
  // Exactly one helper: the crashed one is gone, and its replacement served request 2.
  EXPECT_EQ(LivingNamed(group, "quilvex-cxx"), 1);

  worker.process()->Terminate();
  ASSERT_TRUE(worker.Exit().has_value());
  // Polls every 10 ms for up to five seconds, because the helper may still be alive after the
  // worker has exited.
  const auto until = std::chrono::steady_clock::now() + 5s;
  while (LivingNamed(group, "quilvex-cxx") > 0 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(LivingNamed(group, "quilvex-cxx"), 0);
}

}  // namespace
}  // namespace qx::worker
