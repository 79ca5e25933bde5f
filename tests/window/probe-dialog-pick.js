// Opens the file dialog, then reads the picked file: a pick lets the page use it.
(async () => {
  const invoke = async (command, args) => {
    const response = await fetch("ipc://localhost/" + command, {
      method: "POST", body: JSON.stringify(args ?? {}), headers: { "Content-Type": "text/plain;charset=UTF-8" } });
    const text = await response.text();
    if (!response.ok) throw new Error(text);
    return JSON.parse(text);
  };
  let report;
  try {
    const path = await invoke("dialog_open", {});
    const text = await invoke("fs_read_text_file", { path });
    report = `picked: ${path}\ncontents: ${text}`;
  } catch (error) {
    report = `failed: ${error.message}`;
  }
  await invoke("emit", { name: "selftest", payload: report });
})();
