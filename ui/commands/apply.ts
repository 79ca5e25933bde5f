// Loading a workspace into the live one: a stored, shared, project or library
// workspace, or New's empty one. The documents go into their editors as the
// program's changes; the rest is one action.
import type { ConversionNote } from "../analysis/convert";
import type { Editors } from "../editors/editors";
import type { Action } from "../model/actions";
import { EMPTY_TESTS, type SessionState } from "../model/state";
import type { Store } from "../model/store";
import type { WorkspaceSnapshot } from "../model/project";

export interface ApplyOptions {
  /** First record the current pattern in the history (the default). */
  record?: boolean;
  /** Keep the current tests and chain steps. */
  keepTests?: boolean;
  /** A title and notes for the convert bar once the workspace is in. */
  notes?: { title: string; notes: readonly ConversionNote[] };
}

export interface ApplyDeps {
  store: Store<SessionState, Action>;
  editors: Editors;
  /** Records the current pattern in the history; called before a recording apply. */
  recordHistory(): void;
}

export function applyWorkspace(deps: ApplyDeps, workspace: WorkspaceSnapshot, options: ApplyOptions = {}): void {
  const { store, editors } = deps;
  if (options.record ?? true) deps.recordHistory();
  editors.load("pattern", workspace.pattern);
  const replace = workspace.replacement !== undefined;
  store.dispatch({
    type: "workspaceApplied",
    workspace: {
      flavor: workspace.flavor,
      flags: workspace.flags,
      replace,
      ...(replace ? { replacementEscapes: workspace.replacementEscapes === true } : {}),
      hadText: workspace.text !== undefined,
      ...(options.keepTests ? {} : { tests: workspace.tests ?? EMPTY_TESTS, pipeline: workspace.pipeline ?? [] }),
    },
  });
  if (workspace.replacement !== undefined) editors.load("replacement", workspace.replacement);
  // A text put in with a workspace is a load, not an edit.
  if (workspace.text !== undefined) editors.load("text", workspace.text, "fileLoad");
}
