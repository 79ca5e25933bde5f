// What the window tests' probe scripts share; a test puts it before its probe.
const probe = {
  async invoke(command, args) {
    const response = await fetch("ipc://localhost/" + command, {
      method: "POST", body: JSON.stringify(args ?? {}), headers: { "Content-Type": "text/plain;charset=UTF-8" } });
    const text = await response.text();
    if (!response.ok) throw new Error(text);
    return text === "" ? null : JSON.parse(text);
  },
  sleep: (ms) => new Promise((r) => setTimeout(r, ms)),
  /** Polls every 250 ms, for at most 30 s. */
  async wait(what, condition) {
    for (let i = 0; i < 120; i++) {
      if (condition()) return;
      await probe.sleep(250);
    }
    throw new Error("waited in vain for " + what);
  },
  /** A key pressed where the page's own keys are heard. */
  key(target, key, mods = {}) {
    target.dispatchEvent(new KeyboardEvent("keydown", { key, code: mods.code ?? "Key" + key.toUpperCase(), bubbles: true, cancelable: true, ...mods }));
  },
};
