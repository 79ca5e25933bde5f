// The convert bar's work: after a flavor switch it converts the pattern from
// the flavor it is written in, shows or applies the conversion as the
// `flavorSwitch` setting says, then proves it — both engines run on the test
// text and test strings, and, when the core noted differences, on texts made
// to tell the two flavors apart — in side runners of its own, off the main run.
import { type ConversionNote, convertPattern, type PastedPattern, witnessProbes } from "../analysis/convert";
import type { Catalogue } from "../catalogue";
import type { Core } from "../core/core";
import type { Editors } from "../editors/editors";
import type { Action } from "../model/actions";
import type { ConvertBar, ConvertCheck, SessionState } from "../model/state";
import type { Store } from "../model/store";
import {
  compareRuns,
  convertedBar,
  findExample,
  offerAfterSwitch,
  type OfferEnv,
  pastedBar,
  switchAction,
} from "../panels/convert-bar/model";
import { SideRunner, type SideRunResult } from "../run/side-runner";
import type { Timers } from "../run/timers";
import type { WorkerClient, WorkerClientEvents } from "../run/worker-client";

export interface ConvertDeps {
  store: Store<SessionState, Action>;
  core: Core;
  catalogue: Catalogue;
  editors: Editors;
  makeClient(events: WorkerClientEvents): WorkerClient;
  timers?: Timers;
}

// Long enough for an engine to load in a fresh worker.
const CHECK_LIMIT_MS = 15_000;

export class ConvertBarController {
  private seq = 0;
  private runners: { here: SideRunner; there: SideRunner } | null = null;

  constructor(private readonly deps: ConvertDeps) {}

  private get state(): SessionState {
    return this.deps.store.state;
  }

  private get env(): OfferEnv {
    const { catalogue, core } = this.deps;
    return {
      label: (id) => catalogue.get(id).label,
      runFlavor: (id) => catalogue.runFlavor(id),
      isPomsky: (id) => catalogue.isPomskyFlavor(id),
      convert: (input, from, to) => convertPattern(core, input, from, to),
    };
  }

  /** After the flavor changed: offer, apply or say nothing, as the setting says. */
  afterFlavorSwitch(): void {
    this.abandon();
    const state = this.state;
    const action = switchAction(state.settings.flavorSwitch);
    if (action === "none") return;
    const { catalogue } = this.deps;
    const from = state.patternFlavor;
    const pomsky = state.pomsky;
    const pattern = state.docs.pattern.toString();
    const fromPomsky = catalogue.isPomskyFlavor(from);
    const bar = offerAfterSwitch(
      {
        from,
        to: state.flavor,
        pattern,
        flags: catalogue.effectiveFlags(from, state.selected),
        ...(state.replace ? { replacement: state.docs.replacement.toString() } : {}),
        replacementEscapes: state.replacementEscapes,
        pomskyRegex:
          fromPomsky && pomsky && pomsky.source === pattern && pomsky.target === catalogue.runFlavor(from) ? pomsky.regex : null,
      },
      this.env,
      ++this.seq,
    );
    if (!bar) return;
    if (action === "convert" && bar.offer) {
      this.applyConversion(bar);
      this.show(convertedBar(bar, catalogue.get(state.flavor).label));
    } else {
      this.show(bar);
    }
  }

  /** A title and notes about the workspace just put in (a link or project from another engine, a converted preset). */
  showNotice(title: string, notes: readonly ConversionNote[]): void {
    this.abandon();
    this.deps.store.dispatch({
      type: "convertBarShown",
      bar: { seq: ++this.seq, title, conversion: null, offer: false, notes, example: { kind: "none" }, check: { kind: "none" } },
    });
  }

  /** Offers the patterns found in code just pasted as the whole pattern. */
  showPasted(patterns: readonly PastedPattern[]): void {
    const state = this.state;
    const { catalogue } = this.deps;
    const bar = pastedBar(
      patterns,
      {
        label: (id) => catalogue.get(id).label,
        flavor: state.flavor,
        flags: catalogue.effectiveFlags(state.flavor, state.selected),
        flagsOf: (flavor, selected) => catalogue.effectiveFlags(flavor, selected),
      },
      this.seq + 1,
    );
    if (!bar) return;
    this.abandon();
    this.deps.store.dispatch({ type: "convertBarShown", bar });
  }

  /** Uses one of the pasted patterns: its flavor, the pattern as one undoable edit, its flags. */
  usePasted(index: number): void {
    const choice = this.state.convertBar?.pasted?.[index];
    if (!choice) return;
    const { editors, store } = this.deps;
    if (choice.flavor !== this.state.flavor) store.dispatch({ type: "flavorChosen", flavor: choice.flavor });
    const pattern = editors.pattern;
    pattern.dispatch({
      changes: { from: 0, to: pattern.state.doc.length, insert: choice.pattern },
      selection: { anchor: choice.pattern.length },
      userEvent: "input.replace",
    });
    store.dispatch({ type: "conversionApplied", flags: choice.flags });
    store.dispatch({ type: "convertBarHidden" });
    pattern.focus();
  }

  /** "Convert" (or "Use it" for one pasted pattern): the converted pattern goes in as one undoable edit. */
  apply(): void {
    const bar = this.state.convertBar;
    if (bar?.pasted?.length === 1) {
      this.usePasted(0);
      return;
    }
    if (!bar?.offer || !bar.conversion) return;
    this.applyConversion(bar);
    this.deps.store.dispatch({ type: "convertBarHidden" });
    this.deps.editors.pattern.focus();
  }

