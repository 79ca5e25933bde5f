// The keyboard map and the settings in the window: the first start changes
// things with the keys, a second start reports what it found.
(async () => {
  const phase = globalThis.QUILVEX_PROBE_PHASE;
  const { invoke, sleep, wait } = probe;
  const key = (k, mods) => probe.key(document.body, k, mods);
  const patternText = () => document.querySelector("#pattern-editor .cm-content").textContent;
  const report = [];
  try {
    await wait("the first run", () => document.getElementById("status").textContent.includes("ms"));
    if (phase === "change") {
      document.body.focus();
      key(",", { ctrlKey: true, code: "Comma" });
      await wait("the settings", () => document.getElementById("setting-text-size") !== null && document.getElementById("settings-dialog").open);
      const size = document.getElementById("setting-text-size");
      size.value = "large";
      size.dispatchEvent(new Event("change", { bubbles: true }));
      document.querySelector("#settings-dialog button[aria-label='Close settings']").click();
      await wait("the settings to close", () => !document.getElementById("settings-dialog").open);
      report.push("settings: closed");
      document.getElementById("tab-code").click();
      key("\\", { ctrlKey: true, code: "Backslash" });
      await wait("the side panel to fold", () => document.getElementById("workspace").classList.contains("side-folded"));
      report.push("folded: " + document.getElementById("side-toggle").getAttribute("title"));
      key("n", { ctrlKey: true });
      await wait("New", () => (document.querySelector(".toast")?.textContent ?? "").includes("Started over."));
      report.push("new: [" + patternText().replace("regular expression", "") + "]");
      document.activeElement.blur();
      key("z", { ctrlKey: true });
      await wait("the undo", () => patternText() === "fo{2,}");
      report.push("undone: " + patternText());
      key("o", { ctrlKey: true });
      report.push("open: asked");
      await sleep(3000);
    } else {
      report.push("scale: " + getComputedStyle(document.documentElement).getPropertyValue("--editor-scale").trim());
      report.push("tab: " + document.querySelector("#side-tabs [aria-selected='true']").id);
      report.push("folded: " + document.getElementById("workspace").classList.contains("side-folded"));
    }
  } catch (error) {
    report.push("failed: " + (error instanceof Error ? error.message : String(error)));
  }
  await invoke("emit", { name: "selftest", payload: report.join("\n") });
})();
