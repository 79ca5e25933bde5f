// Reading files for the workspace. Files arrive by path (the dialog, the
// command line, a second start, the recent list) and are read by the host
// within the file-access scope, or arrive as bytes (a drop).
import { fileName, formatSize, LARGEST_FILE_BYTES, looksBinary, type OpenedFile } from "../model/text-file";
import { invoke, invokeForBytes } from "../shell/bridge";

export type TextFileResult = { ok: true; text: string; file: OpenedFile } | { ok: false; message: string };

const reason = (error: unknown) => (error instanceof Error ? error.message : String(error));

/** The checks of a file's bytes as the test text: not too large, not binary; invalid UTF-8 replaced. */
export function textFromBytes(name: string, bytes: Uint8Array, size: number, path?: string): TextFileResult {
  if (size > LARGEST_FILE_BYTES) {
    return { ok: false, message: `${name} is ${formatSize(size)}; files up to ${formatSize(LARGEST_FILE_BYTES)} can be opened.` };
  }
  if (looksBinary(bytes)) return { ok: false, message: `${name} looks like a binary file, not text.` };
  const file: OpenedFile = { name, size: bytes.length, edited: false };
  if (path !== undefined) file.path = path;
  return { ok: true, text: new TextDecoder("utf-8").decode(bytes), file };
}

/** Reads the file at `path` as the test text, or says why it can't be. */
export async function readTextFile(path: string): Promise<TextFileResult> {
  const name = fileName(path);
  try {
    const stat = await invoke<{ size: number; kind: string }>("fs_stat", { path });
    if (stat.size > LARGEST_FILE_BYTES) return textFromBytes(name, new Uint8Array(0), stat.size, path);
    const bytes = await invokeForBytes("fs_read_file", { path });
    return textFromBytes(name, bytes, bytes.length, path);
  } catch (error) {
    return { ok: false, message: `Couldn’t open ${name}: ${reason(error)}` };
  }
}

/** Reads a file's bytes whole (a project). */
export async function readFileBytes(path: string): Promise<{ ok: true; bytes: Uint8Array } | { ok: false; message: string }> {
  try {
    return { ok: true, bytes: await invokeForBytes("fs_read_file", { path }) };
  } catch (error) {
    return { ok: false, message: `Couldn’t open ${fileName(path)}: ${reason(error)}` };
  }
}
