// Reading a text file for the test text. Files arrive by path (the dialog,
// the command line, a second start, the recent list); the host reads them
// within the file-access scope.
import { fileName, formatSize, LARGEST_FILE_BYTES, looksBinary, type OpenedFile } from "../model/text-file";
import { invoke, invokeForBytes } from "../shell/bridge";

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

