// Drives a project through the window as a user would: the steps come from
// the line QUILVEX_PROBE_STEPS put at the top of this script by the test.
(async () => {
  const steps = (globalThis.QUILVEX_PROBE_STEPS || "").split(" ").filter(Boolean);
  const { invoke, sleep, wait } = probe;
  const title = () => document.getElementById("doc-title");
  const titleText = () => (title().hidden ? "(none)" : title().textContent);
  const label = () => document.getElementById("text-file");
  const toast = () => document.querySelector(".toast")?.textContent ?? "";
  const key = (k, mods) => probe.key(window, k, mods);
  const pattern = () => document.querySelector("#pattern-editor .cm-content");
  const report = [];
  try {
    await wait("a title", () => title() && !title().hidden);
    report.push("title: " + titleText());
    for (const step of steps) {
      if (step === "type") {
        pattern().focus();
        await sleep(200);
        document.execCommand("insertText", false, "!");
        await wait("the edited mark", () => titleText().endsWith("· Edited"));
        report.push("typed: " + titleText() + " | " + document.title);
      } else if (step === "typeback") {
        document.execCommand("delete");
        await wait("the mark to go", () => !titleText().endsWith("· Edited"));
        report.push("typed back: " + titleText());
      } else if (step === "save" || step === "saveas") {
        const before = label().textContent;
        key(step === "save" ? "s" : "S", { ctrlKey: true, shiftKey: step === "saveas" });
        await wait("an answer to saving", () => toast().startsWith("Saved") || (label().classList.contains("error") && label().textContent !== before));
        report.push("saved: " + (toast().startsWith("Saved") ? toast() : label().textContent) + " | " + titleText());
      } else if (step === "read") {
        const path = (await invoke("take_open_requests")).at(-1);
        report.push("requests: " + (path ?? "none"));
      }
    }
  } catch (error) {
    report.push("failed: " + (error instanceof Error ? error.message : String(error)));
  }
  await invoke("emit", { name: "selftest", payload: report.join("\n") });
})();
