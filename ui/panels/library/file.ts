// The library file through the host: `library.json` in the application data
// folder (quilvex-serve's data folder in a browser), written atomically.
import { invoke } from "../../shell/bridge";
import { LIBRARY_FILE } from "./model";
import type { KeyStorage, LibraryFile } from "./store";

export function hostLibraryFile(): LibraryFile {
  let paths: Promise<{ folder: string; file: string }> | null = null;
  const locate = () =>
    (paths ??= invoke<string>("app_data_dir").then(async (folder) => ({
      folder,
      file: await invoke<string>("path_join", { parts: [folder, LIBRARY_FILE] }),
    })));
  return {
    locate: async () => (await locate()).file,
    async read() {
      const { file } = await locate();
      if (!(await invoke<boolean>("fs_exists", { path: file }))) return null;
      return invoke<string>("fs_read_text_file", { path: file });
    },
    async write(text) {
      const { folder, file } = await locate();
      await invoke("fs_mkdir", { path: folder, recursive: true });
      await invoke("write_text_file_atomically", { path: file, contents: text });
    },
  };
}

/** The page's local storage as the library's key storage; a refused storage reads as empty and writes nothing. */
export function pageKeyStorage(): KeyStorage {
  const storage = (): Storage | null => {
    try {
      return window.localStorage;
    } catch {
      return null;
    }
  };
  return {
    get(key) {
      try {
        return storage()?.getItem(key) ?? null;
      } catch {
        return null;
      }
    },
    set(key, value) {
      try {
        storage()?.setItem(key, value);
      } catch {
        // A full or refused storage: the move is tried again next start.
      }
    },
  };
}
