// The engine packages inside a real quilvex-worker: the runtimes belong to the
// worker's process group, so terminating a worker stuck in a runaway pattern
// ends the runtime too; and the worker reports the versions that run.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "base/json.h"
#include "base/utf16.h"
#include "engines/adapters/packages/dotnet_adapter.h"
#include "engines/adapters/packages/java_adapter.h"
#include "engines/adapters/packages/python_adapter.h"
#include "engines/worker/worker_test_support.h"

namespace qx::adapters {
namespace {

using namespace std::chrono_literals;

// Living (not zombie) processes whose process group is `group`.
int LivingInGroup(pid_t group) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int ppid = 0, pgrp = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %d %d", &state, &ppid, &pgrp) != 3) continue;
    if (pgrp == group && state != 'Z' && state != 'X') ++count;
  }
  return count;
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

TEST(PackagesInWorker, TerminatingTheWorkerEndsARunawayRuntime) {
  // Fifteen greedy wildcards, each backing off over a text that never has the
  // final b: no memo or shortcut in these engines saves them (Java's does
  // for the classic (a+)+b).
  const std::string text(60, 'a');
  for (const char* flavor : {"python", "java", "dotnet"}) {
    worker::CollectedWorker worker;
    ASSERT_TRUE(worker.process()) << worker.start_error();
    const pid_t group = worker.process()->pid();
    worker.process()->Post(std::string(R"({"id":1,"flavor":")") + flavor +
                           R"(","source":"(.*a){15}b","flags":"g","text":")" + text + R"("})");
    ASSERT_EQ(worker.Next(), std::string(R"({"id":1,"loading":")") + flavor + R"("})") << flavor;
    ASSERT_EQ(worker.Next(), R"({"id":1,"loaded":true})") << flavor;
    EXPECT_FALSE(worker.Next(300ms)) << flavor << " should still be matching";
    EXPECT_EQ(LivingInGroup(group), 2) << flavor << ": the worker and its runtime";
    worker.process()->Terminate();
    ASSERT_TRUE(worker.Exit(5s)) << flavor;
    EXPECT_TRUE(WaitUntil([&] { return LivingInGroup(group) == 0; }, 5s)) << flavor;
  }
}

TEST(PackagesInWorker, TheWorkerReportsTheVersionsThatRun) {
  worker::CollectedWorker worker;
  ASSERT_TRUE(worker.process()) << worker.start_error();
  worker.process()->Post(R"({"id":3,"engines":true})");
  const std::optional<std::string> answer = worker.Next();
  ASSERT_TRUE(answer);
  Result<json::Value> parsed = json::ParseUtf8(*answer);
  ASSERT_TRUE(parsed.ok());
  const json::Value* engines = parsed.value().Find(u"engines");
  ASSERT_TRUE(engines != nullptr && engines->is_array());
  std::map<std::string, std::string> versions;
  for (const json::Value& engine : engines->as_array()) {
    versions[Utf16ToUtf8(engine.Find(u"name")->as_string())] =
        Utf16ToUtf8(engine.Find(u"version")->as_string());
  }
  EXPECT_EQ(versions["Python"], python::PythonVersion());
  EXPECT_EQ(versions["Java"], java::JavaVersion());
  EXPECT_EQ(versions[".NET"], dotnet::DotnetVersion());
  // Titles write a major and a minor version ("Python 3.11", "Mono 6.8").
  for (const char* name : {"Python", ".NET"}) {
    const std::string& version = versions[name];
    EXPECT_NE(version.find('.'), std::string::npos) << name << " " << version;
    EXPECT_EQ(version.find('.'), version.rfind('.')) << name << " " << version;
  }
  worker.process()->Terminate();
}

}  // namespace
}  // namespace qx::adapters
