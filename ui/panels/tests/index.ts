// The Tests tab: strings that should and should not match, judged on every
// run, with the tab's count. The lists live in the state; which detail
// editors are open is this view's own, kept with each string through
// insertions and removals above it. Detail runs come from TestDetailRuns.
import type { GroupEntry } from "../../analysis/pattern";
import type { Tests } from "../../model/documents";
import type { ShownRun, TestRuns } from "../../model/state";
import type { TestOutcome } from "../../run/protocol";
import type { Panel } from "../panel";
import { setTabCount } from "../side";
import {
  counterText,
  type DetailField,
  insertString,
  type ListName,
  removeString,
  sameGroups,
  setDetailField,
  setString,
  summary,
  verdicts,
} from "./model";
import { type FocusTarget, TestsView } from "./view";

export { TestDetailRuns } from "./detail-runs";

interface TestsSlice {
  tests: Tests;
  shown: ShownRun;
  failed: boolean;
  testRuns: TestRuns;
  groups: readonly GroupEntry[];
}

/** The first matches of the strings, or null when the pattern can't run. */
function outcomesOf(slice: TestsSlice): readonly TestOutcome[] | null {
  if (slice.failed || slice.shown.kind !== "answer") return null;
  return slice.shown.result.tests ?? [];
}

function showCounter(text: string | null, mark: "pass" | "fail" | null): void {
  setTabCount("tests", text);
  const badge = document.getElementById("test-count");
  badge?.classList.toggle("pass", mark === "pass");
  badge?.classList.toggle("fail", mark === "fail");
}

export const testsPanel: Panel<TestsSlice> = {
  name: "tests",
  select: (state, { derive }) => ({
    tests: state.tests,
    shown: state.run.shown,
    failed: state.run.engineError !== null,
    testRuns: state.testRuns,
    groups: derive.summary(state).groups,
  }),
  mount(host, { dispatch }) {
    let slice: TestsSlice | null = null;
    // The tests this view last sent: anything else arriving is a set, which closes every editor.
    let own: Tests | null = null;
    // A key per should-match string, so that an open editor stays with its string.
    let keys: number[] = [];
    let nextKey = 1;
    const open = new Set<number>();
    let drawnGroups: readonly GroupEntry[] = [];

    const view = new TestsView(host, {
      edit: (list, index, text) => change(setString(current(), list, index, text), null),
      insertAfter: (list, index) => insert(list, index + 1),
      add: (list) => insert(list, current()[list].length),
      remove: (list, index) => {
        const tests = current();
        if (list === "match") {
          open.delete(keys[index]);
          keys = keys.filter((_, at) => at !== index);
        }
        const next = removeString(tests, list, index);
        const left = next[list].length;
        const focus: FocusTarget = left === 0 ? { part: "add", list } : { part: "string", list, index: Math.min(index, left - 1) };
        change(next, focus);
      },
      toggleDetail: (index) => {
        const key = keys[index];
        if (open.has(key)) open.delete(key);
        else open.add(key);
        draw({ part: "more", list: "match", index });
      },
      editDetail: (index: number, field: DetailField) => {
        const next = setDetailField(current(), index, field);
        view.setHasDetail(index, next.details?.[index] != null);
        change(next, null);
      },
    });

    const current = (): Tests => slice?.tests ?? { match: [], noMatch: [] };

    function insert(list: ListName, index: number): void {
      if (list === "match") keys.splice(index, 0, nextKey++);
      change(insertString(current(), list, index), { part: "string", list, index });
    }

    /** Sends edited lists; `focus` set means the rows change and are drawn anew. */
    function change(next: Tests, focus: FocusTarget | null): void {
      own = next;
      dispatch({ type: "testsChanged", tests: next });
      if (focus) draw(focus);
    }

    function draw(focus: FocusTarget | null = null): void {
      if (!slice) return;
      const scroll = host.scrollTop;
      drawnGroups = slice.groups;
      view.draw({ tests: slice.tests, open: keys.map((key) => open.has(key)), groups: slice.groups }, focus);
      host.scrollTop = scroll;
      judge();
    }

    function judge(): void {
      if (!slice) return;
      const outcomes = outcomesOf(slice);
      const shown = slice.shown;
      const runs = shown.kind === "answer" && slice.testRuns.for === shown.result ? slice.testRuns.runs : [];
      const all = verdicts(slice.tests, outcomes, runs);
      view.setVerdicts(all, slice.tests);
      const sum = summary(all, outcomes !== null);
      showCounter(counterText(sum), sum.mark);
    }

    return {
      update(next) {
        const previous = slice;
        slice = next;
        if (previous === null || (next.tests !== previous.tests && next.tests !== own)) {
          // Loaded from elsewhere: every editor closes.
          keys = next.tests.match.map(() => nextKey++);
          open.clear();
          own = null;
          draw();
          return;
        }
        if (open.size > 0 && !sameGroups(next.groups, drawnGroups)) {
          const focused = document.activeElement;
          draw();
          // The string being typed in keeps its focus; its field was drawn anew.
          if (focused instanceof HTMLInputElement && focused.classList.contains("test-string") && !focused.isConnected) {
            host.querySelector<HTMLInputElement>(`input[aria-label="${focused.getAttribute("aria-label")}"]`)?.focus();
          }
          return;
        }
        judge();
      },
      destroy() {
        showCounter(null, null);
        host.replaceChildren();
      },
    };
  },
};