  /** "Keep as is" / "OK". */
  hide(): void {
    this.abandon();
    this.deps.store.dispatch({ type: "convertBarHidden" });
  }

  /** "Add to the text": the example on a line of its own at the end of the test text. */
  addExample(): void {
    const bar = this.state.convertBar;
    if (bar?.example.kind !== "found" || bar.example.added) return;
    const view = this.deps.editors.text;
    const end = view.state.doc.length;
    view.dispatch({ changes: { from: end, insert: (end > 0 ? "\n" : "") + bar.example.text }, userEvent: "input" });
    this.deps.store.dispatch({ type: "convertExampleFound", seq: bar.seq, example: { ...bar.example, added: true } });
  }

  destroy(): void {
    this.abandon();
    this.runners?.here.destroy();
    this.runners?.there.destroy();
    this.runners = null;
  }

  private applyConversion(bar: ConvertBar): void {
    const conversion = bar.conversion;
    if (!conversion) return;
    const { result, withReplacement } = conversion;
    const { editors, store } = this.deps;
    const pattern = editors.pattern;
    pattern.dispatch({
      changes: { from: 0, to: pattern.state.doc.length, insert: result.pattern },
      selection: { anchor: result.pattern.length },
      userEvent: "input.replace",
    });
    if (withReplacement && result.replacement !== undefined) {
      const replacement = editors.replacement;
      replacement.dispatch({
        changes: { from: 0, to: replacement.state.doc.length, insert: result.replacement },
        userEvent: "input.replace",
      });
    }
    store.dispatch({
      type: "conversionApplied",
      flags: result.flags,
      ...(withReplacement && result.replacementEscapes !== undefined ? { replacementEscapes: result.replacementEscapes } : {}),
    });
  }

  private show(bar: ConvertBar): void {
    this.deps.store.dispatch({ type: "convertBarShown", bar });
    if (bar.conversion) void this.prove(bar);
  }

  private abandon(): void {
    this.seq++;
    this.runners?.here.stop();
    this.runners?.there.stop();
  }

  private sideRunners(): { here: SideRunner; there: SideRunner } {
    this.runners ??= {
      here: new SideRunner(this.deps.makeClient, CHECK_LIMIT_MS, this.deps.timers),
      there: new SideRunner(this.deps.makeClient, CHECK_LIMIT_MS, this.deps.timers),
    };
    return this.runners;
  }

  /** Runs both patterns on the test text and strings, then looks for an example if there are notes. */
  private async prove(bar: ConvertBar): Promise<void> {
    const conversion = bar.conversion!;
    const { catalogue, store } = this.deps;
    const seq = bar.seq;
    const current = () => this.seq === seq && store.state.convertBar?.seq === seq;
    const labels = { source: catalogue.get(conversion.from).label, target: catalogue.get(conversion.to).label };
    const { here, there } = this.sideRunners();
    const source = { flavor: conversion.fromRun, source: conversion.source.pattern, flags: conversion.source.flags };
    const target = { flavor: conversion.toRun, source: conversion.result.pattern, flags: conversion.result.flags };
    const state = store.state;
    const text = state.docs.text.toString();
    const testStrings = [...state.tests.match, ...state.tests.noMatch];

    const [a, b] = await Promise.all([
      here.run(source, text, { tests: testStrings }),
      there.run(target, text, { tests: testStrings }),
    ]);
    if (!current()) return;
    const check = checkOf(labels, text, testStrings, a, b);
    store.dispatch({ type: "convertChecked", seq, check });

    if (bar.example.kind !== "looking") return;
    const probes = witnessProbes(this.deps.core, conversion.fromRun, conversion.source.pattern, conversion.source.flags, text);
    const [c, d] = await Promise.all([here.run(source, "", { tests: probes }), there.run(target, "", { tests: probes })]);
    if (!current()) return;
    const example =
      c !== "timeout" && d !== "timeout" && c.ok && d.ok ? findExample(probes, c.tests ?? [], d.tests ?? []) : null;
    store.dispatch({ type: "convertExampleFound", seq, example: example ?? { kind: "notFound" } });
  }
}

function checkOf(
  labels: { source: string; target: string },
  text: string,
  testStrings: readonly string[],
  a: SideRunResult,
  b: SideRunResult,
): ConvertCheck {
  if (a === "timeout" || b === "timeout") {
    return { kind: "unavailable", message: `Not checked: ${a === "timeout" ? labels.source : labels.target} took too long.` };
  }
  // An engine not built yet answers every run with the same refusal; it says so itself.
  const unbuilt = (error: string) => error.endsWith("engine isn’t available yet.");
  if (!a.ok) return { kind: "unavailable", message: unbuilt(a.error) ? `Not checked: ${a.error}` : `Not checked: ${labels.source} says: ${a.error}` };
  if (!b.ok && unbuilt(b.error)) return { kind: "unavailable", message: `Not checked: ${b.error}` };
  if (!b.ok) return { kind: "differs", message: `${labels.target} refuses the converted pattern: ${b.error}` };
  return compareRuns(labels, text, testStrings, { matches: a.matches, tests: a.tests ?? [] }, { matches: b.matches, tests: b.tests ?? [] });
}
