import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { testCore } from "../../core/test-core";
import { CodeHighlighter, type HighlightedLines, type HighlighterSources, SHIKI_SOURCES } from "./highlight";

const PYTHON = "import re\n\npattern = re.compile(r'(?P<y>\\d{4}).')\n# the year\nprint(pattern.search(text))";

const joined = (lines: HighlightedLines) => lines.map((line) => line.map((token) => token.text).join("")).join("\n");

/** Shiki's own sources, with every grammar and core load counted. */
function counted(overrides: Partial<Record<string, HighlighterSources["grammars"][string]>> = {}) {
  const loads: string[] = [];
  const grammars = Object.fromEntries(
    Object.entries({ ...SHIKI_SOURCES.grammars, ...overrides }).map(([id, load]) => [
      id,
      () => {
        loads.push(id);
        return load!();
      },
    ]),
  );
  const core = () => {
    loads.push("core");
    return SHIKI_SOURCES.core();
  };
  return { loads, highlighter: new CodeHighlighter({ grammars, core }) };
}

describe("CodeHighlighter", () => {
  it("loads a language's grammar once, however often and however concurrently it is asked", async () => {
    const { loads, highlighter } = counted();
    const [first, second] = await Promise.all([highlighter.highlight(PYTHON, "python"), highlighter.highlight("x = 1", "python")]);
    const third = await highlighter.highlight(PYTHON, "python");
    expect(loads).toEqual(["core", "python"]);
    expect(first && joined(first)).toBe(PYTHON);
    expect(second && joined(second)).toBe("x = 1");
    expect(third).toEqual(first);
    // Both themes' colours ride on every token; a keyword and a comment get colours of their own.
    const tokens = first!.flat();
    expect(tokens.every((token) => "--shiki-light" in token.style && "--shiki-dark" in token.style)).toBe(true);
    const colour = (text: string) => tokens.find((token) => token.text.trim() === text)?.style["--shiki-light"];
    expect(colour("import")).toBeDefined();
    expect(colour("import")).not.toBe(colour("# the year"));
  });

  it("reads VBA and VBScript with Visual Basic's grammar and the shell, Vim script and Emacs Lisp with theirs", async () => {
    const cases = [
      { language: "vba", code: "Dim re As Object\nSet re = CreateObject(\"VBScript.RegExp\")" },
      { language: "vbscript", code: "Dim re\nSet re = New RegExp" },
      { language: "shell", code: "grep -E 'a+' file.txt | sed -E 's/a/b/g'" },
      { language: "vim", code: "let l:m = matchstr(text, '\\v(a+)')\necho l:m" },
      { language: "elisp", code: "(when (string-match \"a+\" text)\n  (message \"%s\" (match-string 0 text)))" },
    ];
    const highlighter = new CodeHighlighter();
    for (const { language, code } of cases) {
      const lines = await highlighter.highlight(code, language);
      expect(lines && joined(lines), language).toBe(code);
      const colours = new Set(lines!.flat().map((token) => token.style["--shiki-light"]));
      expect(colours.size, language).toBeGreaterThan(1);
    }
    // Emacs Lisp's grammar is large: compiling it takes seconds on a busy machine.
  }, 60_000);

  it("leaves the plain text (null) for a language without a grammar, loading nothing", async () => {
    const { loads, highlighter } = counted();
    for (const language of ["cobol", "", "toString", "__proto__"]) expect(await highlighter.highlight("x", language), language).toBeNull();
    expect(loads).toEqual([]);
  });

  it("leaves the plain text when a grammar fails to load, and tries again next time", async () => {
    let fail = true;
    const { loads, highlighter } = counted({
      python: () => (fail ? Promise.reject(new Error("chunk request cut")) : SHIKI_SOURCES.grammars.python()),
    });
    expect(await highlighter.highlight(PYTHON, "python")).toBeNull();
    fail = false;
    const lines = await highlighter.highlight(PYTHON, "python");
    expect(lines && joined(lines)).toBe(PYTHON);
    expect(loads).toEqual(["core", "python", "python"]);
  });

  it("leaves the plain text when the core fails to start", async () => {
    const highlighter = new CodeHighlighter({ grammars: SHIKI_SOURCES.grammars, core: () => Promise.reject(new Error("no engine")) });
    expect(await highlighter.highlight(PYTHON, "python")).toBeNull();
  });
});

// The view's background in each theme, as the page's style sheet sets it.
function viewBackgrounds(): { light: string; dark: string } {
  const sheet = readFileSync(new URL("../../../assets/style.css", import.meta.url), "utf8");
  const light = /--view-bg:\s*(#[0-9a-f]{6})/i.exec(sheet)?.[1];
  const dark = /\[data-theme="dark"\][^}]*--view-bg:\s*(#[0-9a-f]{6})/i.exec(sheet)?.[1];
  if (!light || !dark) throw new Error("no --view-bg in assets/style.css");
  return { light, dark };
}

function contrast(foreground: string, background: string): number {
  const luminance = (hex: string) => {
    const [r, g, b] = [1, 3, 5].map((i) => {
      const v = Number.parseInt(hex.slice(i, i + 2), 16) / 255;
      return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const [high, low] = [luminance(foreground), luminance(background)].sort((a, b) => b - a);
  return (high + 0.05) / (low + 0.05);
}

describe("the generator's code in every language", () => {
  it("comes back as the same text, in more than one colour, each readable (4.5:1) on the view in its theme", async () => {
    const core = await testCore();
    const base = { flavor: "pcre2", pattern: "(?<year>\\d{4})-(\\d\\d)", flags: "g", replacement: "$2/$1", shouldMatch: ["1984-05"], shouldNotMatch: ["84"] };
    const { languages } = core.value("generateCode", base);
    expect(languages.length).toBe(24);
    const backgrounds = viewBackgrounds();
    const highlighter = new CodeHighlighter();
    for (const { id } of languages) {
      for (const operation of ["find", "replace", "tests"]) {
        const { code } = core.value("generateCode", { ...base, flavor: "pcre2", language: id, operation });
        if (code === undefined) throw new Error(`no ${operation} code for ${id}`);
        const lines = await highlighter.highlight(code, id);
        const where = `${id} ${operation}`;
        expect(lines && joined(lines), where).toBe(code);
        const tokens = lines!.flat().filter((token) => token.text.trim() !== "");
        expect(new Set(tokens.map((token) => token.style["--shiki-light"])).size, where).toBeGreaterThan(1);
        for (const token of tokens) {
          for (const theme of ["light", "dark"] as const) {
            const colour = token.style[`--shiki-${theme}`];
            expect(contrast(colour, backgrounds[theme]), `${where} ${theme} ${JSON.stringify(token.text)} ${colour}`).toBeGreaterThanOrEqual(4.5);
          }
        }
      }
    }
  }, 120_000);
});
