// Asks the engine scheme for a few paths and reports the status, type and length of each.
// The page's fetches are cross-origin, so each answer that arrives carried the CORS header.
(async () => {
  const lines = [];
  for (const path of ["pyodide/probe.wasm", "pyodide/../../outside.txt", "pyodide//probe.wasm", "", "java", "java/a.b/LICENSE"]) {
    try {
      const response = await fetch("engine://localhost/" + path);
      const body = await response.text();
      lines.push(`${path || "(empty)"}: ${response.status} ${response.headers.get("Content-Type") ?? "-"} ${body.length}`);
    } catch (error) {
      lines.push(`${path || "(empty)"}: failed ${error}`);
    }
  }
  await fetch("ipc://localhost/emit", {
    method: "POST",
    headers: { "Content-Type": "text/plain;charset=UTF-8" },
    body: JSON.stringify({ name: "selftest", payload: lines.join("\n") }),
  });
})();
