// Shortcuts are written in the Mac notation in the page's texts and shown on
// Linux in its own.
const REWRITES: readonly [string, string][] = [
  ["⇧⌘", "Ctrl+Shift+"],
  ["⌥⌘", "Ctrl+Alt+"],
  ["⌘", "Ctrl+"],
  ["⌥", "Alt+"],
  ["⇧", "Shift+"],
  ["⌃", "Ctrl+"],
];

/** A text with its Mac shortcut glyphs rewritten for Linux, in a fixed order. */
export function forLinux(text: string): string {
  return REWRITES.reduce((out, [mac, linux]) => out.split(mac).join(linux), text);
}
