import { describe, expect, it } from "vitest";
import { type LibraryEntry, libraryText } from "./model";
import { BROWSER_LIBRARY_KEY, type KeyStorage, type LibraryFile, LibraryStore, MOVED_KEY } from "./store";

const isFlavorId = (value: unknown) => value === "javascript" || value === "pcre2";
const entry = (id: string): LibraryEntry => ({ id, name: id, pattern: "a", flags: "g" });
const WHERE = "/data/org.quilvex.Quilvex/library.json";

/** A library file in memory: what it holds, every write, and failures on demand. */
class FakeFile implements LibraryFile {
  writes: string[] = [];
  failWrites: string | null = null;
  failRead: string | null = null;
  /** While set, writes wait for it: two changes can be asked before the first is written. */
  gate: Promise<void> | null = null;
  constructor(public text: string | null = null) {}
  async locate() {
    return WHERE;
  }
  async read() {
    if (this.failRead !== null) throw new Error(this.failRead);
    return this.text;
  }
  async write(text: string) {
    await this.gate;
    if (this.failWrites !== null) throw new Error(this.failWrites);
    this.writes.push(text);
    this.text = text;
  }
}

class MemoryStorage implements KeyStorage {
  constructor(public values: Record<string, string> = {}) {}
  get(key: string) {
    return this.values[key] ?? null;
  }
  set(key: string, value: string) {
    this.values[key] = value;
  }
}

async function loaded(file: FakeFile, storage = new MemoryStorage()) {
  const store = new LibraryStore(file, storage, isFlavorId);
  await store.ready;
  return store;
}

const ids = (store: LibraryStore) => store.list().map((e) => e.id);

describe("loading the library", () => {
  it("reads the file's entries and where it is", async () => {
    const store = await loaded(new FakeFile(libraryText([entry("user:2"), entry("user:1")])));
    expect(ids(store)).toEqual(["user:2", "user:1"]);
    expect(store.where()).toBe(WHERE);
    expect(store.frozen()).toBeNull();
  });

  it.each([
    ["a file that isn't JSON", new FakeFile("{"), "That file is not valid JSON."],
    ["a damaged entry", new FakeFile(JSON.stringify({ patterns: [entry("a"), { id: 2 }] })), "Entry 2 in this file isn’t a valid Quilvex pattern."],
    ["a read that fails", Object.assign(new FakeFile(""), { failRead: "Permission denied" }), "Permission denied"],
  ])("freezes on %s: every change fails, saying where the file is, and the file is never written", async (_, file, reason) => {
    const before = file.text;
    const store = await loaded(file);
    const frozen = `The library file couldn’t be read (${reason}), so nothing is saved to it, to keep what’s in it. It’s at ${WHERE}.`;
    expect(store.frozen()).toBe(frozen);
    await expect(store.add(entry("user:new"))).rejects.toThrow(frozen);
    await expect(store.merge([entry("user:m")])).rejects.toThrow(frozen);
    await expect(store.remove("a")).rejects.toThrow(frozen);
    expect(file.writes).toEqual([]);
    expect(file.text).toBe(before);
  });

  it("moves the browser's library into a new file, once", async () => {
    const storage = new MemoryStorage({ [BROWSER_LIBRARY_KEY]: JSON.stringify([entry("user:old"), { id: 1 }]) });
    const file = new FakeFile(null);
    const store = await loaded(file, storage);
    expect(ids(store)).toEqual(["user:old"]);
    expect(file.writes).toEqual([libraryText([entry("user:old")])]);
    expect(storage.values[MOVED_KEY]).toBe("1");

    // Marked: a later start without the file doesn't take them again.
    const again = await loaded(new FakeFile(null), storage);
    expect(ids(again)).toEqual([]);
  });

  it("marks the move even with nothing to move, and leaves the mark off when the write fails", async () => {
    const empty = new MemoryStorage();
    await loaded(new FakeFile(null), empty);
    expect(empty.values[MOVED_KEY]).toBe("1");

    const storage = new MemoryStorage({ [BROWSER_LIBRARY_KEY]: JSON.stringify([entry("user:old")]) });
    const file = Object.assign(new FakeFile(null), { failWrites: "Read-only file system" });
    const store = await loaded(file, storage);
    expect(ids(store)).toEqual(["user:old"]);
    expect(storage.values[MOVED_KEY]).toBeUndefined();
  });

  it("ignores the browser's library once a file exists", async () => {
    const storage = new MemoryStorage({ [BROWSER_LIBRARY_KEY]: JSON.stringify([entry("user:old")]) });
    const store = await loaded(new FakeFile(libraryText([])), storage);
    expect(ids(store)).toEqual([]);
    expect(storage.values[MOVED_KEY]).toBeUndefined();
  });
});

describe("changes", () => {
  it("writes each change before it counts, and tells the listeners after", async () => {
    const file = new FakeFile(libraryText([entry("user:1")]));
    const store = await loaded(file);
    const heard: string[][] = [];
    store.onChange(() => heard.push([...ids(store)]));
    await store.add(entry("user:2"));
    expect(file.text).toBe(libraryText([entry("user:2"), entry("user:1")]));
    await store.remove("user:1");
    expect(await store.merge([entry("user:3"), entry("user:2")])).toBe(1);
    expect(await store.merge([entry("user:3")])).toBe(0);
    expect(heard).toEqual([["user:2", "user:1"], ["user:2"], ["user:3", "user:2"]]);
    // The merge that added nothing wrote nothing.
    expect(file.writes).toHaveLength(3);
  });

  it("keeps the old list and the old file whole when a write fails, and says why", async () => {
    const file = new FakeFile(libraryText([entry("user:1")]));
    const store = await loaded(file);
    let heard = 0;
    store.onChange(() => heard++);
    file.failWrites = "Read-only file system";
    await expect(store.add(entry("user:2"))).rejects.toThrow(
      "The library file couldn’t be written, so this wasn’t saved: Read-only file system",
    );
    expect(ids(store)).toEqual(["user:1"]);
    expect(file.text).toBe(libraryText([entry("user:1")]));
    expect(heard).toBe(0);
    // The next change goes on from the list as it was.
    file.failWrites = null;
    await store.add(entry("user:3"));
    expect(ids(store)).toEqual(["user:3", "user:1"]);
  });

  it("runs changes one after another in the order asked, each from the list the one before made", async () => {
    const file = new FakeFile(libraryText([]));
    const store = await loaded(file);
    let open: () => void = () => {};
    file.gate = new Promise((resolve) => (open = resolve));
    const first = store.add(entry("user:1"));
    const second = store.add(entry("user:2"));
    const third = store.remove("user:1");
    expect(ids(store)).toEqual([]);
    open();
    await Promise.all([first, second, third]);
    expect(file.writes.map((text) => JSON.parse(text).patterns.map((e: LibraryEntry) => e.id))).toEqual([
      ["user:1"],
      ["user:2", "user:1"],
      ["user:2"],
    ]);
    expect(ids(store)).toEqual(["user:2"]);
  });

  it("makes changes asked before loading finished wait for it", async () => {
    const file = new FakeFile(libraryText([entry("user:1")]));
    const store = new LibraryStore(file, new MemoryStorage(), isFlavorId);
    await store.add(entry("user:2"));
    expect(ids(store)).toEqual(["user:2", "user:1"]);
  });
});
