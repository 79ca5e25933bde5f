// Runs PCRE2, waits while the test kills the workers, then edits the pattern
// once and reports what the page says and how long it took.
(async () => {
  const { invoke, sleep, wait } = probe;
  const status = () => document.getElementById("status").textContent;
  const error = () => document.getElementById("error");
  const report = [];
  try {
    const menu = document.getElementById("flavor");
    menu.value = "pcre2";
    menu.dispatchEvent(new Event("change", { bubbles: true }));
    await wait("PCRE2's answer", () => /^2 matches · .* ms$/.test(status()));
    report.push("before: " + status().replace(/ · .*/, ""));
    // The test kills every worker now.
    await sleep(6000);
    const pattern = document.querySelector("#pattern-editor .cm-content");
    pattern.focus();
    await sleep(200);
    document.execCommand("selectAll");
    await sleep(200);
    const started = performance.now();
    document.execCommand("insertText", false, "fooo");
    await wait("an answer after the crash", () => /^1 match · /.test(status()) || !error().hidden);
    report.push("after: " + (error().hidden ? status().replace(/ · .*/, "") : "error " + error().textContent) + " for " + pattern.textContent);
    report.push("fast: " + (performance.now() - started < 1500));
  } catch (e) {
    report.push("failed: " + (e instanceof Error ? e.message : String(e)));
  }
  await invoke("emit", { name: "selftest", payload: report.join("\n") });
})();
