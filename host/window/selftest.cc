/*
 * Drives the self-test: a detached thread waits 3 seconds, then hands a page script to the
 * caller's callback on the main thread, and ends the process with status 1 if it is still running
 * 90 seconds after that. The built-in script picks each flavor in the page's menu and records the
 * status or error line it settles on. It then asks the installed emacs through the ipc command
 * bridge and emits all the lines as the selftest event.
 */
#include "host/window/selftest.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include <glib.h>

#include "host/bridge/main_thread.h"

namespace quilvex::host {

// The script waits up to 30 s (120 × 250 ms) for the menu to fill. For each flavor it waits up to
// 30 s for a visible error, or for a status that mentions a match and no longer says Loading. A
// flavor that never settles records whatever error or status shows at the end. invoke throws the
// response body on a non-OK status and returns null for an empty body.
const char kSelfTestScript[] = R"JS((async () => {
  const flavors = ["python", "dotnet", "java", "pcre2", "go", "re2", "icu", "rust", "posix-ere",
    "cpp-ecmascript", "lua", "vim", "ruby", "perl", "emacs", "swift", "vbscript", "javascript"];
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const invoke = async (command, args) => {
    const response = await fetch("ipc://localhost/" + command, {
      method: "POST", body: JSON.stringify(args ?? {}), headers: { "Content-Type": "text/plain;charset=UTF-8" } });
    const text = await response.text();
    if (!response.ok) throw new Error(text);
    return text === "" ? null : JSON.parse(text);
  };
  const records = [];
  const menu = () => document.getElementById("flavor");
  for (let i = 0; i < 120 && !(menu() && menu().options.length > 0); i++) await sleep(250);
  const status = document.getElementById("status");
  const error = document.getElementById("error");
  for (const id of flavors) {
    menu().value = id;
    menu().dispatchEvent(new Event("change"));
    let line = null;
    for (let waited = 0; waited < 30000 && line === null; waited += 250) {
      await sleep(250);
      if (error && !error.hidden) line = error.textContent;
      else if (status.textContent.includes("match") && !status.textContent.includes("Loading")) line = status.textContent;
    }
    records.push(id + ": " + (line ?? (error && !error.hidden ? error.textContent : status.textContent)));
  }
  try {
    const version = await invoke("emacs_version");
    if (version) {
      const results = await invoke("run_emacs", { cases: [{ pattern: "\\(o\\)+", flags: "g", text: "foo boo", replacement: "[\\1]" }] });
      records.push("installed emacs " + version + ": " + JSON.stringify(results[0]));
    } else {
      records.push("installed emacs: none");
    }
  } catch (e) {
    records.push("installed emacs: " + (e instanceof Error ? e.message : String(e)));
  }
  await invoke("emit", { name: "selftest", payload: records.join("\n") });
})();)JS";

void StartSelfTest(std::function<void(std::string script)> run_in_page) {
  std::string script = kSelfTestScript;
  // The environment path replaces the built-in script; if that file can't be read, the built-in
  // script runs instead.
  if (const char* path = g_getenv("QUILVEX_SELFTEST_SCRIPT")) {
    gchar* contents = nullptr;
    if (g_file_get_contents(path, &contents, nullptr, nullptr)) {
      script = contents;
      g_free(contents);
    }
  }
  // The lambda captures its own copies because the thread outlives this call, and detach means
  // nothing ever joins it.
  std::thread([run_in_page = std::move(run_in_page), script = std::move(script)] {
    std::this_thread::sleep_for(std::chrono::seconds(3));
    // The page is touched only on the main thread, so the script is handed over through
    // RunOnMainThread rather than run from this thread.
    RunOnMainThread([run_in_page, script] { run_in_page(script); });
    std::this_thread::sleep_for(std::chrono::seconds(90));
    std::printf("SELFTEST timed out\n");
    std::fflush(stdout);
    // _exit skips atexit handlers and static destructors, so a stuck main thread can't hold up the
    // exit; the fflush above is what gets the line out first.
    _exit(1);
  }).detach();
}

}  // namespace quilvex::host
