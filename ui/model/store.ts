// The one place the session's state changes. `dispatch` runs the pure
// reducer; subscribers hear about the slice they selected, and only when it
// changed. An action dispatched while subscribers are being told is queued
// and applied after them, so every subscriber sees each state in order and
// none sees a state half told.

export type Reducer<S, A> = (state: S, action: A) => S;
export type Equality<T> = (a: T, b: T) => boolean;

interface Subscription<S> {
  select(state: S): unknown;
  equal: Equality<unknown>;
  listener(slice: unknown, previous: unknown): void;
  last: unknown;
  active: boolean;
}

/** Equal when both hold the same keys with identical values (one level deep). */
export function shallowEqual<T>(a: T, b: T): boolean {
  if (Object.is(a, b)) return true;
  if (typeof a !== "object" || typeof b !== "object" || a === null || b === null) return false;
  const keysA = Object.keys(a);
  if (keysA.length !== Object.keys(b).length) return false;
  return keysA.every((key) => Object.is((a as Record<string, unknown>)[key], (b as Record<string, unknown>)[key]));
}

export class Store<S, A> {
  private current: S;
  private readonly subscriptions: Subscription<S>[] = [];
  private readonly queue: A[] = [];
  private notifying = false;

  constructor(
    private readonly reducer: Reducer<S, A>,
    initial: S,
  ) {
    this.current = initial;
  }

  get state(): S {
    return this.current;
  }

  dispatch(action: A): void {
    this.queue.push(action);
    if (this.notifying) return;
    this.notifying = true;
    try {
      while (this.queue.length > 0) {
        const next = this.reducer(this.current, this.queue.shift() as A);
        if (next === this.current) continue;
        this.current = next;
        this.notify(next);
      }
    } finally {
      this.notifying = false;
      this.queue.length = 0;
    }
  }

  /**
   * Calls `listener` whenever `select` of the state changes (by `equal`,
   * shallow by default). With `immediately`, it is also called now with the
   * current slice and no previous one. Returns the function that ends it.
   */
  subscribe<T>(
    select: (state: S) => T,
    listener: (slice: T, previous: T | undefined) => void,
    options: { equal?: Equality<T>; immediately?: boolean } = {},
  ): () => void {
    const subscription: Subscription<S> = {
      select,
      equal: (options.equal ?? shallowEqual) as Equality<unknown>,
      listener: listener as (slice: unknown, previous: unknown) => void,
      last: select(this.current),
      active: true,
    };
    this.subscriptions.push(subscription);
    if (options.immediately) listener(subscription.last as T, undefined);
    return () => {
      subscription.active = false;
      const index = this.subscriptions.indexOf(subscription);
      if (index >= 0) this.subscriptions.splice(index, 1);
    };
  }

  private notify(state: S): void {
    for (const subscription of [...this.subscriptions]) {
      if (!subscription.active) continue;
      const slice = subscription.select(state);
      if (subscription.equal(slice, subscription.last)) continue;
      const previous = subscription.last;
      subscription.last = slice;
      try {
        subscription.listener(slice, previous);
      } catch (error) {
        // One failing subscriber must not keep the others from hearing.
        console.error(error);
      }
    }
  }
}
