// The Code tab's highlighter: Shiki's TextMate grammars with its JavaScript
// regex engine (no WebAssembly to load). Everything of Shiki's comes in by
// dynamic import, so the page's main bundle carries none of it: the core and
// the two themes on the first call, each grammar the first time its language
// is asked for, and never again after that.
import type { HighlighterCore, LanguageRegistration, ThemeRegistration } from "shiki/core";

/** One run of text in one colour; `style` holds the CSS variables of both themes. */
export interface HighlightToken {
  text: string;
  style: Readonly<Record<string, string>>;
}

/** The code's lines, each a list of tokens; the lines' texts joined by "\n" give the code back exactly. */
export type HighlightedLines = readonly (readonly HighlightToken[])[];

type Grammar = LanguageRegistration[];
type GrammarLoader = () => Promise<{ default: Grammar }>;

// The generator's language ids and the grammar each one's code is read with.
// VBA, VB6 and VBScript have no grammar of their own: Visual Basic's reads them.
const GRAMMARS: Readonly<Record<string, GrammarLoader>> = {
  javascript: () => import("shiki/langs/javascript.mjs"),
  typescript: () => import("shiki/langs/typescript.mjs"),
  dart: () => import("shiki/langs/dart.mjs"),
  python: () => import("shiki/langs/python.mjs"),
  php: () => import("shiki/langs/php.mjs"),
  perl: () => import("shiki/langs/perl.mjs"),
  ruby: () => import("shiki/langs/ruby.mjs"),
  java: () => import("shiki/langs/java.mjs"),
  kotlin: () => import("shiki/langs/kotlin.mjs"),
  csharp: () => import("shiki/langs/csharp.mjs"),
  fsharp: () => import("shiki/langs/fsharp.mjs"),
  vb: () => import("shiki/langs/vb.mjs"),
  powershell: () => import("shiki/langs/powershell.mjs"),
  go: () => import("shiki/langs/go.mjs"),
  rust: () => import("shiki/langs/rust.mjs"),
  swift: () => import("shiki/langs/swift.mjs"),
  cpp: () => import("shiki/langs/cpp.mjs"),
  c: () => import("shiki/langs/c.mjs"),
  shell: () => import("shiki/langs/shellscript.mjs"),
  lua: () => import("shiki/langs/lua.mjs"),
  vim: () => import("shiki/langs/viml.mjs"),
  elisp: () => import("shiki/langs/emacs-lisp.mjs"),
  vba: () => import("shiki/langs/vb.mjs"),
  vbscript: () => import("shiki/langs/vb.mjs"),
};

/** What the highlighter needs from outside; tests put counting or failing loaders here. */
export interface HighlighterSources {
  grammars: Readonly<Record<string, GrammarLoader>>;
  /** Shiki's core with the light and dark themes and no grammar yet. */
  core: () => Promise<HighlighterCore>;
}

async function shikiCore(): Promise<HighlighterCore> {
  const [{ createHighlighterCore }, { createJavaScriptRegexEngine }, light, dark] = await Promise.all([
    import("shiki/core"),
    import("shiki/engine/javascript"),
    import("shiki/themes/github-light-default.mjs"),
    import("shiki/themes/github-dark-default.mjs"),
  ]);
  return createHighlighterCore({
    themes: [light.default as ThemeRegistration, dark.default as ThemeRegistration],
    langs: [],
    // A grammar rule the JavaScript engine cannot translate is skipped, not fatal.
    engine: createJavaScriptRegexEngine({ forgiving: true }),
  });
}

export const SHIKI_SOURCES: HighlighterSources = { grammars: GRAMMARS, core: shikiCore };

export class CodeHighlighter {
  private core: Promise<HighlighterCore> | null = null;
  /** Grammar name by language id, once loaded into the core. */
  private readonly loaded = new Map<string, Promise<string>>();

  constructor(private readonly sources: HighlighterSources = SHIKI_SOURCES) {}

  /** The code's tokens in `language`, or null when it has no grammar or highlighting failed. */
  async highlight(code: string, language: string): Promise<HighlightedLines | null> {
    if (!Object.hasOwn(this.sources.grammars, language)) return null;
    try {
      const core = await this.getCore();
      const grammar = await this.grammar(core, language);
      const { tokens } = core.codeToTokens(code, {
        lang: grammar,
        themes: { light: "github-light-default", dark: "github-dark-default" },
        defaultColor: false,
        // A grammar's rules are compiled the first time a line meets them, which on a
        // busy machine can take longer than Shiki's half second, and a line cut short
        // loses its colours; the limit stays only to stop a grammar that never ends.
        tokenizeTimeLimit: 5_000,
      });
      const lines = tokens.map((line) => line.map((token) => ({ text: token.content, style: token.htmlStyle ?? {} })));
      // The highlighted form stands in for the plain text, so it must be the very same text.
      if (lines.map((line) => line.map((token) => token.text).join("")).join("\n") !== code) return null;
      return lines;
    } catch {
      return null;
    }
  }

  private getCore(): Promise<HighlighterCore> {
    this.core ??= this.sources.core().catch((error: unknown) => {
      this.core = null;
      throw error;
    });
    return this.core;
  }

  private grammar(core: HighlighterCore, language: string): Promise<string> {
    let pending = this.loaded.get(language);
    if (!pending) {
      pending = this.sources.grammars[language]().then(async (module) => {
        await core.loadLanguage(module.default);
        // The module's last registration is the grammar itself; those before it are the ones it embeds.
        return module.default[module.default.length - 1].name;
      });
      // A load that failed may work next time (the chunk's request was cut, say).
      pending.catch(() => this.loaded.delete(language));
      this.loaded.set(language, pending);
    }
    return pending;
  }
}
