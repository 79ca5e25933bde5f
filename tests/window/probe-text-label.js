// Waits for the text label to name a file (at most 20 s), then reports it and
// the first line of the test text.
(async () => {
  const label = document.getElementById("text-file");
  for (let i = 0; i < 80 && (!label || label.hidden); i++) await new Promise((r) => setTimeout(r, 250));
  const first = document.querySelector("#text-editor .cm-line")?.textContent ?? "";
  await fetch("ipc://localhost/emit", {
    method: "POST",
    headers: { "Content-Type": "text/plain;charset=UTF-8" },
    body: JSON.stringify({ name: "selftest", payload: `label: ${label && !label.hidden ? label.textContent : ""}\nfirst line: ${first}` }),
  });
})();
