// Opening a text file into the test text, and the label that says where the
// text came from. Files arrive by path (the command line, a second start); the
// host reads them within the file-access scope.
import { invoke, invokeForBytes } from "../shell/bridge";
import { STORED_TEXT_LIMIT, type StoredFile } from "./storage";

export const LARGEST_FILE_BYTES = 52_428_800;

/** The file the test text came from; stored with the workspace as it is. */
export type OpenedFile = StoredFile;

/** "{n} B", "{x} KB" or "{x} MB", 1,024-based with one decimal. */
export function formatSize(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1_048_576) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / 1_048_576).toFixed(1)} MB`;
}

export function fileName(path: string): string {
  return path.slice(path.lastIndexOf("/") + 1);
}

/** True when a zero byte among the first 8,000 bytes shows the file is not text. */
export function looksBinary(bytes: Uint8Array): boolean {
  return bytes.subarray(0, 8000).includes(0);
}

export type TextFileResult = { ok: true; text: string; file: OpenedFile } | { ok: false; message: string };

/** Reads the file at `path` as the test text, or says why it can't be. */
export async function readTextFile(path: string): Promise<TextFileResult> {
  const name = fileName(path);
  try {
    const stat = await invoke<{ size: number; kind: string }>("fs_stat", { path });
    if (stat.size > LARGEST_FILE_BYTES) {
      return { ok: false, message: `${name} is ${formatSize(stat.size)}; files up to ${formatSize(LARGEST_FILE_BYTES)} can be opened.` };
    }
    const bytes = await invokeForBytes("fs_read_file", { path });
    if (looksBinary(bytes)) return { ok: false, message: `${name} looks like a binary file, not text.` };
    return { ok: true, text: new TextDecoder("utf-8").decode(bytes), file: { name, path, size: bytes.length, edited: false } };
  } catch (error) {
    return { ok: false, message: `Couldn’t open ${name}: ${error instanceof Error ? error.message : String(error)}` };
  }
}

export interface TextLabel {
  text: string;
  title: string;
  error: boolean;
}

/** What the text label shows for the current text and opened file. */
export function textLabel(file: OpenedFile | null, textLength: number): TextLabel {
  if (!file) {
    return textLength > STORED_TEXT_LIMIT
      ? {
          text: "Over 1 MB: not kept when Quilvex closes",
          title:
            "Browser storage holds only a few MB, so text this large isn’t saved between sessions. Open it from a file instead.",
          error: false,
        }
      : { text: "", title: "", error: false };
  }
  const parts = [file.name, formatSize(file.size)];
  if (file.edited) parts.push("edited");
  if (textLength === 0 && file.size > STORED_TEXT_LIMIT) parts.push("too large to keep; open it again");
  const text = parts.join(" · ");
  return { text, title: text, error: false };
}
