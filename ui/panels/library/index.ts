// The Library tab: the user's own patterns (kept in a file through the host)
// and the presets, searchable; saving the current pattern, using an entry,
// deleting, importing and exporting. The list lives in the LibraryStore; the
// search and the status line are this view's own.
import { convertPattern } from "../../analysis/convert";
import { snapshotOf } from "../../model/project";
import { inDesktop, invoke } from "../../shell/bridge";
import type { Panel, PanelContext } from "../panel";
import { hostLibraryFile, pageKeyStorage } from "./file";
import {
  convertedWorkspace,
  entryFromSnapshot,
  IMPORT_LIMIT,
  importedMessage,
  type LibraryEntry,
  libraryText,
  libraryView,
  newEntryId,
  presetConvertedTitle,
  readImport,
  TOO_LARGE,
  workspaceOf,
} from "./model";
import { PRESETS } from "./presets";
import { SaveDialog, saveChoices } from "./save-dialog";
import { LibraryStore } from "./store";
import { LibraryPanelView } from "./view";

const EXPORT_NAME = "quilvex-library.json";
const FILE_FILTER = { name: "Quilvex library", extensions: ["json"] };

const reason = (error: unknown) => (error instanceof Error ? error.message : String(error));

/** Picks an export to import: its text, or a refusal; null when the user picked nothing. */
async function pickImport(): Promise<{ ok: true; text: string } | { ok: false; message: string } | null> {
  if (inDesktop) {
    const path = await invoke<string | null>("dialog_open", { filter: FILE_FILTER });
    if (path === null) return null;
    const stat = await invoke<{ size: number }>("fs_stat", { path });
    if (stat.size > IMPORT_LIMIT) return { ok: false, message: TOO_LARGE };
    return { ok: true, text: await invoke<string>("fs_read_text_file", { path }) };
  }
  // In a browser the page reads the file the user picks itself.
  const input = document.createElement("input");
  input.type = "file";
  input.accept = ".json,application/json";
  const file = await new Promise<File | null>((resolve) => {
    input.addEventListener("change", () => resolve(input.files?.[0] ?? null), { once: true });
    input.addEventListener("cancel", () => resolve(null), { once: true });
    input.click();
  });
  if (file === null) return null;
  if (file.size > IMPORT_LIMIT) return { ok: false, message: TOO_LARGE };
  return { ok: true, text: await file.text() };
}

/** Saves the export: where the user picks in the desktop app, as a download in a browser. */
async function saveExport(text: string): Promise<void> {
  if (!inDesktop) {
    const url = URL.createObjectURL(new Blob([text], { type: "application/json" }));
    const link = document.createElement("a");
    link.href = url;
    link.download = EXPORT_NAME;
    link.click();
    setTimeout(() => URL.revokeObjectURL(url), 10_000);
    return;
  }
  const path = await invoke<string | null>("dialog_save", { name: EXPORT_NAME, filter: FILE_FILTER });
  if (path === null) return;
  await invoke("write_text_file_atomically", { path, contents: text });
}

/**
 * Applies a library entry to the workspace, with its sample as the text when
 * asked; the pattern field gets the focus. A preset whose flavor isn't the
 * current run flavor is first converted to it, and the convert bar shows the
 * conversion's notes; any other entry comes in its own flavor.
 */
export function loadLibraryEntry(context: PanelContext, entry: LibraryEntry, withSample: boolean): void {
  const { store, catalogue, commands, core } = context;
  const flavor = entry.flavor ?? "javascript";
  const runFlavor = catalogue.runFlavor(store.state.flavor);
  const workspace = workspaceOf(entry, withSample);
  const conversion =
    entry.id.startsWith("preset:") && runFlavor !== flavor
      ? convertPattern(
          core,
          {
            pattern: workspace.pattern,
            flags: workspace.flags,
            ...(workspace.replacement !== undefined
              ? { replacement: workspace.replacement, replacementEscapes: workspace.replacementEscapes === true }
              : {}),
          },
          flavor,
          runFlavor,
        )
      : null;
  if (conversion) {
    const title = presetConvertedTitle(entry.name, catalogue.get(flavor).label, catalogue.get(runFlavor).label);
    commands.applyWorkspace(
      convertedWorkspace(workspace, runFlavor, conversion),
      conversion.notes.length > 0 ? { notes: { title, notes: conversion.notes } } : {},
    );
  } else {
    commands.applyWorkspace(workspace);
  }
  commands.focus("pattern");
}

export const libraryPanel: Panel<null> = {
  name: "library",
  // The panel draws the library store, not the session's state.
  select: () => null,
  mount(host: HTMLElement, context: PanelContext) {
    const { store, catalogue } = context;
    const library = new LibraryStore(hostLibraryFile(), pageKeyStorage(), (value) => catalogue.isFlavorId(value));
    let search = "";
    let status: string | null = null;
    const overlays = document.getElementById("overlays") ?? document.body;
    let saveDialog: SaveDialog | null = null;

    const draw = () =>
      view.draw({
        view: libraryView(library.list(), PRESETS, search),
        ownCount: library.list().length,
        where: library.where(),
        status,
      });
    const say = (message: string | null) => {
      status = message;
      draw();
    };

    const save = async () => {
      saveDialog ??= new SaveDialog(overlays);
      const answer = await saveDialog.ask();
      if (!answer) return;
      const state = store.state;
      const snapshot = snapshotOf(state, catalogue.effectiveFlags(state.flavor, state.selected), false);
      const now = Date.now();
      const entry = entryFromSnapshot(snapshot, saveChoices(answer, state.docs.text.toString()), newEntryId(now), now);
      try {
        await library.add(entry);
        say(null);
      } catch (error) {
        context.dispatch({ type: "tabSelected", tab: "library" });
        say(reason(error));
      }
    };

    const importFile = async () => {
      let picked: Awaited<ReturnType<typeof pickImport>>;
      try {
        picked = await pickImport();
      } catch (error) {
        say(`Couldn’t open the file: ${reason(error)}`);
        return;
      }
      if (picked === null) return;
      if (!picked.ok) return say(picked.message);
      const reading = readImport(picked.text, (value) => catalogue.isFlavorId(value));
      if (!reading.ok) return say(reading.message);
      try {
        say(importedMessage(await library.merge(reading.entries)));
      } catch (error) {
        say(reason(error));
      }
    };

    const exportFile = async () => {
      try {
        await saveExport(libraryText(library.list()));
      } catch (error) {
        say(`Couldn’t save the file: ${reason(error)}`);
      }
    };

    const view = new LibraryPanelView(host, {
      search: (text) => {
        search = text;
        draw();
      },
      save: () => void save(),
      import: () => void importFile(),
      export: () => void exportFile(),
      use: (entry, withSample) => loadLibraryEntry(context, entry, withSample),
      remove: (entry) => {
        library.remove(entry.id).catch((error: unknown) => say(reason(error)));
      },
    });
    const stop = library.onChange(draw);
    // A library file that can't be read says so at once, not only at the first change.
    void library.ready.then(() => {
      if (library.frozen() !== null && status === null) say(library.frozen());
      else draw();
    });

    return {
      update: () => draw(),
      destroy() {
        stop();
        saveDialog?.destroy();
        view.destroy();
      },
    };
  },
};
