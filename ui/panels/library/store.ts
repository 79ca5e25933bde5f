// The user's library: a list of entries, newest first, kept in a file in the
// application data folder. Every change is written before it counts: it is
// computed from the current list, written, and only then becomes the list
// that listeners hear of. Changes run one after another, so two quick saves
// never interleave their writes; a failed write leaves the list as it was.
//
// A library file that can't be read freezes the library: nothing is ever
// written over it, so what it holds is kept for the user to rescue.
import {
  type LibraryEntry,
  libraryText,
  mergeEntries,
  readBrowserLibrary,
  readImport,
} from "./model";

/** Where the library file lives and how it is read and written; failures throw with a message. */
export interface LibraryFile {
  /** The file's path, shown as where the library is kept. */
  locate(): Promise<string>;
  /** The file's text, or null when there is no file. */
  read(): Promise<string | null>;
  /** Writes the whole file atomically, making its folder first when missing. */
  write(text: string): Promise<void>;
}

/** The key-value storage the browser library was kept in. */
export interface KeyStorage {
  get(key: string): string | null;
  set(key: string, value: string): void;
}

export const BROWSER_LIBRARY_KEY = "quilvex:library";
export const MOVED_KEY = "quilvex:library-moved";

const message = (error: unknown) => (error instanceof Error ? error.message : String(error));

export const unreadableMessage = (reason: string, where: string) =>
  `The library file couldn’t be read (${reason}), so nothing is saved to it, to keep what’s in it. It’s at ${where}.`;
export const unwrittenMessage = (reason: string) => `The library file couldn’t be written, so this wasn’t saved: ${reason}`;

export class LibraryStore {
  private entries: readonly LibraryEntry[] = [];
  /** Why the file couldn't be read; set, every change fails. */
  private unreadable: string | null = null;
  private where_ = "";
  private queue: Promise<unknown>;
  private readonly listeners = new Set<() => void>();

  constructor(
    private readonly file: LibraryFile,
    private readonly storage: KeyStorage,
    private readonly isFlavorId: (value: unknown) => boolean,
  ) {
    // Loading is the first change in the queue: what is asked before it waits for it.
    this.queue = this.load();
  }

  /** Resolves once the library has been loaded (or found unreadable). */
  get ready(): Promise<void> {
    return this.queue.then(
      () => undefined,
      () => undefined,
    );
  }

  list(): readonly LibraryEntry[] {
    return this.entries;
  }

  /** The library file's path, once known. */
  where(): string {
    return this.where_;
  }

  /** The message every change gets while the file can't be read; null when it could. */
  frozen(): string | null {
    return this.unreadable === null ? null : unreadableMessage(this.unreadable, this.where_);
  }

  onChange(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  /** Puts `entry` first. */
  add(entry: LibraryEntry): Promise<void> {
    return this.change((list) => ({ list: [entry, ...list.filter((other) => other.id !== entry.id)], answer: undefined }));
  }

  remove(id: string): Promise<void> {
    return this.change((list) => ({ list: list.filter((entry) => entry.id !== id), answer: undefined }));
  }

  /** Adds the entries whose id isn't in the library, in front and in their order; answers how many. */
  merge(entries: readonly LibraryEntry[]): Promise<number> {
    return this.change((list) => {
      const merged = mergeEntries(list, entries);
      // Nothing new is no change: the file isn't written again.
      return { list: merged.added === 0 ? list : merged.list, answer: merged.added };
    });
  }

  private change<T>(compute: (list: readonly LibraryEntry[]) => { list: readonly LibraryEntry[]; answer: T }): Promise<T> {
    const run = async (): Promise<T> => {
      const frozen = this.frozen();
      if (frozen !== null) throw new Error(frozen);
      const { list, answer } = compute(this.entries);
      if (list !== this.entries) {
        try {
          await this.file.write(libraryText(list));
        } catch (error) {
          throw new Error(unwrittenMessage(message(error)));
        }
        this.entries = list;
        this.tell();
      }
      return answer;
    };
    const next = this.queue.then(run, run);
    this.queue = next.catch(() => {});
    return next;
  }

  private tell(): void {
    for (const listener of [...this.listeners]) {
      try {
        listener();
      } catch (error) {
        console.error(error);
      }
    }
  }

  private async load(): Promise<void> {
    let text: string | null;
    try {
      this.where_ = await this.file.locate();
      text = await this.file.read();
    } catch (error) {
      this.unreadable = message(error);
      this.tell();
      return;
    }
    if (text !== null) {
      const reading = readImport(text, this.isFlavorId);
      if (reading.ok) this.entries = reading.entries;
      else this.unreadable = reading.message;
      this.tell();
      return;
    }
    if (this.storage.get(MOVED_KEY) !== null) return;
    const moved = readBrowserLibrary(this.storage.get(BROWSER_LIBRARY_KEY), this.isFlavorId);
    if (moved.length > 0) {
      this.entries = moved;
      this.tell();
      try {
        await this.file.write(libraryText(moved));
      } catch {
        // Not marked: the next start tries the move again.
        return;
      }
    }
    this.storage.set(MOVED_KEY, "1");
  }
}
