// Generated JavaScript patterns for the differential tests: a small seeded
// generator over the constructs where readers and engines differ, so the
// corpus is the same on every run. Test-only.

// A small seeded generator, so the corpus is the same on every run.
export function mulberry32(seed: number): () => number {
  let a = seed;
  return () => {
    a = (a + 0x6d2b79f5) | 0;
    let t = Math.imul(a ^ (a >>> 15), 1 | a);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const ATOMS = [
  "a", "b", "é", "😀", ".", "^", "$", "\\d", "\\W", "\\s", "\\b", "\\B", "\\1", "\\2", "\\k<n>",
  "\\p{L}", "\\P{Lu}", "\\p{Script=Greek}", "\\p", "\\p{", "\\x41", "\\x4", "\\u0041", "\\u{41}",
  "\\u{110000}", "\\cA", "\\c1", "\\0", "\\01", "\\-", "\\/", "\\]", "\\{", "\\q", "\\a", "\\h",
  "{", "}", "]", "{2}", "{,2}", ")", "*", "+", "?", "|", "\\",
];
const CLASS_ITEMS = [
  "a", "z", "-", "\\d", "\\b", "\\B", "^", "]", "[", "&&", "--", "\\p{L}", "[a]", "\\q", "\\-",
  "a-z", "z-a", "\\d-z", "\\cA", "\\c1", "\\k", "\\1", "(", "{", "|",
];
const OPENINGS = [
  "(", "(?:", "(?=", "(?!", "(?<=", "(?<!", "(?<n>", "(?<m>", "(?i:", "(?-i:", "(?i-m:", "(?x:",
  "(?i)", "(?|", "(?<1>", "(?ii:", "(?-:",
];
const QUANTIFIERS = ["*", "+", "?", "{2}", "{2,}", "{2,3}", "{,3}", "{3,2}", "*?", "++", "{2}?", "??"];
export const FLAGS = ["", "u", "v", "i"];

export function generate(random: () => number, depth: number): string {
  const pick = <T>(list: readonly T[]) => list[Math.floor(random() * list.length)];
  let out = "";
  const terms = 1 + Math.floor(random() * 4);
  for (let i = 0; i < terms; i++) {
    const r = random();
    if (r < 0.5) {
      out += pick(ATOMS);
    } else if (r < 0.7) {
      out += "[" + (random() < 0.3 ? "^" : "");
      const items = Math.floor(random() * 4);
      for (let k = 0; k < items; k++) out += pick(CLASS_ITEMS);
      if (random() < 0.95) out += "]";
    } else if (depth < 3) {
      out += pick(OPENINGS) + generate(random, depth + 1);
      if (random() < 0.3) out += "|" + generate(random, depth + 1);
      if (random() < 0.95) out += ")";
    }
    if (random() < 0.3) out += pick(QUANTIFIERS);
  }
  return out;
}

