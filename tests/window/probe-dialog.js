// Opens the file dialog and reports what it answered.
(async () => {
  const invoke = async (command, args) => {
    const response = await fetch("ipc://localhost/" + command, {
      method: "POST", body: JSON.stringify(args ?? {}), headers: { "Content-Type": "text/plain;charset=UTF-8" } });
    const text = await response.text();
    return `${response.status} ${text}`;
  };
  const answer = await invoke("dialog_open", { filter: { name: "Quilvex project", extensions: ["quilvex"] } });
  await invoke("emit", { name: "selftest", payload: "dialog: " + answer });
})();
