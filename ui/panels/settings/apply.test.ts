import { beforeEach, describe, expect, it } from "vitest";
import type { Action } from "../../model/actions";
import { createReducer } from "../../model/reducer";
import { readSettings, SETTINGS_KEY, THEME_KEY } from "../../model/settings";
import { defaultState, type SessionState } from "../../model/state";
import { Store } from "../../model/store";
import { applySettings, type RootElement } from "./apply";

class MemoryStorage {
  readonly items = new Map<string, string>();
  writes = 0;
  refuse = false;
  getItem(key: string) {
    return this.items.get(key) ?? null;
  }
  setItem(key: string, value: string) {
    if (this.refuse) throw new DOMException("full", "QuotaExceededError");
    this.writes++;
    this.items.set(key, value);
  }
  removeItem(key: string) {
    if (this.refuse) throw new DOMException("refused", "SecurityError");
    this.writes++;
    this.items.delete(key);
  }
}

class FakeRoot implements RootElement {
  readonly attributes = new Map<string, string>();
  readonly properties = new Map<string, string>();
  readonly style = { setProperty: (name: string, value: string) => void this.properties.set(name, value) };
  setAttribute(name: string, value: string) {
    this.attributes.set(name, value);
  }
  removeAttribute(name: string) {
    this.attributes.delete(name);
  }
}

const reduce = createReducer({
  isPomskyFlavor: () => false,
  effectiveFlags: (_flavor, selected) => selected,
  parsesCleanly: () => true,
});

let storage: MemoryStorage;
let root: FakeRoot;

function start(state: Partial<SessionState> = {}) {
  const store = new Store<SessionState, Action>(reduce, { ...defaultState("javascript", { pattern: "a" }), ...state });
  const stop = applySettings(store, storage as unknown as Storage, root);
  return { store, stop };
}

beforeEach(() => {
  storage = new MemoryStorage();
  root = new FakeRoot();
});

describe("applySettings", () => {
  it("applies what was stored at start without writing it back", () => {
    start({ theme: "dark", settings: readSettings(JSON.stringify({ textSize: "larger" })) });
    expect(root.attributes.get("data-theme")).toBe("dark");
    expect(root.properties.get("--editor-scale")).toBe("1.3");
    expect(storage.writes).toBe(0);
  });

  it("stores every settings change, as the next start reads it", () => {
    const { store } = start();
    store.dispatch({ type: "settingsChanged", settings: { textSize: "small", side: "below" } });
    store.dispatch({ type: "settingsChanged", settings: { skipFolders: ["out"] } });
    expect(root.properties.get("--editor-scale")).toBe("0.875");
    const stored = readSettings(storage.getItem(SETTINGS_KEY));
    expect(stored).toEqual(store.state.settings);
    expect(stored.side).toBe("below");
    expect(stored.skipFolders).toEqual(["out"]);
  });

  it.each([
    ["light", "light", "light"],
    ["dark", "dark", "dark"],
    ["system", null, undefined],
  ] as const)("choosing the %s theme stores %j and marks the root with it", (theme, stored, attribute) => {
    const { store } = start({ theme: theme === "light" ? "dark" : "light" });
    storage.items.set(THEME_KEY, "light");
    store.dispatch({ type: "themeSet", theme });
    expect(storage.getItem(THEME_KEY)).toBe(stored);
    expect(root.attributes.get("data-theme")).toBe(attribute);
  });

  it("carries on when storage refuses a write", () => {
    const { store } = start();
    storage.refuse = true;
    store.dispatch({ type: "settingsChanged", settings: { textSize: "large" } });
    store.dispatch({ type: "themeSet", theme: "dark" });
    expect(root.properties.get("--editor-scale")).toBe("1.15");
    expect(root.attributes.get("data-theme")).toBe("dark");
  });
});
