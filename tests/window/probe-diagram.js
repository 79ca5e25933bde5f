// Draws a railroad diagram in the window's Explain tab, opens it larger and
// saves it as SVG and then as PNG; the test answers the Save dialogs.
(async () => {
  const { invoke, sleep, wait } = probe;
  const toast = () => document.querySelector(".toast")?.textContent ?? "";
  const report = [];
  try {
    const pattern = () => document.querySelector("#pattern-editor .cm-content");
    await wait("the pattern editor", () => pattern());
    pattern().focus();
    await sleep(200);
    document.execCommand("selectAll");
    document.execCommand("insertText", false, "x(ab|c)+\\d");
    document.getElementById("explain-as-diagram").click();
    await wait("the diagram", () => document.querySelector("#explain-diagram svg.rr .rr-part"));
    report.push("boxes: " + document.querySelectorAll("#explain-diagram svg.rr .rr-part").length);
    document.getElementById("diagram-open").click();
    await wait("the larger diagram", () => document.querySelector("#diagram-large svg.rr"));
    for (const [button, kind] of [["diagram-save", "svg"], ["diagram-save-png", "png"]]) {
      const before = toast();
      document.getElementById(button).click();
      await wait("an answer to saving the " + kind, () => toast() !== before && toast() !== "");
      report.push(kind + ": " + toast());
      await sleep(300);
    }
  } catch (error) {
    report.push("failed: " + (error instanceof Error ? error.message : String(error)));
  }
  await invoke("emit", { name: "selftest", payload: report.join("\n") });
})();
