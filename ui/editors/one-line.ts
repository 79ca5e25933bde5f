// The pattern and the replacement are one-line fields. A pasted line break in
// the pattern becomes its escape, so the pattern still means what was pasted;
// in the replacement it is refused, because there an escape means something
// only with the escapes switch on.

/**
 * True when the pattern reads white space as layout: the x flag is on, or the
 * pattern opens with an inline group that turns x on, such as "(?x)" or "(?^xi-s)".
 */
export function isExtendedMode(pattern: string, effectiveFlags: string): boolean {
  return effectiveFlags.includes("x") || /^\s*\(\?[\^a-zA-Z]*x[\^a-zA-Z]*(?:-[a-zA-Z]*)?\)/.test(pattern);
}

/** True when `text` ends inside a \Q…\E quote. */
function endsInQuote(text: string): boolean {
  let quoted = false;
  for (let i = 0; i < text.length; i++) {
    if (text[i] !== "\\") continue;
    const next = text[i + 1];
    if (quoted) {
      if (next === "E") quoted = false;
      if (next === "E") i++;
    } else {
      if (next === "Q") quoted = true;
      i++;
    }
  }
  return quoted;
}

/**
 * Joins pasted text onto one line: CR LF, CR and LF become \r\n, \r and \n (a
 * backslash just before a line break is dropped, as a line continuation).
 * `before` is the pattern up to the insertion point; with `quotes` (flavors
 * that have \Q…\E) a line break inside a quote closes it around its escape.
 */
export function joinPastedLines(before: string, pasted: string, quotes: boolean): string {
  let out = "";
  let i = 0;
  while (i < pasted.length) {
    const c = pasted[i];
    if (c !== "\r" && c !== "\n") {
      out += c;
      i++;
      continue;
    }
    let escape = c === "\r" ? "\\r" : "\\n";
    let length = 1;
    if (c === "\r" && pasted[i + 1] === "\n") {
      escape = "\\r\\n";
      length = 2;
    }
    if (out.endsWith("\\") && !out.endsWith("\\\\")) out = out.slice(0, -1);
    if (quotes && endsInQuote(before + out)) escape = `\\E${escape}\\Q`;
    out += escape;
    i += length;
  }
  return out;
}

export function hasLineBreak(text: string): boolean {
  return /[\r\n]/.test(text);
}
