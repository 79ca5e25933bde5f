// The installed GNU Emacs's version, asked of the host once per session. A
// browser has no host that runs programs, and a failed question means no
// Emacs: both answer null.
import { invoke } from "../../shell/bridge";

let asked: Promise<string | null> | null = null;

export function installedEmacsVersion(inApp: boolean): Promise<string | null> {
  if (!inApp) return Promise.resolve(null);
  asked ??= invoke<unknown>("emacs_version").then(
    (answer) => (typeof answer === "string" && answer.trim() !== "" ? answer.trim() : null),
    () => null,
  );
  return asked;
}
