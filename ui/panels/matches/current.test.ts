// How long a match stays current, as the reducer keeps it.
import { Text } from "@codemirror/state";
import { describe, expect, it } from "vitest";
import type { Action } from "../../model/actions";
import { createReducer } from "../../model/reducer";
import { defaultState, type SessionState } from "../../model/state";
import type { RunResult } from "../../run/protocol";

const reduce = createReducer({
  isPomskyFlavor: () => false,
  effectiveFlags: (_flavor, selected) => selected,
  parsesCleanly: () => true,
});

const answer = (id: number, count: number): RunResult => ({
  id,
  ok: true,
  matches: Array.from({ length: count }, (_, i) => ({ start: i, end: i + 1, groups: [] })),
  truncated: false,
  elapsed: 1,
});

/** A state showing run 1 with three matches, the second of them current. */
function withCurrent(): SessionState {
  return [
    { type: "runPlanned", id: 1, outcome: "run", marks: [] },
    { type: "runAnswered", result: answer(1, 3) },
    { type: "matchChosen", index: 1, wrapped: true },
  ].reduce<SessionState>((state, action) => reduce(state, action as Action), defaultState("javascript", { pattern: "a", text: "aaa" }));
}

describe("the current match", () => {
  it("is one of the shown run's matches, or nothing changes", () => {
    const state = withCurrent();
    expect(state.currentMatch).toEqual({ index: 1, wrapped: true });
    expect(reduce(state, { type: "matchChosen", index: 3, wrapped: false })).toBe(state);
    expect(reduce(state, { type: "matchChosen", index: -1, wrapped: false })).toBe(state);
  });

  it.each<[string, Action, boolean]>([
    ["an edit of the text ends it", { type: "documentChanged", field: "text", doc: Text.of(["aaab"]), origin: "typed" }, false],
    ["an edit of the pattern leaves it until the next run is shown", { type: "documentChanged", field: "pattern", doc: Text.of(["aa"]), origin: "typed" }, true],
    ["planning the next run leaves it", { type: "runPlanned", id: 2, outcome: "run", marks: [] }, true],
    ["an empty pattern ends it", { type: "runPlanned", id: 2, outcome: "empty", marks: [] }, false],
    ["a new answer ends it, even with the same matches", { type: "runAnswered", result: answer(1, 3) }, false],
    ["a late answer to an older run leaves it", { type: "runAnswered", result: answer(0, 3) }, true],
    ["a run stopped for its time ends it", { type: "runStopped", id: 1, message: "Stopped" }, false],
    ["choosing another view leaves it", { type: "matchViewSet", view: "lines" }, true],
  ])("%s", (_name, action, kept) => {
    const next = reduce(withCurrent(), action);
    expect(next.currentMatch !== null).toBe(kept);
  });
});
