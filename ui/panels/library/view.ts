// The Library tab's elements: the bar (search, Save current…), My patterns
// with Import and Export, the status line, and a section per preset
// category. It knows nothing of the store: it is given what to draw and
// reports what the user did.
import { make } from "../../shell/dom";
import { entryLines, keptIn, type LibraryEntry, type LibraryView } from "./model";

export const SAVE_LABEL = "Save current…";
export const SAVE_TOOLTIP = "Save the current pattern to your library";
export const IMPORT_TOOLTIP = "Add patterns from an exported file";
export const EXPORT_TOOLTIP = "Download your patterns as a JSON file";
export const USE_TOOLTIP = "Use this pattern";
export const WITH_TEXT_TOOLTIP = "Use this pattern and its sample text (replaces your test text)";
export const DELETE_TOOLTIP = "Delete from your library";
/** How long Delete stays armed, waiting for Confirm. */
export const CONFIRM_MS = 3_000;
/** Patterns are shown up to this many characters; the longest presets run to tens of thousands. */
const SHOWN_PATTERN = 300;

export interface LibraryViewEvents {
  search(text: string): void;
  save(): void;
  import(): void;
  export(): void;
  use(entry: LibraryEntry, withSample: boolean): void;
  remove(entry: LibraryEntry): void;
}

export interface LibraryDrawing {
  view: LibraryView;
  /** Own patterns in all (the search aside): Export needs some. */
  ownCount: number;
  where: string;
  status: string | null;
}

const shorten = (text: string) => (text.length > SHOWN_PATTERN ? `${text.slice(0, SHOWN_PATTERN)}…` : text);

function button(className: string, label: string, tooltip?: string): HTMLButtonElement {
  const element = make("button", className, label);
  element.type = "button";
  if (tooltip !== undefined) element.title = tooltip;
  return element;
}

export class LibraryPanelView {
  readonly root: HTMLElement;
  private readonly body: HTMLElement;
  private readonly exportButton: HTMLButtonElement;
  private armed: { id: string; timer: ReturnType<typeof setTimeout> } | null = null;

  constructor(
    host: HTMLElement,
    private readonly events: LibraryViewEvents,
  ) {
    this.root = make("div", "library-panel");
    this.root.id = "library-panel";
    const bar = make("div", "library-bar");
    const search = make("input", "library-search");
    search.type = "search";
    search.placeholder = "Search patterns";
    search.setAttribute("aria-label", "Search patterns");
    search.addEventListener("input", () => events.search(search.value));
    const save = button("library-save", SAVE_LABEL, SAVE_TOOLTIP);
    save.id = "library-save";
    save.addEventListener("click", () => events.save());
    bar.append(search, save);
    this.exportButton = button("library-tool", "Export", EXPORT_TOOLTIP);
    this.exportButton.addEventListener("click", () => events.export());
    this.body = make("div", "library-body");
    this.root.append(bar, this.body);
    host.replaceChildren(this.root);
  }

  draw(drawing: LibraryDrawing): void {
    const { view } = drawing;
    const scroll = this.body.scrollTop;
    this.disarm();
    const own = make("section", "library-section library-own");
    const head = make("div", "library-head");
    const title = make("h3", "library-title", "My patterns");
    const importButton = button("library-tool", "Import", IMPORT_TOOLTIP);
    importButton.addEventListener("click", () => this.events.import());
    this.exportButton.disabled = drawing.ownCount === 0;
    head.append(title, importButton, this.exportButton);
    own.append(head);
    if (drawing.status !== null) {
      const status = make("p", "library-status", drawing.status);
      status.setAttribute("role", "status");
      own.append(status);
    }
    if (view.own.length > 0) own.append(this.list(view.own, true));
    if (view.ownEmpty !== null) own.append(make("p", "library-empty", view.ownEmpty));
    if (drawing.where !== "") own.append(make("p", "library-where", keptIn(drawing.where)));
    const sections: HTMLElement[] = [own];
    for (const { category, entries } of view.sections) {
      const section = make("section", "library-section");
      section.append(make("h3", "library-title", category), this.list(entries, false));
      sections.push(section);
    }
    if (view.nothing !== null) sections.push(make("p", "library-nothing", view.nothing));
    this.body.replaceChildren(...sections);
    this.body.scrollTop = scroll;
  }

  private list(entries: readonly LibraryEntry[], own: boolean): HTMLUListElement {
    const list = make("ul", "library-list");
    for (const entry of entries) list.append(this.item(entry, own));
    return list;
  }

  private item(entry: LibraryEntry, own: boolean): HTMLLIElement {
    const item = make("li", "library-item");
    item.dataset.id = entry.id;
    const use = button("library-use", "", USE_TOOLTIP);
    use.append(make("span", "library-name", entry.name));
    if (entry.description) use.append(make("span", "library-description", entry.description));
    const lines = entryLines(entry);
    use.append(make("code", "library-pattern", shorten(lines.pattern)));
    if (lines.replacement !== null) use.append(make("code", "library-replacement", shorten(lines.replacement)));
    use.addEventListener("click", () => this.events.use(entry, false));
    const actions = make("div", "library-actions");
    if (entry.sample !== undefined) {
      const withText = button("library-action", "+ text", WITH_TEXT_TOOLTIP);
      withText.setAttribute("aria-label", `${entry.name}, with its sample text`);
      withText.addEventListener("click", () => this.events.use(entry, true));
      actions.append(withText);
    }
    if (own) {
      const remove = button("library-action library-delete", "Delete", DELETE_TOOLTIP);
      remove.addEventListener("click", () => this.deleteClicked(entry, remove));
      actions.append(remove);
    }
    item.append(use, actions);
    return item;
  }

  /** The first click arms Delete, which reads Confirm for a while; a click while armed removes. */
  private deleteClicked(entry: LibraryEntry, element: HTMLButtonElement): void {
    if (this.armed?.id === entry.id) {
      this.disarm();
      this.events.remove(entry);
      return;
    }
    this.disarm();
    element.textContent = "Confirm";
    element.classList.add("armed");
    const timer = setTimeout(() => {
      if (this.armed?.id !== entry.id) return;
      this.armed = null;
      element.textContent = "Delete";
      element.classList.remove("armed");
    }, CONFIRM_MS);
    this.armed = { id: entry.id, timer };
  }

  private disarm(): void {
    if (!this.armed) return;
    clearTimeout(this.armed.timer);
    const element = this.body.querySelector<HTMLButtonElement>(`.library-item[data-id="${CSS.escape(this.armed.id)}"] .library-delete`);
    if (element) {
      element.textContent = "Delete";
      element.classList.remove("armed");
    }
    this.armed = null;
  }

  destroy(): void {
    this.disarm();
    this.root.remove();
  }
}
