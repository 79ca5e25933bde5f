// The text's file: the limits and checks of opening one, and the label that
// says where the test text came from.
import { STORED_TEXT_LIMIT, type StoredFile } from "./persist";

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
