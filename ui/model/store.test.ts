import { describe, expect, it } from "vitest";
import { Store } from "./store";

type Counter = { a: number; b: number };
type Bump = { type: "a" | "b" | "none" };

const reducer = (state: Counter, action: Bump): Counter =>
  action.type === "none" ? state : { ...state, [action.type]: state[action.type] + 1 };

describe("Store", () => {
  it("tells a subscriber only when its slice changed, with the previous slice", () => {
    const store = new Store(reducer, { a: 0, b: 0 });
    const heard: [number, number | undefined][] = [];
    store.subscribe((s) => s.a, (a, previous) => heard.push([a, previous]));
    store.dispatch({ type: "b" });
    store.dispatch({ type: "none" });
    store.dispatch({ type: "a" });
    expect(heard).toEqual([[1, 0]]);
  });

  it("applies an action dispatched by a subscriber after every subscriber heard the first", () => {
    const store = new Store(reducer, { a: 0, b: 0 });
    const order: string[] = [];
    store.subscribe(
      (s) => s.a,
      (a) => {
        order.push(`first a=${a}`);
        if (a === 1) store.dispatch({ type: "b" });
      },
    );
    store.subscribe((s) => s, (s) => order.push(`second a=${s.a} b=${s.b}`));
    store.dispatch({ type: "a" });
    expect(order).toEqual(["first a=1", "second a=1 b=0", "second a=1 b=1"]);
  });

  it("keeps telling the others when one subscriber throws, and stops telling one that unsubscribed", () => {
    const store = new Store(reducer, { a: 0, b: 0 });
    const heard: number[] = [];
    const errors = console.error;
    console.error = () => {};
    try {
      store.subscribe((s) => s.a, () => {
        throw new Error("broken");
      });
      const stop = store.subscribe((s) => s.a, (a) => heard.push(a));
      store.dispatch({ type: "a" });
      stop();
      store.dispatch({ type: "a" });
    } finally {
      console.error = errors;
    }
    expect(heard).toEqual([1]);
    expect(store.state.a).toBe(2);
  });
});
